// What the inventory page computes: the figures over the products on sale, the list the
// filter and the search leave, each row's margin and stock hint, the record a form saves and
// the change a quantity dialog sends. Nothing here touches the page.
import type { Product } from "./types";

export type ProductFilter = "all" | "low" | "archived";

/** The reasons the quantity dialog offers; `return_supplier` is written only by other desks. */
export type StockReason = "restock" | "adjust" | "damage" | "return_supplier";

export const emptyProduct: Omit<Product, "id" | "createdAt" | "sold30d"> = {
  name: "",
  category: "",
  barcode: "",
  price: 0,
  costPrice: 0,
  stockQuantity: 0,
  minStockAlert: 5,
  taxApplicable: 0,
  loyaltyPoints: 0,
  active: 1,
};

/** What the product form edits: a new product has no id yet. */
export type ProductDraft = Partial<Product> & typeof emptyProduct;

/** An absent `active` counts as on sale: rows older than the column lack it. */
export const isActive = (product: Pick<Product, "active">): boolean => (product.active ?? 1) === 1;

export const isLow = (product: Product): boolean => product.stockQuantity <= product.minStockAlert;

export interface InventoryFigures {
  products: number;
  costValue: number;
  saleValue: number;
  runningLow: number;
  outOfStock: number;
}

export function inventoryFigures(products: readonly Product[]): InventoryFigures {
  const figures: InventoryFigures = { products: 0, costValue: 0, saleValue: 0, runningLow: 0, outOfStock: 0 };
  for (const product of products) {
    if (!isActive(product)) continue;
    figures.products++;
    figures.costValue += product.stockQuantity * (product.costPrice ?? 0);
    figures.saleValue += product.stockQuantity * product.price;
    if (product.stockQuantity <= 0) figures.outOfStock++;
    else if (isLow(product)) figures.runningLow++;
  }
  return figures;
}

/**
 * The products listed, in the order received. The barcode must match whole, as a scanner
 * types it; name and category match any part.
 */
export function listedProducts(products: readonly Product[], filter: ProductFilter, search: string): Product[] {
  return products.filter((product) => {
    const admitted =
      filter === "archived" ? !isActive(product) : isActive(product) && (filter === "all" || isLow(product));
    if (!admitted) return false;
    if (search === "") return true;
    return product.name.includes(search) || (product.category ?? "").includes(search) || product.barcode === search;
  });
}

/** Numbers the screens compute are rounded half up. */
const roundHalfUp = (n: number): number => Math.floor(n + 0.5);

/** Whole percent of the price that is profit; 0 for a free product. */
export const marginPercent = (price: number, costPrice: number | null | undefined): number =>
  price === 0 ? 0 : roundHalfUp(((price - (costPrice ?? 0)) / price) * 100);

export type Tone = "success" | "warning" | "muted" | "danger";

/** The margin column: "—" for a product without a cost, since its margin says nothing. */
export function marginCell(product: Product): { text: string; tone: Tone } {
  const m = marginPercent(product.price, product.costPrice);
  const tone: Tone = m >= 30 ? "success" : m > 0 ? "warning" : "muted";
  return { text: product.costPrice ? `${m}%` : "—", tone };
}

export function stockTone(product: Product): Tone {
  if (product.stockQuantity <= 0) return "danger";
  return isLow(product) ? "warning" : "success";
}

/** Days the stock lasts at the last 30 days' pace, shown only when under two weeks. */
export function lastsDays(product: Product): number | null {
  const sold = product.sold30d ?? 0;
  if (sold === 0 || product.stockQuantity <= 0) return null;
  const days = Math.floor(product.stockQuantity / (sold / 30));
  return days < 14 ? days : null;
}

/** The record Save sends: empty texts go as null, a new product takes an id from the clock. */
export function productRecord(draft: ProductDraft, now: number): Product {
  return {
    ...emptyProduct,
    sold30d: 0,
    ...draft,
    id: draft.id || `PRD-${now}`,
    createdAt: draft.createdAt || now,
    barcode: draft.barcode ? draft.barcode : null,
    category: draft.category ? draft.category : null,
  } as Product;
}

/** The signed change a quantity dialog sends: a count sends the difference from the stock. */
export function stockChange(reason: StockReason, quantityText: string, currentStock: number): number {
  const q = Number(quantityText);
  if (reason === "restock") return Math.abs(q);
  if (reason === "damage" || reason === "return_supplier") return -Math.abs(q);
  return q - currentStock;
}

export interface AdjustRequest {
  productId: string;
  change: number;
  reason: StockReason;
  unitCost: number | null;
  note: string | null;
}

export function adjustRequest(
  product: Product, reason: StockReason, quantityText: string, unitCostText: string, note: string,
): AdjustRequest {
  return {
    productId: product.id,
    change: stockChange(reason, quantityText, product.stockQuantity),
    reason,
    unitCost: unitCostText !== "" ? Number(unitCostText) : null,
    note: note !== "" ? note : null,
  };
}

/** The stock movements page reads the last 60 days, up to a minute ahead of the clock. */
export const movementsWindow = (now: number): { from: number; to: number } => ({
  from: now - 5_184_000_000,
  to: now + 60_000,
});

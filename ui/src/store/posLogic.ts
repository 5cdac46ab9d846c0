// The till's arithmetic and cart rules, kept apart from the screen so that the figures shown
// before a sale are the ones the back end will store.
import type { Settings } from "../data/dataLogic";
import { foldDigits, foldNumber } from "../shared/digits";
import type { CheckoutRequest, OrderRow, Product } from "./types";

export interface CartLine extends Product {
  quantity: number;
}

/** The member fields the till needs. */
export interface PosMember {
  id: string;
  fullName: string;
  phoneNumber: string;
  totalLoyaltyPoints: number;
}

export const allCategories = "all";

/** The payment methods offered at the till: cash, card and wallet. */
export const posPaymentMethods = ["cash", "card", "wallet"] as const;

/** Products on sale: archived ones stay off the till; rows older than the flag count as on sale. */
export function onSale(products: readonly Product[]): Product[] {
  return products.filter((product) => (product.active ?? 1) === 1);
}

const categoryOf = (product: Product, general: string): string => product.category || general;

/** "all", then every category in the order it first appears; an empty one reads `general`. */
export function categoryChips(products: readonly Product[], general: string): string[] {
  return [allCategories, ...new Set(products.map((product) => categoryOf(product, general)))];
}

/**
 * The products under each barcode, in list order, keyed in Latin digits: a scanner typing under
 * an Arabic keyboard sends Arabic-Indic ones. Built once per loaded list, so a scan among
 * thousands of products is one lookup.
 */
export type BarcodeIndex = ReadonlyMap<string, readonly Product[]>;

export function barcodeIndex(products: readonly Product[]): BarcodeIndex {
  const index = new Map<string, Product[]>();
  for (const product of products) {
    if (!product.barcode) continue;
    const code = foldDigits(product.barcode);
    const holders = index.get(code);
    if (holders) holders.push(product);
    else index.set(code, [product]);
  }
  return index;
}

/** The tiles shown: the chosen category, and a name holding the search or a barcode equal to it. */
export function shownProducts(
  products: readonly Product[], category: string, search: string, general: string, index: BarcodeIndex = barcodeIndex(products),
): readonly Product[] {
  if (category === allCategories && search === "") return products;
  const coded = search === "" ? undefined : index.get(foldDigits(search));
  return products.filter(
    (product) =>
      (category === allCategories || categoryOf(product, general) === category) &&
      (search === "" || product.name.includes(search) || (coded !== undefined && coded.includes(product))),
  );
}

/** What Enter in the search box adds: the first product carrying that barcode, else the only tile shown. */
export function scannedProduct(index: BarcodeIndex, shown: readonly Product[], search: string): Product | null {
  const code = search.trim();
  const byCode = code === "" ? undefined : index.get(foldDigits(code))?.[0];
  if (byCode) return byCode;
  return shown.length === 1 ? shown[0] : null;
}

/**
 * What Enter in the search box does: add a product, say that no product carries the code typed
 * (nothing on the shelf has it as a barcode or in a name), or nothing at all, as when the text
 * names several products.
 */
export type SearchEnter = { add: Product } | { unknown: string } | null;

export function searchEnter(index: BarcodeIndex, shown: readonly Product[], search: string): SearchEnter {
  const product = scannedProduct(index, shown, search);
  if (product) return { add: product };
  const code = foldDigits(search.trim());
  return code !== "" && shown.length === 0 ? { unknown: code } : null;
}

/**
 * The tiles of the grid: those the search finds, or, when it finds none, the category's tiles as
 * they were. A code no product carries must not leave the till looking empty; `unmatched` says
 * the search found nothing.
 */
export function gridTiles(
  products: readonly Product[], category: string, found: readonly Product[], search: string, general: string, index: BarcodeIndex,
): { tiles: readonly Product[]; unmatched: boolean } {
  if (found.length > 0 || search === "") return { tiles: found, unmatched: false };
  return { tiles: shownProducts(products, category, "", general, index), unmatched: true };
}

export const quantityInCart = (cart: readonly CartLine[], productId: string): number =>
  cart.find((line) => line.id === productId)?.quantity ?? 0;

/** Each product's quantity in the cart, for the tiles: one lookup a tile instead of a pass over the cart. */
export const cartQuantities = (cart: readonly CartLine[]): ReadonlyMap<string, number> =>
  new Map(cart.map((line) => [line.id, line.quantity]));

/**
 * The product grid's columns at a width in px: 2, 3 from 576 px and 4 from 768 px, so a tile
 * keeps room for a two-line name and its price.
 */
export const tileColumns = (width: number): number => (width >= 768 ? 4 : width >= 576 ? 3 : 2);

/** The cart with one more unit of `product`, or null when the stock on hand does not allow it. */
export function addOne(cart: readonly CartLine[], product: Product): CartLine[] | null {
  const held = quantityInCart(cart, product.id);
  if (held + 1 > product.stockQuantity) return null;
  if (held === 0) return [...cart, { ...product, quantity: 1 }];
  return cart.map((line) => (line.id === product.id ? { ...line, quantity: line.quantity + 1 } : line));
}

/** A line set to `quantity`, held within 1 and its stock: removing a line is the bin's job. */
export function setLineQuantity(cart: readonly CartLine[], productId: string, quantity: number): CartLine[] {
  return cart.map((line) =>
    line.id === productId ? { ...line, quantity: Math.max(1, Math.min(line.stockQuantity, quantity)) } : line,
  );
}

/**
 * A whole-number setting as the back end reads it: white space around it is ignored, and
 * anything but an optional sign and ASCII digits gives the fallback.
 */
export function settingInteger(settings: Settings, key: string, fallback: number): number {
  const text = (settings[key] ?? "").trim();
  return /^[+-]?[0-9]+$/.test(text) ? Number(text) : fallback;
}

/** A typed amount as a whole number: empty or unreadable is 0, fractions are dropped. */
export function fieldAmount(text: string): number {
  const value = Number(foldNumber(text));
  return Number.isFinite(value) ? Math.trunc(value) : 0;
}

const clamp = (value: number, low: number, high: number): number => Math.max(low, Math.min(high, value));

export interface PosTotalsInput {
  lines: ReadonlyArray<Pick<CartLine, "price" | "quantity" | "taxApplicable">>;
  settings: Settings;
  /** The discount field's text. */
  discount: string;
  /** The points-to-use field's text. */
  points: string;
  /** The member's point balance; null for a walk-in customer. */
  memberPoints: number | null;
}

export interface PosTotals {
  taxPercent: number;
  subtotal: number;
  tax: number;
  /** The discount granted, within 0 and subtotal + tax. */
  discount: number;
  /** The most points the member can spend on this sale. */
  maxPoints: number;
  /** The points sent with the sale. */
  pointsToUse: number;
  /** The money the points are worth, and the points that buys. */
  pointsValue: number;
  pointsSpent: number;
  total: number;
  pointsEarned: number;
  /** The member's balance after the sale; null without a member. */
  balanceAfter: number | null;
}

/** The sale's figures, worked out exactly as checkout will work them out. */
export function posTotals({ lines, settings, discount, points, memberPoints }: PosTotalsInput): PosTotals {
  const taxPercent = clamp(settingInteger(settings, "tax_percent", 0), 0, 100);
  const earnRate = Math.max(0, settingInteger(settings, "loyalty_points_per_100_currency", 10));
  const pointsPerUnit = Math.max(1, settingInteger(settings, "loyalty_points_per_currency_unit", 10));

  let subtotal = 0;
  let taxable = 0;
  for (const line of lines) {
    if (line.quantity <= 0) continue;
    subtotal += line.price * line.quantity;
    if (line.taxApplicable === 1) taxable += line.price * line.quantity;
  }
  const tax = Math.trunc((taxable * taxPercent) / 100);
  const gross = subtotal + tax;
  const granted = clamp(fieldAmount(discount), 0, Math.max(0, gross));

  const member = memberPoints !== null;
  const maxPoints = member ? Math.max(0, Math.min(memberPoints, (gross - granted) * pointsPerUnit)) : 0;
  const pointsToUse = member ? clamp(fieldAmount(points), 0, maxPoints) : 0;
  const pointsValue = pointsToUse >= 1 ? Math.trunc(pointsToUse / pointsPerUnit) : 0;
  const pointsSpent = pointsValue * pointsPerUnit;

  const total = Math.max(0, gross - granted - pointsValue);
  const pointsEarned = member ? Math.trunc((total * earnRate) / 100) : 0;
  return {
    taxPercent,
    subtotal,
    tax,
    discount: granted,
    maxPoints,
    pointsToUse,
    pointsValue,
    pointsSpent,
    total,
    pointsEarned,
    balanceAfter: member ? Math.max(0, memberPoints + pointsEarned - pointsSpent) : null,
  };
}

/** The change to hand back, or null while nothing is typed as paid or the amount falls short. */
export function changeDue(paid: string, total: number): number | null {
  if (paid.trim() === "") return null;
  const change = fieldAmount(paid) - total;
  return change >= 0 ? change : null;
}

/** What `checkout` is sent for the cart on screen. */
export function checkoutRequest(
  cart: readonly CartLine[], member: PosMember | null, customerName: string, totals: PosTotals, method: string,
): CheckoutRequest {
  const walkIn = customerName.trim();
  return {
    memberId: member ? member.id : null,
    customerName: member || walkIn === "" ? null : walkIn,
    items: cart.map((line) => ({ productId: line.id, quantity: line.quantity })),
    discount: totals.discount,
    loyaltyPointsToUse: totals.pointsToUse,
    paymentMethod: method,
    note: null,
  };
}

/** A receipt line's amount: quantity × the price it was sold at. */
export const receiptLineAmount = (item: OrderRow["items"][number]): number => item.quantity * item.unitPrice;

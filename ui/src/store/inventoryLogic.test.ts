import { describe, expect, it } from "vitest";
import {
  adjustRequest, emptyProduct, inventoryFigures, lastsDays, listedProducts, marginCell, productRecord,
  type ProductFilter, type StockReason,
} from "./inventoryLogic";
import type { Product } from "./types";

function product(id: string, patch: Partial<Product> = {}): Product {
  return {
    id, name: id, category: null, price: 50, costPrice: 30, stockQuantity: 20, minStockAlert: 5, taxApplicable: 0,
    loyaltyPoints: 0, barcode: null, active: 1, createdAt: 1, sold30d: 0, ...patch,
  };
}

const catalogue = [
  product("Whey", { category: "Supplements", barcode: "6221234567890", stockQuantity: 10, costPrice: 400, price: 600 }),
  product("Water", { category: "Drinks", stockQuantity: 4 }),
  product("Bar", { stockQuantity: 0, costPrice: 0 }),
  product("Shaker", { stockQuantity: -2, active: undefined }),
  product("Old gloves", { active: 0, stockQuantity: 3 }),
];

describe("the figures", () => {
  it("count the products on sale only", () => {
    expect(inventoryFigures(catalogue)).toEqual({
      products: 4,
      // 10 × 400 + 4 × 30 + 0 × 0 + (−2) × 30
      costValue: 4_060,
      saleValue: 10 * 600 + 4 * 50 + 0 - 2 * 50,
      runningLow: 1,
      outOfStock: 2,
    });
  });
});

describe("the product list", () => {
  it.each<[ProductFilter, string, string[]]>([
    ["all", "", ["Whey", "Water", "Bar", "Shaker"]],
    ["low", "", ["Water", "Bar", "Shaker"]],
    ["archived", "", ["Old gloves"]],
    ["all", "Drin", ["Water"]],
    ["all", "a", ["Water", "Bar", "Shaker"]],
    // A barcode matches only whole.
    ["all", "6221234567890", ["Whey"]],
    ["all", "62212345", []],
    ["archived", "Whey", []],
  ])("filter %s, search %j", (filter, search, names) => {
    expect(listedProducts(catalogue, filter, search).map((listed) => listed.name)).toEqual(names);
  });
});

describe("row figures", () => {
  it.each([
    // Without a cost the margin is unknown: the figure is hidden, its style still follows m.
    [{ price: 50, costPrice: 0 }, "—", "success"],
    [{ price: 0, costPrice: 10 }, "0%", "muted"],
    [{ price: 100, costPrice: 70 }, "30%", "success"],
    [{ price: 200, costPrice: 141 }, "30%", "success"],
    [{ price: 100, costPrice: 90 }, "10%", "warning"],
    [{ price: 100, costPrice: 120 }, "-20%", "muted"],
  ])("margin of %j is %s (%s)", (prices, text, tone) => {
    expect(marginCell(product("x", prices))).toEqual({ text, tone });
  });

  it.each([
    [30, 10, 10],
    [30, 20, null],
    [0, 3, null],
    [30, 0, null],
    [45, 10, 6],
  ])("sold %i in 30 days with %i in stock lasts %j days", (sold30d, stockQuantity, days) => {
    expect(lastsDays(product("x", { sold30d, stockQuantity }))).toBe(days);
  });
});

describe("saving a product", () => {
  it("gives a new product an id and a time from the clock and sends empty texts as null", () => {
    expect(productRecord({ ...emptyProduct, name: "Creatine", price: 300 }, 1_700_000_000_123)).toEqual({
      ...emptyProduct, name: "Creatine", price: 300, category: null, barcode: null,
      id: "PRD-1700000000123", createdAt: 1_700_000_000_123, sold30d: 0,
    });
  });

  it("keeps an edited product's id and time, and the restored flag", () => {
    const saved = productRecord({ ...catalogue[4], active: 1, category: "" }, 99);
    expect(saved).toMatchObject({ id: "Old gloves", createdAt: 1, active: 1, category: null });
  });
});

describe("a quantity change", () => {
  const whey = catalogue[0];
  it.each<[StockReason, string, number]>([
    ["restock", "24", 24],
    ["restock", "-4", 4],
    ["damage", "4", -4],
    ["damage", "-4", -4],
    ["return_supplier", "2", -2],
    ["adjust", "7", -3],
    ["adjust", "10", 0],
    ["adjust", "15", 5],
  ])("%s of %s sends %i", (reason, typed, change) => {
    expect(adjustRequest(whey, reason, typed, "400", "").change).toBe(change);
  });

  it("sends the cost text for every reason, and null for an emptied field or note", () => {
    expect(adjustRequest(whey, "damage", "2", "400", "")).toEqual({
      productId: "Whey", change: -2, reason: "damage", unitCost: 400, note: null,
    });
    expect(adjustRequest(whey, "restock", "2", "", "Supplier 7")).toMatchObject({ unitCost: null, note: "Supplier 7" });
  });
});


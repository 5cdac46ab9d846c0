import { describe, expect, it } from "vitest";
import {
  addOne, barcodeIndex, cartQuantities, categoryChips, changeDue, checkoutRequest, gridTiles, onSale, posTotals,
  scannedProduct, searchEnter, setLineQuantity, shownProducts, type CartLine, type PosTotalsInput,
} from "./posLogic";
import type { Product } from "./types";

const product = (id: string, extra: Partial<Product> = {}): Product => ({
  id, name: id, category: null, price: 10, costPrice: 5, stockQuantity: 5, minStockAlert: 2, taxApplicable: 1,
  loyaltyPoints: 0, barcode: null, active: 1, createdAt: 1, sold30d: 0, ...extra,
});

const taxed = (price: number, quantity = 1, taxApplicable = 1) => ({ price, quantity, taxApplicable });

const settings = { tax_percent: "14", loyalty_points_per_100_currency: "10", loyalty_points_per_currency_unit: "10" };

describe("posTotals", () => {
  const base: PosTotalsInput = { lines: [], settings, discount: "", points: "", memberPoints: null };
  type Expected = Partial<ReturnType<typeof posTotals>>;
  it.each<[string, Partial<PosTotalsInput>, Expected]>([
    [
      "the worked sale: a taxed and an untaxed line, a discount and 500 of 1,000 points",
      { lines: [taxed(200), taxed(100, 1, 0)], discount: "50", points: "500", memberPoints: 1000 },
      { subtotal: 300, tax: 28, discount: 50, pointsValue: 50, pointsSpent: 500, total: 228, pointsEarned: 22, balanceAfter: 522 },
    ],
    ["a tax rate of 150 taxes at 100 %", { lines: [taxed(80)], settings: { tax_percent: "150" } }, { taxPercent: 100, tax: 80, total: 160 }],
    ["a tax rate of -5 taxes nothing", { lines: [taxed(80)], settings: { tax_percent: "-5" } }, { taxPercent: 0, tax: 0, total: 80 }],
    ["an unreadable tax rate counts as none", { lines: [taxed(80)], settings: { tax_percent: "14.5" } }, { tax: 0 }],
    ["only taxApplicable 1 is taxed", { lines: [taxed(100, 1, 2), taxed(100, 2, 0), taxed(50)] }, { subtotal: 350, tax: 7 }],
    ["tax is truncated", { lines: [taxed(99, 1)] }, { tax: 13, total: 112 }],
    ["a discount over the gross stops at it", { lines: [taxed(100)], discount: "500" }, { discount: 114, total: 0 }],
    ["a negative discount counts as none", { lines: [taxed(100)], discount: "-30" }, { discount: 0, total: 114 }],
    ["15 points with P = 10 spend 10 worth 1", { lines: [taxed(100, 1, 0)], points: "15", memberPoints: 100 }, { pointsToUse: 15, pointsValue: 1, pointsSpent: 10, total: 99 }],
    ["9 points spend nothing", { lines: [taxed(100, 1, 0)], points: "9", memberPoints: 100 }, { pointsValue: 0, pointsSpent: 0, total: 100, pointsEarned: 10 }],
    [
      "95 points on a total of 50 are worth 9",
      { lines: [taxed(50, 1, 0)], points: "95", memberPoints: 95 },
      { maxPoints: 95, pointsValue: 9, pointsSpent: 90, total: 41, balanceAfter: 9 },
    ],
    [
      "points stop where the total reaches 0",
      { lines: [taxed(30, 1, 0)], discount: "10", points: "900", memberPoints: 900 },
      { maxPoints: 200, pointsToUse: 200, pointsValue: 20, total: 0, pointsEarned: 0, balanceAfter: 700 },
    ],
    ["a walk-in sale earns nothing and spends nothing", { lines: [taxed(1000, 1, 0)], points: "50" }, { total: 1000, pointsEarned: 0, pointsValue: 0, balanceAfter: null }],
    [
      "missing settings: no tax, 10 points a unit, 10 earned per 100",
      { lines: [taxed(200)], settings: {}, points: "20", memberPoints: 20 },
      { tax: 0, pointsValue: 2, total: 198, pointsEarned: 19 },
    ],
    ["a rate of points below 1 counts as 1", { lines: [taxed(20, 1, 0)], settings: { loyalty_points_per_currency_unit: "0" }, points: "5", memberPoints: 5 }, { pointsValue: 5, total: 15 }],
  ])("%s", (_, input, expected) => {
    expect(posTotals({ ...base, ...input })).toMatchObject(expected);
  });
});

describe("catalogue and scanning", () => {
  const products = [
    product("A", { name: "Whey", category: "Supplements", barcode: "622100" }),
    product("B", { name: "Water", barcode: "777" }),
    product("C", { name: "Whey bar", category: "Snacks", barcode: "622100" }),
  ];

  it("lists the categories in first-seen order, an empty one as General, and hides archived products", () => {
    expect(categoryChips(products, "General")).toEqual(["all", "Supplements", "General", "Snacks"]);
    expect(onSale([product("x", { active: 0 }), product("y", { active: undefined })]).map((p) => p.id)).toEqual(["y"]);
  });

  it.each([
    ["all", "", ["A", "B", "C"]],
    ["General", "", ["B"]],
    ["all", "Whey", ["A", "C"]],
    ["all", "whey", []],
    ["all", "777", ["B"]],
    ["all", "٧٧٧", ["B"]],
    ["Snacks", "622100", ["C"]],
  ])("category %j and search %j show %j", (category, search, ids) => {
    expect(shownProducts(products, category, search, "General").map((p) => p.id)).toEqual(ids);
  });

  it.each([
    [" 622100 ", "A"],
    ["٦٢٢١٠٠", "A"],
    ["Water", "B"],
    ["Whey", null],
    ["", null],
  ])("Enter on %j adds %j", (search, id) => {
    const shown = shownProducts(products, "all", search, "General");
    expect(scannedProduct(barcodeIndex(products), shown, search)?.id ?? null).toBe(id);
  });

  // A scan the shelf does not know is named, and the grid keeps the category's tiles, so the
  // till never looks empty and the next scan starts afresh.
  it.each([
    ["622100", "all", { add: "A" }, ["A", "C"]],
    [" 999 ", "all", { unknown: "999" }, ["A", "B", "C"]],
    ["٩٩٩", "Snacks", { unknown: "999" }, ["C"]],
    ["Whey", "all", null, ["A", "C"]],
    ["", "all", null, ["A", "B", "C"]],
  ])("Enter on %j in %j: %j, with the tiles %j", (search, category, outcome, tiles) => {
    const index = barcodeIndex(products);
    const shown = shownProducts(products, category, search, "General", index);
    const enter = searchEnter(index, shown, search);
    expect(enter && "add" in enter ? { add: enter.add.id } : enter).toEqual(outcome);
    const grid = gridTiles(products, category, shown, search, "General", index);
    expect(grid.tiles.map((p) => p.id)).toEqual(tiles);
    expect(grid.unmatched).toBe(outcome !== null && "unknown" in outcome);
  });

  it("keys barcodes in Latin digits: a code stored in Arabic-Indic digits is scanned in Latin ones, and the first holder wins", () => {
    const shelf = [
      product("D", { name: "Dates", barcode: "٤٤٥" }),
      product("E", { name: "Energy gel", barcode: "445" }),
      product("F", { name: "Fig bar", barcode: "" }),
    ];
    const index = barcodeIndex(shelf);
    expect([...index.keys()]).toEqual(["445"]);
    expect(shownProducts(shelf, "all", "445", "General", index).map((p) => p.id)).toEqual(["D", "E"]);
    expect(scannedProduct(index, [], "445")?.id).toBe("D");
  });
});

describe("cart", () => {
  const stocked = product("A", { stockQuantity: 2 });

  it("adds one unit per call up to the stock, then refuses", () => {
    const once = addOne([], stocked) as CartLine[];
    const twice = addOne(once, stocked) as CartLine[];
    expect(twice.map((line) => line.quantity)).toEqual([2]);
    expect(addOne(twice, stocked)).toBeNull();
    expect(addOne([], product("Z", { stockQuantity: 0 }))).toBeNull();
    expect((addOne(once, product("B")) as CartLine[]).map((line) => line.id)).toEqual(["A", "B"]);
  });

  it("counts each product's units for its tile", () => {
    const cart: CartLine[] = [{ ...stocked, quantity: 2 }, { ...product("B"), quantity: 1 }];
    expect(cartQuantities(cart)).toEqual(new Map([["A", 2], ["B", 1]]));
  });

  it.each([[0, 1], [2, 2], [9, 2]])("a line set to %i holds %i", (asked, held) => {
    expect(setLineQuantity([{ ...stocked, quantity: 1 }], "A", asked)[0].quantity).toBe(held);
  });
});

describe("checkout request and change", () => {
  const cart: CartLine[] = [{ ...product("A"), quantity: 2 }, { ...product("B"), quantity: 1 }];
  const totals = posTotals({ lines: cart, settings: {}, discount: "900", points: "", memberPoints: null });
  const member = { id: "M1", fullName: "Omar", phoneNumber: "0100", totalLoyaltyPoints: 0 };

  it("sends the capped discount, the lines in order, and a name only for a walk-in", () => {
    expect(checkoutRequest(cart, null, "  Sara ", totals, "card")).toEqual({
      memberId: null, customerName: "Sara", items: [{ productId: "A", quantity: 2 }, { productId: "B", quantity: 1 }],
      discount: 30, loyaltyPointsToUse: 0, paymentMethod: "card", note: null,
    });
    expect(checkoutRequest(cart, member, "Sara", totals, "cash")).toMatchObject({ memberId: "M1", customerName: null });
    expect(checkoutRequest(cart, null, "  ", totals, "cash").customerName).toBeNull();
  });

  it.each([["", 50, null], ["100", 80, 20], ["80", 80, 0], ["70", 80, null]])("paid %j on %i gives change %j", (paid, total, change) => {
    expect(changeDue(paid, total)).toBe(change);
  });
});

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import {
  bestSellerLines, countedLines, inventoryFigures, inventoryFileName, inventorySheetColumns, movementRows,
  productSalesFileName, productSalesRows, productSalesSheetColumns, salesFigures, stockTone, type InventoryLine,
  type InventoryReport, type ProductSales, type SalesFigures,
} from "./reportsStoreLogic";
import type { StockMovementRow } from "../store/types";

beforeAll(() => applyLanguage("en"));
afterAll(() => applyLanguage("ar"));

const at = (year: number, month: number, day: number, hour = 12) => new Date(year, month - 1, day, hour).getTime();

const product = (productId: string, quantity: number, sales: number, cost: number, name = productId): ProductSales =>
  ({ productId, name, quantity, sales, cost, profit: sales - cost });

function figures(extra: Partial<SalesFigures> = {}): SalesFigures {
  return {
    orders: 1, invoices: 1, refunded: 0, refundedAmount: 0, totalSales: 191, tax: 6, discount: 0, items: 3,
    goodsSales: 185, cost: 93, profit: 92, average: 191, days: [{ date: "2026-01-02", amount: 191 }],
    products: [product("band", 1, 20, 12), product("bottle", 1, 45, 21), product("whey", 1, 120, 60)], ...extra,
  };
}

describe("the sales tab", () => {
  it("shows one sale of 185 with 6 tax as 191 taken and 92 profit before tax, its margin over 185", () => {
    expect(salesFigures(figures()).map(({ label, value, hint }) => [label, value, hint])).toEqual([
      ["Total sales", "191 EGP", "After refunds • 1 invoice"],
      ["Profit", "92 EGP", "Before tax • margin 50%"],
      ["Average invoice", "191 EGP", undefined],
      ["Refunded invoices", "0", undefined],
    ]);
  });

  it("groups big counts and shows no margin for a period without sales", () => {
    const year = figures({ orders: 32_018, invoices: 31_000, refunded: 1_018, totalSales: 59_193_625, tax: 0, profit: 20_000_000 });
    expect(salesFigures(year).map(({ value, hint }) => [value, hint])).toEqual([
      ["59,193,625 EGP", "After refunds • 31,000 invoices"], ["20,000,000 EGP", "Before tax • margin 34%"],
      ["191 EGP", undefined], ["1,018", undefined],
    ]);
    const empty = figures({ orders: 1, invoices: 0, refunded: 1, totalSales: 0, tax: 0, profit: 0, average: 0, products: [], days: [] });
    expect(salesFigures(empty).map(({ value, hint }) => [value, hint])).toEqual([
      ["0 EGP", "After refunds • 0 invoices"], ["0 EGP", "Before tax"], ["0 EGP", undefined], ["1", undefined],
    ]);
  });

  it("adds the invoices' discounts as their own row, so the best sellers add up to the profit", () => {
    const discounted = figures({ discount: 10, totalSales: 181, profit: 82 });
    const lines = bestSellerLines(discounted);
    expect(lines.reduce((sum, line) => sum + line.profit, 0)).toBe(discounted.profit);
    expect(productSalesRows(lines).slice(-2)).toEqual([
      ["whey", "1", "120 EGP", "60 EGP"], ["Invoice discounts and points", "", "-10 EGP", "-10 EGP"],
    ]);
    expect(productSalesSheetColumns().map((column) => column.value(lines[3]))).toEqual(["Invoice discounts and points", null, -10, -10]);
    // Without a discount the table is the products alone.
    expect(bestSellerLines(figures())).toHaveLength(3);
  });

  it("exports names as text and figures as numbers", () => {
    const line = product("x", 2, 14, 10, "=1+1");
    expect(productSalesSheetColumns().map((column) => [column.header, column.value(line)])).toEqual([
      ["Product", "=1+1"], ["Quantity", 2], ["Sales", 14], ["Profit", 4],
    ]);
    expect(productSalesFileName("December")).toBe("product-sales-December");
  });
});

function line(productId: string, extra: Partial<InventoryLine> = {}): InventoryLine {
  return {
    productId, name: productId, category: null, stock: 10, minStock: 5, price: 20, cost: 12, stockValueCost: 120,
    stockValuePrice: 200, soldQty: 0, salesAmount: 0, profit: 0, restocked: 0, damaged: 0, active: true, ...extra,
  };
}

describe("the inventory tab", () => {
  const lines = [
    line("sold-archived", { active: false, soldQty: 2, salesAmount: 40, profit: 16 }),
    line("on-sale"),
    line("archived", { name: "=1+1", active: false, category: "Drinks" }),
  ];

  it("counts on screen the products on sale and archived ones that sold, while the spreadsheet lists them all", () => {
    expect(countedLines(lines).map((row) => row.productId)).toEqual(["sold-archived", "on-sale"]);
    const columns = inventorySheetColumns();
    expect(columns.map((column) => column.header)).toEqual([
      "Product", "Category", "Current stock", "Reorder level", "Cost", "Sale price", "Stock value", "Sold in the period",
      "Sales", "Profit", "Restock", "Damaged",
    ]);
    expect(columns.map((column) => column.value(lines[2]))).toEqual(["=1+1", "Drinks", 10, 5, 12, 20, 120, 0, 0, 0, 0, 0]);
    expect(inventoryFileName("This month")).toBe("inventory-count-This month");
  });

  it.each([
    [3, 5, "warning"], [5, 5, "warning"], [0, 5, "danger"], [-1, 0, "danger"], [6, 5, "success"],
  ] as const)("stock %i against a reorder level of %i is %s", (stock, minStock, tone) => {
    expect(stockTone(stock, minStock)).toBe(tone);
  });

  it("words the figures", () => {
    const report: InventoryReport = {
      lines, totalStockCost: 1200, totalStockPrice: 2000, totalSales: 40, totalProfit: 16, totalSoldQty: 2, lowStock: 1,
      outOfStock: 2, ordersCount: 1, refundsCount: 0, totalDiscount: 0,
    };
    expect(inventoryFigures(report).map(({ label, value, hint }) => [label, value, hint])).toEqual([
      ["Inventory value (at cost)", "1,200 EGP", "At sale price 2,000 EGP"],
      ["Sales in the period", "40 EGP", "At list prices, before discounts • 2 items • 1 invoices"],
      ["Profit in the period", "16 EGP", "Before tax"],
      ["Shortages", "2 out of stock • 1 low", undefined],
    ]);
    // The discounts given come off the profit, which says so.
    expect(inventoryFigures({ ...report, totalProfit: 6, totalDiscount: 10 })[2].hint).toBe("Before tax, after 10 EGP in discounts");
  });

  it("lists the newest 300 movements with their reason, sign and user", () => {
    const move = (id: number, change: number, reason: string, extra: Partial<StockMovementRow> = {}): StockMovementRow => ({
      id, productId: "p", productName: "Water", change, reason, unitCost: 4, note: null, refId: null, userName: null,
      createdAt: at(2026, 1, 2), ...extra,
    });
    const rows = movementRows([
      move(3, 5, "restock", { userName: "Mona" }), move(2, -2, "damage", { productName: null }), move(1, 1, "transfer"),
      ...Array.from({ length: 400 }, (_, i) => move(10 + i, -1, "sale")),
    ]);
    expect(rows).toHaveLength(300);
    expect(rows.slice(0, 3).map((cells) => cells.slice(1))).toEqual([
      ["Water", "Restock", "+5", "Mona"], ["", "Damaged/spoiled", "-2", "—"], ["Water", "transfer", "+1", "—"],
    ]);
  });
});

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import {
  countedLines, inventoryFigures, inventoryFileName, inventorySheetColumns, movementRows, productSalesFileName,
  productSalesRows, productSalesSheetColumns, salesFigures, salesSummary, stockTone, type InventoryLine,
  type InventoryReport, type OrderItemRow, type OrderRow,
} from "./reportsStoreLogic";
import type { StockMovementRow } from "../store/types";

beforeAll(() => applyLanguage("en"));
afterAll(() => applyLanguage("ar"));

const at = (year: number, month: number, day: number, hour = 12) => new Date(year, month - 1, day, hour).getTime();

const item = (productId: string, quantity: number, unitPrice: number, unitCost: number, productName: string | null = productId): OrderItemRow =>
  ({ productId, productName, quantity, unitPrice, unitCost });

function order(id: string, createdAt: number, items: OrderItemRow[], extra: Partial<OrderRow> = {}): OrderRow {
  const total = items.reduce((sum, line) => sum + line.quantity * line.unitPrice, 0);
  const cost = items.reduce((sum, line) => sum + line.quantity * line.unitCost, 0);
  return {
    id, memberId: null, memberName: null, customerName: null, subtotal: total, taxAmount: 0, discountAmount: 0,
    totalAmount: total, costTotal: cost, loyaltyPointsEarned: 0, loyaltyPointsSpent: 0, paymentMethod: "cash",
    paymentStatus: "completed", note: null, userName: "Mona", createdAt, refundedAt: null, items, ...extra,
  };
}

describe("the sales tab", () => {
  // Newest first, as the orders come; the period runs over New Year.
  const orders = [
    order("ORD-4", at(2026, 1, 2), [item("water", 3, 10, 4)]),
    order("ORD-3", at(2026, 1, 1, 9), [item("bar", 2, 30, 20), item("water", 1, 10, 4)], { paymentStatus: "refunded" }),
    order("ORD-2", at(2025, 12, 31, 23), [item("bar", 3, 30, 20), item("shake", 1, 50, 30, null)]),
    order("ORD-1", at(2025, 12, 30, 8), [item("water", 1, 10, 4)]),
  ];
  const summary = salesSummary(orders);

  it("keys days by the full date, so December's come before January's, and leaves refunded orders out", () => {
    expect(summary.days).toEqual([
      { date: "2025-12-30", amount: 10 }, { date: "2025-12-31", amount: 140 }, { date: "2026-01-02", amount: 30 },
    ]);
  });

  it("sums each product once, by quantity, equal quantities in the order first met", () => {
    expect(summary.products.map((line) => [line.name, line.quantity, line.sales, line.profit])).toEqual([
      ["water", 4, 40, 24], ["bar", 3, 90, 30], ["", 1, 50, 20],
    ]);
    expect(productSalesRows(summary.products)[0]).toEqual(["water", "4", "40 EGP", "24 EGP"]);
  });

  it("shows revenue, profit with its margin, the rounded average and the refunds", () => {
    expect(salesFigures(summary).map(({ label, value, hint }) => [label, value, hint])).toEqual([
      ["Total sales", "180 EGP", "After refunds • 3 invoices"],
      ["Profit", "74 EGP", "Margin 41%"],
      ["Average invoice", "60 EGP", undefined],
      ["Refunded invoices", "1", undefined],
    ]);
  });

  it("shows zeros and no margin for a period without completed orders", () => {
    const empty = salesSummary([orders[1]]);
    expect(salesFigures(empty).map(({ value, hint }) => [value, hint])).toEqual([
      ["0 EGP", "After refunds • 0 invoices"], ["0 EGP", undefined], ["0 EGP", undefined], ["1", undefined],
    ]);
    expect(empty.days).toEqual([]);
  });

  it("exports names as text and figures as numbers", () => {
    const [line] = salesSummary([order("ORD-9", at(2026, 1, 5), [item("x", 2, 7, 5, "=1+1")])]).products;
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
      outOfStock: 2, ordersCount: 1, refundsCount: 0,
    };
    expect(inventoryFigures(report).map(({ label, value, hint }) => [label, value, hint])).toEqual([
      ["Inventory value (at cost)", "1,200 EGP", "At sale price 2,000 EGP"],
      ["Sales in the period", "40 EGP", "At list prices, before discounts • 2 items • 1 invoices"],
      ["Profit in the period", "16 EGP", undefined],
      ["Shortages", "2 out of stock • 1 low", undefined],
    ]);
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

import { describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import {
  customerText, cutNotice, invoicesHint, productsText, profitHint, salesFileName, salesSheetColumns, salesSheetRows,
  visibleOrders, type SalesStatus,
} from "./salesLogic";
import type { OrderItemRow, OrderRow } from "./types";

const item = (productName: string | null, quantity: number, unitPrice: number, unitCost = 0): OrderItemRow => ({
  productId: `p-${productName}`, productName, quantity, unitPrice, unitCost,
});

function order(id: string, patch: Partial<OrderRow> = {}): OrderRow {
  return {
    id, memberId: null, memberName: null, customerName: null, subtotal: 0, taxAmount: 0, discountAmount: 0,
    totalAmount: 0, costTotal: 0, loyaltyPointsEarned: 0, loyaltyPointsSpent: 0, paymentMethod: "cash",
    paymentStatus: "completed", note: null, userName: "Mona", createdAt: 1_700_000_000_000, refundedAt: null, items: [],
    ...patch,
  };
}

const orders = [
  order("ORD-3", { memberName: "Hany Adel", totalAmount: 300, costTotal: 180, items: [item("Whey", 2, 150, 90)] }),
  order("ORD-2", {
    customerName: "Sara", totalAmount: 90, costTotal: 40, paymentStatus: "refunded", refundedAt: 5,
    items: [item("Water", 9, 10, 4)],
  }),
  order("ORD-1", { totalAmount: 70, costTotal: 20, paymentMethod: "instapay", items: [item("Water", 3, 10, 4), item("Bar", 2, 20, 4)] }),
];

describe("the figures' words", () => {
  it.each<[number, number | null, string | null]>([
    [5000, 32_018, "The newest 5,000 of 32,018 invoices are listed; the figures count all of them"],
    // The whole period is listed.
    [4999, 4999, null],
    [5000, 5000, null],
    // A sale rung up between the two reads is not a cut list.
    [12, 13, null],
    // The figures not read yet.
    [5000, null, null],
  ])("a list of %i orders of a period of %j", (listed, orders, notice) => {
    applyLanguage("en");
    expect(cutNotice(listed, orders === null ? null : { orders })).toBe(notice);
  });

  it("keeps the notice's numbers grouped in Arabic", () => {
    applyLanguage("ar");
    expect(cutNotice(5000, { orders: 32_018 })).toBe("معروض أحدث 5,000 فاتورة من 32,018؛ الأرقام محسوبة على كلهم");
    applyLanguage("en");
  });

  it.each([
    // 185 of goods and 6 of tax cost 93: 92 profit on 185 before tax.
    [{ profit: 92, totalSales: 191, tax: 6 }, "Before tax • margin 50%"],
    [{ profit: -20, totalSales: 100, tax: 0 }, "Before tax • margin -20%"],
    [{ profit: 0, totalSales: 0, tax: 0 }, "Before tax"],
  ])("profit %j reads %j", (figures, hint) => {
    applyLanguage("en");
    expect(profitHint(figures)).toBe(hint);
  });

  it("reads one invoice as one", () => {
    applyLanguage("en");
    expect([0, 1, 2, 20_000].map(invoicesHint)).toEqual([
      "After refunds • 0 invoices", "After refunds • 1 invoice", "After refunds • 2 invoices", "After refunds • 20,000 invoices",
    ]);
  });
});

describe("the listed orders", () => {
  it.each<[SalesStatus, string, string[]]>([
    ["all", "", ["ORD-3", "ORD-2", "ORD-1"]],
    ["completed", "", ["ORD-3", "ORD-1"]],
    ["refunded", "", ["ORD-2"]],
    ["all", "Water", ["ORD-2", "ORD-1"]],
    ["completed", "Water", ["ORD-1"]],
    ["all", "Hany", ["ORD-3"]],
    ["all", "Sara", ["ORD-2"]],
    ["all", "ORD-1", ["ORD-1"]],
    // Case-sensitive, as typed.
    ["all", "water", []],
  ])("status %s, search %j", (status, search, ids) => {
    expect(visibleOrders(orders, status, search).map((listed) => listed.id)).toEqual(ids);
  });
});

describe("row texts", () => {
  it("names the member, else the typed customer, else a walk-in", () => {
    applyLanguage("en");
    expect(orders.map(customerText)).toEqual(["Hany Adel", "Sara", "Walk-in"]);
  });

  it("joins the lines the way each language lists things", () => {
    applyLanguage("en");
    expect(productsText(orders[2].items)).toBe("Water ×3, Bar ×2");
    applyLanguage("ar");
    expect(productsText(orders[2].items)).toBe("Water ×3، Bar ×2");
    applyLanguage("en");
  });
});

describe("the spreadsheet", () => {
  it("has one row per line of the listed orders, text as typed and plain numbers", () => {
    applyLanguage("en");
    const listed = [...orders, order("ORD-0"), order("ORD-X", { customerName: "=HYPERLINK(\"x\")", items: [item("Bar", 1, 20)] })];
    const columns = salesSheetColumns();
    expect(columns.map((column) => column.header)).toEqual(
      ["Invoice", "Time", "Customer", "Product", "Quantity", "Price", "Total", "Payment", "Status", "Cashier"],
    );
    const sheet = salesSheetRows(listed).map((row) => columns.filter((c) => c.header !== "Time").map((c) => c.value(row)));
    expect(sheet).toEqual([
      ["ORD-3", "Hany Adel", "Whey", 2, 150, 300, "Cash", "Completed", "Mona"],
      ["ORD-2", "Sara", "Water", 9, 10, 90, "Cash", "Refunded", "Mona"],
      ["ORD-1", "Walk-in", "Water", 3, 10, 30, "InstaPay", "Completed", "Mona"],
      ["ORD-1", "Walk-in", "Bar", 2, 20, 40, "InstaPay", "Completed", "Mona"],
      // A typed name that looks like a formula stays the text it is.
      ["ORD-X", "=HYPERLINK(\"x\")", "Bar", 1, 20, 20, "Cash", "Completed", "Mona"],
    ]);
  });

  it.each([
    ["en", "Today", "sales-Today"],
    ["en", "Mar 1 → Mar 9", "sales-Mar 1 → Mar 9"],
    ["en", "../x/y", "sales-xy"],
    ["ar", "اليوم", "مبيعات-اليوم"],
  ] as const)("in %s the period %j is saved as %j", (language, label, name) => {
    applyLanguage(language);
    expect(salesFileName(label)).toBe(name);
    applyLanguage("en");
  });
});

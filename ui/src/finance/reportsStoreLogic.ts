// What the reports page's sales and inventory tabs compute from the store's orders, inventory
// report and stock movements: figures, the daily chart's points, the best sellers, the tables
// and the spreadsheets. Nothing here touches the page.
import { t } from "../lib/i18n";
import type { ExcelColumn } from "../shared/exportExcel";
import { safeFileName } from "../shared/fileNames";
import { formatDateTime, formatMoney, formatNumber, toDateText } from "../shared/format";
import { signedChange, stockReasonLabel } from "../store/stockMovements";
import type { OrderItemRow, OrderRow, StockMovementRow } from "../store/types";
import type { Figure } from "./cashboxLogic";
import type { Cells } from "./reportsLogic";

// ---- Records of the store's reports, as its commands send them ----

export type { OrderItemRow, OrderRow };

export interface InventoryLine {
  productId: string;
  name: string;
  category: string | null;
  stock: number;
  minStock: number;
  price: number;
  cost: number;
  stockValueCost: number;
  stockValuePrice: number;
  soldQty: number;
  salesAmount: number;
  profit: number;
  restocked: number;
  damaged: number;
  active: boolean;
}

export interface InventoryReport {
  lines: InventoryLine[];
  totalStockCost: number;
  totalStockPrice: number;
  totalSales: number;
  totalProfit: number;
  totalSoldQty: number;
  lowStock: number;
  outOfStock: number;
  ordersCount: number;
  refundsCount: number;
}

const reportFileName = (text: string): string => safeFileName(text, "report");

// ---- Sales ----

export interface ProductSales {
  productId: string;
  name: string;
  quantity: number;
  sales: number;
  profit: number;
}

export interface SalesDay {
  /** The local date, "YYYY-MM-DD": the chart's key, so December comes before the January after it. */
  date: string;
  amount: number;
}

export interface SalesSummary {
  revenue: number;
  profit: number;
  completed: number;
  refunds: number;
  average: number;
  products: ProductSales[];
  days: SalesDay[];
}

const isCompleted = (order: OrderRow): boolean => order.paymentStatus === "completed";

export function salesSummary(orders: readonly OrderRow[]): SalesSummary {
  const completed = orders.filter(isCompleted);
  let revenue = 0;
  let cost = 0;
  const byProduct = new Map<string, ProductSales>();
  const byDay = new Map<string, number>();
  for (const order of completed) {
    revenue += order.totalAmount;
    cost += order.costTotal;
    const date = toDateText(new Date(order.createdAt));
    byDay.set(date, (byDay.get(date) ?? 0) + order.totalAmount);
    for (const item of order.items) {
      let line = byProduct.get(item.productId);
      if (!line) {
        line = { productId: item.productId, name: item.productName ?? "", quantity: 0, sales: 0, profit: 0 };
        byProduct.set(item.productId, line);
      }
      line.quantity += item.quantity;
      line.sales += item.quantity * item.unitPrice;
      line.profit += item.quantity * (item.unitPrice - item.unitCost);
    }
  }
  // Sorting is stable: equal quantities keep the order first met (newest order first).
  const products = [...byProduct.values()].sort((a, b) => b.quantity - a.quantity);
  const days = [...byDay.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)).map(([date, amount]) => ({ date, amount }));
  return {
    revenue,
    profit: revenue - cost,
    completed: completed.length,
    refunds: orders.filter((order) => order.paymentStatus === "refunded").length,
    average: completed.length ? Math.round(revenue / completed.length) : 0,
    products,
    days,
  };
}

export function salesFigures(summary: SalesSummary): Figure[] {
  return [
    {
      key: "revenue", label: t("إجمالي المبيعات"), value: formatMoney(summary.revenue),
      hint: t("بعد المرتجعات • {length} فاتورة", { length: formatNumber(summary.completed) }),
    },
    {
      key: "profit", label: t("الربح"), value: formatMoney(summary.profit),
      hint: summary.revenue !== 0 ? t("هامش {v0}%", { v0: Math.round((summary.profit / summary.revenue) * 100) }) : undefined,
    },
    { key: "average", label: t("متوسط الفاتورة"), value: formatMoney(summary.average) },
    { key: "refunds", label: t("فواتير مرتجعة"), value: formatNumber(summary.refunds) },
  ];
}

export const productSalesHeader = (): Cells => [t("المنتج"), t("الكمية"), t("المبيعات"), t("الربح")];

export const productSalesRows = (products: readonly ProductSales[]): Cells[] =>
  products.map((line) => [line.name, formatNumber(line.quantity), formatMoney(line.sales), formatMoney(line.profit)]);

/** Names stay text cells, figures plain numbers. */
export function productSalesSheetColumns(): ExcelColumn<ProductSales>[] {
  return [
    { header: t("المنتج"), value: (line) => line.name },
    { header: t("الكمية"), value: (line) => line.quantity },
    { header: t("المبيعات"), value: (line) => line.sales },
    { header: t("الربح"), value: (line) => line.profit },
  ];
}

export const productSalesFileName = (label: string): string => reportFileName(t("مبيعات-المنتجات-{label}", { label }));

// ---- Inventory ----

export function inventoryFigures(report: InventoryReport): Figure[] {
  return [
    {
      key: "value", label: t("قيمة المخزن (بالتكلفة)"), value: formatMoney(report.totalStockCost),
      hint: t("بسعر البيع {totalStockPrice}", { totalStockPrice: formatMoney(report.totalStockPrice) }),
    },
    {
      key: "sales", label: t("مبيعات الفترة"), value: formatMoney(report.totalSales),
      // The order lines at their own prices: before tax, the order's discount and points, so
      // above what the till took; refunded orders are left out.
      hint: t("بسعر البيع قبل الخصم • {totalSoldQty} قطعة • {ordersCount} فاتورة", {
        totalSoldQty: formatNumber(report.totalSoldQty), ordersCount: formatNumber(report.ordersCount),
      }),
    },
    { key: "profit", label: t("ربح الفترة"), value: formatMoney(report.totalProfit) },
    {
      key: "shortages", label: t("النواقص"),
      value: t("{outOfStock} نفد • {lowStock} قليل", { outOfStock: formatNumber(report.outOfStock), lowStock: formatNumber(report.lowStock) }),
    },
  ];
}

/** The on-screen count: products on sale, and archived ones only when they sold in the period. */
export const countedLines = (lines: readonly InventoryLine[]): InventoryLine[] => lines.filter((line) => line.active || line.soldQty > 0);

export type StockTone = "danger" | "warning" | "success";

export const stockTone = (stock: number, minStock: number): StockTone =>
  stock <= 0 ? "danger" : stock <= minStock ? "warning" : "success";

/** The spreadsheet lists every line, archived products included. */
export function inventorySheetColumns(): ExcelColumn<InventoryLine>[] {
  return [
    { header: t("المنتج"), value: (line) => line.name },
    { header: t("التصنيف"), value: (line) => line.category },
    { header: t("المخزون الحالي"), value: (line) => line.stock },
    { header: t("حد الطلب"), value: (line) => line.minStock },
    { header: t("التكلفة"), value: (line) => line.cost },
    { header: t("سعر البيع"), value: (line) => line.price },
    { header: t("قيمة المخزون"), value: (line) => line.stockValueCost },
    { header: t("المباع في الفترة"), value: (line) => line.soldQty },
    { header: t("المبيعات"), value: (line) => line.salesAmount },
    { header: t("الربح"), value: (line) => line.profit },
    { header: t("توريد"), value: (line) => line.restocked },
    { header: t("تالف"), value: (line) => line.damaged },
  ];
}

export const inventoryFileName = (label: string): string => reportFileName(t("جرد-المخزن-{label}", { label }));

export const movementsShown = 300;

export const movementsHeader = (): Cells => [t("الوقت"), t("المنتج"), t("الحركة"), t("الكمية"), t("بواسطة")];

/** The period's newest movements, as received, at most 300. */
export const movementRows = (movements: readonly StockMovementRow[]): Cells[] =>
  movements.slice(0, movementsShown).map((row) => [
    formatDateTime(row.createdAt), row.productName ?? "", stockReasonLabel(row.reason), signedChange(row.change), row.userName ?? "—",
  ]);

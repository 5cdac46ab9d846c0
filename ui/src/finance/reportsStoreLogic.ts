// What the reports page's sales and inventory tabs show of the store's sales figures, inventory
// report and stock movements: figures, the best sellers, the tables and the spreadsheets.
// Nothing here touches the page.
import { t } from "../lib/i18n";
import type { ExcelColumn } from "../shared/exportExcel";
import { safeFileName } from "../shared/fileNames";
import { formatDateTime, formatMoney, formatNumber } from "../shared/format";
import { invoicesHint, isolated, profitHint } from "../store/salesLogic";
import { signedChange, stockReasonLabel } from "../store/stockMovements";
import type { ProductSales, SalesFigures, StockMovementRow } from "../store/types";
import type { Figure } from "./cashboxLogic";
import type { Cells } from "./reportsLogic";

// ---- Records of the store's reports, as its commands send them ----

export type { ProductSales, SalesFigures };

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
  /** Discounts and points given on the period's sales: off `totalProfit`, not off the lines. */
  totalDiscount: number;
}

const reportFileName = (text: string): string => safeFileName(text, "report");

// ---- Sales ----

/**
 * The tab's four figures, from the back end's sums over the whole period. Profit is before tax,
 * as on the sales screen, the best sellers and the inventory tab.
 */
export function salesFigures(figures: SalesFigures): Figure[] {
  return [
    { key: "revenue", label: t("إجمالي المبيعات"), value: formatMoney(figures.totalSales), hint: invoicesHint(figures.invoices) },
    { key: "profit", label: t("الربح"), value: formatMoney(figures.profit), hint: profitHint(figures) },
    { key: "average", label: t("متوسط الفاتورة"), value: formatMoney(figures.average) },
    { key: "refunds", label: t("فواتير مرتجعة"), value: formatNumber(figures.refunded) },
  ];
}

/**
 * The best sellers earn at their own prices; the discounts and points given on the invoices
 * follow as one row of their own, so the table adds up to the profit figure above it.
 */
export function bestSellerLines(figures: Pick<SalesFigures, "products" | "discount">): ProductSales[] {
  if (figures.discount === 0) return figures.products;
  return [
    ...figures.products,
    { productId: "", name: t("خصومات ونقاط الفواتير"), quantity: 0, sales: -figures.discount, cost: 0, profit: -figures.discount },
  ];
}

export const productSalesHeader = (): Cells => [t("المنتج"), t("الكمية"), t("المبيعات"), t("الربح")];

const isDiscountLine = (line: ProductSales): boolean => line.productId === "";

export const productSalesRows = (products: readonly ProductSales[]): Cells[] =>
  products.map((line) => [
    line.name, isDiscountLine(line) ? "" : formatNumber(line.quantity), formatMoney(line.sales), formatMoney(line.profit),
  ]);

/** Names stay text cells, figures plain numbers. */
export function productSalesSheetColumns(): ExcelColumn<ProductSales>[] {
  return [
    { header: t("المنتج"), value: (line) => line.name },
    { header: t("الكمية"), value: (line) => (isDiscountLine(line) ? null : line.quantity) },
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
    {
      key: "profit", label: t("ربح الفترة"), value: formatMoney(report.totalProfit),
      hint: report.totalDiscount !== 0
        ? t("قبل الضريبة، بعد خصم {discount}", { discount: isolated(formatMoney(report.totalDiscount)) })
        : t("قبل الضريبة"),
    },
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

// What the sales page computes from the order list: its four figures, the rows the search and
// the status choice leave, the texts of a row and the spreadsheet of the listed orders.
// Nothing here touches the page.
import { isArabic, t } from "../lib/i18n";
import type { ExcelColumn } from "../shared/exportExcel";
import { safeFileName } from "../shared/fileNames";
import { formatDateTime, paymentMethodLabels } from "../shared/format";
import type { OrderItemRow, OrderRow } from "./types";

/**
 * A figure, an invoice number or a typed name set into an Arabic sentence keeps its own
 * direction; otherwise "140 EGP" or "-3" would read back to front. English needs nothing.
 */
export const isolated = (text: string): string => (isArabic() ? `\u2068${text}\u2069` : text);

export type SalesStatus = "all" | "completed" | "refunded";

export const isCompleted = (order: OrderRow): boolean => order.paymentStatus === "completed";

export interface SalesFigures {
  totalSales: number;
  invoices: number;
  netProfit: number;
  itemsSold: number;
  refunded: number;
}

/** Over every loaded order: the search and the status choice never change the period's figures. */
export function salesFigures(orders: readonly OrderRow[]): SalesFigures {
  const figures: SalesFigures = { totalSales: 0, invoices: 0, netProfit: 0, itemsSold: 0, refunded: 0 };
  for (const order of orders) {
    if (!isCompleted(order)) {
      figures.refunded++;
      continue;
    }
    figures.invoices++;
    figures.totalSales += order.totalAmount;
    figures.netProfit += order.totalAmount - order.costTotal;
    for (const item of order.items) figures.itemsSold += item.quantity;
  }
  return figures;
}

/** The orders the table lists, in the loaded order; the search is case-sensitive, as typed. */
export function visibleOrders(orders: readonly OrderRow[], status: SalesStatus, search: string): OrderRow[] {
  return orders.filter((order) => {
    if (status !== "all" && order.paymentStatus !== status) return false;
    if (search === "") return true;
    return (
      order.id.includes(search) ||
      (order.memberName ?? "").includes(search) ||
      (order.customerName ?? "").includes(search) ||
      order.items.some((item) => (item.productName ?? "").includes(search))
    );
  });
}

export const customerText = (order: OrderRow): string => order.memberName || order.customerName || t("زائر");

export const methodText = (method: string): string => paymentMethodLabels[method] ?? method;

/** Each line as "name ×quantity", joined the way the interface's language lists things. */
export const productsText = (items: readonly OrderItemRow[]): string =>
  items.map((item) => `${item.productName ?? ""} ×${item.quantity}`).join(t("، "));

export const itemAmount = (item: OrderItemRow): number => item.unitPrice * item.quantity;

export const itemProfit = (item: OrderItemRow): number => (item.unitPrice - item.unitCost) * item.quantity;

/** One spreadsheet row per sold line; an order without lines gives none. */
export interface SalesSheetRow {
  order: OrderRow;
  item: OrderItemRow;
}

export const salesSheetRows = (orders: readonly OrderRow[]): SalesSheetRow[] =>
  orders.flatMap((order) => order.items.map((item) => ({ order, item })));

export function salesSheetColumns(): ExcelColumn<SalesSheetRow>[] {
  return [
    { header: t("الفاتورة"), value: ({ order }) => order.id },
    { header: t("الوقت"), value: ({ order }) => formatDateTime(order.createdAt) },
    { header: t("العميل"), value: ({ order }) => customerText(order) },
    { header: t("المنتج"), value: ({ item }) => item.productName ?? "" },
    { header: t("الكمية"), value: ({ item }) => item.quantity },
    { header: t("السعر"), value: ({ item }) => item.unitPrice },
    { header: t("الإجمالي"), value: ({ item }) => itemAmount(item) },
    { header: t("الدفع"), value: ({ order }) => methodText(order.paymentMethod) },
    { header: t("الحالة"), value: ({ order }) => (order.paymentStatus === "refunded" ? t("مرتجعة") : t("مكتمل")) },
    { header: t("الكاشير"), value: ({ order }) => order.userName ?? "" },
  ];
}

/** The period's label may be a typed range; the name is made safe for the disk. */
export const salesFileName = (label: string): string => safeFileName(t("مبيعات-{label}", { label }), "sales");

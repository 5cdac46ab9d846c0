// What the sales page shows of the period: the words of its figures (the back end sums the whole
// period), the notice when the list is cut, the rows the search and the status choice leave, the
// texts of a row and the spreadsheet of the listed orders.
// Nothing here touches the page.
import { isArabic, t, translateCount } from "../lib/i18n";
import type { ExcelColumn } from "../shared/exportExcel";
import { safeFileName } from "../shared/fileNames";
import { formatDateTime, formatNumber, formatPercent, paymentMethodLabels } from "../shared/format";
import type { OrderItemRow, OrderRow, SalesFigures } from "./types";

/**
 * A figure, an invoice number or a typed name set into an Arabic sentence keeps its own
 * direction; otherwise "140 EGP" or "-3" would read back to front. English needs nothing.
 */
export const isolated = (text: string): string => (isArabic() ? `\u2068${text}\u2069` : text);

export type SalesStatus = "all" | "completed" | "refunded";

export const isCompleted = (order: OrderRow): boolean => order.paymentStatus === "completed";

/** The order list holds the period's newest orders up to this many; the figures count them all. */
export const listedOrdersLimit = 5000;

/**
 * Said over the list when the period holds more orders than the list could take, in the
 * screen and as the spreadsheet's first row; nothing when the list is whole.
 */
export function cutNotice(listed: number, figures: Pick<SalesFigures, "orders"> | null): string | null {
  if (!figures || listed < listedOrdersLimit || figures.orders <= listed) return null;
  return t("معروض أحدث {shown} فاتورة من {total}؛ الأرقام محسوبة على كلهم", {
    shown: formatNumber(listed), total: formatNumber(figures.orders),
  });
}

/** "After refunds • 3 invoices", one invoice read as one. */
export const invoicesHint = (invoices: number): string =>
  translateCount("بعد المرتجعات • {length} فاتورة", invoices, { length: formatNumber(invoices) });

/**
 * Profit is before tax: the tax belongs to the state. Its margin is over the sales before tax,
 * so the two figures speak of the same money.
 */
export function profitHint(figures: Pick<SalesFigures, "profit" | "totalSales" | "tax">): string {
  const salesBeforeTax = figures.totalSales - figures.tax;
  if (salesBeforeTax === 0) return t("قبل الضريبة");
  return t("قبل الضريبة • هامش {percent}", { percent: formatPercent((figures.profit / salesBeforeTax) * 100) });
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

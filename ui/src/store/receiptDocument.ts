// The receipt on paper: the sale as the receipt dialog shows it, composed as a document of its
// own, so that it prints whole and in black on white whatever the screen behind it shows.
import { t } from "../lib/i18n";
import { formatDateTime, formatMoney, formatNumber } from "../shared/format";
import { escapeHtml } from "../shared/print";
import { receiptLineAmount } from "./posLogic";
import type { OrderRow } from "./types";

export interface ReceiptDocument {
  title: string;
  body: string;
  css: string;
}

// A till roll's width, centred on the sheet; a line's amount never wraps under its name.
const receiptCss = [
  ".receipt{max-width:90mm;margin:0 auto;font-size:12.5px;}",
  ".receipt .center{text-align:center;}",
  ".receipt .club{font-size:16px;font-weight:700;margin:0;}",
  ".receipt .line{display:flex;justify-content:space-between;align-items:baseline;gap:12px;break-inside:avoid;}",
  ".receipt .line span:first-child{min-width:0;overflow-wrap:anywhere;}",
  ".receipt .line .num{white-space:nowrap;flex-shrink:0;}",
  ".receipt .items{border-top:1px dashed #64748b;border-bottom:1px dashed #64748b;padding:6px 0;margin:8px 0;}",
  ".receipt .total{font-size:15px;font-weight:700;}",
  ".receipt .footer{white-space:pre-line;margin-top:10px;}",
].join("\n");

function line(label: string, amount: string, className = ""): string {
  return `<div class="line ${className}"><span>${escapeHtml(label)}</span><span class="num">${escapeHtml(amount)}</span></div>`;
}

export function receiptDocument(order: OrderRow, clubName: string, footer: string): ReceiptDocument {
  const items = order.items
    .map((item) => line(`${item.productName ?? ""} × ${formatNumber(item.quantity)}`, formatMoney(receiptLineAmount(item))))
    .join("");
  const sums: string[] = [];
  if (order.taxAmount > 0 || order.discountAmount > 0) sums.push(line(t("الإجمالي الفرعي"), formatMoney(order.subtotal)));
  if (order.taxAmount > 0) sums.push(line(t("الضريبة"), formatMoney(order.taxAmount)));
  if (order.discountAmount > 0) sums.push(line(t("الخصم"), `- ${formatMoney(order.discountAmount)}`));
  sums.push(line(t("الإجمالي"), formatMoney(order.totalAmount), "total"));
  const points =
    order.loyaltyPointsEarned > 0
      ? `<p class="center">${escapeHtml(t("⭐ كسب {loyaltyPointsEarned} نقطة ولاء", { loyaltyPointsEarned: formatNumber(order.loyaltyPointsEarned) }))}</p>`
      : "";
  const footerText = footer.trim() !== "" ? `<p class="center muted footer">${escapeHtml(footer)}</p>` : "";
  const body =
    `<div class="receipt">` +
    `<div class="center"><p class="club">${escapeHtml(clubName)}</p>` +
    `<p class="num muted">${escapeHtml(formatDateTime(order.createdAt))} • ${escapeHtml(order.id)}</p></div>` +
    `<div class="items">${items}</div>${sums.join("")}${points}${footerText}</div>`;
  return { title: t("إيصال {id}", { id: order.id }), body, css: receiptCss };
}

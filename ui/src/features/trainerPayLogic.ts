// Trainer pay: which month the payouts card reads, how a trainer's pay scheme and figures are
// written, and the statement the trainers sign.
import { t } from "../lib/i18n";
import { formatMoney, formatNumber, monthName, startOfMonth } from "../shared/format";
import { documentHeadHtml, escapeHtml } from "../shared/print";

/** One active trainer's pay over a range, as `get_trainer_payouts` lists it. */
export interface TrainerPayout {
  trainerId: string;
  name: string;
  commissionPct: number;
  ptRate: number;
  salary: number;
  sessions: number;
  revenue: number;
  commission: number;
  classes: number;
  classAttendees: number;
  /** Salary, the per-session rate for every session and the percentage commission. */
  totalDue: number;
}

/** The methods a private session is paid with, in the order the dialog offers them. */
export const privateSessionMethods = ["cash", "wallet", "card"] as const;

export const defaultSessionAmount = "200";

/** The first day of the month `months` after the one `month` falls in (before, when negative). */
export function shiftMonth(month: Date, months: number): Date {
  return new Date(month.getFullYear(), month.getMonth() + months, 1);
}

/**
 * What the card asks for: local midnight of the month's first day up to, not including, the
 * next month's, so a month that changes the clock still ends on its last local midnight.
 */
export function monthRange(month: Date): { from: number; to: number } {
  const first = startOfMonth(month);
  return { from: first.getTime(), to: shiftMonth(first, 1).getTime() };
}

export const payoutsTitle = (month: Date): string =>
  t("مستحقات المدربين — {month}", { month: monthName(month.getMonth()) });

/** "Salary 3,000 + 10% + 50/session": only the terms the trainer is paid by. */
export function paySchemeText(row: Pick<TrainerPayout, "salary" | "commissionPct" | "ptRate">): string {
  let text = row.salary !== 0 ? t("مرتب {salary}", { salary: formatNumber(row.salary) }) : t("من غير مرتب");
  if (row.commissionPct !== 0) text += ` + ${formatNumber(row.commissionPct)}%`;
  if (row.ptRate !== 0) text += t(" + {ptRate}/حصة", { ptRate: formatNumber(row.ptRate) });
  return text;
}

/** Both per-session terms together: the percentage commission and the fixed rate per session. */
export const sessionEarnings = (row: Pick<TrainerPayout, "commission" | "sessions" | "ptRate">): number =>
  row.commission + row.sessions * row.ptRate;

export const totalDueSum = (rows: readonly TrainerPayout[]): number =>
  rows.reduce((sum, row) => sum + row.totalDue, 0);

/**
 * The commission the trainer will be credited for a session of `amount`: the back end takes a
 * negative amount as a free session, so the preview does too.
 */
export function sessionCommission(amount: number, commissionPct: number): number {
  if (!Number.isFinite(amount) || amount <= 0) return 0;
  return Math.floor((amount * commissionPct) / 100);
}

/** The request `record_pt_session` takes from the private-session dialog. */
export function privateSessionRequest(trainerId: string, memberId: string | null, amountText: string, method: string) {
  return { trainerId, memberId, amount: Number(amountText), method, note: null };
}

export interface PayScheme {
  salary: string;
  commissionPct: string;
  ptRate: string;
}

export const paySchemeFor = (row: TrainerPayout): PayScheme => ({
  salary: String(row.salary),
  commissionPct: String(row.commissionPct),
  ptRate: String(row.ptRate),
});

/** The request `set_trainer_pay` takes; the back end keeps each term in its range. */
export const payRequest = (trainerId: string, scheme: PayScheme) => ({
  trainerId,
  commissionPct: Number(scheme.commissionPct),
  ptRate: Number(scheme.ptRate),
  salary: Number(scheme.salary),
});

const statementCss = ".sign{width:120px;}\n.total td{font-weight:700;border-top:2px solid #0f172a;}";

/** The payout statement of `month` for `rows`: a line each to sign, and the month's total. */
export function payoutStatement(rows: readonly TrainerPayout[], month: Date) {
  const name = monthName(month.getMonth());
  const heading = t("كشف مستحقات المدربين — {month} {year}", { month: name, year: month.getFullYear() });
  const headings = [
    t("المدرب"), t("المرتب"), t("الحصص الخاصة"), t("إيراد الحصص"), t("العمولة"), t("الحصص الجماعية"),
    t("الإجمالي"), t("التوقيع"),
  ];
  const cell = (text: string | number, className = "num") => `<td class="${className}">${escapeHtml(text)}</td>`;
  const lines = rows.map(
    (row) =>
      "<tr>" +
      `<td>${escapeHtml(row.name)}</td>` +
      cell(formatMoney(row.salary)) +
      cell(formatNumber(row.sessions)) +
      cell(formatMoney(row.revenue)) +
      cell(formatMoney(sessionEarnings(row))) +
      cell(t("{classes} ({classAttendees} حاضرين)", {
        classes: formatNumber(row.classes), classAttendees: formatNumber(row.classAttendees),
      })) +
      `<td class="num"><b>${escapeHtml(formatMoney(row.totalDue))}</b></td>` +
      '<td class="sign"></td>' +
      "</tr>",
  );
  const total =
    `<tr class="total"><td colspan="6">${escapeHtml(t("الإجمالي"))}</td>` +
    `${cell(formatMoney(totalDueSum(rows)))}<td></td></tr>`;
  const body =
    documentHeadHtml(null, heading) +
    `<table><thead><tr>${headings.map((text) => `<th>${escapeHtml(text)}</th>`).join("")}</tr></thead>` +
    `<tbody>${lines.join("")}${total}</tbody></table>`;
  return { title: t("مستحقات المدربين {month}", { month: name }), body, css: statementCss };
}

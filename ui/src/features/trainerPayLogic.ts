// Trainer pay: which month the payouts card reads, how a trainer's pay scheme and figures are
// written, and the statement the trainers sign.
import { t } from "../lib/i18n";
import { formatMoney, formatNumber, monthName, startOfMonth } from "../shared/format";
import type { PaperBlock, PaperTable } from "../shared/paperBlocks";
import type { PaperHeading } from "../shared/paperSheets";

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

/** The commission the trainer will be credited for a session of `amount`; none while the amount is not one. */
export function sessionCommission(amount: number, commissionPct: number): number {
  if (!Number.isFinite(amount) || amount <= 0) return 0;
  return Math.floor((amount * commissionPct) / 100);
}

// An empty field is 0, as the command is sent; anything else must read as a number.
const typedAmount = (text: string): number => (text.trim() === "" ? 0 : Number(text));

/** Why the private session's amount cannot be recorded (the command's own words), or null. */
export function sessionAmountProblem(amountText: string): string | null {
  const amount = typedAmount(amountText);
  if (!Number.isFinite(amount)) return t("المبلغ غير صحيح");
  if (amount < 0) return t("مبلغ الحصة ما ينفعش يكون بالسالب");
  return null;
}

/** Each pay term that cannot be saved as typed, by its field, in the command's own words. */
export function paySchemeProblems(scheme: PayScheme): Partial<Record<keyof PayScheme, string>> {
  const problems: Partial<Record<keyof PayScheme, string>> = {};
  const salary = typedAmount(scheme.salary);
  const pct = typedAmount(scheme.commissionPct);
  const rate = typedAmount(scheme.ptRate);
  if (!Number.isFinite(salary)) problems.salary = t("المبلغ غير صحيح");
  else if (salary < 0) problems.salary = t("المرتب الشهري ما ينفعش يكون بالسالب");
  if (!Number.isFinite(pct) || pct < 0 || pct > 100) problems.commissionPct = t("النسبة على الحصص الخاصة لازم تكون من 0 لـ 100%");
  if (!Number.isFinite(rate)) problems.ptRate = t("المبلغ غير صحيح");
  else if (rate < 0) problems.ptRate = t("المبلغ الثابت على الحصة الخاصة ما ينفعش يكون بالسالب");
  return problems;
}

/** The request `record_pt_session` takes from the private-session dialog. */
export function privateSessionRequest(trainerId: string, memberId: string | null, amountText: string, method: string) {
  return { trainerId, memberId, amount: Number(amountText), method, note: null };
}

/** What a trainer's deletion leaves behind, as `get_trainer_ties` counts it. */
export interface TrainerTies {
  /** Group classes still to come that name the trainer. */
  upcomingClasses: number;
  /** Private sessions of the month asked for. */
  sessions: number;
  /** The month's pay: salary, the rate per session and the commissions. */
  payDue: number;
}

/** One line for each thing the deletion leaves behind; none when the trainer has nothing left. */
export function trainerTiesLines(ties: TrainerTies): string[] {
  const lines: string[] = [];
  if (ties.upcomingClasses > 0) {
    lines.push(t("حصص جماعية جاية: {count} (هتفضل من غير مدرب)", { count: formatNumber(ties.upcomingClasses) }));
  }
  if (ties.sessions > 0) lines.push(t("حصص خاصة الشهر ده: {count}", { count: formatNumber(ties.sessions) }));
  if (ties.payDue > 0) {
    lines.push(t("مستحقاته الشهر ده: {amount} (مش هتظهر في المستحقات بعد كده)", { amount: formatMoney(ties.payDue) }));
  }
  return lines;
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

/** The request `set_trainer_pay` takes; the back end refuses a term out of its range. */
export const payRequest = (trainerId: string, scheme: PayScheme) => ({
  trainerId,
  commissionPct: Number(scheme.commissionPct),
  ptRate: Number(scheme.ptRate),
  salary: Number(scheme.salary),
});

// Room for each trainer's signature, and for the hand that writes it.
const signatureWidth = 120;

/** The payout statement of `month` for `rows`: a line each to sign, and the month's total. */
export function payoutStatement(rows: readonly TrainerPayout[], month: Date): { title: string; heading: PaperHeading; blocks: PaperBlock[] } {
  const name = monthName(month.getMonth());
  const figure = (header: string) => ({ header, numeric: true });
  const statement: PaperTable = {
    kind: "table",
    columns: [
      { header: t("المدرب"), numeric: false }, figure(t("المرتب")), figure(t("الحصص الخاصة")), figure(t("إيراد الحصص")), figure(t("العمولة")),
      { header: t("الحصص الجماعية"), numeric: false }, figure(t("الإجمالي")), { header: t("التوقيع"), numeric: false, least: signatureWidth },
    ],
    rowCount: rows.length,
    rowLines: 2,
    cells: (index) => {
      const row = rows[index];
      return [
        row.name, formatMoney(row.salary), formatNumber(row.sessions), formatMoney(row.revenue), formatMoney(sessionEarnings(row)),
        t("{classes} ({classAttendees} حاضرين)", { classes: formatNumber(row.classes), classAttendees: formatNumber(row.classAttendees) }),
        formatMoney(row.totalDue), "",
      ];
    },
    footer: [{ text: t("الإجمالي"), span: 6 }, { text: formatMoney(totalDueSum(rows)), span: 1 }, { text: "", span: 1 }],
  };
  return {
    // Named by the month and its year: a statement of June is not another year's June.
    title: t("مستحقات المدربين {month}", { month: `${name} ${month.getFullYear()}` }),
    heading: { title: t("كشف مستحقات المدربين — {month} {year}", { month: name, year: month.getFullYear() }) },
    blocks: [statement],
  };
}

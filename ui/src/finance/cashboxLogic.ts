// What the cashbox page computes from the back end's answers: the figures of a shift or a
// period, the breakdown bars, the daily table and its spreadsheet, the merged list of
// transactions, the closing's verdict and the printed header. Nothing here touches the page.
import { t, translateCount, translateValue } from "../lib/i18n";
import type { PaymentRow } from "../members/profileLogic";
import { periodFileText, safeFileName } from "../shared/fileNames";
import {
  formatDate, formatDateTime, formatMoney, formatNumber, formatShortDate, formatTime, incomeKindLabels, parseDateText,
  paymentMethodLabels, rangeText, weekdayName, type Period,
} from "../shared/format";

export interface BreakdownRow {
  key: string;
  label: string | null;
  amount: number;
  count: number;
}

export interface CashDayRow {
  date: string;
  checkins: number;
  uniqueVisitors: number;
  newMembers: number;
  renewals: number;
  subscriptionIncome: number;
  posIncome: number;
  otherIncome: number;
  refunds: number;
  expenses: number;
  income: number;
  net: number;
}

export interface CashTotals extends Omit<CashDayRow, "date"> {
  cashIncome: number;
  cashExpenses: number;
  expectedCash: number;
  transactions: number;
}

// The ledger's row is the one the member's payment history reads.
export type { PaymentRow };

export interface ExpenseRow {
  id: string;
  category: string;
  amount: number;
  method: string;
  note: string | null;
  userId: string | null;
  userName: string | null;
  createdAt: number;
}

export interface CashReport {
  from: number;
  to: number;
  userId: string | null;
  days: CashDayRow[];
  totals: CashTotals;
  byMethod: BreakdownRow[];
  byKind: BreakdownRow[];
  byUser: BreakdownRow[];
  expensesByCategory: BreakdownRow[];
  payments: PaymentRow[];
  expenses: ExpenseRow[];
}

export interface ShiftClosingRow {
  id: string;
  userId: string;
  userName: string | null;
  periodFrom: number;
  periodTo: number;
  expectedCash: number;
  countedCash: number;
  difference: number;
  totalIncome: number;
  totalExpenses: number;
  checkins: number;
  note: string | null;
  createdAt: number;
}

/** [user id, full name], as the staff list answers. */
export type StaffPair = [string, string];

/** The staff choice that stands for every member of staff. */
export const allStaff = "all";

export const methodLabel = (method: string): string => paymentMethodLabels[method] ?? method;
export const kindLabel = (kind: string): string => incomeKindLabels[kind] ?? kind;

// ---- Requests ----

type Call = <T>(name: string, args: Record<string, unknown>) => Promise<T>;

/** The period report's arguments: one member of staff, or null for everybody. */
export function periodReportArgs(period: Period, staffChoice: string, tzOffset: number) {
  return { from: period.from, to: period.to, tzOffset, userId: staffChoice === allStaff ? null : staffChoice };
}

export interface ShiftLoad {
  start?: number;
  report?: CashReport;
  closings?: ShiftClosingRow[];
}

/**
 * The shift's three reads, each needing the one before. The first failure ends the run
 * quietly: what came before it is kept, and what comes after it is not asked for.
 */
export async function loadShift(call: Call, userId: string, tzOffset: number, now: () => number): Promise<ShiftLoad> {
  const load: ShiftLoad = {};
  try {
    load.start = await call<number>("get_open_shift_start", { tzOffset });
    // A minute ahead, so an entry made a few seconds ago on a clock slightly behind still counts.
    load.report = await call<CashReport>("get_cash_report", { from: load.start, to: now() + 60_000, tzOffset, userId });
    load.closings = await call<ShiftClosingRow[]>("get_shift_closings", { limit: 50 });
  } catch {
    // Nothing to say: the shift tab simply shows what did arrive.
  }
  return load;
}

/**
 * The closing's arguments. Its end, a second ahead of now, becomes the next shift's start,
 * so an entry recorded right after the closing falls into the next shift.
 */
export function closeShiftArgs(start: number, counted: number, note: string, now: number, tzOffset: number) {
  return { from: start, to: now + 1_000, tzOffset, countedCash: counted, note: note === "" ? null : note };
}

// ---- The count ----

/** The counted field as a number; null while it is empty or holds no number. */
export function countedAmount(text: string): number | null {
  if (text.trim() === "") return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

/**
 * Why the counted cash cannot close the shift, naming the field; null while it can or is empty.
 * A drawer never holds less than nothing, and the cashbox counts in whole pounds.
 */
export function countedCashProblem(text: string): string | null {
  const counted = countedAmount(text);
  if (counted === null) return null;
  if (counted < 0) return t("الكاش اللي عدّيته مينفعش يكون بالسالب");
  if (!Number.isInteger(counted)) return t("الكاش اللي عدّيته لازم يكون رقم صحيح");
  return null;
}

export type Balance = "balanced" | "over" | "short";

export const balanceOf = (difference: number): Balance => (difference === 0 ? "balanced" : difference > 0 ? "over" : "short");

/** The box under the counted field, before the shift is closed. */
export function previewBalance(countedText: string, expected: number): { balance: Balance; text: string; amount: string } | null {
  const counted = countedAmount(countedText);
  if (counted === null || countedCashProblem(countedText) !== null) return null;
  const difference = counted - expected;
  const balance = balanceOf(difference);
  const text = { balanced: t("الخزنة مظبوطة 👌"), over: t("الخزنة زيادة"), short: t("الخزنة ناقصة") }[balance];
  return { balance, text, amount: formatMoney(Math.abs(difference)) };
}

/** The closing toast's second line, from the difference the back end stored. */
export function closingDescription(difference: number): string {
  const balance = balanceOf(difference);
  if (balance === "balanced") return t("الخزنة مظبوطة 👌");
  if (balance === "over") return t("زيادة {difference}", { difference: formatMoney(difference) });
  return t("ناقص {v0}", { v0: formatMoney(-difference) });
}

// ---- Figures ----

export interface Figure {
  key: string;
  label: string;
  value: string;
  hint?: string;
}

const transactionsText = (transactions: number): string =>
  translateCount("{transactions} عملية", transactions, { transactions: formatNumber(transactions) });

export function shiftFigures(report: CashReport): Figure[] {
  const { totals } = report;
  return [
    {
      key: "income", label: t("إجمالي اللي حصّلته"), value: formatMoney(totals.income),
      hint: transactionsText(totals.transactions),
    },
    { key: "expenses", label: t("مصروفات دفعتها"), value: formatMoney(totals.expenses) },
    { key: "checkins", label: t("حضور سجّلته"), value: formatNumber(totals.checkins) },
    {
      key: "subscriptions", label: t("اشتراكات وتجديدات"), value: formatNumber(totals.newMembers + totals.renewals),
      hint: `${translateCount("{newMembers} جديد", totals.newMembers, { newMembers: formatNumber(totals.newMembers) })} • ${
        translateCount("{renewals} تجديد", totals.renewals, { renewals: formatNumber(totals.renewals) })}`,
    },
  ];
}

export function periodFigures(report: CashReport): Figure[] {
  const { totals } = report;
  return [
    {
      key: "income", label: t("إجمالي الإيرادات"), value: formatMoney(totals.income),
      hint: transactionsText(totals.transactions),
    },
    {
      key: "expenses", label: t("المصروفات"), value: formatMoney(totals.expenses),
      hint: totals.refunds !== 0 ? t("+ مرتجعات {refunds}", { refunds: formatMoney(totals.refunds) }) : undefined,
    },
    { key: "net", label: t("الصافي"), value: formatMoney(totals.net) },
    {
      key: "expectedCash", label: t("الكاش المطلوب تسليمه"), value: formatMoney(totals.expectedCash),
      hint: t("الكاش الداخل − مصروفات الكاش"),
    },
    {
      key: "checkins", label: t("مرات الحضور"), value: formatNumber(totals.checkins),
      hint: translateCount("{uniqueVisitors} عضو مختلف", totals.uniqueVisitors, { uniqueVisitors: formatNumber(totals.uniqueVisitors) }),
    },
    {
      key: "newMembers", label: t("اشتراكات جديدة"), value: formatNumber(totals.newMembers),
      hint: t("{v0} إيراد اشتراكات", { v0: formatMoney(totals.subscriptionIncome) }),
    },
    { key: "renewals", label: t("التجديدات"), value: formatNumber(totals.renewals) },
    {
      key: "pos", label: t("مبيعات المتجر"), value: formatMoney(totals.posIncome),
      // Refunds are counted with the expenses, so the store's sales here are before them.
      hint: totals.otherIncome !== 0
        ? t("قبل المرتجعات • + {otherIncome} إيرادات تانية", { otherIncome: formatMoney(totals.otherIncome) })
        : t("قبل المرتجعات"),
    },
  ];
}

// ---- Breakdown panels ----

export interface BarRow {
  key: string;
  label: string;
  count: number;
  amount: number;
  /** Width of the bar, in per cent of the panel's largest amount. */
  width: number;
  red: boolean;
}

/**
 * A panel's rows in the order received. A negative panel (money going out) shows its amounts
 * below zero; either way a bar's length is the amount's size against the largest one.
 */
export function breakdownBars(rows: readonly BreakdownRow[], label: (row: BreakdownRow) => string, negative = false): BarRow[] {
  const largest = Math.max(1, ...rows.map((row) => Math.abs(row.amount)));
  return rows.map((row) => {
    const amount = negative ? -row.amount : row.amount;
    return {
      key: row.key, label: label(row), count: row.count, amount,
      width: (Math.abs(row.amount) / largest) * 100,
      red: negative || amount < 0,
    };
  });
}

export interface BreakdownPanel {
  title: string;
  rows: BarRow[];
}

/** The three panels of the period tab; the third depends on whether one member of staff is chosen. */
export function breakdownPanels(report: CashReport, staffChoice: string): BreakdownPanel[] {
  const third: BreakdownPanel = staffChoice === allStaff
    ? { title: t("حسب الموظف"), rows: breakdownBars(report.byUser, (row) => row.label ?? t("بيانات قديمة")) }
    : { title: t("المصروفات حسب البند"), rows: breakdownBars(report.expensesByCategory, (row) => row.key, true) };
  return [
    { title: t("حسب طريقة الدفع"), rows: breakdownBars(report.byMethod, (row) => methodLabel(row.key)) },
    { title: t("حسب نوع الإيراد"), rows: breakdownBars(report.byKind, (row) => kindLabel(row.key)) },
    third,
  ];
}

// ---- Daily count ----

export const dayHasActivity = (day: CashDayRow): boolean => day.income !== 0 || day.checkins !== 0 || day.expenses !== 0;

export const periodHasActivity = (days: readonly CashDayRow[]): boolean => days.some(dayHasActivity);

const weekdayOf = (dateText: string): string => weekdayName(parseDateText(dateText).getDay());

/** The table's first cell: the weekday and the short date of a "YYYY-MM-DD" day. */
export const dayHeading = (dateText: string): string => `${weekdayOf(dateText)} ${formatShortDate(dateText)}`;

/** A zero reads as a dash in the columns where an empty day is the rule. */
export const numberOrDash = (amount: number): string => (amount === 0 ? "—" : formatNumber(amount));

export interface SheetColumn {
  header: string;
  value: (day: CashDayRow) => string | number;
}

/** Every day of the report, the empty ones too, one row each; figures stay numbers. */
export function dailySheetColumns(): SheetColumn[] {
  return [
    { header: t("التاريخ"), value: (day) => day.date },
    { header: t("يوم الأسبوع"), value: (day) => weekdayOf(day.date) },
    { header: t("الحضور"), value: (day) => day.checkins },
    { header: t("أعضاء مختلفين"), value: (day) => day.uniqueVisitors },
    { header: t("اشتراكات جديدة"), value: (day) => day.newMembers },
    { header: t("التجديدات"), value: (day) => day.renewals },
    { header: t("إيراد الاشتراكات"), value: (day) => day.subscriptionIncome },
    { header: t("مبيعات المتجر"), value: (day) => day.posIncome },
    { header: t("إيراد آخر"), value: (day) => day.otherIncome },
    { header: t("المرتجعات"), value: (day) => day.refunds },
    { header: t("المصروفات"), value: (day) => day.expenses },
    { header: t("الصافي"), value: (day) => day.net },
  ];
}

export const dailySheetName = (): string => t("الجرد اليومي");

/** The spreadsheet's name; the period label and the staff name may hold anything typed. */
export function dailySheetFileName(label: string, empName: string): string {
  return safeFileName(t("جرد-{label}-{empName}", { label, empName }), "count");
}

// ---- Transactions ----

export interface TransactionLine {
  id: string;
  time: number;
  label: string;
  note: string | null;
  customer: string;
  method: string;
  employee: string;
  amount: number;
}

/** A payment or an expense of the report, as it came. */
export type TransactionEntry = PaymentRow | ExpenseRow;

const isExpense = (entry: TransactionEntry): entry is ExpenseRow => "category" in entry;

/** True when every entry has a time and none is older than the one before it. */
function oldestFirst(entries: readonly TransactionEntry[]): boolean {
  for (let i = 0; i < entries.length; i++) {
    const at = entries[i].createdAt;
    if (!Number.isFinite(at) || (i > 0 && at < entries[i - 1].createdAt)) return false;
  }
  return true;
}

/**
 * Payments and expenses together, newest first; at the same moment payments come before
 * expenses, each in its own list's order. The report reads both oldest first, so a year's
 * hundreds of thousands are merged from their ends in one pass, without a sort; lists in any
 * other order are sorted, to the same result.
 */
export function transactionEntries(report: Pick<CashReport, "payments" | "expenses">): TransactionEntry[] {
  const { payments, expenses } = report;
  if (!oldestFirst(payments) || !oldestFirst(expenses)) {
    return [...payments, ...expenses].sort((a, b) => b.createdAt - a.createdAt);
  }
  const merged: TransactionEntry[] = new Array(payments.length + expenses.length);
  let filled = 0;
  let p = payments.length - 1;
  let e = expenses.length - 1;
  while (p >= 0 || e >= 0) {
    const moment = Math.max(p >= 0 ? payments[p].createdAt : -Infinity, e >= 0 ? expenses[e].createdAt : -Infinity);
    // The entries of this moment keep their own order: find where each list's run begins.
    let from = p;
    while (from >= 0 && payments[from].createdAt === moment) from--;
    for (let i = from + 1; i <= p; i++) merged[filled++] = payments[i];
    p = from;
    from = e;
    while (from >= 0 && expenses[from].createdAt === moment) from--;
    for (let i = from + 1; i <= e; i++) merged[filled++] = expenses[i];
    e = from;
  }
  return merged;
}

/** An entry's key in the list: payments and expenses are numbered apart. */
export const transactionKey = (entry: TransactionEntry): string => (isExpense(entry) ? `e-${entry.id}` : `p-${entry.id}`);

/** What the list shows of an entry; an expense counts as money going out. Made for the rows in view only. */
export function transactionLine(entry: TransactionEntry): TransactionLine {
  if (isExpense(entry)) {
    return {
      id: transactionKey(entry),
      time: entry.createdAt,
      label: t("مصروف: {category}", { category: translateValue(entry.category) }),
      note: entry.note,
      customer: "",
      method: methodLabel(entry.method),
      employee: entry.userName ?? "—",
      amount: -entry.amount,
    };
  }
  return {
    id: transactionKey(entry),
    time: entry.createdAt,
    label: kindLabel(entry.kind),
    note: entry.note,
    customer: entry.memberName ?? "",
    method: methodLabel(entry.method),
    employee: entry.userName ?? "—",
    amount: entry.amount,
  };
}

/** Payments and expenses together as the list shows them, newest first. */
export function transactionLines(report: Pick<CashReport, "payments" | "expenses">): TransactionLine[] {
  return transactionEntries(report).map(transactionLine);
}

// ---- History ----

export function closingPeriodText(closing: Pick<ShiftClosingRow, "periodFrom" | "periodTo">): string {
  return rangeText(formatDateTime(closing.periodFrom), formatTime(closing.periodTo));
}

export function closingDifferenceText(difference: number): string {
  const balance = balanceOf(difference);
  if (balance === "balanced") return t("مظبوط");
  const word = balance === "over" ? t("زيادة") : t("عجز");
  return `${word} ${formatMoney(Math.abs(difference))}`;
}

// ---- Names and the printed header ----

/** Who an export or a print is about: everybody, the chosen member of staff, or the user. */
export function staffName(choice: string, staff: readonly StaffPair[], userFullName: string): string {
  if (choice === allStaff) return t("كل الموظفين");
  return staff.find(([id]) => id === choice)?.[1] ?? userFullName;
}

/** The printout's name: the count, its period's days and whose count it is. */
export const cashboxPrintTitle = (period: Period, empName: string): string =>
  t("جرد الخزنة {period} — {empName}", { period: periodFileText(period), empName });

export function printedHeader(clubName: string, period: Period, empName: string, now: number): { title: string; line: string } {
  return {
    title: t("{zarvo_name} — جرد الخزنة", { zarvo_name: clubName }),
    line: t("الفترة: من {from} إلى {v1} • الموظف: {empName} • اتطبع: {v3}", {
      from: formatDate(period.from),
      // The period ends just before its last midnight: its last day is the one before `to`.
      v1: formatDate(period.to - 1),
      empName,
      v3: formatDateTime(now),
    }),
  };
}

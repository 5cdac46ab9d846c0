// What the reports page computes in the browser from the back end's reports and the loaded
// members: the tabs' figures, filters, summaries, charts' points, pies and spreadsheets, and
// the printed header. Nothing here touches the page.
import { t, translateCount } from "../lib/i18n";
import { commitmentLevel, memberStatusChip, statusClock, type StatusClock } from "../members/memberStatus";
import type { SubscriptionRow } from "../members/profileLogic";
import type { Member, Package } from "../members/types";
import type { ExcelColumn } from "../shared/exportExcel";
import { keysMatch, keysOf, searchKeys, searchNeedle } from "../shared/memberMatch";
import { periodFileText, safeFileName } from "../shared/fileNames";
import {
  formatDate, formatDateTime, formatHour, formatMoney, formatNumber, formatPercent, goalLabels, incomeKindLabels, paymentMethodLabels,
  toDateText, weekdayName, type Period,
} from "../shared/format";
import type { CashReport, Figure } from "./cashboxLogic";

// ---- The page ----

export type ReportTabKey = "finance" | "subs" | "daypass" | "attendance" | "sales" | "inventory" | "members";

/** Every tab in the strip's order; a tab takes its place once its screen is mounted. */
export const reportTabOrder: readonly ReportTabKey[] = ["finance", "subs", "daypass", "attendance", "sales", "inventory", "members"];

export function reportTabLabel(key: ReportTabKey): string {
  return {
    finance: t("الإيرادات"),
    subs: t("الاشتراكات"),
    daypass: t("الحصص اليومية"),
    attendance: t("الحضور"),
    sales: t("المبيعات"),
    inventory: t("المخزن"),
    members: t("الأعضاء"),
  }[key];
}

/** The tabs of the strip, in order, among those whose screens are there. */
export const shownReportTabs = (mounted: ReadonlySet<string>): ReportTabKey[] => reportTabOrder.filter((key) => mounted.has(key));

export function printedReportHeader(clubName: string, period: Period, now: number): { title: string; line: string } {
  return {
    title: t("{zarvo_name} — تقرير {label}", { zarvo_name: clubName, label: period.label }),
    line: t("من {from} إلى {v1} • اتطبع {v2}", {
      from: formatDate(period.from),
      // The period ends just before its last midnight: its last day is the one before `to`.
      v1: formatDate(period.to - 1),
      v2: formatDateTime(now),
    }),
  };
}

/**
 * The printout of the open tab, named by the tab and the period's days: "Print to File" proposes
 * it as the PDF's name, so two tabs or two periods never propose the same file.
 */
export const reportPrintTitle = (tab: ReportTabKey, period: Period): string =>
  t("تقرير {tab} {period}", { tab: reportTabLabel(tab), period: periodFileText(period) });

/** A report's file name: a dictionary text with the period's label, which may hold anything typed. */
const reportFileName = (text: string): string => safeFileName(text, "report");

// ---- Shared blocks ----

export const chartPalette: readonly string[] = [
  "hsl(42 92% 56%)", "hsl(210 90% 62%)", "hsl(152 58% 44%)", "hsl(280 70% 65%)", "hsl(0 72% 60%)", "hsl(180 60% 50%)",
  "hsl(25 90% 60%)",
];

/** Colour n of the palette, counted from 1 as the charts name them. */
export const paletteColor = (n: number): string => chartPalette[(n - 1) % chartPalette.length];

export interface ShareEntry {
  name: string;
  value: number;
}

export interface ShareLine extends ShareEntry {
  color: string;
  /** The entry's share of the sum, in whole per cent. */
  percent: number;
}

/** A pie's legend: colours from the palette in order, repeating; nothing when the values sum to 0. */
export function shareLines(entries: readonly ShareEntry[]): ShareLine[] {
  const sum = entries.reduce((total, entry) => total + entry.value, 0);
  if (sum === 0) return [];
  return entries.map((entry, i) => ({
    ...entry,
    color: chartPalette[i % chartPalette.length],
    percent: Math.round((entry.value / sum) * 100),
  }));
}

/** A chart's point of one day: keyed by the whole date, so a period over a year never merges two years' days. */
export const dayTick = (dateText: string): string => dateText.slice(5, 10);

export type Cells = string[];

// ---- Revenue ----

export function revenueFigures(report: CashReport): Figure[] {
  const { totals } = report;
  return [
    {
      key: "income", label: t("إجمالي الإيراد"), value: formatMoney(totals.income),
      hint: t("متوسط يومي {v0}", { v0: formatMoney(Math.round(totals.income / Math.max(1, report.days.length))) }),
    },
    { key: "expenses", label: t("المصروفات"), value: formatMoney(totals.expenses) },
    {
      key: "net", label: t("صافي الربح"), value: formatMoney(totals.net),
      hint: totals.income !== 0 ? t("هامش {percent}", { percent: formatPercent((totals.net / totals.income) * 100) }) : undefined,
    },
    { key: "refunds", label: t("المرتجعات"), value: formatMoney(totals.refunds) },
  ];
}

export interface RevenuePie {
  title: string;
  entries: ShareEntry[];
}

export function revenuePies(report: CashReport): RevenuePie[] {
  const positive = (rows: CashReport["byKind"], labels: Record<string, string>): ShareEntry[] =>
    rows.filter((row) => row.amount > 0).map((row) => ({ name: labels[row.key] ?? row.key, value: row.amount }));
  return [
    { title: t("مصادر الإيراد"), entries: positive(report.byKind, incomeKindLabels) },
    { title: t("طرق الدفع"), entries: positive(report.byMethod, paymentMethodLabels) },
    { title: t("المصروفات حسب البند"), entries: report.expensesByCategory.map((row) => ({ name: row.key, value: row.amount })) },
  ];
}

/** The daily revenue chart's bars: three sources of income stacked in one column, and the expenses beside them. */
export const dailyRevenueSeries = (): Array<{ key: string; name: string; color: string; stack?: string }> => [
  { key: "subscriptionIncome", name: t("الاشتراكات"), color: paletteColor(1), stack: "income" },
  { key: "posIncome", name: t("المتجر"), color: paletteColor(2), stack: "income" },
  { key: "otherIncome", name: t("أخرى"), color: paletteColor(3), stack: "income" },
  { key: "expenses", name: t("المصروفات"), color: paletteColor(5) },
];

export const staffCollectionHeader = (): Cells => [t("الموظف"), t("عدد العمليات"), t("المبلغ المحصّل")];

/** One line per member of staff, in the report's order (largest amount first). */
export function staffCollectionRows(report: CashReport): Cells[] {
  return report.byUser.map((row) => [row.label ?? t("بيانات قديمة"), formatNumber(row.count), formatMoney(row.amount)]);
}

type CashDay = CashReport["days"][number];

export function revenueSheetColumns(): ExcelColumn<CashDay>[] {
  return [
    { header: t("التاريخ"), value: (day) => day.date },
    { header: t("الاشتراكات"), value: (day) => day.subscriptionIncome },
    { header: t("المتجر"), value: (day) => day.posIncome },
    { header: t("أخرى"), value: (day) => day.otherIncome },
    { header: t("المرتجعات"), value: (day) => day.refunds },
    { header: t("المصروفات"), value: (day) => day.expenses },
    { header: t("الصافي"), value: (day) => day.net },
  ];
}

export const revenueFileName = (label: string): string => reportFileName(t("الإيرادات-{label}", { label }));

// ---- Subscriptions ----

/** A subscription as the report lists it: the timeline's row with the member's contact and the package's length. */
export interface ReportSubscriptionRow extends SubscriptionRow {
  memberPhone: string | null;
  memberGender: string | null;
  packageDays: number | null;
}

export interface BreakdownRow {
  key: string;
  label: string | null;
  amount: number;
  count: number;
}

export interface SubscriptionsReport {
  rows: ReportSubscriptionRow[];
  countNew: number;
  countRenewal: number;
  gross: number;
  discounts: number;
  total: number;
  paid: number;
  outstanding: number;
  byPackage: BreakdownRow[];
  activeMembers: number;
  expiredMembers: number;
  totalDebts: number;
  debtors: number;
}

export const allChoice = "all";

export interface SubscriptionFilters {
  kind: string;
  gender: string;
  pkg: string;
  payment: "all" | "paid" | "unpaid";
  search: string;
}

export const noSubscriptionFilters: SubscriptionFilters = { kind: allChoice, gender: allChoice, pkg: allChoice, payment: "all", search: "" };

/** A subscription without a package is grouped, filtered and shown under one name. */
export const packageNameOf = (row: Pick<SubscriptionRow, "packageName">): string => row.packageName ?? t("مخصص");

export const remainingOf = (row: Pick<SubscriptionRow, "total" | "paid">): number => row.total - row.paid;

export function filterSubscriptions(rows: readonly ReportSubscriptionRow[], filters: SubscriptionFilters): ReportSubscriptionRow[] {
  const search = searchNeedle(filters.search);
  return rows.filter((row) =>
    (filters.kind === allChoice || row.kind === filters.kind)
    && (filters.gender === allChoice || row.memberGender === filters.gender)
    && (filters.pkg === allChoice || packageNameOf(row) === filters.pkg)
    && (filters.payment === "all" || (filters.payment === "unpaid" ? row.paid < row.total : row.paid >= row.total))
    && keysMatch(keysOf(row, (member) => searchKeys(member.memberName, member.memberPhone)), search));
}

/** The distinct package names of every row, in order of first appearance. */
export const packageNames = (rows: readonly ReportSubscriptionRow[]): string[] => [...new Set(rows.map(packageNameOf))];

export function genderCounts(rows: readonly ReportSubscriptionRow[]): { men: number; women: number } {
  let men = 0;
  let women = 0;
  for (const row of rows) {
    if (row.memberGender === "male") men++;
    else if (row.memberGender === "female") women++;
  }
  return { men, women };
}

export function subscriptionFigures(report: SubscriptionsReport): Figure[] {
  const sold = report.countNew + report.countRenewal;
  return [
    { key: "new", label: t("اشتراكات جديدة"), value: formatNumber(report.countNew) },
    {
      key: "renewals", label: t("التجديدات"), value: formatNumber(report.countRenewal),
      hint: sold !== 0 ? t("{percent} من الإجمالي", { percent: formatPercent((report.countRenewal / sold) * 100) }) : undefined,
    },
    {
      key: "value", label: t("قيمة الاشتراكات"), value: formatMoney(report.total),
      hint: t("قبل الخصم {gross}", { gross: formatMoney(report.gross) }),
    },
    { key: "discounts", label: t("الخصومات"), value: formatMoney(report.discounts) },
    { key: "paid", label: t("المحصّل"), value: formatMoney(report.paid) },
    { key: "outstanding", label: t("المتبقي على الأعضاء"), value: formatMoney(report.outstanding) },
    {
      key: "active", label: t("اشتراكات سارية دلوقتي"), value: formatNumber(report.activeMembers),
      hint: t("{expiredMembers} منتهي", { expiredMembers: formatNumber(report.expiredMembers) }),
    },
    {
      key: "debts", label: t("إجمالي المديونيات"), value: formatMoney(report.totalDebts),
      hint: translateCount("على {debtors} عضو", report.debtors, { debtors: formatNumber(report.debtors) }),
    },
  ];
}

const dayMs = 86_400_000;

/** Whole days from start to end; nothing negative, and a date the browser cannot read gives 0. */
export function subscriptionDays(row: Pick<SubscriptionRow, "startDate" | "endDate">): number {
  const days = Math.round((new Date(row.endDate).getTime() - new Date(row.startDate).getTime()) / dayMs);
  return Number.isNaN(days) ? 0 : Math.max(0, days);
}

export const daysText = (days: number): string => translateCount("{v0} يوم", days, { v0: formatNumber(days) });

export interface SubscriptionSums {
  basePrice: number;
  discount: number;
  total: number;
  paid: number;
  remaining: number;
}

export function subscriptionSums(rows: readonly ReportSubscriptionRow[]): SubscriptionSums {
  const sums: SubscriptionSums = { basePrice: 0, discount: 0, total: 0, paid: 0, remaining: 0 };
  for (const row of rows) {
    sums.basePrice += row.basePrice;
    sums.discount += row.discount;
    sums.total += row.total;
    sums.paid += row.paid;
    sums.remaining += remainingOf(row);
  }
  return sums;
}

export const genderLabel = (gender: string | null): string =>
  gender === "female" ? t("أنثى") : gender === "male" ? t("ذكر") : "—";

export const kindLabel = (kind: string): string => (kind === "renewal" ? t("تجديد") : t("جديد"));

export const packageSummaryHeader = (): Cells =>
  [t("الباقة"), t("العدد"), t("جديد"), t("تجديد"), t("القيمة"), t("المتوسط"), t("المتبقي")];

/** Every row, grouped by package name, in the order of the names; one pass over a year's rows. */
export function packageSummaryRows(rows: readonly ReportSubscriptionRow[]): Cells[] {
  const groups = new Map<string, { count: number; fresh: number; renewals: number; value: number; remaining: number }>();
  for (const row of rows) {
    const name = packageNameOf(row);
    let group = groups.get(name);
    if (!group) {
      group = { count: 0, fresh: 0, renewals: 0, value: 0, remaining: 0 };
      groups.set(name, group);
    }
    group.count += 1;
    if (row.kind === "new") group.fresh += 1;
    else if (row.kind === "renewal") group.renewals += 1;
    group.value += row.total;
    group.remaining += remainingOf(row);
  }
  return [...groups].map(([name, group]) => [
    name,
    formatNumber(group.count),
    formatNumber(group.fresh),
    formatNumber(group.renewals),
    formatMoney(group.value),
    formatMoney(Math.round(group.value / Math.max(1, group.count))),
    formatMoney(group.remaining),
  ]);
}

export const subscriptionStaffHeader = (): Cells => [t("الموظف"), t("العدد"), t("جديد"), t("تجديد"), t("المحصّل")];

/** Every row, grouped by who registered it, in order of first appearance; one pass over a year's rows. */
export function subscriptionStaffRows(rows: readonly ReportSubscriptionRow[]): Cells[] {
  const groups = new Map<string, { count: number; fresh: number; renewals: number; paid: number }>();
  for (const row of rows) {
    const name = row.userName ?? "—";
    let group = groups.get(name);
    if (!group) {
      group = { count: 0, fresh: 0, renewals: 0, paid: 0 };
      groups.set(name, group);
    }
    group.count += 1;
    if (row.kind === "new") group.fresh += 1;
    else if (row.kind === "renewal") group.renewals += 1;
    group.paid += row.paid;
  }
  return [...groups].map(([name, group]) => [
    name,
    formatNumber(group.count),
    formatNumber(group.fresh),
    formatNumber(group.renewals),
    formatMoney(group.paid),
  ]);
}

export const packageShares = (report: SubscriptionsReport): ShareEntry[] =>
  report.byPackage.map((row) => ({ name: row.label ?? row.key, value: row.count }));

export function genderShares({ men, women }: { men: number; women: number }): ShareEntry[] {
  return [{ name: t("رجالة"), value: men }, { name: t("ستات"), value: women }].filter((entry) => entry.value !== 0);
}

export function subscriptionSheetColumns(): ExcelColumn<ReportSubscriptionRow>[] {
  return [
    { header: t("تاريخ التسجيل"), value: (row) => formatDateTime(row.createdAt) },
    { header: t("العضو"), value: (row) => row.memberName },
    { header: t("الموبايل"), value: (row) => row.memberPhone },
    { header: t("الجنس"), value: (row) => (row.memberGender === "female" ? t("أنثى") : t("ذكر")) },
    { header: t("جديد/تجديد"), value: (row) => kindLabel(row.kind) },
    { header: t("الباقة"), value: packageNameOf },
    { header: t("من"), value: (row) => row.startDate },
    { header: t("إلى"), value: (row) => row.endDate },
    { header: t("المدة (يوم)"), value: subscriptionDays },
    { header: t("السعر"), value: (row) => row.basePrice },
    { header: t("الخصم"), value: (row) => row.discount },
    { header: t("الإجمالي"), value: (row) => row.total },
    { header: t("المدفوع"), value: (row) => row.paid },
    { header: t("المتبقي"), value: remainingOf },
    { header: t("الموظف"), value: (row) => row.userName },
  ];
}

export const subscriptionsFileName = (label: string): string => reportFileName(t("الاشتراكات-{label}", { label }));

// ---- Attendance ----

export interface TopMemberRow {
  memberId: string;
  name: string;
  phone: string;
  visits: number;
  lastVisit: number;
}

export interface AttendanceAnalytics {
  total: number;
  uniqueMembers: number;
  avgPerDay: number;
  heatmap: number[][];
  daily: Array<[string, number]>;
  topMembers: TopMemberRow[];
  busiestHour: number | null;
  busiestDay: number | null;
}

export const hourLabel = (hour: number | null): string => (hour === null ? "—" : formatHour(hour));

export function attendanceFigures(analytics: AttendanceAnalytics): Figure[] {
  return [
    { key: "total", label: t("إجمالي الحضور"), value: formatNumber(analytics.total) },
    { key: "unique", label: t("أعضاء مختلفين"), value: formatNumber(analytics.uniqueMembers) },
    { key: "average", label: t("متوسط الحضور اليومي"), value: formatNumber(analytics.avgPerDay) },
    {
      key: "busiest", label: t("أزحم وقت"), value: hourLabel(analytics.busiestHour),
      hint: analytics.busiestDay !== null ? t("أزحم يوم: {busiestDay}", { busiestDay: weekdayName(analytics.busiestDay) }) : undefined,
    },
  ];
}

/** The daily line's points, whole counts keyed by the full date. */
export const dailyPoints = (daily: AttendanceAnalytics["daily"]): Array<{ date: string; count: number }> =>
  daily.map(([date, count]) => ({ date, count }));

/** The grid's rows from Saturday, the first day of the club's week. */
export const crowdWeekdays: readonly number[] = [6, 0, 1, 2, 3, 4, 5];

/** The hours the grid shows; the night hours still count in its scale. */
export const crowdHours: readonly number[] = Array.from({ length: 18 }, (_, i) => i + 6);

export interface CrowdCell {
  hour: number;
  value: number;
  background: string;
  /** Dark text on the brighter half of the scale. */
  dark: boolean;
}

export interface CrowdRow {
  weekday: number;
  label: string;
  cells: CrowdCell[];
}

export function crowdMap(heatmap: readonly (readonly number[])[]): CrowdRow[] {
  const scale = Math.max(1, ...heatmap.flat());
  return crowdWeekdays.map((weekday) => ({
    weekday,
    label: weekdayName(weekday),
    cells: crowdHours.map((hour) => {
      const value = heatmap[weekday]?.[hour] ?? 0;
      const share = value / scale;
      return {
        hour,
        value,
        background: value > 0 ? `hsl(42 92% 56% / ${0.12 + 0.88 * share})` : "hsl(222 16% 13%)",
        dark: value > 0 && share > 0.5,
      };
    }),
  }));
}

export const topMembersHeader = (): Cells => ["#", t("العضو"), t("الزيارات"), t("آخر زيارة")];

export function topMembersSheetColumns(): ExcelColumn<TopMemberRow>[] {
  return [
    { header: t("العضو"), value: (row) => row.name },
    { header: t("الموبايل"), value: (row) => row.phone },
    { header: t("الزيارات"), value: (row) => row.visits },
    { header: t("آخر زيارة"), value: (row) => formatDateTime(row.lastVisit) },
  ];
}

export const topMembersFileName = (label: string): string => reportFileName(t("الأكثر-حضورا-{label}", { label }));

// ---- Members ----

export interface MembersSummary {
  total: number;
  active: number;
  /** Active out of all, in whole per cent. */
  retention: number;
  male: number;
  female: number;
  commitment: ShareEntry[];
  goals: ShareEntry[];
  growth: Array<{ month: string; count: number }>;
}

/** A member is active while the subscription has a day left, its end date included. */
export const isActiveMember = (member: Member, clock: StatusClock): boolean => memberStatusChip(member, 2, clock).days >= 0;

const goalName = (goal: string | null | undefined): string => (goal ? goalLabels[goal] ?? goal : t("غير محدد"));

function countInOrder(names: Iterable<string>, start: readonly string[] = []): ShareEntry[] {
  const counts = new Map<string, number>(start.map((name) => [name, 0]));
  for (const name of names) counts.set(name, (counts.get(name) ?? 0) + 1);
  return [...counts].map(([name, value]) => ({ name, value }));
}

/** The members tab's figures: the whole member list as loaded, whatever the period. */
export function membersSummary(members: readonly Member[], now: number = Date.now()): MembersSummary {
  const clock = statusClock(now);
  const active = members.filter((member) => isActiveMember(member, clock));
  const levels = [t("ملتزم جدًا"), t("منتظم"), t("متقطع"), t("منقطع")];
  const months = countInOrder(
    members.filter((member) => Boolean(member.createdAt)).map((member) => toDateText(new Date(member.createdAt)).slice(0, 7)),
  ).sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  return {
    total: members.length,
    active: active.length,
    retention: members.length === 0 ? 0 : Math.round((active.length / members.length) * 100),
    male: members.filter((member) => member.gender === "male").length,
    female: members.filter((member) => member.gender === "female").length,
    commitment: countInOrder(active.map((member) => commitmentLevel(member).label), levels),
    goals: countInOrder(members.map((member) => goalName(member.goal))),
    growth: months.slice(-12).map(({ name, value }) => ({ month: name, count: value })),
  };
}

export function membersSheetColumns(packagesById: ReadonlyMap<string, Package>, now: number = Date.now()): ExcelColumn<Member>[] {
  const clock = statusClock(now);
  return [
    { header: t("الاسم"), value: (member) => member.fullName },
    { header: t("الموبايل"), value: (member) => member.phoneNumber },
    {
      header: t("الباقة"),
      value: (member) => (member.packageId ? packagesById.get(member.packageId)?.name ?? "" : t("مخصص")),
    },
    { header: t("الحالة"), value: (member) => memberStatusChip(member, 2, clock).label },
    { header: t("الالتزام"), value: (member) => commitmentLevel(member).label },
    { header: t("زيارات 30 يوم"), value: (member) => member.visits30d ?? 0 },
    { header: t("المتبقي"), value: (member) => member.remainingAmount },
  ];
}

export const membersFileName = (): string => reportFileName(t("تقرير-الأعضاء"));

// What the dashboard computes from `get_dashboard`'s answer: the query's scope, the greeting,
// the key figure cards and their trends, the monthly target's projection, the heat map's
// columns and peak text, the member lists' details and count chip, whom each WhatsApp action
// writes to, Today's work and the setup checklist. Nothing here touches the page.
import { t, translateCount } from "../lib/i18n";
import type { Member } from "../members/types";
import { hasValidPhone } from "../messaging/chat";
import type { ComposerRequest } from "../messaging/composerRequest";
import { formatDate, formatHour, formatMoney, formatNumber, formatRelative, formatShortDate, formatTime, parseDateText, toDateText, weekdayName } from "../shared/format";
import { percentChange } from "../shared/kitLogic";
import type { LeaderboardRow } from "../members/kioskLogic";
import type { BreakdownRow } from "./cashboxLogic";

export type { LeaderboardRow };

export interface CompareRow {
  label: string;
  a: number;
  b: number;
}

export interface DashboardMemberItem {
  id: string;
  name: string;
  phone: string;
  // Always null: lists carry no photos, and each picture is asked for on its own as it is drawn.
  photo: string | null;
  endDate: string;
  remaining: number;
  lastVisit: number | null;
  extra: string | null;
}

export interface DashboardData {
  widgets: string[];
  totalMembers: number | null;
  activeMembers: number | null;
  expiredMembers: number | null;
  checkinsToday: number | null;
  checkinsYesterday: number | null;
  checkinsWeek: number | null;
  insideNow: number | null;
  newMembersToday: number | null;
  newMembersMonth: number | null;
  renewalsMonth: number | null;
  expiring7: number | null;
  expiringToday: number | null;
  revenueToday: number | null;
  revenueYesterday: number | null;
  revenueMonth: number | null;
  revenueLastMonth: number | null;
  expensesMonth: number | null;
  posToday: number | null;
  posMonth: number | null;
  debtsTotal: number | null;
  debtors: number | null;
  monthlyTarget: number | null;
  revenueSeries: CompareRow[] | null;
  checkinsSeries: CompareRow[] | null;
  heatmap: number[][] | null;
  expiring: DashboardMemberItem[] | null;
  recentlyExpired: DashboardMemberItem[] | null;
  atRisk: DashboardMemberItem[] | null;
  debts: DashboardMemberItem[] | null;
  birthdays: DashboardMemberItem[] | null;
  recentCheckins: DashboardMemberItem[] | null;
  lowStock: BreakdownRow[] | null;
  topProducts: BreakdownRow[] | null;
  packagesSplit: BreakdownRow[] | null;
  leaderboard: LeaderboardRow[] | null;
  frozenNow: number | null;
  lowSessions: DashboardMemberItem[] | null;
}

export const dashboardRefreshMs = 120_000;

interface ScopeUser {
  id: string;
  genderScope: string;
  isSuperAdmin: boolean;
}

/** The query's scope: a change of user, gender scope, super-admin flag or permissions reads afresh. */
export function dashboardScope(user: ScopeUser | null, permissions: readonly string[]): string {
  return JSON.stringify([user?.id ?? "", user?.genderScope ?? "all", user?.isSuperAdmin ?? false, [...permissions].sort()]);
}

/** Two Arabic evening greetings share one English wording. */
export function greeting(hour: number): string {
  if (hour < 12) return t("صباح الخير");
  if (hour < 18) return t("مساء الخير");
  return t("مساء النور");
}

/** Per cent of change against the previous figure; none when that is 0 or either is missing. */
export const trend = (current: number | null, previous: number | null): number | undefined => percentChange(current, previous);

const dayMs = 86_400_000;
const roundHalfUp = (n: number): number => Math.floor(n + 0.5);

export interface GoalView {
  /** The bar's width in per cent, at most 100. */
  bar: number;
  /** The bar's figure, a whole number. */
  percent: number;
  projection: number;
  reaches: boolean;
}

/** The month's target: how far it is and where the month ends at today's pace, on the local calendar. */
export function goalView(revenueMonth: number, target: number, now: Date): GoalView | null {
  if (!(target > 0)) return null;
  const bar = Math.min(100, (revenueMonth / target) * 100);
  const daysInMonth = new Date(now.getFullYear(), now.getMonth() + 1, 0).getDate();
  const projection = roundHalfUp((revenueMonth / now.getDate()) * daysInMonth);
  return { bar, percent: roundHalfUp(bar), projection, reaches: projection >= target };
}

export interface KpiCard {
  widget: string;
  title: string;
  value: string;
  trend?: number;
  hint: string;
  /** The page the card opens, with the page key its view permission is read on. */
  link?: { to: string; page: string };
}

const num = (n: number | null | undefined): string => formatNumber(n ?? 0);

/** The key figure cards in their order, each only with its widget. */
export function kpiCards(data: DashboardData): KpiCard[] {
  const granted = new Set(data.widgets);
  const cards: KpiCard[] = [];
  const frozen = data.frozenNow ?? 0;
  const rows: Array<[string, () => KpiCard]> = [
    ["kpi_revenue_today", () => ({
      widget: "kpi_revenue_today", title: t("إيراد اليوم"), value: formatMoney(data.revenueToday),
      trend: trend(data.revenueToday, data.revenueYesterday), hint: t("مقارنة بامبارح"), link: { to: "/cashbox", page: "cashbox" },
    })],
    ["kpi_revenue_month", () => ({
      widget: "kpi_revenue_month", title: t("إيراد الشهر"), value: formatMoney(data.revenueMonth),
      trend: trend(data.revenueMonth, data.revenueLastMonth),
      hint: t("الصافي بعد المصروفات {v0}", { v0: formatMoney((data.revenueMonth ?? 0) - (data.expensesMonth ?? 0)) }),
      link: { to: "/reports", page: "reports" },
    })],
    ["kpi_checkins", () => ({
      widget: "kpi_checkins", title: t("حضور النهارده"), value: num(data.checkinsToday),
      trend: trend(data.checkinsToday, data.checkinsYesterday),
      hint: t("{checkinsWeek} الأسبوع ده", { checkinsWeek: num(data.checkinsWeek) }), link: { to: "/attendance", page: "attendance" },
    })],
    ["kpi_members", () => ({
      widget: "kpi_members", title: t("اشتراكات سارية"), value: num(data.activeMembers),
      hint: translateCount("من {totalMembers} عضو • {expiredMembers} منتهي{v2}", data.totalMembers ?? 0, {
        totalMembers: num(data.totalMembers), expiredMembers: num(data.expiredMembers),
        v2: frozen > 0 ? t(" • {frozenNow} متجمد", { frozenNow: num(frozen) }) : "",
      }),
      link: { to: "/members", page: "members" },
    })],
    ["kpi_new_members", () => ({
      widget: "kpi_new_members", title: t("أعضاء جداد الشهر ده"), value: num(data.newMembersMonth),
      hint: translateCount("{newMembersToday} النهارده • {renewalsMonth} تجديد", data.renewalsMonth ?? 0, {
        newMembersToday: num(data.newMembersToday), renewalsMonth: num(data.renewalsMonth),
      }),
    })],
    ["kpi_expiring", () => ({
      widget: "kpi_expiring", title: t("ينتهي خلال 7 أيام"), value: num(data.expiring7),
      hint: t("شامل اللي بتخلص النهارده"), link: { to: "/members?audience=expiring", page: "members" },
    })],
    ["kpi_pos_today", () => ({
      widget: "kpi_pos_today", title: t("مبيعات المتجر النهارده"), value: formatMoney(data.posToday),
      // Net of the day's refunds, as the sales page counts; the cashbox counts the sales before them.
      hint: t("بعد المرتجعات • {posMonth} الشهر ده", { posMonth: formatMoney(data.posMonth) }), link: { to: "/sales", page: "sales" },
    })],
    ["kpi_debts", () => ({
      widget: "kpi_debts", title: t("مديونيات الأعضاء"), value: formatMoney(data.debtsTotal),
      hint: translateCount("على {debtors} عضو", data.debtors ?? 0, { debtors: num(data.debtors) }),
    })],
  ];
  for (const [widget, make] of rows) if (granted.has(widget)) cards.push(make());
  return cards;
}

// Heat map: rows by weekday from Saturday, the club's first day of the week.
export const heatmapRowOrder: readonly number[] = [6, 0, 1, 2, 3, 4, 5];

/** The hours shown: the small hours only when some day has a visit in them. */
export function heatmapHours(heatmap: readonly (readonly number[])[]): number[] {
  const early = heatmap.some((row) => row.slice(0, 6).some((count) => count > 0));
  const first = early ? 0 : 6;
  return Array.from({ length: 24 - first }, (_, i) => first + i);
}

export const heatmapMax = (heatmap: readonly (readonly number[])[]): number =>
  heatmap.reduce((max, row) => row.reduce((m, count) => Math.max(m, count), max), 0);

export const cellOpacity = (count: number, max: number): number => (count > 0 && max > 0 ? 0.12 + (0.88 * count) / max : 0);

export const hourLabel = (hour: number): string => formatHour(hour);

/** The heat map's headline: the peak, and the first three cells that reach it, in the table's order. */
export function heatmapPeakText(heatmap: readonly (readonly number[])[]): { headline: string; cells: string[]; more: string | null } | null {
  const max = heatmapMax(heatmap);
  if (max <= 0) return null;
  const peaks: Array<[number, number]> = [];
  for (const day of heatmapRowOrder) {
    (heatmap[day] ?? []).forEach((count, hour) => {
      if (count === max) peaks.push([day, hour]);
    });
  }
  const headline = peaks.length > 1
    ? translateCount("أعلى حضور إجمالي {max} زيارة لكل فترة ذروة", max, { max: formatNumber(max) })
    : translateCount("أعلى حضور إجمالي {max} زيارة", max, { max: formatNumber(max) });
  const cells = peaks.slice(0, 3).map(([day, hour]) =>
    t("{day} من {hour} لـ {v2}", { day: weekdayName(day), hour: hourLabel(hour), v2: hourLabel((hour + 1) % 24) }));
  const more = peaks.length > 3 ? t("وفترات تانية بنفس العدد ({v0})", { v0: formatNumber(peaks.length - 3) }) : null;
  return { headline, cells, more };
}

export const cellTooltip = (day: number, hour: number, count: number): string =>
  translateCount("{day} {hour} • {count} زيارة", count, { day: weekdayName(day), hour: hourLabel(hour), count: formatNumber(count) });

/** The member card's count chip. */
export function countChip(length: number, total: number | null | undefined, hasTarget: boolean): string {
  if (typeof total === "number" && total > length) return t("{length} من {total}", { length: formatNumber(length), total: formatNumber(total) });
  if (hasTarget) return t("عرض {length}", { length: formatNumber(length) });
  return formatNumber(length);
}

/** Whole local days from `fromDate` to `endDate`, both "YYYY-MM-DD". */
export function daysBetween(fromDate: string, endDate: string): number {
  return Math.round((parseDateText(endDate).getTime() - parseDateText(fromDate).getTime()) / dayMs);
}

export function expiringDetail(endDate: string, today: string): string {
  const d = daysBetween(today, endDate);
  if (d < 0) return translateCount("منتهي منذ {v0} يوم", -d, { v0: formatNumber(-d) });
  if (d === 0) return t("اليوم");
  return translateCount("فاضل {days} يوم", d, { days: formatNumber(d) });
}

export function sessionsLeftDetail(member: { sessionsTotal?: number; sessionsUsed?: number } | undefined): string {
  const left = member ? (member.sessionsTotal ?? 0) - (member.sessionsUsed ?? 0) : 0;
  return left <= 0 ? t("خلصت") : t("فاضل {left}", { left: formatNumber(left) });
}

export const lastVisitDetail = (lastVisit: number | null): string => formatRelative(lastVisit);
export const checkinTimeDetail = (instant: number | null): string => (instant ? formatTime(instant) : "—");

/** "DD/MM" under a day's point; the point itself keeps its full date, so two years never merge. */
export function dayAxisLabel(label: string): string {
  const [, month = "", day = ""] = label.split("-");
  return `${day}/${month}`;
}

export const dayTooltipLabel = (label: string): string => formatShortDate(label);

export interface TodaysWork {
  /** The data's local date. */
  dataDate: string;
  fromToday: boolean;
  title: string;
  members: DashboardMemberItem[];
}

/** Today's work from the data and when it was fetched; read after midnight it names the data's own day. */
export function todaysWork(data: DashboardData, fetchedAt: number, now: number): TodaysWork | null {
  if (data.expiringToday === null || data.expiringToday === undefined) return null;
  const dataDate = toDateText(new Date(fetchedAt));
  const fromToday = dataDate === toDateText(new Date(now));
  const title = fromToday
    ? t("اشتراكات بتخلص النهارده")
    : t("اشتراكات بتخلص يوم {updatedAt}", { updatedAt: formatDate(dataDate) });
  const members = (data.expiring ?? []).filter((item) => item.endDate === dataDate).slice(0, 3);
  return { dataDate, fromToday, title, members };
}

export interface ChecklistInput {
  hasBranding: boolean;
  packages: number;
  users: number | null;
  members: number;
  ownerPhone: string | null | undefined;
  kioskTried: boolean;
}

export interface ChecklistStep {
  title: string;
  text: string;
  to: string;
  done: boolean;
}

export function checklistSteps(input: ChecklistInput): ChecklistStep[] {
  return [
    { title: t("هوية الزارفو"), text: t("الاسم واللوجو والألوان"), to: "/settings", done: input.hasBranding },
    { title: t("الباقات والأسعار"), text: t("شهر، 3 شهور، أو باقة حصص"), to: "/packages", done: input.packages > 0 },
    { title: t("الموظفين والصلاحيات"), text: t("حساب لكل موظف استقبال ومدرب"), to: "/users", done: (input.users ?? 0) > 1 },
    { title: t("الأعضاء"), text: t("ضيف أول عضو أو استورد شيت إكسل"), to: "/members", done: input.members > 0 },
    { title: t("رقم المالك"), text: t("عشان يوصله تقرير آخر اليوم على واتساب"), to: "/settings", done: !!input.ownerPhone?.trim() },
    { title: t("شاشة الكشك"), text: t("جربها على شاشة عند الباب"), to: "/kiosk", done: input.kioskTried },
  ];
}

export const checklistPercent = (steps: readonly ChecklistStep[]): number =>
  roundHalfUp((steps.filter((step) => step.done).length / 6) * 100);

/** A package group's name; the back end names a group without a package itself, so the key is a last resort. */
export const packageLabel = (row: BreakdownRow): string => row.label ?? row.key;

/** The data's date and time for the header and the stale banner. */
export const dataTime = (fetchedAt: number): string => `${formatShortDate(fetchedAt)} ${formatTime(fetchedAt)}`;

export const headerDate = (now: Date): string => t("{v0}، {v1}", { v0: weekdayName(now.getDay()), v1: formatShortDate(now) });

export interface TopProductLine {
  rank: number;
  label: string;
  detail: string;
  /** The bar's width in per cent of the best seller's count. */
  bar: number;
}

/** The best sellers, each against the first one's count (a first count of 0 counts as 1). */
export function topProductLines(rows: readonly BreakdownRow[]): TopProductLine[] {
  const best = rows[0]?.count || 1;
  return rows.map((row, i) => ({
    rank: i + 1,
    label: row.label ?? row.key,
    detail: translateCount("{count} قطعة • {amount}", row.count, { count: formatNumber(row.count), amount: formatMoney(row.amount) }),
    bar: (row.count / best) * 100,
  }));
}

/** A running-low product's stock on hand (`amount` of its row). */
export const lowStockDetail = (row: BreakdownRow): string =>
  row.amount <= 0 ? t("نفد") : t("متبقي {amount}", { amount: formatNumber(row.amount) });

/** The loaded records of `ids`, in their order and each once; an id the frame has not loaded is left out. */
export function loadedMembers(ids: readonly string[], membersById: ReadonlyMap<string, Member>): Member[] {
  const seen = new Set<string>();
  const members: Member[] = [];
  for (const id of ids) {
    const member = membersById.get(id);
    if (!member || seen.has(id)) continue;
    seen.add(id);
    members.push(member);
  }
  return members;
}

/** The member lists that offer WhatsApp, by their field of the answer; template titles in Arabic. */
export const listMessages: Readonly<Partial<Record<keyof DashboardData, { category: string; templateTitle?: string }>>> = {
  expiring: { category: "renewal" },
  recentlyExpired: { category: "expired" },
  lowSessions: { category: "renewal", templateTitle: "حصصك قربت تخلص" },
  atRisk: { category: "absence" },
  debts: { category: "debt" },
  birthdays: { category: "birthday" },
};

/**
 * What a member list's WhatsApp action opens: the listed members whose loaded record has a
 * number WhatsApp can reach. Null for a list without the action or with nobody to write to.
 * The list's own phone is not trusted: the loaded record is what the composer sends to.
 */
export function listMessageRequest(
  list: keyof DashboardData, items: readonly DashboardMemberItem[] | null, membersById: ReadonlyMap<string, Member>,
): ComposerRequest | null {
  const message = listMessages[list];
  if (!message) return null;
  const members = loadedMembers((items ?? []).map((item) => item.id), membersById)
    .filter((member) => hasValidPhone(member.phoneNumber));
  if (members.length === 0) return null;
  return { members, defaultCategory: message.category, defaultTemplateTitle: message.templateTitle };
}

/** The churn radar's "win them back": the chosen ids among the loaded members, with the come-back offer. */
export const churnMessageRequest = (ids: readonly string[], membersById: ReadonlyMap<string, Member>): ComposerRequest => ({
  members: loadedMembers(ids, membersById),
  defaultCategory: "absence",
  defaultTemplateTitle: "وحشتنا — رجّعناك بعرض",
});

/** Congratulating the leaderboard: its members as loaded, with the top-of-the-board template. */
export const leaderboardMessageRequest = (
  rows: readonly LeaderboardRow[], membersById: ReadonlyMap<string, Member>,
): ComposerRequest => ({
  members: loadedMembers(rows.map((row) => row.memberId), membersById),
  defaultCategory: "milestone",
  defaultTemplateTitle: "متصدر لوحة الشرف",
});

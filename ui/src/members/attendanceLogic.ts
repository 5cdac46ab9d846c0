// The figures, hour chart, manual check-in list and check-in wording of the
// attendance log. Everything here works in the computer's local time zone.
import { t } from "../lib/i18n";
import { safeFileName } from "../shared/fileNames";
import { findMembers } from "../shared/memberMatch";
import { formatNumber, isSubscriptionInForce, parseDateText, shiftDays, todayText } from "../shared/format";
import type { Member } from "./types";

/** One visit of a day list, as the back end sends it. */
export interface AttendanceRow {
  id: number;
  memberId: string;
  timestamp: number;
  method: string;
  memberName: string;
  memberPhone: string;
  /** Not asked for: a day of hundreds of visits would carry every picture. Avatars load their own. */
  memberPhoto: string | null;
  subscriptionEndDate: string;
  userName: string | null;
}

export interface CheckinResult {
  duplicate: boolean;
  totalVisits: number;
}

/**
 * The first and last millisecond of a local calendar day, both inclusive.
 * The end is the next local midnight less one, so a day of 23 or 25 hours
 * (a daylight-saving change) is still covered exactly.
 */
export function dayRange(dateText: string): { startTimestamp: number; endTimestamp: number } {
  const start = parseDateText(dateText);
  return { startTimestamp: start.getTime(), endTimestamp: shiftDays(start, 1).getTime() - 1 };
}

/**
 * What the day list asks the back end for. Pictures are left out of the list; each avatar
 * in view fetches its own.
 */
export const dayQuery = (dateText: string) => ({ ...dayRange(dateText), withPhotos: false });

export const isManual = (method: string): boolean => method === "manual";

/** Visits counted per local hour of the day, 0 to 23. */
export function hourCounts(rows: readonly AttendanceRow[]): number[] {
  const hours = new Array<number>(24).fill(0);
  for (const row of rows) {
    const hour = new Date(row.timestamp).getHours();
    if (hour >= 0 && hour < 24) hours[hour] += 1;
  }
  return hours;
}

/** The busiest hour; the earliest one wins a tie. Null for a day without visits. */
export function peakHour(hours: readonly number[]): number | null {
  let peak: number | null = null;
  for (let hour = 0; hour < hours.length; hour += 1) {
    if (hours[hour] > 0 && (peak === null || hours[hour] > hours[peak])) peak = hour;
  }
  return peak;
}

export interface DayFigures {
  total: number;
  unique: number;
  peak: number | null;
  manual: number;
  card: number;
  hours: number[];
}

export function dayFigures(rows: readonly AttendanceRow[]): DayFigures {
  const hours = hourCounts(rows);
  const manual = rows.filter((row) => isManual(row.method)).length;
  return {
    total: rows.length,
    unique: new Set(rows.map((row) => row.memberId)).size,
    peak: peakHour(hours),
    manual,
    card: rows.length - manual,
    hours,
  };
}

export interface HourBar {
  hour: number;
  /** The hour on a 12-hour clock, without AM/PM. */
  label: string;
  count: number;
  /** Bar height in pixels. */
  height: number;
  faint: boolean;
}

export const chartFirstHour = 6;
const chartBarMaxHeight = 72;
const chartBarMinHeight = 3;

/** The bars of 06:00 to 23:00; visits before six count in the figures only. */
export function hourBars(hours: readonly number[]): HourBar[] {
  const largest = Math.max(1, ...hours);
  const bars: HourBar[] = [];
  for (let hour = chartFirstHour; hour < 24; hour += 1) {
    const count = hours[hour] ?? 0;
    bars.push({
      hour,
      label: String(hour % 12 || 12),
      count,
      height: Math.max(chartBarMinHeight, (count / largest) * chartBarMaxHeight),
      faint: count === 0,
    });
  }
  return bars;
}

/** A visit's subscription shows as active when the member has no end date at all. */
export const subscriptionActive = (endDate: string | null | undefined): boolean =>
  !endDate || isSubscriptionInForce(endDate);

/**
 * The empty space a windowed table keeps above and below the rows it draws, so its
 * scroll bar stands for the whole list.
 */
export function spacers(drawn: readonly { start: number; end: number }[], total: number): [number, number] {
  if (drawn.length === 0) return [0, 0];
  return [drawn[0].start, Math.max(0, total - drawn[drawn.length - 1].end)];
}

export const manualCheckinLimit = 400;

const dateTextPattern = /^\d{4}-\d{2}-\d{2}$/;

/**
 * Members who may be checked in by hand: those whose subscription is in force, in the
 * provider's order. Built once per list read, so a keystroke in the search only compares
 * text. At club scale this walks 20,000 members at once: a plain end date is judged by
 * comparing it with today's as text, which builds no date objects.
 */
export function checkinPool(members: readonly Member[]): Member[] {
  const today = todayText();
  const pool: Member[] = [];
  for (const member of members) {
    const end = member.subscriptionEndDate;
    const inForce = typeof end === "string" && dateTextPattern.test(end) ? end >= today : isSubscriptionInForce(end);
    if (inForce) pool.push(member);
  }
  return pool;
}

/**
 * The pool's members the query finds, by the rule every member search follows. The search runs
 * over all of them before the list is cut, so a member past the first few hundred can still be
 * found by name.
 */
export const checkinCandidates = (pool: readonly Member[], query: string, limit = manualCheckinLimit): readonly Member[] =>
  findMembers(pool, query, { limit });

/** The toast after a manual check-in went through. */
export function checkinOutcome(result: CheckinResult): { title: string; description: string } {
  return {
    title: result.duplicate ? t("مسجل بالفعل منذ قليل") : t("تم تسجيل الحضور ✅"),
    description: t("إجمالي الزيارات: {totalVisits}", { totalVisits: formatNumber(result.totalVisits) }),
  };
}

export const methodLabel = (method: string): string => (isManual(method) ? t("يدوي") : t("كارت"));

export const exportFileName = (dateText: string): string =>
  safeFileName(t("حضور-{date}", { date: dateText }), "attendance");

/**
 * The day's visitors to message, each once, newest visit first: the members of the rows still
 * in the member list (a deleted member's visits stay in the log with nobody to write to).
 */
export function dayVisitors(rows: readonly AttendanceRow[], membersById: ReadonlyMap<string, Member>): Member[] {
  const seen = new Set<string>();
  const visitors: Member[] = [];
  for (const row of rows) {
    if (seen.has(row.memberId)) continue;
    seen.add(row.memberId);
    const member = membersById.get(row.memberId);
    if (member) visitors.push(member);
  }
  return visitors;
}

// What a member's subscription looks like on every screen: the status chip,
// the commitment level, the sessions left, the freeze test and the audiences
// the lists and the WhatsApp screens filter by. Several screens show the same
// member side by side, so they all read these rules from here.
import { t, translateCount } from "../lib/i18n";
import { formatNumber, formatShortDate, parseDateText, shiftDays, startOfDay, toDateText } from "../shared/format";
import type { Member } from "./types";

/** The member fields these rules read; any of them may be missing from an older record. */
export type StatusMember = Partial<Pick<Member,
  | "subscriptionEndDate" | "sessionsTotal" | "sessionsUsed" | "frozenUntil" | "frozenFrom" | "visits30d"
  | "remainingAmount" | "lastVisit" | "blocked" | "createdAt" | "birthDate"
>>;

export type ChipClass = "chip-success" | "chip-info" | "chip-warning" | "chip-danger";

export interface StatusChip {
  label: string;
  className: ChipClass;
  days: number;
}

export interface CommitmentLevel {
  label: string;
  className: ChipClass;
}

const dayMs = 86_400_000;

/**
 * Away for more than `days` whole days: counted from the last visit or, for a member who has
 * never come, from joining. Someone who joined two days ago and hasn't come yet is new, not
 * absent; a record without a joining time counts as joined long ago.
 */
export function isAbsentLongerThan(member: Pick<StatusMember, "lastVisit" | "createdAt">, days: number, now: number): boolean {
  const since = member.lastVisit || member.createdAt || 0;
  return now - since > days * dayMs;
}

/**
 * The moment the rules are judged at, read once: a list of thousands of members is judged
 * against one today, so a read that spans midnight cannot split it, and no member pays for
 * reading the clock again.
 */
export interface StatusClock {
  now: number;
  /** Today's local midnight. */
  midnight: number;
  today: string;
  weekAhead: string;
  threeDaysAgo: string;
  /** 1 to 12. */
  month: number;
  /** Days to each date already worked out: thousands of members share a few hundred dates. */
  days: Map<string, number>;
}

export function statusClock(now: number = Date.now()): StatusClock {
  return {
    now,
    midnight: startOfDay(new Date(now)).getTime(),
    today: toDateText(new Date(now)),
    weekAhead: toDateText(shiftDays(now, 7)),
    threeDaysAgo: toDateText(shiftDays(now, -3)),
    month: new Date(now).getMonth() + 1,
    days: new Map(),
  };
}

/**
 * Whole local calendar days from today to the date; a daylight-saving day still counts as one.
 * A text that is not a date reads as a day long past, so an unreadable end date shows as ended
 * and an unreadable freeze date as no freeze.
 */
export function daysUntil(dateText: string, clock: StatusClock = statusClock()): number {
  let days = clock.days.get(dateText);
  if (days === undefined) {
    days = Math.round((parseDateText(dateText).getTime() - clock.midnight) / dayMs);
    clock.days.set(dateText, days);
  }
  return days;
}

/** Nothing when the subscription has no session count. */
export function remainingSessions(member: StatusMember): number | null {
  const total = member.sessionsTotal ?? 0;
  if (total <= 0) return null;
  // A session adjustment can leave more used than sold; the member then has none left.
  return Math.max(0, total - (member.sessionsUsed ?? 0));
}

/**
 * Where the member stands with a freeze today. The list gives a freeze from the day it is
 * booked, also one that starts later; until its first day the member still trains, so it is
 * only scheduled. A freeze runs through the whole of its last day. A record without the
 * freeze's first day counts the freeze as in force, as the list gave it before.
 */
export type FreezeState = "none" | "scheduled" | "frozen";

export function freezeState(member: StatusMember, clock: StatusClock = statusClock()): FreezeState {
  const until = member.frozenUntil;
  if (!until || daysUntil(until, clock) < 0) return "none";
  const from = member.frozenFrom;
  return from && daysUntil(from, clock) > 0 ? "scheduled" : "frozen";
}

/** Frozen today: the freeze has begun and not yet ended, as check-in and the dashboard count it. */
export const isFrozen = (member: StatusMember, clock: StatusClock = statusClock()): boolean =>
  freezeState(member, clock) === "frozen";

/** The words for the member's freeze, running or still to come; nothing without one. */
export function freezeText(member: StatusMember, clock: StatusClock = statusClock()): string | null {
  switch (freezeState(member, clock)) {
    case "frozen":
      return t("❄️ مجمد حتى {v0}", { v0: formatShortDate(member.frozenUntil as string) });
    case "scheduled":
      return t("تجميد من {from} إلى {until}", {
        from: formatShortDate(member.frozenFrom as string),
        until: formatShortDate(member.frozenUntil as string),
      });
    default:
      return null;
  }
}

const endDays = (member: StatusMember, clock: StatusClock): number =>
  daysUntil(member.subscriptionEndDate ?? "", clock);

export function memberStatusChip(
  member: StatusMember,
  lowSessionsThreshold = 2,
  clock: StatusClock = statusClock(),
): StatusChip {
  const days = endDays(member, clock);
  const sessions = remainingSessions(member);
  const chip = (label: string, className: ChipClass): StatusChip => ({ label, className, days });
  // The order matters: an ended subscription is ended whatever else is recorded, and a
  // used-up pack outranks a freeze because the member cannot come in either way.
  if (days < 0) return chip(translateCount("منتهي منذ {v0} يوم", -days, { v0: formatNumber(-days) }), "chip-danger");
  if (sessions === 0) return chip(t("خلصت الحصص"), "chip-danger");
  // A freeze still to come shows in the same place, worded as booked, not as running.
  const freeze = freezeText(member, clock);
  if (freeze !== null) return chip(freeze, "chip-info");
  if (days === 0) return chip(t("ينتهي اليوم"), "chip-danger");
  if (sessions !== null && sessions <= lowSessionsThreshold) {
    return chip(translateCount("باقي {s} حصة", sessions, { s: formatNumber(sessions) }), "chip-warning");
  }
  const daysLeft = () => translateCount("باقي {d} يوم", days, { d: formatNumber(days) });
  if (days <= 7) return chip(daysLeft(), "chip-warning");
  // Here the sessions are above the threshold and the days above a week, so both are plural.
  if (sessions !== null) return chip(t("{s} حصة • {d} يوم", { s: formatNumber(sessions), d: formatNumber(days) }), "chip-success");
  return chip(daysLeft(), "chip-success");
}

/**
 * Joined and not yet come, by the absent audience's own rule: until the absence days have
 * passed since joining, a member without a visit is new, not dropped off.
 */
export function isNewcomer(
  member: Pick<StatusMember, "lastVisit" | "createdAt" | "visits30d">,
  absenceDays = 10,
  now: number = Date.now(),
): boolean {
  return !member.lastVisit && (member.visits30d ?? 0) === 0 && !isAbsentLongerThan(member, absenceDays, now);
}

export function commitmentLevel(
  member: StatusMember,
  absenceDays = 10,
  clock: Pick<StatusClock, "now"> = statusClock(),
): CommitmentLevel {
  const visits = member.visits30d ?? 0;
  if (visits >= 12) return { label: t("ملتزم جدًا"), className: "chip-success" };
  if (visits >= 6) return { label: t("منتظم"), className: "chip-info" };
  if (visits >= 1) return { label: t("متقطع"), className: "chip-warning" };
  if (isNewcomer(member, absenceDays, clock.now)) return { label: t("جديد"), className: "chip-info" };
  return { label: t("منقطع"), className: "chip-danger" };
}

export type MemberFilterKey =
  | "all" | "active" | "expiring" | "recently_expired" | "low_sessions" | "expired"
  | "debts" | "absent" | "frozen" | "new" | "birthday" | "blocked";

/** The WhatsApp template category a message to the audience starts from. */
export type TemplateCategory =
  | "motivation" | "renewal" | "expired" | "debt" | "absence" | "freeze" | "welcome" | "birthday" | "announcement";

export interface MemberFilter {
  key: MemberFilterKey;
  readonly label: string;
  category: TemplateCategory;
}

// Labels are read when shown, so they follow the language chosen at start-up
// whatever the order in which modules load.
const filter = (key: MemberFilterKey, arabic: () => string, category: TemplateCategory): MemberFilter => ({
  key,
  get label() {
    return arabic();
  },
  category,
});

export const memberFilters: readonly MemberFilter[] = [
  filter("all", () => t("الكل"), "motivation"),
  filter("active", () => t("نشط"), "motivation"),
  filter("expiring", () => t("ينتهي خلال 7 أيام"), "renewal"),
  filter("recently_expired", () => t("منتهي آخر 3 أيام"), "expired"),
  filter("low_sessions", () => t("حصص قربت تخلص"), "renewal"),
  filter("expired", () => t("منتهي"), "expired"),
  filter("debts", () => t("عليهم مبالغ"), "debt"),
  filter("absent", () => t("غائبين"), "absence"),
  filter("frozen", () => t("مجمّدين"), "freeze"),
  filter("new", () => t("جدد (30 يوم)"), "welcome"),
  filter("birthday", () => t("عيد ميلاد هذا الشهر"), "birthday"),
  filter("blocked", () => t("ممنوعين"), "announcement"),
];

/** The setting `at_risk_days` as the absence days of the filters. */
export function absenceDaysFrom(settingValue: string | null | undefined): number {
  if (settingValue === null || settingValue === undefined || settingValue.trim() === "") return 10;
  const days = Number(settingValue);
  return Number.isFinite(days) ? days : 10;
}

/**
 * Every audience the member is in, one bit per filter in the order of `memberFilters`, all
 * worked out together: a list of thousands of members reads each member's dates once instead
 * of once per audience.
 */
export function memberAudiences(
  member: StatusMember,
  absenceDays = 10,
  lowSessionsThreshold = 2,
  clock: StatusClock = statusClock(),
): number {
  const end = member.subscriptionEndDate ?? "";
  const days = daysUntil(end, clock);
  const sessions = remainingSessions(member);
  const frozen = isFrozen(member, clock);
  const birth = member.birthDate;
  // The two date windows compare date texts, so they hold whole calendar days.
  const within: Record<MemberFilterKey, boolean> = {
    all: true,
    active: days >= 0 && sessions !== 0,
    expiring: end >= clock.today && end <= clock.weekAhead,
    recently_expired: end >= clock.threeDaysAgo && end < clock.today,
    low_sessions: days >= 0 && sessions !== null && sessions <= lowSessionsThreshold,
    expired: days < 0,
    debts: (member.remainingAmount ?? 0) > 0,
    absent: days >= 0 && !frozen && isAbsentLongerThan(member, absenceDays, clock.now),
    frozen,
    new: (member.createdAt ?? 0) > clock.now - 30 * dayMs,
    birthday: Boolean(birth) && Number((birth as string).slice(5, 7)) === clock.month,
    blocked: member.blocked === 1,
  };
  let bits = 0;
  memberFilters.forEach((filter, i) => {
    if (within[filter.key]) bits |= 1 << i;
  });
  return bits;
}

const filterBits = new Map<string, number>(memberFilters.map((filter, i) => [filter.key, 1 << i]));

/** The audience's bit in `memberAudiences`; 0 for an unknown audience. */
export const filterBit = (key: MemberFilterKey | string): number => filterBits.get(key) ?? 0;

/** Whether the member is in the audience; an unknown audience holds nobody. */
export function matchesMemberFilter(
  member: StatusMember,
  key: MemberFilterKey | string,
  absenceDays = 10,
  lowSessionsThreshold = 2,
  clock: StatusClock = statusClock(),
): boolean {
  return (memberAudiences(member, absenceDays, lowSessionsThreshold, clock) & filterBit(key)) !== 0;
}

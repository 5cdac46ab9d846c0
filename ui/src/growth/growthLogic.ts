// The growth views' rules apart from the screens: who the churn radar writes to, what the
// referral boxes add up to and the congratulation the profile sends for a member's badges.
import { t, translateCount } from "../lib/i18n";
import { firstName } from "../members/checkinLogic";
import type { Member } from "../members/types";
import { formatNumber, isSubscriptionInForce } from "../shared/format";

/** One member on the churn radar, highest score first as `get_churn_radar` sends them. */
export interface ChurnEntry {
  memberId: string;
  name: string;
  phone: string;
  photo: string | null;
  score: number;
  level: "high" | "medium" | string;
  reasons: string[];
  lastVisit: number | null;
  daysLeft: number;
  recentVisits: number;
  previousVisits: number;
}

export interface AchievementBadge {
  key: string;
  title: string;
  emoji: string;
  description: string;
  earned: boolean;
  progress: number;
  target: number;
}

export interface MemberAchievements {
  totalVisits: number;
  streakWeeks: number;
  bestStreak: number;
  minVisitsPerWeek: number;
  thisWeekVisits: number;
  badges: AchievementBadge[];
}

export interface TopReferrer {
  memberId: string;
  name: string;
  phone: string;
  photo: string | null;
  count: number;
  days: number;
  lastAt: number;
}

export interface ReferralRow {
  referrerId: string;
  referrerName: string;
  referredId: string;
  referredName: string;
  days: number;
  createdAt: number;
}

export interface ReferralsOverview {
  top: TopReferrer[];
  recent: ReferralRow[];
  total: number;
  thisMonth: number;
  rewardDays: number;
}

// ---------------------------------------------------------------- churn radar

export const isHighRisk = (entry: Pick<ChurnEntry, "level">): boolean => entry.level === "high";

/** Whom "Win them back" writes to: the members at high risk, or everyone listed when nobody is. */
export function winBackIds(entries: readonly Pick<ChurnEntry, "memberId" | "level">[]): string[] {
  const high = entries.filter(isHighRisk);
  return (high.length > 0 ? high : entries).map((entry) => entry.memberId);
}

// ---------------------------------------------------------------- referrals

/** The bonus days of the listed top referrers; the list holds at most twenty, so this is no club total. */
export const bonusDaysGiven = (top: readonly Pick<TopReferrer, "days">[]): number =>
  top.reduce((sum, referrer) => sum + (referrer.days ?? 0), 0);

/** Who gets the bring-a-friend invitation: members whose subscription still runs and who are not barred. */
export const inviteAudience = (members: readonly Member[]): Member[] =>
  members.filter((member) => isSubscriptionInForce(member.subscriptionEndDate) && member.blocked !== 1);

export interface MemberReferrals {
  /** The members this one brought, with the days it earned; null when it brought nobody. */
  brought: { count: number; days: number; names: string[] } | null;
  /** Whose referral brought this member in, or null. */
  joinedThrough: string | null;
}

/** "Brought 1 member…", "Brought 2 members…": the count with the word each language gives it. */
export function broughtText(brought: NonNullable<MemberReferrals["brought"]>): string {
  const values = { count: formatNumber(brought.count), days: formatNumber(brought.days), names: brought.names.join(t("، ")) };
  if (brought.count === 1) return t("جاب عضو واحد وكسب {days} يوم هدية: {names}", values);
  if (brought.count === 2) return t("جاب عضوين وكسب {days} يوم هدية: {names}", values);
  return brought.count <= 10
    ? t("جاب {count} أعضاء وكسب {days} يوم هدية: {names}", values)
    : t("جاب {count} عضو وكسب {days} يوم هدية: {names}", values);
}

/** One member's side of the latest referrals: whom they brought and who brought them. */
export function memberReferrals(rows: readonly ReferralRow[], memberId: string): MemberReferrals {
  const made = rows.filter((row) => row.referrerId === memberId);
  const joined = rows.find((row) => row.referredId === memberId);
  return {
    brought: made.length > 0
      ? { count: made.length, days: made.reduce((sum, row) => sum + (row.days ?? 0), 0), names: made.map((row) => row.referredName) }
      : null,
    joinedThrough: joined ? joined.referrerName : null,
  };
}

// ---------------------------------------------------------------- achievements

/** The filled share of an unearned badge's bar, 0 to 100. */
export const badgeShare = (badge: Pick<AchievementBadge, "progress" | "target">): number =>
  badge.target > 0 ? Math.max(0, Math.min(100, (badge.progress / badge.target) * 100)) : 0;

/** What a screen reader says of a badge tile. */
export function badgeTileLabel(badge: AchievementBadge): string {
  const values = { title: badge.title, description: badge.description, progress: formatNumber(badge.progress), target: formatNumber(badge.target) };
  return badge.earned
    ? t("{title}: {description} — اتحقق", values)
    : t("{title}: {description} — {progress} من {target}", values);
}

/** A number of weeks with the word each language gives that number. */
function weeksText(weeks: number): string {
  if (weeks === 1) return t("أسبوع واحد");
  if (weeks === 2) return t("أسبوعين");
  return weeks >= 3 && weeks <= 10
    ? t("{weeks} أسابيع", { weeks: formatNumber(weeks) })
    : t("{weeks} أسبوع", { weeks: formatNumber(weeks) });
}

/** The streak under the member's name, and what this week still needs to keep it. */
export function streakLines(achievements: Pick<MemberAchievements, "streakWeeks" | "thisWeekVisits" | "minVisitsPerWeek" | "bestStreak">) {
  return {
    headline: achievements.streakWeeks > 0
      ? t("سلسلة {weeks} ورا بعض", { weeks: weeksText(achievements.streakWeeks) })
      : t("مفيش سلسلة حالية"),
    week: t("الأسبوع ده: {visits} من {needed} زيارات عشان تحافظ على السلسلة • أطول سلسلة: {best}", {
      visits: formatNumber(achievements.thisWeekVisits),
      needed: formatNumber(achievements.minVisitsPerWeek),
      best: weeksText(achievements.bestStreak),
    }),
  };
}

/** The tile's tooltip under the title: the description, and for a badge still open how far along it is. */
export const badgeTipDetail = (badge: AchievementBadge): string =>
  badge.earned ? badge.description : `${badge.description} — ${formatNumber(badge.progress)}/${formatNumber(badge.target)}`;

/**
 * The message "Congratulate" opens the composer with: the visits, the streak when it is longer
 * than a week, and the latest badge in the catalogue's order. Null while no badge is earned.
 */
export function congratulationText(fullName: string, achievements: MemberAchievements): string | null {
  const earned = achievements.badges.filter((badge) => badge.earned);
  const latest = earned[earned.length - 1];
  if (!latest) return null;
  const visits = formatNumber(achievements.totalVisits);
  return [
    t("برافو يا {first} 🏅", { first: firstName(fullName) }),
    achievements.streakWeeks > 1
      ? t("وصلت لـ {visits} زيارة و{weeks} ورا بعض من غير ما تقطع 🔥.", { visits, weeks: weeksText(achievements.streakWeeks) })
      : translateCount("وصلت لـ {visits} زيارة.", achievements.totalVisits, { visits }),
    t("آخر إنجاز ليك: {badge} {emoji} — كمّل كده!", { badge: latest.title, emoji: latest.emoji }),
  ].join("\n");
}

// The growth views' rules apart from the screens: who the churn radar writes to, what the
// referral boxes add up to and the congratulation the profile sends for a member's badges.
import { t } from "../lib/i18n";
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
  const state = badge.earned
    ? t(" — اتحقق")
    : t(" — {progress} من {target}", { progress: badge.progress, target: badge.target });
  return `${badge.title}: ${badge.description}${state}`;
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
  const streak = achievements.streakWeeks > 1
    ? t(" و{streakWeeks} أسابيع ورا بعض من غير ما تقطع 🔥", { streakWeeks: achievements.streakWeeks })
    : "";
  return [
    `${t("برافو يا")} ${firstName(fullName)} 🏅`,
    `${t("وصلت لـ")} ${formatNumber(achievements.totalVisits)} ${t("زيارة")}${streak}.`,
    `${t("آخر إنجاز ليك")}: ${latest.title} ${latest.emoji} — ${t("كمّل كده!")}`,
  ].join("\n");
}

// The kiosk's rules, apart from the screen: the code a scan looks up, what is spoken, and
// the leaderboard's period.
import { translate } from "../lib/i18n";
import { isSubscriptionInForce } from "../shared/format";
import { foldDigits } from "../shared/digits";
import type { Tone } from "../shared/sound";
import { firstName, type ChallengeProgress, type CheckinResult } from "./checkinLogic";
import type { Member } from "./types";

export type { CheckinResult };

export interface LeaderboardRow {
  memberId: string;
  name: string;
  phone: string;
  photo: string | null;
  visits: number;
  days: number;
  lastVisit: number;
}

export const welcomeTone: Tone = { frequency: 880, type: "sine", gain: 0.12, endGain: 0.01, seconds: 0.3 };
export const refusalTone: Tone = { frequency: 220, type: "square", gain: 0.12, endGain: 0.01, seconds: 0.6 };

export const resultShownMs = 5_500;
export const leaderboardPeriodMs = 300_000;
export const refocusPeriodMs = 1_500;

/** The scanned text as a card code: a bare membership number of up to six digits is a MEM- card. */
export function kioskCode(scanned: string): string {
  const code = foldDigits(scanned.trim()).toUpperCase();
  return /^\d{1,6}$/.test(code) ? `MEM-${code.padStart(6, "0")}` : code;
}

/**
 * Whether the kiosk turns the member away before recording anything: a subscription that has
 * ended, unless the member list shows the member frozen.
 */
export const subscriptionRefused = (member: Member): boolean =>
  !isSubscriptionInForce(member.subscriptionEndDate) && !member.frozenUntil;

/** The sentence spoken for a recorded check-in: the first that applies. */
export function welcomeSentence(member: Member, info: CheckinResult): string {
  const first = firstName(member.fullName);
  if (info.duplicate) return translate("{first}. انت مسجل بالفعل", { first });
  if (info.challenge?.justCompleted) return translate("مبروك يا {first}. خلصت {title}", { first, title: info.challenge.title });
  if (info.newBadges.length > 0) return translate("مبروك يا {first}. حققت إنجاز {title}", { first, title: info.newBadges[0].title });
  if (info.streakWeeks >= 2) return translate("أهلاً {first}. {streakWeeks} أسابيع ورا بعض. كمّل", { first, streakWeeks: info.streakWeeks });
  return translate("أهلاً {first}. تمرين موفق", { first });
}

/** The sentence spoken when the check-in is refused, by the failure's code. */
export function refusalSentence(failureCode: string): string {
  if (failureCode.startsWith("BLOCKED")) return translate("عذراً. راجع الإدارة");
  if (failureCode === "NO_SESSIONS") return translate("عذراً. حصصك خلصت");
  return translate("عذراً. مرفوض الدخول");
}

/** The month so far, for the leaderboard: from the first local midnight of the month to a minute ahead. */
export function leaderboardRange(now: Date): { from: number; to: number } {
  return { from: new Date(now.getFullYear(), now.getMonth(), 1).getTime(), to: now.getTime() + 60_000 };
}

/** What the challenge bar shows: progress capped at the target, and the filled share. */
export function challengeShare(challenge: ChallengeProgress): { shown: number; percent: number } {
  const shown = Math.min(challenge.progress, challenge.target);
  const percent = challenge.target > 0 ? Math.min(100, (challenge.progress / challenge.target) * 100) : 0;
  return { shown, percent };
}

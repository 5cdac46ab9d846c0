// The challenges page's rules: a challenge's status by today's local date, the editor's
// starting values and quick ranges, who has won or is close, and the two messages to them.
import { t } from "../lib/i18n";
import type { Member } from "../members/types";
import { formatNumber, monthName, shiftDays, toDateText } from "../shared/format";

export interface ChallengeLeader {
  memberId: string;
  name: string;
  phone: string;
  /** Distinct visit days inside the challenge's dates. */
  progress: number;
}

/** A challenge as `get_challenges` lists it, with its standing counted from the visit log. */
export interface ChallengeRow {
  id: string;
  title: string;
  target: number;
  startDate: string;
  endDate: string;
  prize: string | null;
  participants: number;
  completed: number;
  /** The best 50, most visit days first. */
  leaders: ChallengeLeader[];
}

export type ChallengeStatus = "active" | "completed" | "upcoming";

/** Both dates are days included; compared as "YYYY-MM-DD" texts. */
export function challengeStatus(row: Pick<ChallengeRow, "startDate" | "endDate">, today: string): ChallengeStatus {
  if (row.startDate <= today && today <= row.endDate) return "active";
  if (row.endDate < today) return "completed";
  return "upcoming";
}

/** The editor's fields as typed; `id` is null for a new challenge. */
export interface ChallengeForm {
  id: string | null;
  title: string;
  target: string;
  startDate: string;
  endDate: string;
  prize: string;
}

const lastDayOfMonth = (day: Date): Date => new Date(day.getFullYear(), day.getMonth() + 1, 0);

/** This month's challenge, from today to the month's last day. */
export function newChallengeForm(today: Date): ChallengeForm {
  return {
    id: null,
    title: t("تحدي {v0}", { v0: monthName(today.getMonth()) }),
    target: "20",
    startDate: toDateText(today),
    endDate: toDateText(lastDayOfMonth(today)),
    prize: t("أسبوع مجاني + شيكر هدية"),
  };
}

export const editChallengeForm = (row: ChallengeRow): ChallengeForm => ({
  id: row.id,
  title: row.title,
  target: String(row.target),
  startDate: row.startDate,
  endDate: row.endDate,
  prize: row.prize ?? "",
});

export interface QuickRange {
  label: string;
  /** The range's last day for a range that starts on `today`. */
  lastDay: (today: Date) => Date;
}

export const quickRanges: readonly QuickRange[] = [
  { label: "الشهر ده", lastDay: lastDayOfMonth },
  { label: "أسبوعين", lastDay: (today) => shiftDays(today, 13) },
  { label: "30 يوم", lastDay: (today) => shiftDays(today, 29) },
];

export const rangeFrom = (range: QuickRange, today: Date): Pick<ChallengeForm, "startDate" | "endDate"> => ({
  startDate: toDateText(today),
  endDate: toDateText(range.lastDay(today)),
});

/**
 * What `save_challenge` takes. A target that is no whole number goes as 0, so the club reads
 * the command's own "incomplete" answer rather than a refused argument.
 */
export function challengeInput(form: ChallengeForm) {
  const target = Math.trunc(Number(form.target.trim()));
  return {
    id: form.id,
    title: form.title,
    target: Number.isFinite(target) ? target : 0,
    startDate: form.startDate,
    endDate: form.endDate,
    prize: form.prize.trim() || null,
  };
}

/** Why the editor's challenge cannot be saved (the command's own words, by field), or null. */
export function challengeProblems(form: ChallengeForm): { title?: string; target?: string; endDate?: string } {
  const problems: { title?: string; target?: string; endDate?: string } = {};
  if (form.title.trim() === "") problems.title = t("اكتب اسم التحدي");
  if (challengeInput(form).target < 1) problems.target = t("عدد أيام الحضور المطلوبة لازم يكون 1 على الأقل");
  if (form.endDate < form.startDate) problems.endDate = t("تاريخ النهاية قبل البداية");
  return problems;
}

/** A bar's width in percent: full at the target and beyond. */
export const progressPercent = (progress: number, target: number): number =>
  target > 0 ? Math.min(100, (progress / target) * 100) : 100;

/** Close means at least 60 % of the way, but not there yet. */
const closeShare = 0.6;

export const winners = (row: ChallengeRow): ChallengeLeader[] => row.leaders.filter((leader) => leader.progress >= row.target);

export const closeToFinishing = (row: ChallengeRow): ChallengeLeader[] =>
  row.leaders.filter((leader) => leader.progress >= closeShare * row.target && leader.progress < row.target);

/** The club's members behind the leaders, in the leaders' order; a leader the list lacks is left out. */
export function leaderMembers(leaders: readonly ChallengeLeader[], membersById: ReadonlyMap<string, Member>): Member[] {
  return leaders.flatMap((leader) => {
    const member = membersById.get(leader.memberId);
    return member ? [member] : [];
  });
}

// {first_name} stays as a field: the message composer fills it for each member.
export const congratulationText = (row: Pick<ChallengeRow, "title" | "target" | "prize">): string =>
  t("🏆 مبروك يا {first_name}!\nخلّصت *{title}* — {target} يوم حضور.\nجايزتك ({v2}) مستنياك في الاستقبال 🎁", {
    title: row.title,
    target: row.target,
    v2: row.prize || t("هدية"),
  });

export const encouragementText = (row: Pick<ChallengeRow, "title" | "prize">): string =>
  t("🔥 يا {first_name} انت قربت!\nفاضلك أيام قليلة وتخلص *{title}* وتكسب {v1}.\nما تقطعش — مستنيينك النهارده 💪", {
    title: row.title,
    v1: row.prize || t("الجايزة"),
  });

/** What deleting the challenge takes away: its row and standings, never the visits they were counted from. */
export function challengeDeleteDescription(row: Pick<ChallengeRow, "participants" | "completed">): string {
  return row.participants === 0
    ? t("محدش شارك فيه لسه.")
    : t("التحدي وترتيبه هيتشالوا ({participants} مشارك، {completed} خلّصوه). زيارات الأعضاء مش هتتمسح.", {
      participants: formatNumber(row.participants), completed: formatNumber(row.completed),
    });
}

// What the freeze dialog works out before anything is sent: the new end date, the last
// frozen day, the freeze still running and how much of the allowance is left.
import { t, translateCount } from "../lib/i18n";
import { addDays } from "../shared/format";
import { amountFromText } from "./renewalLogic";

export interface FreezeRow {
  id: string;
  memberId: string;
  memberName: string | null;
  startDate: string;
  endDate: string;
  days: number;
  reason: string | null;
  status: string;
  userName: string | null;
  createdAt: number;
}

export interface FreezeSummary {
  maxDays: number;
  usedDays: number;
  remainingDays: number;
  /** Newest first. */
  freezes: FreezeRow[];
}

export const freezeDefaultDays = "7";
export const freezeQuickPicks: readonly number[] = [3, 7, 14, 21, 30];

export interface FreezePreview {
  days: number;
  /** The last frozen day: a freeze of n days covers its start and the n − 1 days after it. */
  freezeEnd: string;
  newEnd: string;
}

export function freezePreview(startDate: string, daysText: string, subscriptionEndDate: string): FreezePreview {
  const typed = amountFromText(daysText);
  const days = Number.isFinite(typed) ? typed : 0;
  if (days <= 0) return { days, freezeEnd: startDate, newEnd: subscriptionEndDate };
  return { days, freezeEnd: addDays(startDate, days - 1), newEnd: addDays(subscriptionEndDate, days) };
}

/** A scheduled freeze counts as running: staff can end it before it starts. */
export function runningFreeze(summary: FreezeSummary | null, today: string): FreezeRow | null {
  if (!summary) return null;
  return summary.freezes.find(
    (freeze) => (freeze.status === "active" || freeze.status === "scheduled") && freeze.endDate >= today,
  ) ?? null;
}

/** Without a summary every pick is offered; the back end still applies the allowance. */
export function quickPicksFor(summary: FreezeSummary | null): number[] {
  if (!summary) return [...freezeQuickPicks];
  return freezeQuickPicks.filter((days) => days <= summary.remainingDays);
}

export function canConfirmFreeze(days: number, summary: FreezeSummary | null, busy: boolean): boolean {
  return !busy && freezeRefusal(days, summary) === null;
}

/**
 * Why the freeze cannot be confirmed as typed, or nothing when it can. The buttons go grey
 * for these reasons, so the dialog says which one. Without a summary only the days count:
 * the back end still keeps to the allowance.
 */
export function freezeRefusal(days: number, summary: FreezeSummary | null): string | null {
  if (!(days > 0)) return t("اكتب عدد أيام التجميد");
  if (!summary || days <= summary.remainingDays) return null;
  if (summary.maxDays <= 0) return t("الباقة دي مفيهاش أيام تجميد");
  if (summary.remainingDays <= 0) {
    return translateCount("رصيد التجميد في الاشتراك ده خلص (كان {maxDays} يوم)", summary.maxDays, { maxDays: summary.maxDays });
  }
  return translateCount("فاضل {remainingDays} يوم تجميد بس في الاشتراك ده", summary.remainingDays, {
    remainingDays: summary.remainingDays,
  });
}

export function allowanceUsedPercent(summary: FreezeSummary): number {
  if (summary.maxDays <= 0) return 0;
  return Math.min(100, Math.max(0, (summary.usedDays / summary.maxDays) * 100));
}

export interface FreezeStatusChip {
  label: string;
  className: "chip-info" | "chip-warning" | "chip-muted";
}

const statusChips: Readonly<Record<string, { arabic: string; className: FreezeStatusChip["className"] }>> = {
  active: { arabic: "شغال", className: "chip-info" },
  scheduled: { arabic: "مجدول", className: "chip-warning" },
  completed: { arabic: "انتهى", className: "chip-muted" },
  cancelled: { arabic: "اتلغى", className: "chip-muted" },
};

/** The chip a freeze's status shows; an unknown status shows none. */
export function freezeStatusChips(status: string): FreezeStatusChip | null {
  const chip = Object.prototype.hasOwnProperty.call(statusChips, status) ? statusChips[status] : undefined;
  return chip ? { label: t(chip.arabic), className: chip.className } : null;
}

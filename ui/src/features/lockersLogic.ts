// The lockers page's rules: a locker's status from its end date, the counters, the filter, the
// rental choices and the reminder sent to a renter. Pure, so each rule can be checked alone.
import { t } from "../lib/i18n";
import { firstName } from "../members/checkinLogic";
import { daysFromToday, formatDate, formatNumber } from "../shared/format";
import { isolated } from "../store/salesLogic";
import type { LockerRow } from "./types";

export type LockerStatus = "free" | "late" | "soon" | "taken";

/** Days before the end date from which a rental shows as ending soon. */
const soonWithinDays = 3;

/** Free without a renter; past its end date it is late, within three days of it ending soon. */
export function lockerStatus(
  locker: Pick<LockerRow, "memberId" | "endDate">,
  daysLeft: (dateText: string) => number = daysFromToday,
): LockerStatus {
  if (!locker.memberId) return "free";
  if (locker.endDate) {
    const days = daysLeft(locker.endDate);
    if (days < 0) return "late";
    if (days <= soonWithinDays) return "soon";
  }
  return "taken";
}

export type LockerFilter = "all" | "free" | "rented" | "late";

export const lockerFilters: readonly LockerFilter[] = ["all", "free", "rented", "late"];

/** A rental ending soon is still rented: the "Rented" filter shows both. */
export function matchesFilter(status: LockerStatus, filter: LockerFilter): boolean {
  if (filter === "all") return true;
  if (filter === "rented") return status === "taken" || status === "soon";
  return status === filter;
}

export interface LockerCounts {
  all: number;
  free: number;
  rented: number;
  late: number;
  /** What the rented lockers bring in a month, overdue ones included. */
  income: number;
}

export function lockerCounts(lockers: readonly LockerRow[], statusOf: (locker: LockerRow) => LockerStatus): LockerCounts {
  const counts: LockerCounts = { all: lockers.length, free: 0, rented: 0, late: 0, income: 0 };
  for (const locker of lockers) {
    const status = statusOf(locker);
    if (status === "free") counts.free += 1;
    else if (status === "late") counts.late += 1;
    else counts.rented += 1;
    if (locker.memberId) counts.income += locker.priceMonth;
  }
  return counts;
}

export const lockerSizes: readonly string[] = ["small", "medium", "large"];

const sizeWords: Record<string, string> = { small: "صغيرة", medium: "متوسطة", large: "كبيرة" };

/** The size's label; a size the screens do not offer shows as it is stored. */
export const lockerSizeLabel = (size: string): string => (sizeWords[size] ? t(sizeWords[size]) : size);

export const rentalMonths: readonly number[] = [1, 2, 3, 6, 12];

export function monthsLabel(months: number): string {
  if (months === 1) return t("شهر");
  if (months === 12) return t("سنة");
  return t("{n} شهور", { n: months });
}

/** The methods a rental is paid by. */
export const lockerPaymentMethods: readonly string[] = ["cash", "wallet", "card", "instapay"];

/** A number field's value: empty (or unreadable) counts as 0. */
export function numberFromText(text: string): number {
  const value = Number(text.trim());
  return Number.isFinite(value) ? value : 0;
}

/** The most lockers one addition may hold, so that a slip of a digit cannot add thousands. */
export const mostLockersAtOnce = 501;

/** Why a range of numbers cannot be added as typed (the command's own words), or null. */
export function lockerRangeProblem(fromText: string, toText: string): string | null {
  const from = numberFromText(fromText);
  const to = numberFromText(toText);
  if (to < from) return t("«لحد رقم» أصغر من «من رقم»");
  if (to - from + 1 > mostLockersAtOnce) {
    return t("أقصى حاجة {most} خزنة في المرة الواحدة: صغّر المدى بين «من رقم» و«لحد رقم»", { most: formatNumber(mostLockersAtOnce) });
  }
  return null;
}

/** Three lines for the renter: a greeting, which locker ends when, and where to renew. */
export function lockerReminderText(locker: Pick<LockerRow, "number" | "memberName" | "endDate">, late: boolean): string {
  const values = { number: locker.number, date: locker.endDate ?? "" };
  return [
    t("يا {first} 👋", { first: firstName(locker.memberName ?? "") }),
    late
      ? t("إيجار الخزنة رقم {number} خلص يوم {date}.", values)
      : t("إيجار الخزنة رقم {number} قرب يخلص، آخره يوم {date}.", values),
    t("جدّد من الاستقبال عشان تفضل محجوزالك 🔑"),
  ].join("\n");
}

const daysPerRentalMonth = 30;

/** The whole months a rental's dates cover (30 days each, as the rent is counted); null when they are unknown. */
export function paidMonths(locker: Pick<LockerRow, "startDate" | "endDate">): number | null {
  if (!locker.startDate || !locker.endDate) return null;
  const days = (Date.parse(locker.endDate) - Date.parse(locker.startDate)) / 86_400_000;
  if (!Number.isFinite(days)) return null;
  return Math.max(1, Math.round(days / daysPerRentalMonth));
}

function paidMonthsText(months: number): string {
  if (months === 1) return t("شهر واحد");
  if (months === 2) return t("شهرين");
  return months <= 10 ? t("{n} شهور", { n: months }) : t("{n} شهر", { n: months });
}

/** The question before a rented locker is freed: whose rental ends and what was paid for it. */
export function freeLockerQuestion(locker: Pick<LockerRow, "number" | "memberName" | "startDate" | "endDate">) {
  const name = isolated(locker.memberName ?? "");
  const months = paidMonths(locker);
  return {
    title: t("تفضّي خزنة {number}؟", { number: locker.number }),
    description: months === null || !locker.endDate
      ? t("إيجار {name} هيخلص دلوقتي، والفلوس اللي دفعها مش هترجع.", { name })
      : t("{name} دافع {months} لحد {end}. الإيجار هيخلص دلوقتي، والفلوس مش هترجع.", {
        name, months: paidMonthsText(months), end: formatDate(locker.endDate),
      }),
  };
}

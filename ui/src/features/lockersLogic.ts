// The lockers page's rules: a locker's status from its end date, the counters, the filter, the
// rental choices and the reminder sent to a renter. Pure, so each rule can be checked alone.
import { t } from "../lib/i18n";
import { firstName } from "../members/checkinLogic";
import { daysFromToday } from "../shared/format";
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

/** Three lines for the renter: a greeting, which locker ends when, and where to renew. */
export function lockerReminderText(locker: Pick<LockerRow, "number" | "memberName" | "endDate">, late: boolean): string {
  const date = locker.endDate ?? "";
  const ending = late ? t("خلص يوم {date}.", { date }) : t("قرب يخلص يوم {date}.", { date });
  return [
    `${t("يا")} ${firstName(locker.memberName ?? "")} 👋`,
    `${t("إيجار الخزنة رقم")} ${locker.number} ${ending}`,
    `${t("جدّد من الاستقبال عشان تفضل محجوزالك")} 🔑`,
  ].join("\n");
}

// The placeholder fields of a message template and what they hold for one member. Templates
// keep the fields in braces; a text is filled just before it leaves for one member.
import type { WhatsAppOptions } from "../data/dataLogic";
import { t } from "../lib/i18n";
import type { Member, Package } from "../members/types";
import { currencyLabel, daysFromToday, formatDate } from "../shared/format";

/** The insertable fields, in the order of their buttons, with their Arabic labels. */
export const templatePlaceholders: ReadonlyArray<{ key: string; label: string }> = [
  { key: "name", label: "الاسم بالكامل" },
  { key: "first_name", label: "الاسم الأول" },
  { key: "end_date", label: "تاريخ الانتهاء" },
  { key: "start_date", label: "تاريخ البداية" },
  { key: "days_left", label: "الأيام المتبقية" },
  { key: "remaining", label: "المبلغ المتبقي" },
  { key: "package", label: "اسم الباقة" },
  { key: "visits", label: "عدد الزيارات" },
  { key: "points", label: "نقاط الولاء" },
  { key: "sessions_left", label: "الحصص المتبقية" },
  { key: "frozen_until", label: "مجمد حتى" },
  { key: "referral_days", label: "أيام هدية الترشيح" },
  { key: "season_hours", label: "مواعيد الموسم" },
  { key: "opening_hours", label: "مواعيد الصالة" },
  { key: "zarvo_name", label: "اسم الزارفو" },
  { key: "zarvo_phone", label: "رقم الزارفو" },
  { key: "currency", label: "العملة" },
];

export type PlaceholderValues = Record<string, string>;

const dateOrEmpty = (text: string | null | undefined): string => (text ? formatDate(text) : "");
const count = (value: number | null | undefined): string => String(value ?? 0);

/** The values of every field for one member, its package (if any) and the club's options. */
export function placeholderValues(
  member: Member,
  pkg?: Pick<Package, "name"> | null,
  wa?: Partial<WhatsAppOptions> | null,
): PlaceholderValues {
  const name = (member.fullName ?? "").trim();
  const endDate = member.subscriptionEndDate;
  const sessionsLeft = (member.sessionsTotal ?? 0) - (member.sessionsUsed ?? 0);
  return {
    name,
    first_name: name.split(/\s+/)[0] ?? "",
    end_date: dateOrEmpty(endDate),
    start_date: dateOrEmpty(member.subscriptionStartDate),
    // A subscription that has already ended has no days left, rather than a negative count.
    days_left: endDate ? String(Math.max(0, daysFromToday(endDate))) : "0",
    remaining: count(member.remainingAmount),
    package: pkg?.name ?? t("اشتراك"),
    visits: count(member.totalVisits),
    points: count(member.totalLoyaltyPoints),
    sessions_left: String(Math.max(0, sessionsLeft)),
    frozen_until: dateOrEmpty(member.frozenUntil),
    referral_days: wa?.referralDays || "7",
    // Outside a season the club's regular hours are the ones that hold.
    season_hours: wa?.seasonHours || wa?.openingHours || "",
    opening_hours: wa?.openingHours ?? "",
    zarvo_name: wa?.zarvoName || t("الزارفو"),
    zarvo_phone: wa?.zarvoPhone ?? "",
    currency: currencyLabel(),
  };
}

const fieldPattern = /\{([A-Za-z0-9_]+)\}/g;

/** Fills every field the map knows; a field it does not know stays as written. */
export function fillTemplate(text: string, values: PlaceholderValues): string {
  return text.replace(fieldPattern, (whole, key: string) =>
    Object.prototype.hasOwnProperty.call(values, key) ? values[key] : whole,
  );
}

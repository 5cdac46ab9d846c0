// Dates, times, numbers, money and report periods, written the same way on
// every screen. All helpers work in the computer's local time zone.
import { uiDictionary } from "../lib/dictionary";
import { isArabic, numberLocale, translate, translateValue } from "../lib/i18n";

export const pad2 = (n: number): string => String(n).padStart(2, "0");

export function toDateText(date: Date): string {
  return `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

export const todayText = (): string => toDateText(new Date());

export function parseDateText(text: string): Date {
  const [yearPart, monthPart, dayPart] = String(text).split("-");
  const year = Number(yearPart);
  const month = Number(monthPart);
  const day = Number(dayPart);
  return new Date(
    Number.isFinite(year) ? year : 1970,
    Number.isFinite(month) && month > 0 ? month - 1 : 0,
    Number.isFinite(day) && day > 0 ? day : 1,
  );
}

export function shiftDays(value: Date | number, n: number): Date {
  const shifted = new Date(typeof value === "number" ? value : value.getTime());
  shifted.setDate(shifted.getDate() + n);
  return shifted;
}

/** The "YYYY-MM-DD" date that many local calendar days after `dateText`. */
export const addDays = (dateText: string, days: number): string => toDateText(shiftDays(parseDateText(dateText), days));

/** A "YYYY-MM-DD" text naming a real calendar day. */
export function isDateText(text: string | null | undefined): text is string {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text ?? "")) return false;
  return toDateText(parseDateText(text as string)) === text;
}

export const startOfDay = (date: Date): Date =>
  new Date(date.getFullYear(), date.getMonth(), date.getDate());

export const startOfMonth = (date: Date): Date => new Date(date.getFullYear(), date.getMonth(), 1);

const dayMs = 86_400_000;

/** Rounded, so that a daylight-saving hour never shifts the count. */
export function daysFromToday(text: string): number {
  return Math.round((parseDateText(text).getTime() - startOfDay(new Date()).getTime()) / dayMs);
}

/** A subscription is in force through the whole of its end date. */
export function isSubscriptionInForce(endText?: string | null): boolean {
  if (!endText) return false;
  return Date.now() < shiftDays(parseDateText(endText), 1).getTime();
}

export const weekdayNames: readonly string[] = [
  "الأحد", "الاثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة", "السبت",
].map((name) => translate(name));

/** The Gregorian months as Arabic writes them, January first, whatever the interface's language. */
export const arabicMonthNames: readonly string[] = [
  "يناير", "فبراير", "مارس", "أبريل", "مايو", "يونيو",
  "يوليو", "أغسطس", "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر",
];

export const monthNames: readonly string[] = arabicMonthNames.map((name) => translate(name));

export const weekdayName = (i: number): string => weekdayNames[i] ?? "";
export const monthName = (i: number): string => monthNames[i] ?? "";

let currentCurrency = "ج.م";

export function setCurrency(text?: string | null): void {
  if (text) currentCurrency = text;
}

// The pound is stored under the name of the language the club was set up in ("ج.م" or "EGP"),
// and a computer may show the other language: each language names it its own way, so that one
// report never carries both names. A currency the club typed itself is shown as typed.
const poundArabic = "ج.م";

export function currencyLabel(): string {
  if (!isArabic()) return translateValue(currentCurrency);
  return currentCurrency === uiDictionary[poundArabic] ? poundArabic : currentCurrency;
}

const numberFormats = new Map<string, Intl.NumberFormat>();

/**
 * A whole number as both of the interface's number locales write it: Western digits in groups
 * of three joined by ",", and a minus sign that Arabic text marks left-to-right. Making the
 * page's first locale formatter loads the locale's data, which held the first screen's
 * figures for tenths of a second; most figures are whole numbers and need none of it.
 */
export function formatWholeNumber(n: number, locale: string): string {
  const digits = String(Math.abs(n));
  let grouped = digits.slice(0, digits.length % 3 || 3);
  for (let at = grouped.length; at < digits.length; at += 3) grouped += "," + digits.slice(at, at + 3);
  if (n > 0 || Object.is(n, 0)) return grouped;
  return (locale.startsWith("ar") ? "\u200e-" : "-") + grouped;
}

// One formatter per locale for the life of the page: making one costs far more than using
// it, and a list draws dozens of figures each time it renders.
export function formatNumber(n?: number | null): string {
  const value = n ?? 0;
  const locale = numberLocale();
  if (Number.isSafeInteger(value)) return formatWholeNumber(value, locale);
  let format = numberFormats.get(locale);
  if (!format) {
    format = new Intl.NumberFormat(locale);
    numberFormats.set(locale, format);
  }
  return format.format(value);
}

/**
 * A share in whole percent, "81%", written the same way on every screen in both languages.
 * Arabic isolates it left to right: inside an Arabic sentence, in brackets or beside another
 * figure, the bidirectional algorithm would otherwise set the sign before the digits ("%81").
 */
export function formatPercent(n?: number | null): string {
  const text = `${formatNumber(Math.round(n ?? 0))}%`;
  return isArabic() ? `\u2066${text}\u2069` : text;
}

export const formatMoney = (n?: number | null): string => `${formatNumber(n)} ${currencyLabel()}`;

export type DateInput = string | number | Date;

function readDateInput(x: DateInput): Date {
  if (x instanceof Date) return x;
  return typeof x === "string" ? parseDateText(x) : new Date(x);
}

// Arabic dates are built here from the Gregorian calendar; only English uses
// the platform's formatting.
const arabicMonthName = (i: number): string => arabicMonthNames[i];

// Made once, when first used: toLocaleDateString builds a new formatter on every call.
let englishDate: Intl.DateTimeFormat | null = null;
let englishShortDate: Intl.DateTimeFormat | null = null;

// A date that is no date reads "Invalid Date", as toLocaleDateString gives it (format throws).
const englishText = (d: Date, format: Intl.DateTimeFormat): string =>
  Number.isNaN(d.getTime()) ? String(d) : format.format(d);

export function formatDate(x?: DateInput | null): string {
  if (x === undefined || x === null || x === "") return "—";
  const d = readDateInput(x);
  if (isArabic()) return `${d.getDate()} ${arabicMonthName(d.getMonth())} ${d.getFullYear()}`;
  englishDate ??= new Intl.DateTimeFormat("en-US", { day: "numeric", month: "short", year: "numeric" });
  return englishText(d, englishDate);
}

export function formatShortDate(x: DateInput): string {
  const d = readDateInput(x);
  if (isArabic()) return `${d.getDate()} ${arabicMonthName(d.getMonth())}`;
  englishShortDate ??= new Intl.DateTimeFormat("en-US", { day: "numeric", month: "short" });
  return englishText(d, englishShortDate);
}

const meridiem = (hour: number): string => translate(hour < 12 ? "ص" : "م");

export function formatTime(instant: number | Date): string {
  const d = instant instanceof Date ? instant : new Date(instant);
  const h = d.getHours() % 12 || 12;
  return `${pad2(h)}:${pad2(d.getMinutes())} ${meridiem(d.getHours())}`;
}

export const formatDateTime = (instant: number): string =>
  `${formatShortDate(instant)} • ${formatTime(instant)}`;

export const formatHour = (h: number): string => `${h % 12 || 12} ${meridiem(h)}`;

export function formatRelative(instant?: number | null): string {
  if (!instant) return translate("لم يحضر");
  const m = Math.floor((Date.now() - instant) / 60_000);
  if (m < 1) return translate("الآن");
  if (m < 60) return translate("منذ {m} دقيقة", { m });
  const h = Math.floor(m / 60);
  if (h < 24) return translate("منذ {h} ساعة", { h });
  const d = Math.floor(h / 24);
  if (d === 1) return translate("أمس");
  if (d < 30) return translate("منذ {d} يوم", { d });
  const mo = Math.floor(d / 30);
  if (mo < 12) return translate("منذ {mo} شهر", { mo });
  return translate("منذ {v0} سنة", { v0: Math.floor(mo / 12) });
}

/** A half-open range [from, to) of instants between local midnights. */
export interface Period {
  from: number;
  to: number;
  label: string;
}

export interface PeriodPreset {
  key: string;
  label: string;
  make: () => Period;
}

function todayMidnight(): Date {
  return startOfDay(new Date());
}

const tomorrowMidnight = (): number => shiftDays(todayMidnight(), 1).getTime();

export const periodPresets: readonly PeriodPreset[] = [
  {
    key: "today",
    label: translate("اليوم"),
    make: () => ({ from: todayMidnight().getTime(), to: tomorrowMidnight(), label: translate("اليوم") }),
  },
  {
    key: "yesterday",
    label: translate("أمس"),
    make: () => ({
      from: shiftDays(todayMidnight(), -1).getTime(),
      to: todayMidnight().getTime(),
      label: translate("أمس"),
    }),
  },
  {
    key: "7d",
    label: translate("آخر 7 أيام"),
    make: () => ({
      from: shiftDays(todayMidnight(), -6).getTime(),
      to: tomorrowMidnight(),
      label: translate("آخر 7 أيام"),
    }),
  },
  {
    key: "month",
    label: translate("هذا الشهر"),
    make: () => {
      const today = todayMidnight();
      return {
        from: startOfMonth(today).getTime(),
        to: tomorrowMidnight(),
        label: translate("شهر {v0}", { v0: monthName(today.getMonth()) }),
      };
    },
  },
  {
    key: "last_month",
    label: translate("الشهر الماضي"),
    make: () => {
      const today = todayMidnight();
      const first = new Date(today.getFullYear(), today.getMonth() - 1, 1);
      return {
        from: first.getTime(),
        to: startOfMonth(today).getTime(),
        label: translate("شهر {v0}", { v0: monthName(first.getMonth()) }),
      };
    },
  },
  {
    key: "30d",
    label: translate("آخر 30 يوم"),
    make: () => ({
      from: shiftDays(todayMidnight(), -29).getTime(),
      to: tomorrowMidnight(),
      label: translate("آخر 30 يوم"),
    }),
  },
  {
    key: "year",
    label: translate("هذه السنة"),
    make: () => {
      const today = todayMidnight();
      return {
        from: new Date(today.getFullYear(), 0, 1).getTime(),
        to: tomorrowMidnight(),
        label: translate("سنة {v0}", { v0: today.getFullYear() }),
      };
    },
  },
];

/**
 * A span from one end to the other, written the way the line reads: the arrow points from the
 * start to the end, leftwards in Arabic and rightwards in English. Every range on the screens
 * is written with it, so the two languages never borrow each other's arrow.
 */
export function rangeText(start: string, end: string): string {
  return `${start} ${isArabic() ? "←" : "→"} ${end}`;
}

/** Two days as a range, each written with `format` (the full date unless told otherwise). */
export function formatDateRange(
  from: DateInput,
  to: DateInput,
  format: (x: DateInput) => string = formatDate,
): string {
  return rangeText(format(from), format(to));
}

export function customPeriod(fromText: string, toText: string, label = ""): Period {
  return {
    from: parseDateText(fromText).getTime(),
    to: shiftDays(parseDateText(toText), 1).getTime(),
    label: label || formatDateRange(fromText, toText, formatShortDate),
  };
}

function labelTable(rows: Array<[string, string]>): Record<string, string> {
  const table: Record<string, string> = {};
  for (const [key, arabic] of rows) table[key] = translate(arabic);
  return table;
}

export const paymentMethodLabels = labelTable([
  ["cash", "كاش"],
  ["card", "فيزا"],
  ["wallet", "محفظة"],
  ["instapay", "إنستاباي"],
  ["transfer", "تحويل"],
]);

export const incomeKindLabels = labelTable([
  ["subscription", "اشتراك جديد"],
  ["renewal", "تجديد"],
  ["installment", "سداد مديونية"],
  ["qr_card", "كارت"],
  ["pos", "مبيعات المتجر"],
  ["day_pass", "زائر / حصة يومية"],
  ["pt_session", "حصة تدريب خاص"],
  ["pt", "حصة تدريب خاص"],
  ["locker", "إيجار خزنة"],
  ["gift", "اشتراك هدية"],
  ["other", "إيراد آخر"],
  ["refund", "استرجاع"],
  ["adjustment", "تسوية"],
]);

export const goalLabels = labelTable([
  ["weight_loss", "خسارة وزن"],
  ["muscle_gain", "بناء عضل"],
  ["fitness", "لياقة عامة"],
  ["strength", "قوة"],
  ["rehab", "تأهيل"],
]);

/** Ids that screens make for new records: the current instant, with a prefix for some kinds. */
export const newRecordId = (prefix = ""): string => prefix + String(Date.now());

/** A typed card number of one to six digits stands for the full member code. */
export function expandMemberCode(typed: string): string {
  return /^\d{1,6}$/.test(typed) ? "MEM-" + typed.padStart(6, "0") : typed;
}

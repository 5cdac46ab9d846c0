// Dates as the screens' chips write them, for tests that read a chip back.

// The month names the Arabic screens write dates with.
const arabicMonths = ["يناير", "فبراير", "مارس", "أبريل", "مايو", "يونيو", "يوليو", "أغسطس", "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"];

/** The local date `days` from today in the short form: "Dec 19" in English, "19 ديسمبر" in Arabic. */
export function shortDate(days, lang) {
  const day = new Date();
  day.setDate(day.getDate() + days);
  if (lang === "ar") return `${day.getDate()} ${arabicMonths[day.getMonth()]}`;
  return new Intl.DateTimeFormat("en-US", { day: "numeric", month: "short" }).format(day);
}

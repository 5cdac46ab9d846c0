// Dates as the desk types and reads them: in the interface's language, its digits and its order
// (day, month, year in Arabic with Arabic-Indic digits; month, day, year in English), while
// the records keep "YYYY-MM-DD". Nothing here touches the page.
import { dateLocale, translate } from "../lib/i18n";
import { foldDigits } from "./digits";
import { arabicMonthNames, isDateText, pad2, parseDateText } from "./format";

type DatePart = "day" | "month" | "year";

const numericDate = { day: "2-digit", month: "2-digit", year: "numeric" } as const;

interface LocaleDates {
  format: Intl.DateTimeFormat;
  /** The order in which the locale writes the three parts. */
  order: DatePart[];
}

// One formatter per locale for the life of the page: a form redraws its fields on every key.
const localeDates = new Map<string, LocaleDates>();

function datesOf(locale: string): LocaleDates {
  let made = localeDates.get(locale);
  if (!made) {
    const format = new Intl.DateTimeFormat(locale, numericDate);
    const order = format
      .formatToParts(new Date(2025, 10, 22))
      .flatMap((part) => (part.type === "day" || part.type === "month" || part.type === "year" ? [part.type] : []));
    made = { format, order };
    localeDates.set(locale, made);
  }
  return made;
}

/** A stored "YYYY-MM-DD" as the field shows it; empty for an empty or unreadable date. */
export function shownDateText(stored: string | null | undefined): string {
  if (!isDateText(stored)) return "";
  return datesOf(dateLocale()).format.format(parseDateText(stored));
}

/** What the empty field suggests: the parts in the order the language types them. */
export const datePlaceholder = (): string => translate("يوم/شهر/سنة");

// The platform's Arabic dates carry right-to-left marks between their parts; isolates may come
// in with pasted text.
const directionMarks = /[\u200e\u200f\u061c\u202a-\u202e\u2066-\u2069]/g;

// Month names are matched without their hamza forms, so "ابريل" finds "أبريل".
const plainLetters = (word: string): string => word.toLowerCase().replace(/[أإآ]/g, "ا");

function namesOfMonths(): Map<string, number> {
  const names = new Map<string, number>();
  const long = new Intl.DateTimeFormat("en-US", { month: "long" });
  arabicMonthNames.forEach((arabic, i) => {
    const english = long.format(new Date(2025, i, 1));
    for (const name of [arabic, english, english.slice(0, 3)]) names.set(plainLetters(name), i + 1);
  });
  return names;
}

let monthNamesRead: Map<string, number> | null = null;

/** 1 to 12 for a month named in Arabic or English (in full or by its first three letters), else 0. */
function monthOfName(word: string): number {
  monthNamesRead ??= namesOfMonths();
  return monthNamesRead.get(plainLetters(word)) ?? 0;
}

const wholeDay = (year: string, month: number, day: number): string | null => {
  if (!/^\d{4}$/.test(year)) return null;
  const stored = `${year}-${pad2(month)}-${pad2(day)}`;
  return isDateText(stored) ? stored : null;
};

/**
 * A typed date read back as "YYYY-MM-DD": "" when nothing is typed, null when the text is no
 * whole calendar day. It takes the parts in the language's order with any separators (or eight
 * digits run together), the stored form "2025-03-05", and a month by its name in either
 * language ("5 مارس 2025", "Mar 5, 2025"); Arabic-Indic and Persian digits count as digits.
 * A year is typed in full: with two digits, a date half typed would already read as a day.
 */
export function readTypedDate(typed: string): string | null {
  const text = foldDigits(typed).replace(directionMarks, "").trim();
  if (text === "") return "";
  const order = datesOf(dateLocale()).order;
  let tokens = text.split(/[^\p{L}\p{N}]+/u).filter(Boolean);
  if (tokens.length === 1 && /^\d{8}$/.test(tokens[0])) {
    const digits = tokens[0];
    let at = 0;
    tokens = order.map((part) => {
      const width = part === "year" ? 4 : 2;
      at += width;
      return digits.slice(at - width, at);
    });
  }
  if (tokens.length !== 3) return null;
  const named = tokens.findIndex((token) => /\D/.test(token));
  if (named >= 0) {
    const month = monthOfName(tokens[named]);
    const figures = tokens.filter((_, i) => i !== named);
    if (month === 0 || figures.some((token) => /\D/.test(token))) return null;
    const yearAt = figures.findIndex((token) => token.length === 4);
    if (yearAt < 0 || figures[1 - yearAt].length > 2) return null;
    return wholeDay(figures[yearAt], month, Number(figures[1 - yearAt]));
  }
  if (tokens[0].length === 4) return wholeDay(tokens[0], Number(tokens[1]), Number(tokens[2]));
  const part = (name: DatePart) => tokens[order.indexOf(name)];
  if (part("day").length > 2 || part("month").length > 2) return null;
  return wholeDay(part("year"), Number(part("month")), Number(part("day")));
}

import { afterAll, describe, expect, it } from "vitest";
import { applyLanguage, type Language } from "../lib/i18n";
import { readTypedDate, shownDateText } from "./typedDates";

afterAll(() => applyLanguage("ar"));

const marks = /[\u200e\u200f]/g;

describe("typed dates", () => {
  it.each<[Language, string, string]>([
    ["ar", "2025-03-05", "٠٥/٠٣/٢٠٢٥"],
    ["en", "2025-03-05", "03/05/2025"],
    ["en", "", ""],
    ["en", "2025-02-30", ""],
  ])("in %s shows %j as %j, in the language's digits and order", (language, stored, shown) => {
    applyLanguage(language);
    expect(shownDateText(stored).replace(marks, "")).toBe(shown);
    // What the field shows reads back as the day it shows.
    if (stored && shown) expect(readTypedDate(shownDateText(stored))).toBe(stored);
  });

  it.each<[Language, string, string | null]>([
    // The language's order, with any separator, in either set of digits.
    ["ar", "٥/٣/٢٠٢٥", "2025-03-05"],
    ["ar", "۵-۳-۲۰۲۵", "2025-03-05"],
    ["ar", "5/3/2025", "2025-03-05"],
    ["ar", "05.03.2025", "2025-03-05"],
    ["ar", "05032025", "2025-03-05"],
    ["en", "3/5/2025", "2025-03-05"],
    ["en", "03-05-2025", "2025-03-05"],
    ["en", "03052025", "2025-03-05"],
    // The stored form and month names read the same in both languages.
    ["ar", "2025-03-05", "2025-03-05"],
    ["en", "2025-3-5", "2025-03-05"],
    ["ar", "5 مارس 2025", "2025-03-05"],
    ["ar", "٥ ابريل ٢٠٢٥", "2025-04-05"],
    ["en", "Mar 5, 2025", "2025-03-05"],
    ["en", "5 march 2025", "2025-03-05"],
    // Nothing typed, and texts that are no whole day.
    ["en", "   ", ""],
    ["ar", "٣٠/٢/٢٠٢٥", null],
    ["en", "13/01/2025", null],
    ["en", "3/5/25", null],
    ["en", "3/5", null],
    ["en", "Smarch 5, 2025", null],
    ["ar", "٥/٣/٢٠٢٥/١", null],
  ])("in %s reads %j as %j", (language, typed, stored) => {
    applyLanguage(language);
    expect(readTypedDate(typed)).toBe(stored);
  });
});

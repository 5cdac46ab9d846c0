// The interface is written in Egyptian Arabic; English comes from the
// dictionary by exact look-up. The language is fixed for one page load:
// every change stores the new choice and reloads the page.
import { uiDictionary } from "./dictionary";
import { writeStorage } from "./storage";

export type Language = "ar" | "en";

let currentLanguage: Language = "en";

export type Params = Record<string, unknown>;

const placeholderPattern = /\{([A-Za-z0-9_]+)\}/g;

export function fillPlaceholders(text: string, params?: Params): string {
  if (!params) return text;
  return text.replace(placeholderPattern, (whole, name: string) => {
    if (!Object.prototype.hasOwnProperty.call(params, name)) return whole;
    const value = params[name];
    return value === null || value === undefined ? "" : String(value);
  });
}

export function translate(arabic: string, params?: Params): string {
  let text = arabic;
  if (currentLanguage === "en") {
    const english = uiDictionary[arabic];
    if (english) text = english;
  }
  return params ? fillPlaceholders(text, params) : text;
}

/**
 * A text that holds a count. Arabic reads one way for every count in these texts; English
 * takes the dictionary's singular row, keyed by the Arabic text with "|1" after it, when the
 * count is one ("1 session left"), and the plural row otherwise.
 */
export function translateCount(arabic: string, count: number, params?: Params): string {
  if (currentLanguage === "en" && count === 1) {
    const singular = uiDictionary[`${arabic}|1`];
    if (singular) return params ? fillPlaceholders(singular, params) : singular;
  }
  return translate(arabic, params);
}

/** Short name used throughout the screens. */
export const t = translate;

/** Stored data that may hold one of the interface's own Arabic words. */
export function translateValue(value: string | null | undefined): string {
  if (!value) return "";
  if (currentLanguage === "ar") return value;
  return uiDictionary[value] || value;
}

export function normalizeLanguage(value: unknown): Language | null {
  return value === "ar" || value === "en" ? value : null;
}

export function applyLanguage(language: Language): void {
  currentLanguage = language;
  writeStorage("kz_lang", language);
  if (typeof document !== "undefined") {
    document.documentElement.dir = language === "ar" ? "rtl" : "ltr";
    document.documentElement.lang = language;
  }
}

export const getLanguage = (): Language => currentLanguage;
export const isEnglish = (): boolean => currentLanguage === "en";
export const isArabic = (): boolean => currentLanguage === "ar";
export const textDirection = (): "rtl" | "ltr" => (currentLanguage === "ar" ? "rtl" : "ltr");
export const dateLocale = (): string => (currentLanguage === "en" ? "en-US" : "ar-EG");
export const numberLocale = (): string => (currentLanguage === "en" ? "en-US" : "ar-EG-u-nu-latn");
export const speechLanguage = (): string => (currentLanguage === "en" ? "en" : "ar");

/** The labels are the languages' own names and are never translated. */
export const languageOptions: ReadonlyArray<{ value: Language; label: string }> = [
  { value: "ar", label: "العربية" },
  { value: "en", label: "English" },
];

// Settling the interface language at start-up, and changing it later. Every
// change stores the language, applies it and reloads the page, because the
// main chunk translates its tables once when it loads.
import { invokeRaw } from "../lib/commands";
import { applyLanguage, getLanguage, normalizeLanguage, type Language } from "../lib/i18n";
import { readStorage } from "../lib/storage";

export async function resolveStartupLanguage(): Promise<Language> {
  const fromAddress = normalizeLanguage(new URLSearchParams(window.location.search).get("lang"));
  if (fromAddress) return fromAddress;
  try {
    const fromBackEnd = normalizeLanguage(await invokeRaw("get_language"));
    if (fromBackEnd) return fromBackEnd;
  } catch {
    // fall through to this computer's last choice
  }
  return normalizeLanguage(readStorage("kz_lang")) ?? "en";
}

export async function isLanguageChosen(): Promise<boolean> {
  try {
    return Boolean(await invokeRaw("language_chosen"));
  } catch {
    return true;
  }
}

/** The sign-in screen's switch: the other language, without the one-load override in the address. */
export async function toggleLanguage(): Promise<void> {
  const target: Language = getLanguage() === "ar" ? "en" : "ar";
  try {
    await invokeRaw("set_language", { lang: target });
  } catch {
    // The page still switches; the back end's answer wins at the next start.
  }
  applyLanguage(target);
  const url = new URL(window.location.href);
  url.searchParams.delete("lang");
  window.location.replace(url.toString());
}

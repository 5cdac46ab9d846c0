// The settings screen's rules without React: the values it starts from, the
// tidying of the expense categories before a save, and the WhatsApp options.
import { translate } from "../lib/i18n";

export type SettingsValues = Record<string, string>;

// The cashbox's built-in expense headings, shown until the club stores its own list.
const defaultExpenseCategoryTexts: readonly string[] = [
  "إيجار",
  "كهرباء ومياه",
  "مرتبات",
  "صيانة أجهزة",
  "نظافة",
  "مشتريات للمتجر",
  "تسويق وإعلانات",
  "إنترنت وتليفون",
  "نثريات",
];

export const defaultExpenseCategories = (): string[] => defaultExpenseCategoryTexts.map((text) => translate(text));

/** The stored settings laid over the default expense categories: a stored list replaces them. */
export function startingValues(stored: SettingsValues | null | undefined): SettingsValues {
  return { expense_categories: defaultExpenseCategories().join(translate("، ")), ...(stored ?? {}) };
}

/** Names split at Arabic or Latin commas, trimmed, empty pieces dropped, joined by a bare comma. */
export function normalizeCategories(text: string | undefined): string {
  return (text ?? "")
    .split(/[،,]/)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "")
    .join(",");
}

export function valuesToSave(values: SettingsValues): SettingsValues {
  return { ...values, expense_categories: normalizeCategories(values.expense_categories) };
}

export type WhatsAppMode = "app" | "web" | "wame";

export function asWhatsAppMode(value: string | undefined): WhatsAppMode {
  return value === "web" || value === "wame" ? value : "app";
}

export interface WaConfigForm {
  phoneNumberId: string;
  token: string;
  templateName: string;
  templateLang: string;
}

export interface WaConfigView extends WaConfigForm {
  tokenSet: boolean;
  tokenLast4: string;
}

export const emptyWaConfig = (): WaConfigForm => ({ phoneNumberId: "", token: "", templateName: "", templateLang: "ar" });

/**
 * The stored token never comes back to the screen; an empty token field
 * means "keep the stored one", so a saved token is enough to save again.
 */
export function canSaveWaConfig(form: WaConfigForm, tokenSet: boolean): boolean {
  return form.phoneNumberId.trim() !== "" && (form.token.trim() !== "" || tokenSet);
}

// The rules of the two cashbox entry dialogs without React: what an opening fills in,
// which expense categories are offered, when an entry may be recorded and what is sent.
import type { Settings } from "../data/dataLogic";
import { translateValue } from "../lib/i18n";
import { paymentMethodLabels } from "../shared/format";
import { defaultExpenseCategories } from "../system/settingsLogic";

/** The entry dialogs offer the first four of the shell's methods; transfers are not taken at the desk. */
export const entryMethods: readonly string[] = Object.keys(paymentMethodLabels).slice(0, 4);

export const incomeKinds: ReadonlyArray<{ kind: string; label: string }> = [
  { kind: "day_pass", label: "زائر / حصة يومية" },
  { kind: "pt_session", label: "تدريب خاص" },
  { kind: "other", label: "أخرى" },
];

/**
 * What the dialogs keep from one opening to the next while the page stays loaded: the
 * frame mounts a dialog only while it is open, so the memory cannot live in the dialog.
 */
export const entryMemory: { incomeMethod: string; expenseMethod: string; expenseCategory: string | null } = {
  incomeMethod: "cash",
  expenseMethod: "cash",
  expenseCategory: null,
};

/** The typed amount as a number, or null while it is empty, 0 or not a number. */
export function enteredAmount(text: string): number | null {
  if (text.trim() === "") return null;
  const amount = Number(text);
  return Number.isFinite(amount) && amount !== 0 ? amount : null;
}

/** The day-pass price the income dialog opens with; empty while the club has set none. */
export function dayPassAmountText(settings: Settings): string {
  const price = (settings.day_pass_price ?? "").trim();
  return price !== "" && Number.isFinite(Number(price)) ? price : "";
}

/**
 * The club's own categories, split at Latin or Arabic commas, each as the interface shows
 * it; the built-in list when the club has none. A setting of nothing but commas and spaces names none, so it counts as empty.
 */
export function expenseCategories(settings: Settings): string[] {
  const own = (settings.expense_categories ?? "")
    .split(/[,،]/)
    .map((part) => translateValue(part.trim()))
    .filter((part) => part !== "");
  // A word listed twice (or in both languages) is one button.
  return own.length > 0 ? [...new Set(own)] : defaultExpenseCategories();
}

/**
 * The category being recorded and the text of the free field. The field holds only what was
 * typed: reading it back from the category would empty it the moment a typed word matched a
 * button, and the rest of a longer word would be lost.
 */
export interface CategoryChoice {
  category: string;
  typed: string;
}

/** At an opening the kept category is chosen again; one that is no button shows in the field. */
export function openingCategory(kept: string | null, categories: readonly string[]): CategoryChoice {
  if (kept === null) return { category: categories[0] ?? "", typed: "" };
  return { category: kept, typed: categories.includes(kept) ? "" : kept };
}

export const chooseCategory = (category: string): CategoryChoice => ({ category, typed: "" });

/** Typing names the category; clearing the field goes back to the first button. */
export function typeCategory(typed: string, categories: readonly string[]): CategoryChoice {
  return typed === "" ? { category: categories[0] ?? "", typed: "" } : { category: typed, typed };
}

export interface IncomeEntry {
  kind: string;
  amountText: string;
  method: string;
  note: string;
  customerName: string;
}

const textOrNull = (text: string): string | null => (text === "" ? null : text);

/** The `add_income` arguments, or null while the entry cannot be recorded. */
export function incomeRequest(entry: IncomeEntry) {
  const amount = enteredAmount(entry.amountText);
  if (amount === null) return null;
  return {
    kind: entry.kind,
    amount,
    method: entry.method,
    note: textOrNull(entry.note),
    customerName: textOrNull(entry.customerName),
  };
}

export interface ExpenseEntry {
  category: string;
  amountText: string;
  method: string;
  details: string;
}

/**
 * The `add_expense` arguments, or null while the entry cannot be recorded. The category goes
 * as typed (the command trims it); one of spaces only counts as empty here.
 */
export function expenseRequest(entry: ExpenseEntry) {
  const amount = enteredAmount(entry.amountText);
  if (amount === null || entry.category.trim() === "") return null;
  return { category: entry.category, amount, method: entry.method, note: textOrNull(entry.details) };
}

// An Arabic keyboard types the digits ٠–٩ (a Persian one ۰–۹). They are the same digits as 0–9:
// phones, codes and numbers are kept in ASCII digits, the form the back end stores and looks
// them up in, so a number typed either way is found and counted either way.

const arabicIndicZero = 0x0660;
const persianZero = 0x06f0;
const otherDigits = /[\u0660-\u0669\u06F0-\u06F9]/g;
const arabicDecimalSeparator = /\u066B/g;

/** ٠–٩ and ۰–۹ as 0–9; every other character as it is. */
export function foldDigits(text: string): string {
  return text.replace(otherDigits, (digit) => {
    const code = digit.charCodeAt(0);
    return String(code - (code >= persianZero ? persianZero : arabicIndicZero));
  });
}

/** A number as typed: its digits folded and the Arabic decimal separator "٫" written ".". */
export function foldNumber(text: string): string {
  return foldDigits(text).replace(arabicDecimalSeparator, ".");
}

/**
 * What a number field keeps of a typed or pasted text: its digits, a minus sign in front and one
 * decimal point. Thousands separators, blanks and letters go; a fraction is kept even where the
 * field wants a whole number, so that "12.5" is refused as it stands instead of read as 125.
 */
export function keepNumber(text: string): string {
  let kept = "";
  for (const character of foldNumber(text)) {
    if (character >= "0" && character <= "9") kept += character;
    else if (character === "-" && kept === "") kept += character;
    else if (character === "." && !kept.includes(".")) kept += character;
  }
  return kept;
}

/**
 * The text after `fold` with the caret still behind the character it followed. `fold` must treat
 * the beginning of a text as it treats the whole text, which every fold here does.
 */
export function foldAtCaret(text: string, caret: number, fold: (text: string) => string): { text: string; caret: number } {
  return { text: fold(text), caret: fold(text.slice(0, caret)).length };
}

// "", "-", "." and "-." are a number being started, not a number.
const numberOf = (text: string): number => (/\d/.test(text) ? Number(text) : Number.NaN);

/**
 * What a number field shows: the text as typed while the screen still holds the number it stands
 * for ("1." while the screen keeps 1, "-" while it keeps nothing yet), else the screen's value.
 */
export function shownNumberText(typed: string | null, value: unknown): string {
  const held = value === null || value === undefined ? "" : String(value);
  if (typed === null || typed === held) return held;
  const heldNumber = typeof value === "number" ? value : numberOf(held);
  const typedNumber = numberOf(typed);
  const same = Number.isNaN(typedNumber) ? Number.isNaN(heldNumber) : typedNumber === heldNumber;
  return same ? typed : held;
}

/** The limits a number field checks its text against, as its attributes give them. */
export interface NumberLimits {
  min?: number | string;
  max?: number | string;
  step?: number | string;
  inputMode?: string;
}

/** Whether the field takes fractions: a fractional or "any" step, or a decimal keyboard. */
export function takesFractions({ step, inputMode }: NumberLimits): boolean {
  if (step === "any") return true;
  if (step !== undefined && step !== "") return !Number.isInteger(Number(step));
  return inputMode === "decimal";
}

export type NumberProblem =
  | { kind: "notNumber" }
  | { kind: "fraction" }
  | { kind: "below"; min: number }
  | { kind: "above"; max: number }
  | null;

const boundOf = (bound: number | string | undefined): number | undefined =>
  bound === undefined || bound === "" || Number.isNaN(Number(bound)) ? undefined : Number(bound);

/** Why a number field's text cannot be sent, as a form's own check says it; null when it can. */
export function numberProblem(text: string, limits: NumberLimits): NumberProblem {
  if (text === "") return null;
  const number = numberOf(text);
  if (Number.isNaN(number)) return { kind: "notNumber" };
  if (!Number.isInteger(number) && !takesFractions(limits)) return { kind: "fraction" };
  const lowest = boundOf(limits.min);
  const highest = boundOf(limits.max);
  if (lowest !== undefined && number < lowest) return { kind: "below", min: lowest };
  if (highest !== undefined && number > highest) return { kind: "above", max: highest };
  return null;
}

/** The number one step up or down from the text (from 0 when it holds none), kept within the limits. */
export function steppedNumberText(text: string, direction: 1 | -1, limits: NumberLimits): string {
  const step = Number(limits.step);
  const size = Number.isFinite(step) && step > 0 ? step : 1;
  const places = (String(size).split(".")[1] ?? "").length;
  const start = numberOf(text);
  let next = Number(((Number.isNaN(start) ? 0 : start) + direction * size).toFixed(places));
  const lowest = boundOf(limits.min);
  const highest = boundOf(limits.max);
  if (lowest !== undefined && next < lowest) next = lowest;
  if (highest !== undefined && next > highest) next = highest;
  return String(next);
}

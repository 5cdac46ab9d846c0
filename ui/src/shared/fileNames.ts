// File names and archive entries are often built from what staff typed (a member's name,
// a batch id, a code). Such a text must not climb out of the folder it is saved in, nor
// hide itself, so separators, control characters and dot runs are dropped.

import { toDateText, type Period } from "./format";

// eslint-disable-next-line no-control-regex
const unsafeCharacters = /[\u0000-\u001f\u007f-\u009f/\\]/g;

/** The text as a safe file name; `fallback` when nothing usable is left. */
export function safeFileName(text: string, fallback = "file"): string {
  const cleaned = String(text ?? "")
    .replace(unsafeCharacters, "")
    .replace(/\.{2,}/g, "")
    .replace(/^[.\s]+/, "")
    .trim();
  return cleaned || fallback;
}

/**
 * A day as a printout's or a file's name tells it, "2026-03-02": the printed title becomes the
 * PDF's name, and a name without its day is the same file for every day it is printed.
 */
export const dayFileText = (at: number | Date): string => toDateText(new Date(at));

/** A month as a name tells it, "2026-03", for a document that covers one month. */
export const monthFileText = (at: number | Date): string => dayFileText(at).slice(0, 7);

/**
 * A period as a file name tells it: its day ("2026-03-02"), or its first and last days
 * ("2026-03-01_2026-03-31"). The period's label ("This month", "Today") would give two months
 * or two days the same name.
 */
export function periodFileText(period: Pick<Period, "from" | "to">): string {
  const first = dayFileText(period.from);
  // The period ends just before its last midnight: its last day is the one before `to`.
  const last = dayFileText(Math.max(period.from, period.to - 1));
  return first === last ? first : `${first}_${last}`;
}

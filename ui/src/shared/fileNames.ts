// File names and archive entries are often built from what staff typed (a member's name,
// a batch id, a code). Such a text must not climb out of the folder it is saved in, nor
// hide itself, so separators, control characters and dot runs are dropped.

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

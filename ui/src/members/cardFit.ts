// Fitting a line of writing on the digital card: the card is a picture of fixed size, so a long
// name shrinks, then takes a second line, then is cut; it never runs past its box.

/** The width `text` takes at `size` px, as the canvas measures it. */
export type MeasureText = (text: string, size: number) => number;

export interface FitRule {
  maxWidth: number;
  largest: number;
  smallest: number;
  /** One line down to this size; below it a second line is tried (when allowed). */
  oneLineSmallest?: number;
  /** The largest size a text written on two lines takes. */
  twoLinesLargest?: number;
  maxLines: 1 | 2;
}

export interface FittedText {
  size: number;
  lines: string[];
}

export const ellipsis = "\u2026";

// Sizes are tried two pixels apart: finer steps change nothing the eye can see.
function sizesFrom(largest: number, smallest: number): number[] {
  const sizes: number[] = [];
  for (let size = largest; size > smallest; size -= 2) sizes.push(size);
  sizes.push(smallest);
  return sizes;
}

const segmenter = typeof Intl !== "undefined" && "Segmenter" in Intl ? new Intl.Segmenter(undefined, { granularity: "grapheme" }) : null;

/** What the eye takes as single characters: a cut never splits an accent or an emoji from its letter. */
function characters(text: string): string[] {
  return segmenter ? Array.from(segmenter.segment(text), (piece) => piece.segment) : Array.from(text);
}

/** The longest start of `pieces` (joined) that `fits`; binary search, as a longer start is never narrower. */
function longestFitting(pieces: string[], joiner: string, fits: (text: string) => boolean): number {
  let low = 0;
  let high = pieces.length;
  while (low < high) {
    const middle = Math.ceil((low + high) / 2);
    if (fits(pieces.slice(0, middle).join(joiner))) low = middle;
    else high = middle - 1;
  }
  return low;
}

/** `text` as it fits `maxWidth`, cut at its end with an ellipsis when it does not. */
export function cutToWidth(text: string, maxWidth: number, size: number, measure: MeasureText): string {
  if (measure(text, size) <= maxWidth) return text;
  const pieces = characters(text);
  const kept = longestFitting(pieces, "", (start) => measure(start.trimEnd() + ellipsis, size) <= maxWidth);
  return pieces.slice(0, kept).join("").trimEnd() + ellipsis;
}

/** The break between words that leaves the longer of the two lines shortest, or null for one word. */
function balancedBreak(words: string[], size: number, measure: MeasureText): { lines: string[]; width: number } | null {
  let best: { lines: string[]; width: number } | null = null;
  for (let cut = 1; cut < words.length; cut += 1) {
    const lines = [words.slice(0, cut).join(" "), words.slice(cut).join(" ")];
    const width = Math.max(measure(lines[0], size), measure(lines[1], size));
    if (!best || width < best.width) best = { lines, width };
  }
  return best;
}

/**
 * `text` on at most `rule.maxLines` lines of `rule.maxWidth`: on one line at the largest size
 * that fits, else on two lines broken between words at the largest size that fits, else at
 * the smallest size with its last line cut by an ellipsis. A word too long for a line is
 * broken between its characters.
 */
export function fitCardText(text: string, rule: FitRule, measure: MeasureText): FittedText {
  const whole = text.trim().replace(/\s+/g, " ");
  const { maxWidth, largest, smallest } = rule;
  if (whole === "") return { size: largest, lines: [""] };

  for (const size of sizesFrom(largest, rule.maxLines === 1 ? smallest : Math.max(rule.oneLineSmallest ?? smallest, smallest))) {
    if (measure(whole, size) <= maxWidth) return { size, lines: [whole] };
  }
  if (rule.maxLines === 1) return { size: smallest, lines: [cutToWidth(whole, maxWidth, smallest, measure)] };

  const words = whole.split(" ");
  for (const size of sizesFrom(Math.min(rule.twoLinesLargest ?? largest, largest), smallest)) {
    if (measure(whole, size) <= maxWidth) return { size, lines: [whole] };
    const split = balancedBreak(words, size, measure);
    if (split && split.width <= maxWidth) return { size, lines: split.lines };
  }

  // Too long even at the smallest size: the first line takes the words that fit (or the
  // characters, for one endless word) and the rest is cut.
  const size = smallest;
  const fits = (start: string) => measure(start, size) <= maxWidth;
  const wordsKept = longestFitting(words, " ", fits);
  let first: string;
  let rest: string;
  if (wordsKept > 0) {
    first = words.slice(0, wordsKept).join(" ");
    rest = words.slice(wordsKept).join(" ");
  } else {
    const pieces = characters(whole);
    const kept = Math.max(1, longestFitting(pieces, "", fits));
    first = pieces.slice(0, kept).join("");
    rest = pieces.slice(kept).join("").trimStart();
  }
  return { size, lines: rest === "" ? [first] : [first, cutToWidth(rest, maxWidth, size, measure)] };
}

const rightToLeftLetter = /[\p{Script=Arabic}\p{Script=Hebrew}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}]/u;
const anyLetter = /\p{L}/u;

/**
 * The direction of the text's first letter, as `dir="auto"` reads it, or null without letters.
 * A Latin name drawn right to left would have its ellipsis at its beginning.
 */
export function ownDirection(text: string): "rtl" | "ltr" | null {
  for (const character of text) {
    if (rightToLeftLetter.test(character)) return "rtl";
    if (anyLetter.test(character)) return "ltr";
  }
  return null;
}

import { describe, expect, it } from "vitest";
import { dropOrderOf, pageBlocks, paperFit, rowsSettingWidth, smallestPaperTypePx } from "./paperLayout";

// A table of five columns, 100 px each, whose smallest type is 12 px: it may be drawn down to
// the paper's smallest type.
const widths = [100, 100, 100, 100, 100];
const leastScale = smallestPaperTypePx / 12;

describe("a table put on paper", () => {
  it.each([
    ["fits as drawn", 500, 600, { scale: 1, dropped: [] }],
    ["is drawn a little smaller", 500, 450, { scale: 0.9, dropped: [] }],
    ["is drawn at exactly the smallest type", 500, 500 * leastScale, { scale: leastScale, dropped: [] }],
  ] as const)("%s", (_case, needed, room, fit) => {
    const found = paperFit(needed, room, 12, widths, [4, 3, 2, 1]);
    expect(found.dropped).toEqual(fit.dropped);
    expect(found.scale).toBeCloseTo(fit.scale, 5);
  });

  it("never draws type under the paper's smallest: too wide at that size, it gives up columns in their order until the rest fit", () => {
    // At the smallest type 500 px is still over 250 px: two columns must go.
    const fit = paperFit(500, 250, 12, widths, [2, 4, 3, 1]);
    expect(fit.dropped).toEqual([2, 4]);
    expect(fit.scale).toBeCloseTo(Math.max(leastScale, 250 / 300), 5);
    expect(fit.scale * 12).toBeGreaterThanOrEqual(smallestPaperTypePx);
  });

  it("draws the columns it keeps larger again when leaving some off freed more than it needed, up to their own size", () => {
    const fit = paperFit(500, 350, 12, [50, 50, 50, 50, 300], [4]);
    expect(fit.dropped).toEqual([4]);
    expect(fit.scale).toBe(1);
  });

  it("keeps type that is already small at its size rather than making it smaller", () => {
    const fit = paperFit(500, 400, 9, widths, [4, 3]);
    expect(fit.scale).toBe(1);
    expect(fit.dropped).toEqual([4]);
  });
});

describe("the order in which columns are left off the paper", () => {
  it.each([
    ["from the last, never the first", [null, null, null, null], [3, 2, 1]],
    ["the ranked ones first, in their order, then the rest from the last", [null, 2, null, 1, null], [3, 1, 4, 2]],
  ] as const)("%s", (_case, ranks, order) => {
    expect(dropOrderOf(ranks)).toEqual(order);
  });
});

describe("the rows a long table is measured on", () => {
  // Twenty rows of short texts, past the first twelve that are always measured.
  const plain = (count: number) => Array.from({ length: count }, () => ["Ali", "12", "paid"]);
  const withRow = (rows: string[][], at: number, cells: string[]) => rows.map((row, index) => (index === at ? cells : row));
  it.each([
    ["the first rows alone when the later ones are no wider", plain(20), [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]],
    ["a later row holding a column's longest text", withRow(plain(20), 15, ["Ali", "12", "paid in two shares"]), [...Array(12).keys(), 15]],
    ["a later row holding a column's longest word, however short its text", withRow(withRow(plain(20), 14, ["Ali", "12", "a b c d e f g h i"]), 17, ["Abdelrahman", "12", "paid"]), [...Array(12).keys(), 14, 17]],
    ["a row shorter by cells than the others", withRow(plain(20), 18, ["Mohamed Abdelaziz"]), [...Array(12).keys(), 18]],
    ["every row of a table no longer than the first rows", plain(5), [0, 1, 2, 3, 4]],
  ] as const)("%s", (_case, rows, measured) => {
    expect(rowsSettingWidth(rows)).toEqual(measured);
  });
});

describe("a long table's rows in blocks of a page each, under its heading row", () => {
  // Pages of 100 px, a heading row of 10 px.
  it.each([
    ["one block when the rows fit a page", [30, 30, 30], 0, [0]],
    ["a new block where the next row would run past the page, the heading counted on each", [30, 30, 30, 30], 0, [0, 3]],
    ["the totals row kept with the last block", [45, 40], 20, [0, 1]],
    ["a row taller than a page in a block of its own", [20, 150, 20], 0, [0, 1, 2]],
    ["no block without rows", [], 20, []],
  ] as const)("%s", (_case, heights, totals, starts) => {
    expect(pageBlocks(heights, 10, totals, 100)).toEqual(starts);
  });
});

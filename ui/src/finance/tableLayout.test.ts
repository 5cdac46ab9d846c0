import { describe, expect, it } from "vitest";
import { fitColumns, simpleTableTracks, totalRow, type FitColumn } from "./tableLayout";

const least = (track: string): number => Number(/^minmax\(([\d.]+)rem,/.exec(track)?.[1]);
const share = (track: string): number => Number(/,([\d.]+)fr\)$/.exec(track)?.[1]);

describe("the columns of a simple table", () => {
  it("follow the longest text of each column, the heading included", () => {
    const header = ["Product", "Quantity", "Sales"];
    const rows = [["Water", "3", "30 EGP"], ["Protein bar", "1,250", "1,234,567 EGP"]];
    const tracks = simpleTableTracks(header, rows);
    expect(tracks).toHaveLength(3);
    // "1,234,567 EGP" is the widest text of the third column, "Quantity" of the second.
    expect(least(tracks[2])).toBeGreaterThan(least(tracks[1]));
    expect(least(tracks[2])).toBeGreaterThanOrEqual(13 * 0.5 + 1.5);
    // What the card has over goes to each column in proportion to its width.
    expect(share(tracks[2])).toBe(least(tracks[2]));
  });

  it("keep a name of 230 letters to the same width as one of 40, and never narrow a column below its least", () => {
    const header = ["Member", "Visits"];
    const long = simpleTableTracks(header, [["N".repeat(230), "1"]]);
    const usual = simpleTableTracks(header, [["N".repeat(40), "1"]]);
    expect(long).toEqual(usual);
    expect(share(long[0])).toBe(14);
    expect(least(long[1])).toBe(4.5);
    expect(least(simpleTableTracks(["#"], [["1"]])[0])).toBe(4);
  });

  it("let the names give way first in a narrow card, never the figures", () => {
    // Seven columns of the package summary: the figures keep what they need, the names down to 8 rem.
    const header = ["Package", "Count", "New", "Renew", "Value", "Average", "Remaining"];
    const tracks = simpleTableTracks(header, [["Quarterly gold with the pool", "30", "30", "0", "48,000 EGP", "1,600 EGP", "16,000 EGP"]]);
    expect(least(tracks[0])).toBe(8);
    expect(share(tracks[0])).toBe(14);
    for (const track of tracks.slice(1)) expect(least(track)).toBe(share(track));
    expect(least(tracks[4])).toBeGreaterThanOrEqual(10 * 0.55 + 1.5);
  });

  it("read the columns from the heading when there are no rows, and from the rows without a heading", () => {
    expect(simpleTableTracks(["A", "B"], [])).toHaveLength(2);
    expect(simpleTableTracks([], [["a", "b", "c"]])).toHaveLength(3);
    expect(simpleTableTracks([], [])).toEqual([]);
  });
});

describe("which columns a card shows side by side", () => {
  const columns: FitColumn[] = [
    { key: "position", rem: 4, keep: true },
    { key: "date", rem: 10 },
    { key: "member", rem: 11, keep: true },
    { key: "phone", rem: 7.5 },
    { key: "kind", rem: 5.5 },
    { key: "total", rem: 6.5 },
    { key: "paid", rem: 6.5, keep: true },
  ];
  const preference = ["date", "total", "kind", "phone"];
  const keys = (list: FitColumn[]) => list.map((column) => column.key);

  it.each([
    // Only the kept columns fit: the others follow for the sideways scroll.
    ["narrow", 25, ["position", "member", "paid"], ["date", "phone", "kind", "total"]],
    // The date first, then the total; the kind is skipped while it does not fit, the phone never reached.
    ["wider", 40, ["position", "date", "member", "total", "paid"], ["phone", "kind"]],
    // The total is too wide for what the date leaves: the narrower kind after it takes the room.
    ["room for the kind but not the total", 37, ["position", "date", "member", "kind", "paid"], ["phone", "total"]],
    ["wide", 60, ["position", "date", "member", "phone", "kind", "total", "paid"], []],
  ])("%s: %s rem", (_, width, shown, rest) => {
    const fit = fitColumns(columns, width, preference);
    expect(keys(fit.shown)).toEqual(shown);
    expect(keys(fit.rest)).toEqual(rest);
  });

  it("keeps the kept columns even when the card is narrower than they are", () => {
    expect(keys(fitColumns(columns, 0, preference).shown)).toEqual(["position", "member", "paid"]);
  });

  it("leaves out of the choice a column the preference does not name", () => {
    expect(keys(fitColumns(columns, 100, ["date"]).rest)).toEqual(["phone", "kind", "total"]);
  });
});

describe("a total row over the columns as drawn", () => {
  const order = ["position", "member", "paid", "remaining", "employee", "date", "price"].map((key) => ({ key }));
  const sums: Record<string, string> = { paid: "200", remaining: "250", price: "500" };

  it("sets the label across the columns before the first figure and each figure under its column", () => {
    expect(totalRow(order, "Total", (key) => sums[key], "")).toEqual({
      cells: ["Total", "200", "250", "", "", "500"],
      spans: [2, 1, 1, 1, 1, 1],
    });
  });

  it("needs no label cell when the first column is summed, and spans every column when none is", () => {
    expect(totalRow([{ key: "paid" }, { key: "member" }], "Total", (key) => sums[key], "")).toEqual({ cells: ["200", ""], spans: [1, 1] });
    expect(totalRow([{ key: "member" }, { key: "date" }], "Total", () => undefined, "")).toEqual({ cells: ["Total"], spans: [2] });
  });
});

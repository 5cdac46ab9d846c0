import { describe, expect, it } from "vitest";
import { periodFileText, safeFileName } from "./fileNames";

describe("safeFileName", () => {
  it.each([
    ["a/b", "ab"],
    ["..\\x", "x"],
    ["../../etc/passwd", "etcpasswd"],
    ["\u0007", "file"],
    ["line\nbreak\ttab", "linebreaktab"],
    [".hidden", "hidden"],
    ["...", "file"],
    ["", "file"],
    ["   ", "file"],
    ["أكواد-دفعة 12", "أكواد-دفعة 12"],
    ["report.v1.xlsx", "report.v1.xlsx"],
    ["a..b", "ab"],
  ])("%j becomes %j", (text, safe) => {
    expect(safeFileName(text)).toBe(safe);
  });

  it("falls back to the caller's name when nothing usable is left", () => {
    expect(safeFileName("/\\", "codes")).toBe("codes");
  });
});

describe("periodFileText", () => {
  const at = (year: number, month: number, day: number) => new Date(year, month - 1, day).getTime();
  it.each([
    ["a day", at(2026, 3, 2), at(2026, 3, 3), "2026-03-02"],
    ["a month so far", at(2026, 3, 1), at(2026, 3, 19), "2026-03-01_2026-03-18"],
    ["last month", at(2026, 2, 1), at(2026, 3, 1), "2026-02-01_2026-02-28"],
    ["across the new year", at(2025, 12, 29), at(2026, 1, 3), "2025-12-29_2026-01-02"],
    ["an empty period", at(2026, 3, 2), at(2026, 3, 2), "2026-03-02"],
  ])("names %s by its days", (_case, from, to, text) => {
    expect(periodFileText({ from, to })).toBe(text);
  });
});

import { describe, expect, it } from "vitest";
import { safeFileName } from "./fileNames";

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

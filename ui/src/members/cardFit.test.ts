import { beforeEach, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { cutToWidth, ellipsis, fitCardText, ownDirection, type FitRule, type MeasureText } from "./cardFit";
import { cardTexts } from "./profileLogic";

// Every character (as the eye counts them) half as wide as the type is tall: widths are easy to reckon by hand.
const graphemes = new Intl.Segmenter(undefined, { granularity: "grapheme" });
const halfEm: MeasureText = (text, size) => Array.from(graphemes.segment(text)).length * size * 0.5;
const nameRule: FitRule = { maxWidth: 702, largest: 46, oneLineSmallest: 40, twoLinesLargest: 40, smallest: 28, maxLines: 2 };

const fitsRule = (lines: string[], size: number, rule: FitRule) =>
  lines.length <= rule.maxLines && lines.every((line) => halfEm(line, size) <= rule.maxWidth);

describe("fitting a name on the card", () => {
  it.each([
    ["a short name keeps the full size", "Karim Fathy", 46, ["Karim Fathy"]],
    // 31 characters: 713 px at 46, 682 at 44.
    ["a name a little too long shrinks on one line", "Abdelrahman Mostafa El-Sherbiny", 46, ["Abdelrahman Mostafa El-Sherbiny"]],
    ["a common four-part name takes two balanced lines", "هبة الله سامح عبد العزيز محمد الدسوقي", 40, ["هبة الله سامح عبد", "العزيز محمد الدسوقي"]],
  ])("%s", (_, name, largestSize, lines) => {
    const fitted = fitCardText(name, nameRule, halfEm);
    expect(fitted.lines).toEqual(lines);
    expect(fitted.size).toBeLessThanOrEqual(largestSize);
    expect(fitsRule(fitted.lines, fitted.size, nameRule)).toBe(true);
  });

  it("takes the largest size that fits: shrinking stops as soon as the lines fit", () => {
    const name = "Abdelrahman Mostafa El-Sherbiny";
    expect(fitCardText(name, nameRule, halfEm).size).toBe(44);
    const twoLines = fitCardText("هبة الله سامح عبد العزيز محمد الدسوقي", nameRule, halfEm);
    // 19 characters on the longer line: 40 px is 380 px wide, well inside; nothing larger is tried for two lines.
    expect(twoLines.size).toBe(40);
  });

  it("fits every name of up to 60 characters on two lines without cutting it", () => {
    const names = [
      "محمد عبد الرحمن إبراهيم مصطفى عبد الحميد السيد الشربيني حسن", // 59
      "Mohamed Abdelrahman Ibrahim Mostafa Abdelhamid Elsayed Hasan", // 60
      "   Ahmed    Ali   ", // spaces inside and around count for nothing
      "a".repeat(30) + " " + "b".repeat(29),
    ];
    for (const name of names) {
      const fitted = fitCardText(name, nameRule, halfEm);
      expect(fitted.lines.join(" ")).toBe(name.trim().replace(/\s+/g, " "));
      expect(fitsRule(fitted.lines, fitted.size, nameRule)).toBe(true);
      expect(fitted.size).toBeGreaterThanOrEqual(nameRule.smallest);
    }
  });

  it("cuts a longer name at the end of its second line, at the smallest size", () => {
    const name = Array.from({ length: 23 }, (_, i) => `Name${i}`).join(" ") + " Tail"; // about 230 characters
    const fitted = fitCardText(name, nameRule, halfEm);
    expect(fitted.size).toBe(28);
    expect(fitted.lines).toHaveLength(2);
    expect(fitted.lines[0]).toBe(name.slice(0, fitted.lines[0].length));
    expect(fitted.lines[1].endsWith(ellipsis)).toBe(true);
    expect(fitted.lines[1]).not.toMatch(/\s…$/);
    expect(fitsRule(fitted.lines, 28, nameRule)).toBe(true);
    // Nothing more would have fitted: one more character passes the edge.
    const shown = fitted.lines[1].slice(0, -1);
    const next = name.slice(fitted.lines[0].length + 1, fitted.lines[0].length + 1 + shown.length + 1);
    expect(halfEm(next.trimEnd() + ellipsis, 28)).toBeGreaterThan(702);
  });

  it("breaks one endless word between its characters, never inside an emoji", () => {
    const word = "x".repeat(49) + "👍🏽" + "y".repeat(100);
    const fitted = fitCardText(word, nameRule, halfEm);
    expect(fitted.lines).toHaveLength(2);
    expect(fitted.lines[0]).toBe("x".repeat(49) + "👍🏽"); // 50 characters of 14 px: 700 px
    expect(fitted.lines[1]).toBe("y".repeat(49) + ellipsis);
    expect(cutToWidth("ab👍🏽cd", 4 * 14, 28, halfEm)).toBe("ab👍🏽" + ellipsis);
    expect(cutToWidth("ab👍🏽cd", 3 * 14, 28, halfEm)).toBe("ab" + ellipsis);
  });

  it("keeps a one-line text to one line: shrinks it, then cuts it", () => {
    const rule: FitRule = { maxWidth: 792, largest: 40, smallest: 28, maxLines: 1 };
    expect(fitCardText("Kestrum", rule, halfEm)).toEqual({ size: 40, lines: ["Kestrum"] });
    expect(fitCardText("K".repeat(50), rule, halfEm)).toEqual({ size: 30, lines: ["K".repeat(50)] });
    const long = fitCardText("Kestrel Fitness & Wellness Center — Nasr City, Cairo, Egypt", rule, halfEm);
    expect(long.size).toBe(28);
    expect(long.lines).toHaveLength(1);
    expect(long.lines[0]).toMatch(/^Kestrel Fitness .*…$/);
    expect(halfEm(long.lines[0], 28)).toBeLessThanOrEqual(792);
  });

  it("leaves an empty name empty", () => {
    expect(fitCardText("   ", nameRule, halfEm)).toEqual({ size: 46, lines: [""] });
    expect(cutToWidth("", 10, 28, halfEm)).toBe("");
  });

  it.each([
    ["هبة الله", "rtl"],
    ["Karim", "ltr"],
    ["  123 — Karim", "ltr"],
    ["(٣) محمد", "rtl"],
    ["123 456", null],
  ])("reads the direction of %j from its first letter", (text, direction) => {
    expect(ownDirection(text)).toBe(direction);
  });
});

describe("the card's lines", () => {
  beforeEach(() => applyLanguage("ar"));

  const base = { clubName: "Kestrum", packageName: "باقة ذهبية", primary: "#10b981", font: "Cairo" };
  const measure = (text: string, font: string) => halfEm(text, Number(/(\d+)px/.exec(font)?.[1]));
  const member = (fullName: string) => ({ fullName, subscriptionEndDate: "2026-03-31", qrCode: "MEM-000001" });

  it("moves the lines under a two-line name down, and keeps them clear of the code box", () => {
    const one = cardTexts({ ...base, member: member("كريم فتحي"), measure });
    expect(one.map((line) => line.y)).toEqual([92, 128, 260, 305, 345, 400]);
    const two = cardTexts({ ...base, member: member("هبة الله سامح عبد العزيز محمد الدسوقي"), measure });
    expect(two.map((line) => [line.text, line.y, line.font])).toEqual([
      ["Kestrum", 92, "700 40px Cairo"],
      ["كارت عضوية", 128, "400 24px Cairo"],
      ["هبة الله سامح عبد", 238, "700 40px Cairo"],
      ["العزيز محمد الدسوقي", 286, "700 40px Cairo"],
      ["باقة ذهبية", 331, "400 26px Cairo"],
      ["ساري حتى \u20662026-03-31\u2069", 371, "400 26px Cairo"],
      ["MEM-000001", 426, "600 34px Cairo"],
    ]);
  });

  it("cuts a long package name short of the code box, and runs a Latin name left to right in Arabic", () => {
    const lines = cardTexts({ ...base, member: member("Karim Fathy"), packageName: "باقة ".repeat(40), measure });
    expect(lines[2]).toMatchObject({ text: "Karim Fathy", direction: "ltr" });
    expect(lines[3].text.endsWith(ellipsis)).toBe(true);
    expect(measure(lines[3].text, lines[3].font)).toBeLessThanOrEqual(752 - 340);
    expect(lines[0].direction).toBe("ltr");
  });
});

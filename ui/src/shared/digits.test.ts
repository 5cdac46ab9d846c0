import { describe, expect, test } from "vitest";
import {
  foldAtCaret, foldDigits, foldNumber, keepNumber, numberProblem, shownNumberText, steppedNumberText, takesFractions,
} from "./digits";

describe("digits typed on an Arabic or Persian keyboard", () => {
  test.each([
    ["Arabic-Indic", "٠١١٥٥٥٤٤٣٣٢", "01155544332"],
    ["Persian", "۰۱۲۳۴۵۶۷۸۹", "0123456789"],
    ["a code mixing scripts", "MEM-٠۰0١۱1", "MEM-000111"],
    ["a phone with blanks and a plus", "+٢٠ ١٠٠-١٢٣", "+20 100-123"],
    ["Arabic letters and the separators stay", "رقم ٣٫٥٬٠", "رقم 3٫5٬0"],
    ["ASCII as it is", "010 1234", "010 1234"],
  ])("%s", (_label, typed, folded) => {
    expect(foldDigits(typed)).toBe(folded);
  });

  test("a number also takes the Arabic decimal separator as its point", () => {
    expect(foldNumber("٧٢٫٥")).toBe("72.5");
  });

  test.each([
    ["Arabic-Indic digits", "١٥٠٠", "1500"],
    ["a fraction with the Arabic separator", "٧٢٫٥", "72.5"],
    ["thousands separators and blanks go", "1,500 ٬ ٠٠٠", "1500000"],
    ["a minus sign only in front", "-٥-٣", "-53"],
    ["one decimal point", "1.2.3", "1.23"],
    ["a fraction is kept, not read as a larger number", "12.5", "12.5"],
    ["letters go", "abc٣", "3"],
    ["a number being started", "-", "-"],
  ])("a number field keeps of %s", (_label, typed, kept) => {
    expect(keepNumber(typed)).toBe(kept);
  });

  test.each([
    ["a digit typed in the middle", "01٥23", 3, foldDigits, "01523", 3],
    ["a dropped separator before the caret", "1,2٣|", 4, keepNumber, "123", 3],
    ["a caret at the start", "٠١", 0, foldDigits, "01", 0],
  ])("the caret stays behind %s", (_label, typed, caret, fold, text, at) => {
    expect(foldAtCaret(typed, caret, fold)).toEqual({ text, caret: at });
  });
});

describe("a number field's text and the screen's value", () => {
  test.each([
    ["nothing typed yet", null, 5, "5"],
    ["a point on its way to a fraction", "1.", 1, "1."],
    ["a leading zero", "05", "5", "05"],
    ["a minus sign while the screen holds no number", "-", Number.NaN, "-"],
    ["a cleared field while the screen holds nothing", "", "", ""],
    ["a value the screen changed on its own", "60", 52, "52"],
    ["a value the screen cleared", "1.", "", ""],
  ])("%s", (_label, typed, value, shown) => {
    expect(shownNumberText(typed, value)).toBe(shown);
  });

  test.each([
    ["an empty field is the form's own business", "", {}, null],
    ["a number being started", "-", {}, { kind: "notNumber" }],
    ["below the least", "0", { min: 1 }, { kind: "below", min: 1 }],
    ["above the most", "31", { min: "1", max: "30" }, { kind: "above", max: 30 }],
    ["a fraction where whole numbers are asked", "2.5", {}, { kind: "fraction" }],
    ["a fraction with a fractional step", "72.5", { step: 0.1 }, null],
    ["a fraction on a decimal keyboard", "72.5", { inputMode: "decimal" }, null],
    ["within the limits", "30", { min: 1, max: 30 }, null],
  ])("%s", (_label, text, limits, problem) => {
    expect(numberProblem(text, limits)).toEqual(problem);
  });

  test("a field takes fractions by its step or its keyboard", () => {
    expect(takesFractions({})).toBe(false);
    expect(takesFractions({ step: 1, inputMode: "decimal" })).toBe(false);
    expect(takesFractions({ step: "any" })).toBe(true);
    expect(takesFractions({ step: 0.5, inputMode: "numeric" })).toBe(true);
  });

  test.each([
    ["up from nothing", "", 1, {}, "1"],
    ["down by a fractional step", "0.3", -1, { step: 0.1 }, "0.2"],
    ["up, held at the most", "30", 1, { max: 30 }, "30"],
    ["down, held at the least", "1", -1, { min: 1 }, "1"],
  ])("the arrow keys step %s", (_label, text, direction, limits, next) => {
    expect(steppedNumberText(text, direction as 1 | -1, limits)).toBe(next);
  });
});

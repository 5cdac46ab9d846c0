import { afterEach, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { planWeightRefusal } from "../messaging/PlanGeneratorTab";
import { bodyValueRefusal, type BodyField } from "./bodyRanges";

afterEach(() => applyLanguage("en"));

describe("the bodies the plan formulas are for", () => {
  // Each bound just inside and just outside; an emptied field reads 0.
  it.each<[BodyField, number, number, number, number, string]>([
    ["age", 10, 100, 9, 101, "Age must be between 10 and 100 years"],
    ["weight", 25, 300, 24.9, 300.1, "Weight must be between 25 and 300 kg"],
    ["height", 100, 250, 99, 251, "Height must be between 100 and 250 cm"],
  ])("%s", (field, lowest, highest, below, above, text) => {
    applyLanguage("en");
    for (const plausible of [lowest, highest]) expect(bodyValueRefusal(field, plausible)).toBeNull();
    for (const refused of [below, above, 0, null, Number.NaN]) expect(bodyValueRefusal(field, refused)).toBe(text);
  });

  it("refuses a weight typed in the message composer's plan tab, and lets the field stay empty", () => {
    applyLanguage("en");
    expect(planWeightRefusal("")).toBeNull();
    expect(planWeightRefusal("82,5")).toBeNull();
    expect(planWeightRefusal("800")).toBe("Weight must be between 25 and 300 kg");
    applyLanguage("ar");
    expect(planWeightRefusal("0")).toBe("الوزن لازم يكون بين 25 و 300 كجم");
  });
});

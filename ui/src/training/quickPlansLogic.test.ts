import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import {
  blankExercise, initialPlanForm, numberFieldText, planCreatedText, planToSave, quickPlanBadge, quickPlanRefusals,
  readDecimalNumber, readWholeNumber, resetPlanForm,
} from "./quickPlansLogic";
import type { WorkoutExercise } from "./types";

beforeAll(() => applyLanguage("en"));

afterEach(() => {
  vi.useRealTimers();
});

describe("planToSave", () => {
  it("sends the untouched blank row as it shows, counts empty and 0 kg, under a WKT- id of the moment", () => {
    vi.useFakeTimers({ now: 1_760_000_000_000 });
    const plan = planToSave({ ...initialPlanForm(), name: "Chest day" }, "MEM-7");
    expect(plan).toEqual({
      id: "WKT-1760000000000", memberId: "MEM-7", trainerId: null, name: "Chest day", goal: "muscle_gain",
      createdAt: 1_760_000_000_000,
      exercises: [{ id: null, planId: "", exerciseName: "", sets: null, reps: null, weightKg: 0, notes: "" }],
    });
  });

  it("saves nothing without a name or without a member", () => {
    expect(planToSave({ ...initialPlanForm(), name: "" }, "MEM-7")).toBeNull();
    expect(planToSave({ ...initialPlanForm(), name: "   " }, "MEM-7")).toBeNull();
    expect(planToSave({ ...initialPlanForm(), name: "Legs" }, null)).toBeNull();
  });

  it("keeps cleared number fields as null", () => {
    const form = resetPlanForm();
    form.name = "Mixed";
    form.exercises = [{ id: null, planId: "", exerciseName: "Squat", sets: null, reps: 10, weightKg: null, notes: "" }];
    expect(planToSave(form, "MEM-1")?.exercises[0]).toMatchObject({ sets: null, reps: 10, weightKg: null });
  });
});

describe("values no one trains by", () => {
  const withRow = (patch: Partial<WorkoutExercise>) =>
    ({ name: "Legs", goal: "muscle_gain", exercises: [{ ...blankExercise(), sets: 3 }, { ...blankExercise(), ...patch }] });

  // Each bound just inside and just outside; a count of 0 shows empty and goes as none.
  it.each<[Partial<WorkoutExercise>, string | null]>([
    [{ sets: 0 }, null],
    [{ sets: 1 }, null],
    [{ sets: 100 }, null],
    [{ sets: 101 }, "Exercise 2: sets must be between 1 and 100"],
    [{ sets: -1 }, "Exercise 2: sets must be between 1 and 100"],
    [{ reps: 1 }, null],
    [{ reps: 1000 }, null],
    [{ reps: 1001 }, "Exercise 2: reps must be between 1 and 1,000"],
    [{ weightKg: 0 }, null],
    [{ weightKg: 1000 }, null],
    [{ weightKg: 1000.5 }, "Exercise 2: weight must be between 0 and 1,000 kg"],
    [{ weightKg: -0.5 }, "Exercise 2: weight must be between 0 and 1,000 kg"],
  ])("%j → %s", (patch, text) => {
    const form = withRow(patch);
    expect(quickPlanRefusals(form).map((refusal) => refusal.text)).toEqual(text === null ? [] : [text]);
    expect(planToSave(form, "MEM-1") === null).toBe(text !== null);
  });

  it("is said in Arabic in the Arabic interface", () => {
    applyLanguage("ar");
    try {
      expect(quickPlanRefusals(withRow({ reps: 5000 }))[0].text).toBe("التمرين 2: العدات لازم تكون بين 1 و 1000");
    } finally {
      applyLanguage("en");
    }
  });
});

describe("the form", () => {
  it("opens with one blank row and starts again without any after a save", () => {
    expect(initialPlanForm().exercises).toHaveLength(1);
    expect(resetPlanForm()).toEqual({ name: "", goal: "muscle_gain", exercises: [] });
  });

  it.each([
    ["", null, null],
    ["  ", null, null],
    ["12", 12, 12],
    ["7.5", 7, 7.5],
    ["abc", null, null],
    ["0", 0, 0],
  ])("reads %j as whole %j and decimal %j", (text, whole, decimal) => {
    expect(readWholeNumber(text)).toBe(whole);
    expect(readDecimalNumber(text)).toBe(decimal);
  });

  it("shows zero and no number as an empty field", () => {
    expect(numberFieldText(0)).toBe("");
    expect(numberFieldText(null)).toBe("");
    expect(numberFieldText(12.5)).toBe("12.5");
  });
});

describe("the card", () => {
  it("reads muscle gain as bulking, weight loss as cutting and anything else as fitness", () => {
    expect([quickPlanBadge("muscle_gain"), quickPlanBadge("weight_loss"), quickPlanBadge("endurance"), quickPlanBadge(null)])
      .toEqual(["تضخيم", "تنشيف", "لياقة", "لياقة"]);
  });

  it("writes the date in Egyptian Arabic whatever the interface language", () => {
    const created = new Date(2026, 0, 15, 12).getTime();
    expect(planCreatedText(created)).toBe(new Date(created).toLocaleDateString("ar-EG"));
    expect(planCreatedText(created)).toMatch(/[\u0660-\u0669]/);
  });
});

import { beforeAll, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { progressFigures } from "./programLogic";
import { progressReportText, todayWorkoutText } from "./programTexts";
import type { ProgramCheck, ProgramData } from "./types";

beforeAll(() => applyLanguage("en"));

const exercise = (name: string, extra: Partial<{ sets: string; rest: string; weight: number | null; notes: string }> = {}) =>
  ({ name, sets: "3×12", rest: "", weight: null, notes: "", ...extra });

const data: ProgramData = {
  days: [
    {
      day: "Saturday",
      title: "Push",
      cardio: "15 min bike",
      exercises: [
        exercise("Bench press", { sets: "4×8", rest: "90 s", weight: 60, notes: "slow down" }),
        exercise("Dips", { rest: "60 s" }),
        exercise("Push-ups", { sets: "3×20" }),
        exercise("Cable crossover", { weight: 12.5 }),
        exercise("Plank", { sets: "3×45 s" }),
      ],
    },
    { day: "Monday", title: "Pull", exercises: ["Row", "Pulldown", "Curl", "Face pull"].map((name) => exercise(name)) },
    { day: "Wednesday", title: "Stretch", exercises: [] },
  ],
  meals: [],
  macros: { calories: 0, protein: 0, carbs: 0, fat: 0, water: 0 },
  tips: [],
};

describe("todayWorkoutText", () => {
  it("writes the day's exercises with weight, rest, notes and cardio", () => {
    expect(todayWorkoutText({ title: "Summer cut", data }, 0, 2, "Omar Ali Hassan")).toBe(
      [
        "💪 *Today's workout, Omar*",
        "Summer cut • week 2",
        "*Saturday — Push*",
        "",
        "1. Bench press — 4×8 • 60 kg • rest 90 s (slow down)",
        "2. Dips — 3×12 • rest 60 s",
        "3. Push-ups — 3×20",
        "4. Cable crossover — 3×12 • 12.5 kg",
        "5. Plank — 3×45 s",
        "🏃 15 min bike",
        "",
        "Good luck 🔥",
      ].join("\n"),
    );
  });

  it("leaves the name out when there is none, and a day without exercises empty", () => {
    expect(todayWorkoutText({ title: "Base", data }, 2, 1, null)).toBe(
      ["💪 *Today's workout*", "Base • week 1", "*Wednesday — Stretch*", "", "", "Good luck 🔥"].join("\n"),
    );
  });
});

describe("progressReportText", () => {
  const check = (week: number, day: number, ex: number): ProgramCheck => ({ week, day, ex, weight: null, reps: null, note: null, doneAt: 1 });
  const weekOf = (week: number, count: number) =>
    Array.from({ length: count }, (_, i) => (i < 5 ? check(week, 0, i) : check(week, 1, i - 5)));

  it("marks full weeks, flags short past weeks and praises 81%", () => {
    // 9 + 9 + 7 + 4 = 29 of 36.
    const checks = [...weekOf(1, 9), ...weekOf(2, 9), ...weekOf(3, 7), ...weekOf(4, 4)];
    const figures = progressFigures(data, 4, checks);
    expect(progressReportText({ title: "Summer cut", data, weeks: 4 }, figures, 4, "Omar Ali")).toBe(
      [
        "📊 *Your program progress, Omar*",
        "Summer cut",
        "",
        "Week 1: 9/9 ✅",
        "Week 2: 9/9 ✅",
        "Week 3: 7/9 ⚠️",
        "Week 4: 4/9 ",
        "",
        "Total: *81%* (29 of 36 exercises)",
        "Excellent performance, keep it up 🔥",
      ].join("\n"),
    );
  });

  it("encourages below 80% and marks nothing in a program without exercises", () => {
    const empty: ProgramData = { ...data, days: [] };
    const text = progressReportText({ title: "Empty", data: empty, weeks: 2 }, progressFigures(empty, 2, []), 2, null);
    expect(text.split("\n")).toEqual([
      "📊 *Your program progress, *",
      "Empty",
      "",
      "Week 1: 0/0 ⚠️",
      "Week 2: 0/0 ",
      "",
      "Total: *0%* (0 of 0 exercises)",
      "Let's keep going — every workout brings you closer to your goal 💪",
    ]);
  });
});

import { afterEach, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { buildDietSection, buildPlanMessage, type PlanOptions } from "./planMessage";

const options = (fields: Partial<PlanOptions> = {}): PlanOptions => ({
  goal: "weight_loss", level: "beginner", days: 3, weightKg: null,
  includeWorkout: true, includeNutrition: true, includeTips: true, ...fields,
});

const figureLines = (lines: string[]) => lines.filter((line) => line.startsWith("🔥") || line.startsWith("🍗"));

afterEach(() => applyLanguage("en"));

describe("buildDietSection", () => {
  it.each([
    ["muscle gain at 80 kg: 2560 + 300", "muscle_gain", 80, ["🔥 Daily calories: about *2860 kcal*", "🍗 Protein: about *160 g* a day"]],
    ["weight loss at 70.5 kg: 2256 − 450, protein 126.9 up", "weight_loss", 70.5, ["🔥 Daily calories: about *1806 kcal*", "🍗 Protein: about *127 g* a day"]],
    ["general fitness at 60 kg", "fitness", 60, ["🔥 Daily calories: about *1920 kcal*", "🍗 Protein: about *84 g* a day"]],
    ["a half rounds up: 70.015625 × 32 = 2240.5", "weight_loss", 70.015625, ["🔥 Daily calories: about *1791 kcal*", "🍗 Protein: about *126 g* a day"]],
  ] as const)("%s", (_case, goal, weight, expected) => {
    expect(figureLines(buildDietSection(goal, weight))).toEqual(expected);
  });

  it.each([
    ["25 kg", 25],
    ["exactly 30 kg", 30],
    ["exactly 250 kg", 250],
    ["300 kg", 300],
    ["no weight", null],
  ])("leaves out the figures for %s but keeps the diet", (_case, weight) => {
    const lines = buildDietSection("muscle_gain", weight);
    expect(figureLines(lines)).toEqual([]);
    expect(lines).toEqual([
      "", "🥗 *Your suggested diet*",
      "• Breakfast: 4 eggs + oats with milk + a banana",
      "• Lunch: 200–250 g chicken/beef + rice or pasta + salad",
      "• Before training: bread + honey + peanut butter",
      "• After training: protein + carbs (tuna and potatoes, or a whey scoop + a banana)",
      "• Before bed: Greek yogurt or cottage cheese",
      "💧 Water: at least 3 L a day",
    ]);
  });
});

describe("buildPlanMessage", () => {
  it("writes only the greeting, the program line and the closing with every part switched off", () => {
    const text = buildPlanMessage(options({ includeWorkout: false, includeNutrition: false, includeTips: false, goal: "fitness", level: "intermediate" }));
    expect(text).toBe(
      "Hi {first_name} 👋\n" +
        "Here's your personal program from *{zarvo_name}* for *General fitness ⚡* — Intermediate level\n" +
        "\n" +
        "Any questions, we're with you every step 💛",
    );
  });

  it("gives the advanced sets to exercises that carry none of their own", () => {
    const lines = buildPlanMessage(options({ level: "advanced", includeNutrition: false, includeTips: false })).split("\n");
    expect(lines.slice(2, 10)).toEqual([
      "",
      "🏋️ *Workout program: Full body — 3 days*",
      "",
      "*Saturday — Full body A*",
      "▫️ Squat — 4×8",
      "▫️ Bench press — 4×8",
      "▫️ Lat pulldown — 4×8",
      "▫️ Dumbbell shoulder press — 4×8",
    ]);
    expect(lines).toContain("▫️ Plank 3×40s");
    expect(lines).toContain("▫️ Crunch 3×15");
    expect(lines).toContain("*Monday — Full body C*");
    expect(lines.slice(-5)).toEqual([
      "",
      "⏱️ Rest between sets: 60–120 seconds",
      "🏃 Cardio: 20–30 minutes after weights (brisk incline walking, or HIIT twice a week)",
      "",
      "Any questions, we're with you every step 💛",
    ]);
  });

  it("keeps the Arabic exercises' own sets too, the plank ending in ث", () => {
    applyLanguage("ar");
    const lines = buildPlanMessage(options({ level: "beginner", includeNutrition: false, includeTips: false })).split("\n");
    expect(lines).toContain("▫️ سكوات — 3×12");
    expect(lines).toContain("▫️ بلانك 3×40ث");
    expect(lines).toContain("▫️ كرانش 3×15");
    expect(lines[1]).toBe("ده برنامجك المخصوص من *{zarvo_name}* لهدف *خسارة الوزن 🔥* — مستوى مبتدئ");
  });

  it.each([
    [4, ["Saturday — Upper (strength)", "Sunday — Lower (strength)", "Monday — Upper (volume)", "Tuesday — Lower (volume)"]],
    [5, ["Saturday — Chest", "Sunday — Back", "Monday — Legs", "Tuesday — Shoulders", "Wednesday — Arms"]],
    [6, ["Saturday — Push", "Sunday — Pull", "Monday — Legs", "Tuesday — Push", "Wednesday — Pull", "Thursday — Legs"]],
  ])("lays out %i days from Saturday on", (days, titles) => {
    const lines = buildPlanMessage(options({ days, includeNutrition: false, includeTips: false })).split("\n");
    expect(lines.filter((line) => /^\*.* — .*\*$/.test(line)).map((line) => line.slice(1, -1))).toEqual(titles);
    expect(lines).toContain(`🏋️ *Workout program: ${{ 4: "Upper / Lower", 5: "Bro split", 6: "Push / Pull / Legs (PPL ×2)" }[days]} — ${days} days*`);
  });

  it("ends with the goal's tips after the diet", () => {
    const lines = buildPlanMessage(options({ goal: "muscle_gain", includeWorkout: false, weightKg: 80 })).split("\n");
    expect(lines).toContain("🔥 Daily calories: about *2860 kcal*");
    expect(lines.slice(-7)).toEqual([
      "",
      "💡 *Important tips*",
      "✅ Increase the weights gradually every week (progressive overload)",
      "✅ Sleep is when muscle gets built 😴",
      "✅ Don't skip your post-workout meal",
      "",
      "Any questions, we're with you every step 💛",
    ]);
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { defaultPlanInput, generatePersonalPlan, planToProgramDraft, planWhatsAppText, type PlanInput } from "./planGenerator";

const figures = (input: PlanInput) => {
  const { bmi, bmr, tdee, calories, protein, carbs, fat, water } = generatePersonalPlan(input);
  return { bmi, bmr, tdee, calories, protein, carbs, fat, water };
};

afterEach(() => {
  applyLanguage("en");
  vi.useRealTimers();
});

describe("generatePersonalPlan figures", () => {
  it("gives the defaults' and the woman's worked figures", () => {
    expect(figures(defaultPlanInput())).toEqual({
      bmi: 26.1, bmr: 1774, tdee: 2750, calories: 2750, protein: 128, carbs: 389, fat: 76, water: 2.8,
    });
    const woman = { ...defaultPlanInput(), gender: "female", age: 30, weight: 60, height: 160, goal: "weight_loss", activity: "low" };
    expect(figures(woman)).toEqual({
      bmi: 23.4, bmr: 1289, tdee: 1772, calories: 1250, protein: 108, carbs: 126, fat: 35, water: 2.1,
    });
  });

  it("never goes below 1200 kcal for a woman and 1500 for a man", () => {
    const small = { ...defaultPlanInput(), age: 60, weight: 45, height: 150, goal: "weight_loss", activity: "low" };
    expect(generatePersonalPlan({ ...small, gender: "female" }).calories).toBe(1200);
    expect(generatePersonalPlan({ ...small, gender: "male" }).calories).toBe(1500);
    // Any gender word other than "male" counts as not male for the floor.
    expect(generatePersonalPlan({ ...small, gender: "" }).calories).toBe(1200);
  });

  it("keeps carbohydrates at 50 g when protein and fat already fill the calories", () => {
    const heavy = { ...defaultPlanInput(), gender: "female", weight: 150, height: 100, age: 300, goal: "muscle_gain", activity: "low" };
    const plan = generatePersonalPlan(heavy);
    expect(plan.calories - 4 * plan.protein - 9 * plan.fat).toBeLessThan(0);
    expect(plan.carbs).toBe(50);
  });

  it("computes empty fields as zero without failing", () => {
    const plan = generatePersonalPlan({ ...defaultPlanInput(), age: 0, weight: 0, height: 0 });
    expect(plan.calories).toBe(1500);
    expect(plan.protein).toBe(0);
    expect(plan.water).toBe(0);
  });
});

describe("generatePersonalPlan week", () => {
  it("lays out the four-day split for a man", () => {
    applyLanguage("en");
    const plan = generatePersonalPlan(defaultPlanInput());
    expect(plan.week.map((day) => [day.day, day.title, day.exercises.map((exercise) => exercise.name)])).toEqual([
      ["Saturday", "Upper body", ["Barbell bench press", "Incline dumbbell press", "Lat pulldown", "Barbell row", "Dumbbell shoulder press", "Barbell curl"]],
      ["Sunday", "Lower body", ["Leg press", "Romanian deadlift", "Walking lunges", "Leg curl", "Crunch", "Hanging leg raise"]],
      ["Tuesday", "Upper body", ["One-arm dumbbell row", "Seated cable row", "Dumbbell flyes", "Cable crossover", "Rear delt fly", "Face pull"]],
      ["Wednesday", "Lower body", ["Walking lunges", "Leg curl", "Standing calf raise", "Russian twist", "Plank"]],
    ]);
    const wednesday = plan.week[3].exercises;
    expect(wednesday.map((exercise) => exercise.sets)).toEqual(["3×12", "3×12", "3×12", "3×12", "3×30-45 s"]);
    expect(new Set(plan.week.flatMap((day) => day.exercises.map((exercise) => exercise.rest)))).toEqual(new Set(["60-75 s"]));
    expect(plan.week.every((day) => day.cardio === "Cardio: 15 minutes on the bike")).toBe(true);
  });

  it("gives a woman glutes where a man gets core, and picks days, sets and cardio by the inputs", () => {
    applyLanguage("en");
    const woman = generatePersonalPlan({ ...defaultPlanInput(), gender: "female", days: 5, goal: "muscle_gain", level: "advanced" });
    expect(woman.week.map((day) => day.day)).toEqual(["Saturday", "Sunday", "Monday", "Wednesday", "Thursday"]);
    expect(woman.week[2].title).toBe("Legs");
    expect(woman.week[2].exercises.slice(4).map((exercise) => exercise.name)).toEqual(["Cable kickback", "Sumo squat"]);
    expect(woman.week[0].exercises[0]).toEqual({ name: "Barbell bench press", sets: "4-5×6-8", rest: "90-120 s" });
    expect(woman.week.every((day) => day.cardio === null)).toBe(true);

    const six = generatePersonalPlan({ ...defaultPlanInput(), days: 6, goal: "toning", level: "intermediate" });
    expect(six.week.map((day) => day.title)).toEqual([
      "Push (chest, shoulders & triceps)", "Pull (back & biceps)", "Legs",
      "Push (chest, shoulders & triceps)", "Pull (back & biceps)", "Legs",
    ]);
    expect(six.week[0].exercises[0].sets).toBe("4×12-15");
    expect(six.week[0].cardio).toBe("Cardio: 15 minutes HIIT (30 s fast / 60 s easy)");

    const three = generatePersonalPlan({ ...defaultPlanInput(), days: 3 });
    expect(three.week.map((day) => `${day.day} ${day.title}`)).toEqual([
      "Saturday Full body (A)", "Monday Full body (B)", "Wednesday Full body (C)",
    ]);
  });

  it("writes the plan's texts in the language of the moment", () => {
    applyLanguage("ar");
    const plan = generatePersonalPlan({ ...defaultPlanInput(), goal: "weight_loss" });
    expect(plan.week[0].day).toBe("السبت");
    expect(plan.week[0].exercises[0].name).toBe("بنش بريس بالبار");
    expect(plan.meals[2].options[0]).toBe("صدر فراخ مشوي 150-200 جم + كوباية رز + سلطة كبيرة");
    applyLanguage("en");
    const english = generatePersonalPlan(defaultPlanInput());
    expect(english.meals[2].options[0]).toBe("Grilled chicken breast 150-200 g + two cups of rice + a large salad");
    expect(english.meals[3].options[0]).toBe("A scoop of whey protein (25 g protein) + a banana");
    expect(english.tips[0]).toBe("Drink at least 2.8 L of water a day");
    expect(english.tips[2]).toBe("Vary your exercises every 4-6 weeks");
  });
});

describe("defaultPlanInput", () => {
  it("takes the member's name and gender, and its goal only when the generator knows it", () => {
    expect(defaultPlanInput({ fullName: "Sara Ali", gender: "female", goal: "weight_loss" })).toMatchObject({
      name: "Sara Ali", gender: "female", goal: "weight_loss",
    });
    expect(defaultPlanInput({ fullName: "Omar", gender: "male", goal: "rehab" }).goal).toBe("fitness");
    expect(defaultPlanInput(null)).toMatchObject({ name: "", gender: "male", goal: "fitness", days: 4, activity: "medium" });
  });
});

describe("planWhatsAppText", () => {
  it("writes the figures, the week, the first option of each meal and the tips", () => {
    applyLanguage("en");
    const plan = generatePersonalPlan({ ...defaultPlanInput(), name: "Karim Samy Hassan", days: 3, goal: "muscle_gain" });
    const lines = planWhatsAppText(plan, "Iron Club").split("\n");
    expect(lines.slice(0, 7)).toEqual([
      "💪 *Your personal program, Karim* — Iron Club",
      "Goal: Muscle gain • Level: Beginner • 3 days a week",
      "",
      "🔥 Calories: *3,050* kcal a day",
      `🥩 Protein ${plan.protein} g • 🍚 Carbs ${plan.carbs} g • 🥑 Fat ${plan.fat} g • 💧 Water 2.8 L`,
      "",
      "🏋️ *Workouts*",
    ]);
    expect(lines[7]).toBe("*Saturday — Full body (A)*");
    expect(lines[8]).toBe("• Squat 3×10");
    // Muscle gain has no cardio line: the day ends with its last exercise.
    expect(lines[14]).toBe("*Monday — Full body (B)*");
    const food = lines.indexOf("🍽️ *Food* (pick one option from each meal)");
    expect(lines[food - 1]).toBe("");
    expect(lines.slice(food + 1, food + 3)).toEqual([
      "*Breakfast*: 3 eggs + a whole-wheat flatbread + cucumber and tomato",
      "*Snack*: Greek yogurt + a spoon of honey",
    ]);
    expect(lines.slice(-6)).toEqual(["", ...plan.tips.map((tip) => `✅ ${tip}`)]);
    expect(lines.at(-3)).toBe("✅ Increase the weights gradually every week (progressive overload)");
  });

  it("adds the cardio line after a day's exercises", () => {
    applyLanguage("en");
    const lines = planWhatsAppText(generatePersonalPlan(defaultPlanInput()), "Club").split("\n");
    expect(lines.slice(14, 16)).toEqual(["• Cardio: 15 minutes on the bike", "*Sunday — Lower body*"]);
  });
});

describe("planToProgramDraft", () => {
  it("titles the program by goal and first name, runs 4 weeks from today and keeps the body figures", () => {
    applyLanguage("en");
    vi.useFakeTimers({ now: new Date(2026, 2, 9, 10, 0) });
    const plan = generatePersonalPlan({ ...defaultPlanInput(), name: "Mona Adel", goal: "weight_loss" });
    const draft = planToProgramDraft(plan, "MEM-1");
    expect(draft).toMatchObject({
      memberId: "MEM-1", title: "Fat loss program — Mona", goal: "weight_loss", level: "beginner", weeks: 4,
      startDate: "2026-03-09", isTemplate: false, notes: "",
    });
    expect("id" in draft).toBe(false);
    expect(draft.data.body).toEqual({ weight: 80, height: 175, age: 25, bmi: 26.1, tdee: 2750 });
    expect(draft.data.macros).toEqual({ calories: plan.calories, protein: plan.protein, carbs: plan.carbs, fat: plan.fat, water: 2.8 });
    expect(draft.data.days[0]).toMatchObject({ day: "Saturday", title: "Upper body", cardio: plan.week[0].cardio });
    expect(draft.data.days[0].exercises[0]).toEqual({ name: "Barbell bench press", sets: "3×12-15", rest: "45-60 s", weight: null, notes: "" });
    expect(draft.data.meals).toEqual(plan.meals);
    expect(draft.data.meals[0].options).not.toBe(plan.meals[0].options);
    expect(draft.data.tips).toEqual(plan.tips);
  });

  it("uses a given title, leaves the name out when there is none, and writes no cardio key without cardio", () => {
    applyLanguage("en");
    const plan = generatePersonalPlan({ ...defaultPlanInput(), goal: "muscle_gain" });
    expect(planToProgramDraft(plan, null).title).toBe("Muscle gain program");
    expect(planToProgramDraft(plan, null).memberId).toBeNull();
    expect(planToProgramDraft(plan, null, "Summer cut").title).toBe("Summer cut");
    expect("cardio" in planToProgramDraft(plan, null).data.days[0]).toBe(false);
  });
});

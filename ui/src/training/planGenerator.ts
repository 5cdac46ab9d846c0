// The personal plan generator: calories, macros and water from a member's body data, a weekly
// training split drawn from the exercise library, an Egyptian meal plan and tips. Every text it
// produces is translated when the plan is made, so a plan made in Arabic reads in Arabic.
import { t } from "../lib/i18n";
import { formatNumber, todayText } from "../shared/format";
import type { ProgramEditorState } from "./types";
import {
  exerciseLibrary, goalLabel, levelLabel, programWeekDays, type ExerciseGroupKey,
} from "./vocabularies";

export interface PlanInput {
  name: string;
  /** "male" or "female"; anything other than "female" is computed as male. */
  gender: string;
  age: number;
  weight: number;
  height: number;
  goal: string;
  level: string;
  days: number;
  activity: string;
}

export interface PlanExercise {
  name: string;
  sets: string;
  rest: string;
}

export interface PlanDay {
  day: string;
  title: string;
  exercises: PlanExercise[];
  cardio: string | null;
}

export interface PlanMeal {
  title: string;
  time: string;
  options: string[];
}

export interface PersonalPlan {
  input: PlanInput;
  /** Rounded to one decimal, as shown. */
  bmi: number;
  bmr: number;
  tdee: number;
  calories: number;
  protein: number;
  carbs: number;
  fat: number;
  water: number;
  week: PlanDay[];
  meals: PlanMeal[];
  tips: string[];
}

export interface ActivityLevel {
  key: string;
  label: string;
  factor: number;
}

export const activityLevels: readonly ActivityLevel[] = [
  { key: "low", label: "قليل", factor: 1.375 },
  { key: "medium", label: "متوسط", factor: 1.55 },
  { key: "high", label: "عالي", factor: 1.725 },
];

export const trainingDayCounts: readonly number[] = [3, 4, 5, 6];

/** What the generator starts from: the member's name, gender and goal when it has a member. */
export function defaultPlanInput(
  member?: { fullName: string; gender: string | null; goal: string | null } | null,
): PlanInput {
  const goal = member?.goal === "muscle_gain" || member?.goal === "weight_loss" ? member.goal : "fitness";
  return {
    name: member?.fullName ?? "",
    gender: member?.gender === "female" ? "female" : "male",
    age: 25,
    weight: 80,
    height: 175,
    goal,
    level: "beginner",
    days: 4,
    activity: "medium",
  };
}

// Math.round takes halves toward positive infinity (12.5 → 13, -2.5 → -2): the plan's rounding.
const round = Math.round;

const goalAdjustment: Record<string, number> = { weight_loss: -500, toning: -250, fitness: 0, muscle_gain: 300 };
const proteinPerKg: Record<string, number> = { muscle_gain: 2, fitness: 1.6, weight_loss: 1.8, toning: 1.8 };

type Template = { title: string; groups: Array<[ExerciseGroupKey, number]> };

function dayTemplates(days: number, female: boolean): Template[] {
  const lowerFinish: [ExerciseGroupKey, number] = female ? ["glutes", 2] : ["core", 2];
  const push: Template = { title: "دفع (صدر وأكتاف وتراي)", groups: [["chest", 3], ["shoulders", 2], ["arms", 1]] };
  const pull: Template = { title: "سحب (ظهر وباي)", groups: [["back", 4], ["arms", 2]] };
  const legs: Template = { title: "رجل", groups: [["legs", 4], lowerFinish] };
  if (days === 3) {
    const fullBody: Array<[ExerciseGroupKey, number]> = [["legs", 2], ["chest", 1], ["back", 1], ["shoulders", 1], ["core", 1]];
    return [
      { title: "جسم كامل (أ)", groups: fullBody },
      { title: "جسم كامل (ب)", groups: [["legs", 1], ["back", 2], ["chest", 1], female ? ["glutes", 2] : ["arms", 2], ["core", 1]] },
      { title: "جسم كامل (ج)", groups: fullBody },
    ];
  }
  if (days === 5) {
    return [
      push,
      pull,
      legs,
      { title: "الجزء العلوي", groups: [["chest", 2], ["back", 2], ["shoulders", 2]] },
      { title: "رجل وبطن", groups: [["legs", 3], ["core", 3]] },
    ];
  }
  if (days === 6) return [push, pull, legs];
  return [
    { title: "الجزء العلوي", groups: [["chest", 2], ["back", 2], ["shoulders", 1], ["arms", 1]] },
    { title: "الجزء السفلي", groups: [["legs", 4], ["core", 2]] },
    { title: "الجزء العلوي", groups: [["back", 2], ["chest", 2], ["shoulders", 2]] },
    { title: "الجزء السفلي", groups: [["legs", 3], lowerFinish] },
  ];
}

/** Positions in the Saturday-first week. */
function trainingDayPositions(days: number): number[] {
  if (days === 3) return [0, 2, 4];
  if (days === 5) return [0, 1, 2, 4, 5];
  if (days === 6) return [0, 1, 2, 3, 4, 5];
  return [0, 1, 3, 4];
}

function setsText(goal: string, level: string): string {
  const beginner = level === "beginner";
  if (goal === "muscle_gain") return beginner ? "3×10" : level === "intermediate" ? "4×8-10" : "4-5×6-8";
  if (goal === "weight_loss" || goal === "toning") return beginner ? "3×12-15" : "4×12-15";
  return beginner ? "3×12" : "4×10-12";
}

function restText(goal: string): string {
  if (goal === "muscle_gain") return t("90-120 ث");
  if (goal === "weight_loss") return t("45-60 ث");
  return t("60-75 ث");
}

function cardioText(goal: string): string | null {
  if (goal === "weight_loss") return t("كارديو: 25 دقيقة مشي سريع على مشاية بميل");
  if (goal === "toning") return t("كارديو: 15 دقيقة هيت (30 ث سريع / 60 ث هادي)");
  if (goal === "fitness") return t("كارديو: 15 دقيقة على العجلة");
  return null;
}

const plankName = "بلانك";

function trainingWeek(input: PlanInput): PlanDay[] {
  const templates = dayTemplates(input.days, input.gender === "female");
  const sets = setsText(input.goal, input.level);
  const rest = restText(input.goal);
  const cardio = cardioText(input.goal);
  return trainingDayPositions(input.days).map((position, i) => {
    const template = templates[i % templates.length];
    const exercises: PlanExercise[] = [];
    for (const [key, count] of template.groups) {
      const names = exerciseLibrary.find((group) => group.key === key)?.exercises ?? [];
      // Read from the day's own position onward, so one group gives each day other exercises.
      for (let j = 0; j < Math.min(count, names.length); j++) {
        const name = names[(j + i) % names.length];
        exercises.push({ name: t(name), sets: name === plankName ? t("3×30-45 ث") : sets, rest });
      }
    }
    return { day: t(programWeekDays[position]), title: t(template.title), exercises, cardio };
  });
}

function mealPlan(goal: string): PlanMeal[] {
  return [
    {
      title: t("الفطار"),
      time: t("8-10 الصبح"),
      options: [
        t("3 بيض + رغيف بلدي سن + خيار وطماطم"),
        t("60 جم شوفان بلبن خالي الدسم + موزة"),
        t("فول بزيت زيتون + 2 بيض + عيش سن"),
      ],
    },
    {
      title: t("سناك"),
      time: t("قبل التمرين بساعة"),
      options: [t("زبادي يوناني + معلقة عسل"), t("موزة + 10 لوز"), t("تفاحة + معلقة زبدة فول سوداني")],
    },
    {
      title: t("الغدا"),
      time: t("2-4 العصر"),
      options: [
        t("صدر فراخ مشوي 150-200 جم + {v0} رز + سلطة كبيرة", { v0: goal === "weight_loss" ? t("كوباية") : t("كوبايتين") }),
        t("بلطي أو بوري مشوي + بطاطس مسلوقة + خضار سوتيه"),
        t("150 جم لحمة مفرومة قليلة الدهن + مكرونة سن + سلطة"),
      ],
    },
    {
      title: t("بعد التمرين"),
      time: t("في خلال ساعة من التمرين"),
      options: [
        t("سكوب واي بروتين ({v0}) + موزة", { v0: t("{g} جم بروتين", { g: 25 }) }),
        t("تونة مصفّاة + عيش سن"),
        t("كوباية لبن + 2 بيض مسلوق"),
      ],
    },
    {
      title: t("العشا"),
      time: t("قبل النوم بساعتين"),
      options: [t("200 جم جبنة قريش + خضار"), t("تونة + سلطة خضرا"), t("زبادي + خيار + معلقة شيا")],
    },
  ];
}

function planTips(goal: string, water: number): string[] {
  const byGoal =
    goal === "weight_loss"
      ? t("قلّل السكر والمقلي والعيش الأبيض")
      : goal === "muscle_gain"
        ? t("زوّد الأوزان تدريجياً كل أسبوع (progressive overload)")
        : t("غيّر تمارينك كل 4-6 أسابيع");
  return [
    t("اشرب على الأقل {water} لتر مية في اليوم", { water }),
    t("نام 7-8 ساعات — العضل بيتبني وإنت نايم"),
    byGoal,
    t("سخّن 5-10 دقايق قبل التمرين واعمل إطالة بعده"),
    t("سجّل وزنك ومقاساتك معانا في الجيم كل أسبوعين عشان نتابع تقدمك"),
  ];
}

/** The whole plan for one set of inputs; nothing is validated, the floors are the only bounds. */
export function generatePersonalPlan(input: PlanInput): PersonalPlan {
  const { weight, height, age, goal } = input;
  const male = input.gender === "male";
  const bmi = round((weight / (height / 100) ** 2) * 10) / 10;
  const bmr = round(10 * weight + 6.25 * height - 5 * age + (male ? 5 : -161));
  const factor = activityLevels.find((level) => level.key === input.activity)?.factor ?? 1.55;
  const tdee = round(bmr * factor);
  const floor = male ? 1500 : 1200;
  const calories = Math.max(floor, round((tdee + (goalAdjustment[goal] ?? 0)) / 50) * 50);
  const protein = round(weight * (proteinPerKg[goal] ?? 1.6));
  const fat = round((calories * 0.25) / 9);
  const carbs = Math.max(50, round((calories - 4 * protein - 9 * fat) / 4));
  const water = round(weight * 0.035 * 10) / 10;
  return {
    input: { ...input },
    bmi, bmr, tdee, calories, protein, carbs, fat, water,
    week: trainingWeek(input),
    meals: mealPlan(goal),
    tips: planTips(goal, water),
  };
}

const firstWord = (name: string): string => name.trim().split(/\s+/)[0] ?? "";

/** The plan as one WhatsApp message. */
export function planWhatsAppText(plan: PersonalPlan, clubName: string): string {
  const { input } = plan;
  const lines = [
    t("💪 *برنامجك الشخصي يا {v0}* — {zarvoName}", { v0: firstWord(input.name), zarvoName: clubName }),
    t("الهدف: {v0} • المستوى: {v1} • {days} أيام في الأسبوع", {
      v0: goalLabel(input.goal),
      v1: levelLabel(input.level),
      days: input.days,
    }),
    "",
    t("🔥 السعرات: *{calories}* سعرة في اليوم", { calories: formatNumber(plan.calories) }),
    t("🥩 بروتين {protein} جم • 🍚 كارب {carbs} جم • 🥑 دهون {fat} جم • 💧 مياه {water} لتر", {
      protein: plan.protein, carbs: plan.carbs, fat: plan.fat, water: plan.water,
    }),
    "",
    t("🏋️ *التمارين*"),
  ];
  for (const day of plan.week) {
    lines.push(`*${day.day} — ${day.title}*`);
    for (const exercise of day.exercises) lines.push(`• ${exercise.name} ${exercise.sets}`);
    if (day.cardio) lines.push(`• ${day.cardio}`);
  }
  lines.push("", t("🍽️ *الأكل* (اختار اختيار واحد من كل وجبة)"));
  for (const meal of plan.meals) lines.push(`*${meal.title}*: ${meal.options[0] ?? ""}`);
  lines.push("");
  for (const tip of plan.tips) lines.push(`✅ ${tip}`);
  return lines.join("\n");
}

/** The program editor's starting record for a generated plan. */
export function planToProgramDraft(plan: PersonalPlan, memberId: string | null, title?: string | null): ProgramEditorState {
  const { input } = plan;
  const name = firstWord(input.name);
  return {
    memberId,
    title: title || t("برنامج {v0}{v1}", { v0: goalLabel(input.goal), v1: name ? ` — ${name}` : "" }),
    goal: input.goal,
    level: input.level,
    weeks: 4,
    startDate: todayText(),
    isTemplate: false,
    notes: "",
    data: {
      days: plan.week.map((day) => ({
        day: day.day,
        title: day.title,
        ...(day.cardio ? { cardio: day.cardio } : {}),
        exercises: day.exercises.map((exercise) => ({
          name: exercise.name, sets: exercise.sets, rest: exercise.rest, weight: null, notes: "",
        })),
      })),
      meals: plan.meals.map((meal) => ({ title: meal.title, time: meal.time, options: [...meal.options] })),
      macros: { calories: plan.calories, protein: plan.protein, carbs: plan.carbs, fat: plan.fat, water: plan.water },
      tips: [...plan.tips],
      body: { weight: input.weight, height: input.height, age: input.age, bmi: plan.bmi, tdee: plan.tdee },
    },
  };
}

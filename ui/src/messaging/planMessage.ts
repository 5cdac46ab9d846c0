// A workout program and diet written as one WhatsApp text, from a goal, a level, a number of
// training days and a weight. Every line is Arabic here and goes out in the interface language;
// {first_name} and {zarvo_name} stay as fields, filled for each member when the text is sent.
import { t } from "../lib/i18n";

export type PlanGoal = "weight_loss" | "muscle_gain" | "fitness";
export type PlanLevel = "beginner" | "intermediate" | "advanced";

export interface PlanOptions {
  goal: PlanGoal;
  level: PlanLevel;
  days: number;
  weightKg: number | null;
  includeWorkout: boolean;
  includeNutrition: boolean;
  includeTips: boolean;
}

export const planGoals: ReadonlyArray<{ key: PlanGoal; label: string }> = [
  { key: "weight_loss", label: "خسارة وزن" },
  { key: "muscle_gain", label: "بناء عضل" },
  { key: "fitness", label: "لياقة عامة" },
];

export const planLevels: ReadonlyArray<{ key: PlanLevel; label: string }> = [
  { key: "beginner", label: "مبتدئ" },
  { key: "intermediate", label: "متوسط" },
  { key: "advanced", label: "متقدم" },
];

export const planDayCounts: readonly number[] = [3, 4, 5, 6];

export const isPlanGoal = (value: unknown): value is PlanGoal => planGoals.some((goal) => goal.key === value);

const goalTexts: Record<PlanGoal, { title: string; cardio: string }> = {
  weight_loss: {
    title: "خسارة الوزن 🔥",
    cardio: "🏃 كارديو: 20–30 دقيقة بعد الحديد (مشي سريع على مَيل أو HIIT مرتين في الأسبوع)",
  },
  muscle_gain: {
    title: "بناء العضل 💪",
    cardio: "🚶 كارديو خفيف: 10–15 دقيقة للإحماء فقط عشان ما تحرقش سعرات كتير",
  },
  fitness: {
    title: "اللياقة العامة ⚡",
    cardio: "🚴 كارديو: 15–20 دقيقة بمجهود متوسط + يوم HIIT في الأسبوع",
  },
};

const levelTexts: Record<PlanLevel, { label: string; sets: string; rest: string }> = {
  beginner: { label: "مبتدئ", sets: "3×12", rest: "90 ثانية" },
  intermediate: { label: "متوسط", sets: "4×10", rest: "75 ثانية" },
  advanced: { label: "متقدم", sets: "4×8", rest: "60–120 ثانية" },
};

// A program's first training day is Saturday, the first day of the club's week.
const dayNames: readonly string[] = ["السبت", "الأحد", "الاثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة"];

interface ProgramDay {
  title: string;
  exercises: readonly string[];
}

const programs: Record<number, { name: string; days: readonly ProgramDay[] }> = {
  3: {
    name: "جسم كامل (Full Body)",
    days: [
      { title: "جسم كامل A", exercises: ["سكوات", "بنش برس", "سحب ظهر (Lat Pulldown)", "ضغط أكتاف دمبل", "بلانك 3×40ث"] },
      { title: "جسم كامل B", exercises: ["رفعة رومانية", "بنش مائل دمبل", "تجديف كابل", "لانجز", "كرانش 3×15"] },
      { title: "جسم كامل C", exercises: ["ليج برس", "ضغط (Push-ups)", "تجديف دمبل", "رفرفة جانبي", "بايسبس + ترايسبس"] },
    ],
  },
  4: {
    name: "علوي / سفلي (Upper / Lower)",
    days: [
      { title: "علوي (قوة)", exercises: ["بنش برس", "تجديف بار", "ضغط أكتاف", "عقلة أو سحب", "ترايسبس"] },
      { title: "سفلي (قوة)", exercises: ["سكوات", "رفعة رومانية", "ليج برس", "سمانة 4×15"] },
      { title: "علوي (حجم)", exercises: ["بنش مائل دمبل", "تجديف كابل", "رفرفة جانبي", "تفتيح صدر", "بايسبس"] },
      { title: "سفلي (حجم)", exercises: ["لانجز", "هيب ثرست", "ليج كيرل", "ليج اكستنشن", "بطن"] },
    ],
  },
  5: {
    name: "تقسيم العضلات (Bro Split)",
    days: [
      { title: "صدر", exercises: ["بنش برس", "بنش مائل دمبل", "تفتيح كابل", "متوازي", "بطن"] },
      { title: "ظهر", exercises: ["سحب أمامي", "تجديف بار", "تجديف دمبل", "بول أوفر", "ظهر سفلي"] },
      { title: "أرجل", exercises: ["سكوات", "ليج برس", "رومانيان", "ليج كيرل", "سمانة"] },
      { title: "أكتاف", exercises: ["ضغط أكتاف", "رفرفة جانبي", "رفرفة خلفي", "ترابيس", "بطن"] },
      { title: "ذراع", exercises: ["بايسبس بار", "هامر", "ترايسبس حبل", "فرنساوي", "سواعد"] },
    ],
  },
  6: {
    name: "دفع / سحب / أرجل (PPL ×2)",
    days: [
      { title: "دفع (Push)", exercises: ["بنش برس", "ضغط أكتاف", "بنش مائل", "رفرفة جانبي", "ترايسبس"] },
      { title: "سحب (Pull)", exercises: ["ديدلفت 3×5", "عقلة", "تجديف بار", "رفرفة خلفي", "بايسبس"] },
      { title: "أرجل (Legs)", exercises: ["سكوات", "رومانيان", "ليج برس", "ليج كيرل", "سمانة"] },
      { title: "دفع (Push)", exercises: ["بنش دمبل", "ضغط أرنولد", "تفتيح", "متوازي", "ترايسبس فوق الرأس"] },
      { title: "سحب (Pull)", exercises: ["تجديف T-Bar", "سحب ضيق", "فيس بول", "هامر", "بايسبس مائل"] },
      { title: "أرجل (Legs)", exercises: ["فرونت سكوات", "هيب ثرست", "لانجز", "ليج اكستنشن", "بطن"] },
    ],
  },
};

const dietLines: Record<PlanGoal, readonly string[]> = {
  weight_loss: [
    "• فطار: 2–3 بيض + خضار + عيش بلدي صغير",
    "• غدا: 150–200ج فراخ/سمك + سلطة كبيرة + 4 معالق رز",
    "• سناك: زبادي لايت أو تفاحة",
    "• عشا: جبنة قريش/تونة + خضار",
    "❌ قلل السكر والعصائر والمقليات",
  ],
  muscle_gain: [
    "• فطار: 4 بيض + شوفان باللبن + موزة",
    "• غدا: 200–250ج فراخ/لحمة + رز أو مكرونة + سلطة",
    "• قبل التمرين: عيش + عسل + زبدة فول سوداني",
    "• بعد التمرين: بروتين + كارب (تونة وبطاطس أو سكوب واي + موزة)",
    "• قبل النوم: زبادي يوناني أو جبنة قريش",
  ],
  fitness: [
    "• 3 وجبات متوازنة + سناك صحي",
    "• نص الطبق خضار، ربع بروتين، ربع نشويات",
    "• فاكهة يومياً ومكسرات بكمية بسيطة",
  ],
};

const tips: Record<PlanGoal, readonly string[]> = {
  weight_loss: [
    "النوم 7–8 ساعات بيساعد على حرق الدهون",
    "امشي 8000 خطوة يومياً",
    "وزن نفسك مرة في الأسبوع بنفس الميعاد",
  ],
  muscle_gain: [
    "زود الأوزان تدريجياً كل أسبوع (Progressive Overload)",
    "النوم هو وقت بناء العضل 😴",
    "ما تفوتش وجبة بعد التمرين",
  ],
  fitness: [
    "الاستمرارية أهم من الشدة",
    "اعمل إطالة 10 دقايق بعد التمرين",
    "جرب رياضة جديدة كل شهر",
  ],
};

// Halves up, as the figures are worked by hand at the desk.
const roundHalfUp = (value: number): number => Math.floor(value + 0.5);

const calorieShift: Record<PlanGoal, number> = { weight_loss: -450, muscle_gain: 300, fitness: 0 };
const proteinPerKg: Record<PlanGoal, number> = { weight_loss: 1.8, muscle_gain: 2, fitness: 1.4 };

/** The diet block: calories and protein only for a believable weight (above 30, below 250 kg). */
export function buildDietSection(goal: PlanGoal, weightKg: number | null | undefined): string[] {
  const lines = ["", t("🥗 *نظامك الغذائي المقترح*")];
  if (typeof weightKg === "number" && weightKg > 30 && weightKg < 250) {
    const kcal = roundHalfUp(weightKg * 32) + calorieShift[goal];
    const protein = roundHalfUp(weightKg * proteinPerKg[goal]);
    lines.push(t("🔥 السعرات اليومية: حوالي *{kcal} سعرة*", { kcal }));
    lines.push(t("🍗 البروتين: حوالي *{protein} جرام* في اليوم", { protein }));
  }
  for (const line of dietLines[goal]) lines.push(t(line));
  lines.push(t("💧 الميه: 3 لتر في اليوم على الأقل"));
  return lines;
}

// An exercise that already says its own sets ("3×15", "3×40s", "40ث") keeps them.
const carriesOwnSets = (exercise: string): boolean => /\d×/.test(exercise) || /ث$/.test(exercise) || /\ds$/.test(exercise);

function workoutLines(days: number, level: PlanLevel, goal: PlanGoal): string[] {
  const program = programs[days] ?? programs[3];
  const levelText = levelTexts[level];
  const lines = ["", t("🏋️ *برنامج التمرين: {name} — {days} أيام*", { name: t(program.name), days: program.days.length })];
  program.days.forEach((day, position) => {
    lines.push("", `*${t(dayNames[position])} — ${t(day.title)}*`);
    for (const exercise of day.exercises) {
      const text = t(exercise);
      lines.push(carriesOwnSets(text) ? `▫️ ${text}` : `▫️ ${text} — ${levelText.sets}`);
    }
  });
  lines.push("", t("⏱️ الراحة بين المجموعات: {v0}", { v0: t(levelText.rest) }), t(goalTexts[goal].cardio));
  return lines;
}

export function buildPlanMessage(options: PlanOptions): string {
  const goal = goalTexts[options.goal] ? options.goal : "weight_loss";
  const level = levelTexts[options.level] ? options.level : "beginner";
  const lines = [
    t("أهلاً يا {first_name} 👋"),
    t("ده برنامجك المخصوص من *{zarvo_name}* لهدف *{v0}* — مستوى {v1}", {
      v0: t(goalTexts[goal].title),
      v1: t(levelTexts[level].label),
    }),
  ];
  if (options.includeWorkout) lines.push(...workoutLines(options.days, level, goal));
  if (options.includeNutrition) lines.push(...buildDietSection(goal, options.weightKg));
  if (options.includeTips) {
    lines.push("", t("💡 *نصايح مهمة*"));
    for (const tip of tips[goal]) lines.push(`✅ ${t(tip)}`);
  }
  lines.push("", t("أي سؤال إحنا معاك خطوة بخطوة 💛"));
  return lines.join("\n");
}

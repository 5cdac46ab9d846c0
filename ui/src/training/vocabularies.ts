// The fixed words of training: program goals and levels, the week from Saturday and the
// exercise library. Labels and names are dictionary keys; screens pass them through `t`.
// The order inside each library group matters: the plan generator reads it by position.
import { uiDictionary } from "../lib/dictionary";
import { t } from "../lib/i18n";

export interface VocabularyEntry {
  key: string;
  label: string;
}

export const programGoals: readonly VocabularyEntry[] = [
  { key: "weight_loss", label: "خسارة دهون" },
  { key: "muscle_gain", label: "بناء عضل" },
  { key: "fitness", label: "لياقة عامة" },
  { key: "toning", label: "شد وتنشيف" },
];

export const programLevels: readonly VocabularyEntry[] = [
  { key: "beginner", label: "مبتدئ" },
  { key: "intermediate", label: "متوسط" },
  { key: "advanced", label: "متقدم" },
];

export const programWeekDays: readonly string[] = [
  "السبت", "الأحد", "الاثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة",
];

/**
 * A program's stored day name in the interface's language. A program keeps the day names of
 * the language it was written in; any other name is shown as it was typed.
 */
export function weekDayLabel(stored: string): string {
  const at = programWeekDays.findIndex((arabic) => arabic === stored || uiDictionary[arabic] === stored);
  return at < 0 ? stored : t(programWeekDays[at]);
}

export type ExerciseGroupKey = "chest" | "back" | "legs" | "shoulders" | "arms" | "core" | "glutes" | "cardio";

export interface ExerciseGroup {
  key: ExerciseGroupKey;
  label: string;
  exercises: readonly string[];
}

export const exerciseLibrary: readonly ExerciseGroup[] = [
  { key: "chest", label: "صدر", exercises: ["بنش بريس بالبار", "ضغط دمبل على بنش مائل", "تفتيح بالدمبل", "كابل كروس أوفر", "ضغط (بوش أب)"] },
  { key: "back", label: "ظهر", exercises: ["سحب أمامي (لات بول داون)", "تجديف بالبار", "تجديف دمبل بإيد واحدة", "سحب كابل جالس", "عقلة بمساعدة"] },
  { key: "legs", label: "رجل", exercises: ["سكوات", "ليج برس", "رفعة ميتة رومانية", "طعن بالمشي", "ليج كيرل", "سمانة واقف"] },
  { key: "shoulders", label: "أكتاف", exercises: ["ضغط أكتاف بالدمبل", "رفرفة جانبي", "رفرفة خلفي", "فيس بول"] },
  { key: "arms", label: "دراع", exercises: ["بايسبس بالبار", "هامر كيرل", "ترايسبس بالكابل", "ترايسبس خلف الراس"] },
  { key: "core", label: "بطن", exercises: ["بلانك", "كرانش", "رفع رجلين معلّق", "روسيان تويست"] },
  { key: "glutes", label: "أرداف", exercises: ["هيب ثرست", "جلوت بريدج", "كيك باك بالكابل", "سومو سكوات"] },
  { key: "cardio", label: "كارديو", exercises: ["مشاية", "عجلة", "أوبتيكال", "نط حبل", "جهاز تجديف", "هيت (HIIT)"] },
];

/** Every name of the library once, group by group: the editor's name suggestions. */
export const exerciseNames: readonly string[] = [...new Set(exerciseLibrary.flatMap((group) => group.exercises))];

/** A goal's or level's label in the interface language: an unknown key shows as it is, a missing one as nothing. */
function vocabularyText(entries: readonly VocabularyEntry[], key: string | null | undefined): string {
  if (key === null || key === undefined || key === "") return "";
  const label = entries.find((entry) => entry.key === key)?.label;
  return label === undefined ? key : t(label);
}

export const goalLabel = (goal: string | null | undefined): string => vocabularyText(programGoals, goal);
export const levelLabel = (level: string | null | undefined): string => vocabularyText(programLevels, level);

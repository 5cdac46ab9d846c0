// Member programs on the screen: reading a stored document into the editor's form, cleaning
// the form back into what `save_program` takes, the week a member should be in, and what a
// tick sends. Kept apart from the components so each rule can be checked alone.
import { t } from "../lib/i18n";
import { keysMatch, keysOf, searchKeys, searchNeedle } from "../shared/memberMatch";
import { parseDateText, todayText } from "../shared/format";
import type {
  ProgramCheck, ProgramData, ProgramDay, ProgramDetail, ProgramEditorState, ProgramExercise, ProgramInput, ProgramMacros,
} from "./types";
import { weekDayLabel } from "./vocabularies";

export { goalLabel, levelLabel } from "./vocabularies";

const dayMs = 86_400_000;

type Loose = Record<string, unknown>;

const isObject = (value: unknown): value is Loose =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const zeroMacros = (): ProgramMacros => ({ calories: 0, protein: 0, carbs: 0, fat: 0, water: 0 });

// An exercise or day that is not an object (a hand-edited document) keeps its place, so the
// ticks stored by position still name the right cells.
function readExercise(value: unknown): ProgramExercise {
  return isObject(value)
    ? (value as unknown as ProgramExercise)
    : { name: "", sets: "", rest: "", weight: null, notes: "" };
}

function readDay(value: unknown): ProgramDay {
  if (!isObject(value)) return { day: "", title: "", exercises: [] };
  const exercises = Array.isArray(value.exercises) ? value.exercises.map(readExercise) : [];
  return { ...(value as unknown as ProgramDay), exercises };
}

/** The stored document as the screens use it; a text that is no JSON object gives an empty one. */
export function parseProgramData(text: string | null | undefined): ProgramData {
  let parsed: unknown = null;
  try {
    parsed = JSON.parse(text ?? "");
  } catch {
    parsed = null;
  }
  const stored = isObject(parsed) ? parsed : {};
  const data: ProgramData = {
    days: Array.isArray(stored.days) ? stored.days.map(readDay) : [],
    meals: Array.isArray(stored.meals) ? (stored.meals as ProgramData["meals"]) : [],
    macros: { ...zeroMacros(), ...(isObject(stored.macros) ? (stored.macros as Partial<ProgramMacros>) : {}) },
    tips: Array.isArray(stored.tips) ? (stored.tips as string[]) : [],
  };
  if (stored.body !== undefined) data.body = stored.body as ProgramData["body"];
  return data;
}

export function toProgramEditorState(detail: ProgramDetail): ProgramEditorState {
  return {
    id: detail.id,
    memberId: detail.memberId ?? null,
    title: detail.title,
    goal: detail.goal ?? "fitness",
    level: detail.level ?? "beginner",
    weeks: detail.weeks,
    startDate: detail.startDate ?? todayText(),
    isTemplate: detail.isTemplate,
    notes: detail.notes ?? "",
    data: withDayNamesShown(parseProgramData(detail.data)),
  };
}

/** The editor offers the week's days in the interface's language, so a program written in the other one is read in it. */
function withDayNamesShown(data: ProgramData): ProgramData {
  return { ...data, days: data.days.map((day) => ({ ...day, day: weekDayLabel(day.day) })) };
}

/**
 * The program's title without its member's name: a copy for a member and a plan from the
 * generator are titled "… — {first name}", and the tracker names the member beside the title.
 */
export function titleWithoutMember(title: string, memberName: string | null | undefined): string {
  const fullName = (memberName ?? "").trim();
  if (fullName === "") return title;
  for (const name of [fullName, firstName(fullName)]) {
    const suffix = ` — ${name}`;
    if (title.endsWith(suffix) && title.length > suffix.length) return title.slice(0, -suffix.length);
  }
  return title;
}

const text = (value: unknown): string => (typeof value === "string" ? value : value == null ? "" : String(value));
const isBlank = (value: unknown): boolean => text(value).trim() === "";

/** Counts the exercises that would be saved: those with a name. */
export function namedExerciseCount(data: ProgramData): number {
  return data.days.reduce((sum, day) => sum + day.exercises.filter((exercise) => !isBlank(exercise.name)).length, 0);
}

/** The document as saved: unnamed exercises, empty meal options, empty meals and empty tips left out. */
export function cleanProgramData(data: ProgramData): ProgramData {
  const days = data.days.map((day) => ({ ...day, exercises: day.exercises.filter((exercise) => !isBlank(exercise.name)) }));
  const meals = data.meals
    .map((meal) => ({ ...meal, options: (meal.options ?? []).map((option) => text(option).trim()).filter((option) => option !== "") }))
    .filter((meal) => !isBlank(meal.title) || meal.options.length > 0);
  const tips = data.tips.map((tip) => text(tip).trim()).filter((tip) => tip !== "");
  const cleaned: ProgramData = { days, meals, macros: data.macros, tips };
  if (data.body !== undefined) cleaned.body = data.body;
  return cleaned;
}

export function toProgramInput(state: ProgramEditorState): ProgramInput {
  return {
    id: state.id ?? null,
    memberId: state.memberId,
    title: state.title.trim(),
    goal: state.goal,
    level: state.level,
    weeks: state.weeks,
    startDate: state.startDate === "" ? null : state.startDate,
    isTemplate: state.isTemplate,
    data: JSON.stringify(cleanProgramData(state.data)),
    notes: state.notes === "" ? null : state.notes,
  };
}

export const defaultSets = "3×12";

/** The rest a new exercise starts with, in the interface's words of the moment. */
export const defaultRest = (): string => t("60 ث");

export function blankExercise(name = "", after?: ProgramExercise): ProgramExercise {
  return { name, sets: after?.sets ?? defaultSets, rest: after?.rest ?? defaultRest(), weight: null, notes: "" };
}

export function blankProgram(memberId: string | null): ProgramEditorState {
  return {
    memberId,
    title: t("برنامج جديد"),
    goal: "fitness",
    level: "beginner",
    weeks: 4,
    startDate: todayText(),
    isTemplate: false,
    notes: "",
    data: {
      days: [{ day: t("السبت"), title: t("اليوم الأول"), exercises: [blankExercise()] }],
      meals: [],
      macros: zeroMacros(),
      tips: [],
    },
  };
}

/** What "Number of weeks" keeps of what was typed. */
export function clampWeeks(typed: string): number {
  const number = Math.trunc(Number(typed));
  return Math.min(52, Math.max(1, typed.trim() === "" || Number.isNaN(number) ? 1 : number));
}

export const checkKey = (week: number, day: number, ex: number): string => `${week}-${day}-${ex}`;

export type CheckMap = Map<string, ProgramCheck>;

export function checkMap(checks: readonly ProgramCheck[]): CheckMap {
  return new Map(checks.map((check) => [checkKey(check.week, check.day, check.ex), check]));
}

/** The week the member should be in now: counted from the start date, never past the last. */
export function currentProgramWeek(startDate: string | null | undefined, weeks: number, now = Date.now()): number {
  if (!startDate) return 1;
  const days = Math.floor((now - parseDateText(startDate).getTime()) / dayMs);
  return Math.min(Math.max(1, Math.floor(days / 7) + 1), Math.max(1, weeks));
}

export function percentDone(done: number, total: number): number {
  return total === 0 ? 0 : Math.round((done / total) * 100);
}

/** Next week's target from last week's weight: a bigger step for the heavy lifts, to the half kilo. */
export function nextWeight(lastWeek: number): number {
  return Math.round((lastWeek + (lastWeek >= 40 ? 2.5 : 1)) * 2) / 2;
}

/** The "try … kg" hint, or null: only after a weighted week and while this week's cell is open. */
export function weightHint(lastWeek: number | null | undefined, tickedNow: boolean): number | null {
  if (tickedNow || lastWeek === null || lastWeek === undefined || lastWeek === 0) return null;
  return nextWeight(lastWeek);
}

export interface TickSources {
  /** What the fields hold, as typed; undefined when nothing was typed. */
  typedWeight?: string;
  typedReps?: string;
  stored?: ProgramCheck;
  lastWeek?: ProgramCheck;
  planned?: number | null;
}

const filled = (typed: string | undefined): typed is string => typed !== undefined && typed.trim() !== "";

/** The weight and reps a tick sends: what was typed, else what the cell holds, then last week's, then the plan. */
export function tickValues(sources: TickSources): { weight: number | null; reps: string | null } {
  let weight: number | null = null;
  if (filled(sources.typedWeight)) {
    const typed = Number(sources.typedWeight);
    weight = Number.isFinite(typed) ? typed : null;
  } else {
    weight = sources.stored?.weight ?? sources.lastWeek?.weight ?? sources.planned ?? null;
  }
  const reps = filled(sources.typedReps) ? sources.typedReps : sources.stored?.reps ?? "";
  return { weight, reps: reps === "" ? null : reps };
}

/** Status keys in the picker's order, each with its label's dictionary key. */
export const programStatusLabels: Readonly<Record<string, string>> = {
  active: "نشط",
  paused: "متوقف",
  completed: "مكتمل",
  archived: "مؤرشف",
};

export const programStatuses = Object.keys(programStatusLabels);

export const programStatusLabel = (status: string): string =>
  programStatusLabels[status] ? t(programStatusLabels[status]) : status;

/** The chip's tint: the brand colour for a running program, amber paused, green done, muted archived. */
export function programStatusChip(status: string): string {
  if (status === "active") return "chip-primary";
  if (status === "paused") return "chip-warning";
  if (status === "completed") return "chip-success";
  return "chip-muted";
}


/** The text before the first space. */
export const firstName = (fullName: string | null | undefined): string => (fullName ?? "").trim().split(" ")[0] ?? "";

export type StatusFilter = "open" | "completed" | "archived" | "all";

export function matchesStatus(status: string, filter: StatusFilter): boolean {
  if (filter === "all") return true;
  if (filter === "open") return status === "active" || status === "paused";
  return status === filter;
}

/** The section's list: the status filter on the programs tab, then the search over title, name and phone. */
export function shownPrograms<T extends { status: string; title: string; memberName: string | null; memberPhone: string | null }>(
  programs: readonly T[], templates: boolean, filter: StatusFilter, search: string,
): T[] {
  // The member's name and mobile are found the way every member search finds them, and the title alike.
  const needle = searchNeedle(search);
  return programs.filter((program) => {
    if (!templates && !matchesStatus(program.status, filter)) return false;
    const keys = keysOf(program, (shown) => searchKeys(shown.memberName, shown.memberPhone, shown.title));
    return keysMatch(keys, needle);
  });
}

/** The copy a template or program becomes for a member, starting today, without its ticks. */
export function copyForMember(
  source: ProgramEditorState, sourceIsTemplate: boolean, member: { id: string; fullName: string } | undefined, memberId: string,
): ProgramEditorState {
  const title = sourceIsTemplate && member ? `${source.title} — ${firstName(member.fullName)}` : source.title;
  const { id: _dropped, ...rest } = source;
  return { ...rest, memberId, isTemplate: false, startDate: todayText(), title };
}

/** Per-week figures of a tracked program. */
export interface ProgressFigures {
  /** Exercises in one week. */
  perWeek: number;
  /** Exercises over all weeks. */
  total: number;
  /** Checks held. */
  done: number;
  /** Checks of each week, index 0 for week 1. */
  byWeek: number[];
}

export function progressFigures(data: ProgramData, weeks: number, checks: Iterable<ProgramCheck>): ProgressFigures {
  const perWeek = data.days.reduce((sum, day) => sum + day.exercises.length, 0);
  const byWeek = Array.from({ length: Math.max(1, weeks) }, () => 0);
  let done = 0;
  for (const check of checks) {
    done += 1;
    if (check.week >= 1 && check.week <= byWeek.length) byWeek[check.week - 1] += 1;
  }
  return { perWeek, total: perWeek * weeks, done, byWeek };
}

/** The first day whose stored name, in whichever language it was written, is `todayName` in the interface's language; else -1. */
export function todayDayIndex(days: readonly ProgramDay[], todayName: string): number {
  return days.findIndex((day) => weekDayLabel(day.day) === todayName);
}

/** The first day with an exercise not ticked in `week`, else -1. */
export function firstOpenDay(days: readonly ProgramDay[], week: number, checks: CheckMap): number {
  return days.findIndex((day, dayIndex) => day.exercises.some((_, ex) => !checks.has(checkKey(week, dayIndex, ex))));
}

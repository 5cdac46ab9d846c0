// The quick workout plans of the workouts page: the form's rows, its number fields and the
// plan it sends, and the card's goal badge and date.
import { t } from "../lib/i18n";
import { newRecordId } from "../shared/format";
import type { WorkoutExercise, WorkoutPlan } from "./types";

/** The goals a quick plan is written for, with the form's labels (dictionary keys). */
export const quickPlanGoals: ReadonlyArray<{ key: string; label: string }> = [
  { key: "muscle_gain", label: "كتلة العضل" },
  { key: "weight_loss", label: "خسارة وزن" },
  { key: "endurance", label: "تحمّل ولياقة" },
];

/** The card's badge (a dictionary key): every goal but the first two reads as fitness. */
export function quickPlanBadge(goal: string | null): string {
  if (goal === "muscle_gain") return "تضخيم";
  if (goal === "weight_loss") return "تنشيف";
  return "لياقة";
}

export interface PlanForm {
  name: string;
  goal: string;
  exercises: WorkoutExercise[];
}

export function blankExercise(): WorkoutExercise {
  return { id: null, planId: "", exerciseName: "", sets: 0, reps: 0, weightKg: 0, notes: "" };
}

/** The form as the page first opens it: one blank row to start typing in. */
export function initialPlanForm(): PlanForm {
  return { name: "", goal: "muscle_gain", exercises: [blankExercise()] };
}

/** The form after a save: no rows until "Add exercise" adds one. */
export function resetPlanForm(): PlanForm {
  return { name: "", goal: "muscle_gain", exercises: [] };
}

/** A number field's text: nothing for no number and for zero. */
export function numberFieldText(value: number | null): string {
  return value === null || value === 0 || !Number.isFinite(value) ? "" : String(value);
}

/** What a sets or reps field holds: a whole number, or none when emptied or not a number. */
export function readWholeNumber(text: string): number | null {
  if (text.trim() === "") return null;
  const value = Number.parseInt(text, 10);
  return Number.isFinite(value) ? value : null;
}

/** What the weight field holds: a decimal number, or none when emptied or not a number. */
export function readDecimalNumber(text: string): number | null {
  if (text.trim() === "") return null;
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : null;
}

type RowNumberField = "sets" | "reps" | "weightKg";

/**
 * What a row can plausibly hold; the back end keeps to the same ranges. A set or rep count of
 * 0 shows as an empty field and is sent as none, so only a typed count is held to its range.
 */
const rowRanges: ReadonlyArray<{ field: RowNumberField; lowest: number; highest: number; outOfRange: string }> = [
  { field: "sets", lowest: 1, highest: 100, outOfRange: "التمرين {n}: المجموعات لازم تكون بين 1 و 100" },
  { field: "reps", lowest: 1, highest: 1000, outOfRange: "التمرين {n}: العدات لازم تكون بين 1 و 1000" },
  { field: "weightKg", lowest: 0, highest: 1000, outOfRange: "التمرين {n}: الوزن لازم يكون بين 0 و 1000 كجم" },
];

const shownAsEmpty = (field: RowNumberField, value: number | null): boolean =>
  value === null || (value === 0 && field !== "weightKg");

export interface RowRefusal {
  row: number;
  field: RowNumberField;
  text: string;
}

/** The rows' values no one trains by, each with the sentence naming its exercise and field, in the form's order. */
export function quickPlanRefusals(form: PlanForm): RowRefusal[] {
  return form.exercises.flatMap((exercise, row) =>
    rowRanges.flatMap(({ field, lowest, highest, outOfRange }) => {
      const value = exercise[field];
      if (shownAsEmpty(field, value) || (value !== null && value >= lowest && value <= highest)) return [];
      return [{ row, field, text: t(outOfRange, { n: row + 1 }) }];
    }),
  );
}

/** The plan "Save plan" sends, or none while it may not be saved (no name, no member, or a value refused above). */
export function planToSave(form: PlanForm, memberId: string | null): WorkoutPlan | null {
  if (form.name.trim() === "" || !memberId || quickPlanRefusals(form).length > 0) return null;
  return {
    id: newRecordId("WKT-"),
    memberId,
    trainerId: null,
    name: form.name,
    goal: form.goal,
    createdAt: Date.now(),
    // Every row as it stands, blank ones included; a count shown empty goes as none.
    exercises: form.exercises.map((exercise) => ({
      ...exercise,
      sets: shownAsEmpty("sets", exercise.sets) ? null : exercise.sets,
      reps: shownAsEmpty("reps", exercise.reps) ? null : exercise.reps,
    })),
  };
}

/** The card's creation date, written the Egyptian way whatever the interface language. */
export function planCreatedText(createdAt: number): string {
  return new Date(createdAt).toLocaleDateString("ar-EG");
}

/** A stored sets, reps or weight value on a card: empty when there is none. */
export const storedValueText = (value: number | null): string => (value === null ? "" : String(value));

/** What deleting a quick plan takes with it. */
export function planDeleteDescription(plan: Pick<WorkoutPlan, "exercises">): string {
  const count = plan.exercises.length;
  if (count === 0) return t("الخطة فاضية، مفيهاش تمارين.");
  return count === 1
    ? t("التمرين اللي فيها هيتمسح معاها.")
    : t("الـ{count} تمارين اللي فيها هيتمسحوا معاها.", { count });
}

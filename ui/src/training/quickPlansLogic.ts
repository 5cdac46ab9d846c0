// The quick workout plans of the workouts page: the form's rows, its number fields and the
// plan it sends, and the card's goal badge and date.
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

/** The plan "Save plan" sends, or none while it may not be saved (no name or no member). */
export function planToSave(form: PlanForm, memberId: string | null): WorkoutPlan | null {
  if (form.name.trim() === "" || !memberId) return null;
  return {
    id: newRecordId("WKT-"),
    memberId,
    trainerId: null,
    name: form.name,
    goal: form.goal,
    createdAt: Date.now(),
    // Every row as it stands, blank ones included.
    exercises: form.exercises.map((exercise) => ({ ...exercise })),
  };
}

/** The card's creation date, written the Egyptian way whatever the interface language. */
export function planCreatedText(createdAt: number): string {
  return new Date(createdAt).toLocaleDateString("ar-EG");
}

/** A stored sets, reps or weight value on a card: empty when there is none. */
export const storedValueText = (value: number | null): string => (value === null ? "" : String(value));

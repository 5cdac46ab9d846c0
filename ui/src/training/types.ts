// Training's records as the back end reads and writes them: trainers, appointments, member
// programs with their ticks, and quick workout plans.

export interface Trainer {
  id: string;
  fullName: string;
  specialty: string | null;
  phone: string | null;
  bio: string | null;
  /** 1 active, 0 paused. */
  active: number;
  createdAt: number;
}

export interface Booking {
  id: string;
  memberId: string;
  trainerId: string | null;
  bookingType: string;
  startTime: number;
  endTime: number;
  /** waiting, confirmed, attended, no_show or cancelled. */
  status: string;
  recurringRule: string | null;
  createdAt: number;
}

/** One exercise of a program day. */
export interface ProgramExercise {
  name: string;
  sets: string;
  rest: string;
  /** Planned kilograms, or null. */
  weight: number | null;
  notes: string;
}

/** One training day of the week pattern. */
export interface ProgramDay {
  /** The weekday name as shown when it was written. */
  day: string;
  title: string;
  cardio?: string;
  exercises: ProgramExercise[];
}

export interface ProgramMeal {
  title: string;
  time: string;
  options: string[];
}

export interface ProgramMacros {
  calories: number;
  protein: number;
  carbs: number;
  fat: number;
  water: number;
}

/** Present only in programs made from the plan generator. */
export interface ProgramBody {
  weight: number;
  height: number;
  age: number;
  bmi: number;
  tdee: number;
}

/** The program document stored in `member_programs.data`. */
export interface ProgramData {
  days: ProgramDay[];
  meals: ProgramMeal[];
  macros: ProgramMacros;
  tips: string[];
  body?: ProgramBody;
}

/** What `save_program` receives. */
export interface ProgramInput {
  id: string | null;
  memberId: string | null;
  title: string;
  goal: string | null;
  level: string | null;
  weeks: number;
  startDate: string | null;
  isTemplate: boolean;
  /** The `ProgramData` as JSON text. */
  data: string;
  notes: string | null;
}

/** What a program's list row and its full record both begin with. */
export interface ProgramHead {
  id: string;
  memberId: string | null;
  memberName: string | null;
  memberPhone: string | null;
  title: string;
  goal: string | null;
  level: string | null;
  weeks: number;
  startDate: string | null;
  status: string;
  isTemplate: boolean;
}

/** A row of `get_programs`. */
export interface ProgramSummary extends ProgramHead {
  totalItems: number;
  doneItems: number;
  lastDoneAt: number | null;
  updatedAt: number;
}

/** One ticked cell: week from 1, day and exercise from 0. */
export interface ProgramCheck {
  week: number;
  day: number;
  ex: number;
  weight: number | null;
  reps: string | null;
  note: string | null;
  doneAt: number;
}

/** The result of `get_program`. */
export interface ProgramDetail extends ProgramHead {
  data: string;
  notes: string | null;
  trainerId: string | null;
  createdAt: number;
  updatedAt: number;
  checks: ProgramCheck[];
}

/** The form the program editor works on. */
export interface ProgramEditorState {
  id?: string;
  memberId: string | null;
  title: string;
  goal: string;
  level: string;
  weeks: number;
  startDate: string;
  isTemplate: boolean;
  notes: string;
  data: ProgramData;
}

export interface WorkoutExercise {
  id: number | null;
  planId: string;
  exerciseName: string;
  sets: number | null;
  reps: number | null;
  weightKg: number | null;
  notes: string | null;
}

export interface WorkoutPlan {
  id: string;
  memberId: string;
  trainerId: string | null;
  name: string;
  goal: string | null;
  createdAt: number;
  exercises: WorkoutExercise[];
}

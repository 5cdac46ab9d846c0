// The training pages, by page key, each a chunk of its own.
import type { ScreenLoader } from "../frame/lazyScreen";

export const trainingScreens: Record<string, ScreenLoader> = {
  trainers: () => import("./TrainersPage").then((module) => module.TrainersPage),
  booking: () => import("./BookingPage").then((module) => module.BookingPage),
  workouts: () => import("./WorkoutsPage").then((module) => module.WorkoutsPage),
};

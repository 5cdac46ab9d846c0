// The club-feature pages, by page key, each a chunk of its own.
import type { ScreenLoader } from "../frame/lazyScreen";

export const featureScreens: Record<string, ScreenLoader> = {
  classes: () => import("./ClassesPage").then((module) => module.ClassesPage),
  lockers: () => import("./LockersPage").then((module) => module.LockersPage),
  challenges: () => import("./ChallengesPage").then((module) => module.ChallengesPage),
};

// The day-passes page, by page key, a chunk of its own.
import type { ScreenLoader } from "../frame/lazyScreen";

export const daypassScreens: Record<string, ScreenLoader> = {
  daypass: () => import("./DayPassesPage").then((module) => module.DayPassesPage),
};

// The growth pages, by page key, each a chunk of its own.
import type { ScreenLoader } from "../frame/lazyScreen";

export const growthScreens: Record<string, ScreenLoader> = {
  leads: () => import("./LeadsPage").then((module) => module.LeadsPage),
};

// The messaging pages, by page key, each a chunk of its own.
import type { ScreenLoader } from "../frame/lazyScreen";

export const messagingScreens: Record<string, ScreenLoader> = {
  messages: () => import("./MessagesPage").then((module) => module.MessagesPage),
};

// The member list is a 12 MB read that the back end answers one command at a time, and its
// parse holds the page for a good part of a second. A page load that opens on a screen with a
// first answer of its own (the dashboard's figures, the members list's newest rows) gets that
// answer on screen first: the frame's whole member list waits until the screen has shown it
// (or gives up on it), so that the screen's request neither queues behind the list nor waits
// for the page while the list is parsed.

/** How long the member list waits at most for the first screen. */
export const firstScreenWaitMs = 3_000;

/** How many of the newest members the members list shows before the whole list is in. */
export const firstMembersCount = 40;

/** What the page was opened on, as far as the member list's first read is concerned. */
export type FirstScreen = "dashboard" | "members" | "other";

/** The screen a page load at `path` opens on, for a user who may view it. */
export function firstScreenOf(path: string, may: (key: string, action?: string) => boolean): FirstScreen {
  if (path === "/" && may("dashboard", "view")) return "dashboard";
  if (path === "/members" && may("members", "view")) return "members";
  return "other";
}

let shown = false;
const waiting = new Set<() => void>();

/**
 * The first screen is shown, or has been left before it was: whatever waits for it goes at once.
 * Called by the first screen when it is left, and through markFirstScreenDrawn once drawn.
 */
export function markFirstScreenShown(): void {
  shown = true;
  for (const resume of waiting) resume();
  waiting.clear();
}

/**
 * Called by the first screen once its first answer, data or failure, is in the page: whatever
 * waits for it goes once the browser has painted that answer, not in the middle of drawing it.
 */
export function markFirstScreenDrawn(): void {
  if (typeof requestAnimationFrame !== "function") return markFirstScreenShown();
  requestAnimationFrame(() => setTimeout(markFirstScreenShown, 0));
}

/**
 * Resolves once the first screen has shown: at once when the page opened on no screen that
 * waits or once that screen has shown, else when it shows or after `waitMs`. The whole member
 * list and the chunks fetched ahead of time wait for it.
 */
export function firstScreenSettled(screen: FirstScreen, waitMs = firstScreenWaitMs): Promise<void> {
  if (screen === "other" || shown) return Promise.resolve();
  return new Promise((resolve) => {
    const resume = () => {
      clearTimeout(timer);
      waiting.delete(resume);
      resolve();
    };
    const timer = setTimeout(resume, waitMs);
    waiting.add(resume);
  });
}

/** Forgets that the first screen has shown (a new sign-in opens one afresh). */
export function resetFirstScreen(): void {
  shown = false;
}

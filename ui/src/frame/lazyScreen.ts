// Screens that travel in chunks of their own, so that the first screen of the day (the
// language picker or the sign-in page) waits for none of them. A chunk is fetched the first
// time its screen is shown, or earlier by prefetchScreens while the page has nothing else to
// do; once it is in, the screen renders at once, without going through its Suspense
// fallback again.
import { createElement, lazy, useState, type ComponentType } from "react";

export type ScreenLoader = () => Promise<ComponentType>;

export type LazyScreen = ComponentType & {
  /** Fetches the screen's chunk once; a failed fetch may be tried again. */
  preload: () => Promise<ComponentType>;
};

export function lazyScreen(load: ScreenLoader): LazyScreen {
  let loaded: ComponentType | undefined;
  let pending: Promise<ComponentType> | undefined;
  const preload = () => {
    pending ??= load().then(
      (screen) => (loaded = screen),
      (error: unknown) => {
        pending = undefined;
        throw error;
      },
    );
    return pending;
  };
  const Suspending = lazy(() => preload().then((screen) => ({ default: screen })));
  function Screen() {
    // Chosen once per mount: a chunk that arrives while the screen is up must not swap the
    // component under it, which would mount the screen a second time.
    const [Shown] = useState<ComponentType>(() => loaded ?? Suspending);
    return createElement(Shown);
  }
  return Object.assign(Screen, { preload });
}

/** Runs the work when the page is idle; gives back a function that calls it off. */
export type IdleScheduler = (work: () => void) => () => void;

export const whenIdle: IdleScheduler = (work) => {
  if (typeof window.requestIdleCallback === "function") {
    const id = window.requestIdleCallback(() => work(), { timeout: 2000 });
    return () => window.cancelIdleCallback(id);
  }
  const id = window.setTimeout(work, 200);
  return () => window.clearTimeout(id);
};

/**
 * Fetches the screens one after another, each in an idle moment of its own once the one
 * before has arrived, so that the page never stalls behind a burst of chunks. A chunk
 * that fails to arrive is left for its screen to fetch when shown. The returned function
 * stops what has not started yet.
 */
export function prefetchScreens(screens: readonly LazyScreen[], schedule: IdleScheduler = whenIdle): () => void {
  const queue = [...new Set(screens)];
  let stopped = false;
  let cancel: () => void = () => {};
  const next = () => {
    const screen = queue.shift();
    if (stopped || !screen) return;
    void screen
      .preload()
      .catch(() => undefined)
      .then(() => {
        if (!stopped) cancel = schedule(next);
      });
  };
  cancel = schedule(next);
  return () => {
    stopped = true;
    cancel();
  };
}

// Which entries of a windowed list are in view, for the pictures inside them.
//
// A list's visible range moves with every frame of a scroll. Handing each entry an "in view"
// flag would draw every entry whose flag flipped again, a few dozen per frame; the entries
// watch the range here instead, and only a picture that has stayed in view long enough is
// drawn again, once.
import { useEffect, useLayoutEffect, useMemo, useState } from "react";

export interface ViewRange {
  readonly startIndex: number;
  readonly endIndex: number;
}

export interface ViewWatch {
  set(range: ViewRange | null): void;
  has(index: number): boolean;
  subscribe(listener: () => void): () => void;
}

export function createViewWatch(): ViewWatch {
  let start = 0;
  let end = -1;
  const listeners = new Set<() => void>();
  return {
    set(range) {
      const nextStart = range?.startIndex ?? 0;
      const nextEnd = range?.endIndex ?? -1;
      if (nextStart === start && nextEnd === end) return;
      start = nextStart;
      end = nextEnd;
      for (const listener of [...listeners]) listener();
    },
    has: (index) => index >= start && index <= end,
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

/** One watch for a list, told the list's visible range after each drawing. */
export function useViewWatch(range: ViewRange | null): ViewWatch {
  const watch = useMemo(createViewWatch, []);
  useLayoutEffect(() => watch.set(range));
  return watch;
}

/**
 * Calls `done` once the entry at `index` has stayed in view for `dwellMs` without a break;
 * leaving the view starts the wait again. Returns the function that stops watching.
 */
export function watchDwell(watch: ViewWatch, index: number, dwellMs: number, done: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const check = () => {
    if (watch.has(index)) {
      timer ??= setTimeout(done, dwellMs);
    } else if (timer !== undefined) {
      clearTimeout(timer);
      timer = undefined;
    }
  };
  check();
  const stop = watch.subscribe(check);
  return () => {
    stop();
    clearTimeout(timer);
  };
}

/** Whether the entry at `index` has stayed in view for `dwellMs`. Once true it stays true: a photo asked for is kept. */
export function useDwelledInView(watch: ViewWatch, index: number, dwellMs: number): boolean {
  const [dwelled, setDwelled] = useState(false);
  useEffect(
    () => (dwelled ? undefined : watchDwell(watch, index, dwellMs, () => setDwelled(true))),
    [watch, index, dwellMs, dwelled],
  );
  return dwelled;
}

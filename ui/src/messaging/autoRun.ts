// One automatic sending run at a time in the window: the daily run, today's panel and the
// composer all take this slot first, and show their buttons disabled while another holds it.
import { useSyncExternalStore } from "react";

let running = false;
const listeners = new Set<() => void>();

function notify() {
  for (const listener of listeners) listener();
}

/** Whether an automatic run is going on anywhere in the window. */
export function useAutoRunBusy(): boolean {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => running,
  );
}

export const autoRunBusy = (): boolean => running;

/** Runs `run` holding the slot; null without running it when another run holds it. */
export async function runExclusive<T>(run: () => Promise<T>): Promise<T | null> {
  if (running) return null;
  running = true;
  notify();
  try {
    return await run();
  } finally {
    running = false;
    notify();
  }
}

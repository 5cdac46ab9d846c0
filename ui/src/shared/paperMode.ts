// Whether the page is being laid out for paper. A table that draws only the rows in view on
// screen draws its rows one after another on paper, so that they all reach it.
import { useSyncExternalStore } from "react";

let onPaper = false;
const listeners = new Set<() => void>();

export function setPaperMode(active: boolean): void {
  if (onPaper === active) return;
  onPaper = active;
  listeners.forEach((listener) => listener());
}

export function isPaperMode(): boolean {
  return onPaper;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function usePaperMode(): boolean {
  return useSyncExternalStore(subscribe, isPaperMode, isPaperMode);
}

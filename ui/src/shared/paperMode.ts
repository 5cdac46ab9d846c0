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

/**
 * A table on paper with more rows than this is never laid out whole while the page is laid out
 * for the program's print: it is printed from copies of its rows, a page at a time, so that no
 * layout of a year's rows holds the page (layOutForPaper).
 */
export const longPaperTable = 40;

// What is still being drawn for paper (a long table draws its rows a share at a time): the page
// is laid out for the paper only once nothing is.
let drawing = 0;

/** Marks the page as still being drawn for paper; gives back the function that ends the mark. */
export function holdPaper(): () => void {
  drawing++;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    drawing--;
  };
}

export function isPaperDrawing(): boolean {
  return drawing > 0;
}

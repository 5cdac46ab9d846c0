import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createViewWatch, watchDwell } from "./viewWatch";

describe("view watch", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("tells its watchers only when the range moves", () => {
    const watch = createViewWatch();
    const told = vi.fn();
    watch.subscribe(told);
    expect(watch.has(0)).toBe(false);
    watch.set({ startIndex: 2, endIndex: 5 });
    watch.set({ startIndex: 2, endIndex: 5 });
    expect(told).toHaveBeenCalledTimes(1);
    expect([1, 2, 5, 6].map((index) => watch.has(index))).toEqual([false, true, true, false]);
    watch.set(null);
    expect(watch.has(2)).toBe(false);
    expect(told).toHaveBeenCalledTimes(2);
  });

  it("waits for an entry to stay in view, and starts again when it leaves", () => {
    const watch = createViewWatch();
    const done = vi.fn();
    const stop = watchDwell(watch, 3, 300, done);
    watch.set({ startIndex: 0, endIndex: 4 });
    vi.advanceTimersByTime(200);
    watch.set({ startIndex: 5, endIndex: 9 }); // scrolled past before its photo was due
    vi.advanceTimersByTime(500);
    expect(done).not.toHaveBeenCalled();
    watch.set({ startIndex: 1, endIndex: 5 });
    vi.advanceTimersByTime(200);
    watch.set({ startIndex: 2, endIndex: 6 }); // still in view: the wait goes on
    vi.advanceTimersByTime(100);
    expect(done).toHaveBeenCalledTimes(1);
    stop();
  });

  it("stops waiting when the entry is no longer drawn", () => {
    const watch = createViewWatch();
    watch.set({ startIndex: 0, endIndex: 4 });
    const done = vi.fn();
    const stop = watchDwell(watch, 0, 300, done);
    stop();
    vi.advanceTimersByTime(1_000);
    watch.set({ startIndex: 0, endIndex: 3 });
    expect(done).not.toHaveBeenCalled();
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import { reducer, toast, type ToastRecord } from "./toast";

const record = (id: string): ToastRecord => ({ id, title: id, open: true });

describe("toast store", () => {
  afterEach(() => vi.useRealTimers());

  it("keeps only the newest notification", () => {
    const state = reducer(reducer({ toasts: [] }, { type: "ADD_TOAST", toast: record("1") }), {
      type: "ADD_TOAST",
      toast: record("2"),
    });
    expect(state.toasts.map((t) => t.id)).toEqual(["2"]);
  });

  it("closes on dismissal and removes the record after the long delay, once", () => {
    vi.useFakeTimers();
    let state = { toasts: [record("7")] };
    state = reducer(state, { type: "DISMISS_TOAST", toastId: "7" });
    state = reducer(state, { type: "DISMISS_TOAST", toastId: "7" });
    expect(state.toasts[0].open).toBe(false);
    expect(vi.getTimerCount()).toBe(1);
  });

  it("updates only the named record and removes all without an id", () => {
    let state = { toasts: [record("3")] };
    state = reducer(state, { type: "UPDATE_TOAST", toast: { id: "3", title: "new" } });
    state = reducer(state, { type: "UPDATE_TOAST", toast: { id: "9", title: "ignored" } });
    expect(state.toasts).toEqual([{ id: "3", title: "new", open: true }]);
    expect(reducer(state, { type: "REMOVE_TOAST" }).toasts).toEqual([]);
  });

  it("numbers notifications from 1", () => {
    expect(toast({ title: "first" }).id).toBe("1");
    expect(toast({ title: "second" }).id).toBe("2");
  });
});

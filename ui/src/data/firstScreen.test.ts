import { afterEach, describe, expect, it, vi } from "vitest";
import { markDashboardShown, memberListMayStart, resetFirstScreen } from "./firstScreen";

describe("the member list's first read", () => {
  afterEach(() => {
    resetFirstScreen();
    vi.useRealTimers();
  });

  it("starts at once away from the dashboard", async () => {
    await expect(memberListMayStart(false)).resolves.toBeUndefined();
  });

  it("waits on the dashboard until it shows, or at most the wait", async () => {
    vi.useFakeTimers();
    let started = false;
    void memberListMayStart(true, 3_000).then(() => (started = true));
    await vi.advanceTimersByTimeAsync(2_999);
    expect(started).toBe(false);
    markDashboardShown();
    await vi.advanceTimersByTimeAsync(0);
    expect(started).toBe(true);

    // Once shown, later reads do not wait.
    await expect(memberListMayStart(true)).resolves.toBeUndefined();
  });

  it("gives up on a dashboard that never shows", async () => {
    vi.useFakeTimers();
    let started = false;
    void memberListMayStart(true, 3_000).then(() => (started = true));
    await vi.advanceTimersByTimeAsync(3_000);
    expect(started).toBe(true);
  });
});

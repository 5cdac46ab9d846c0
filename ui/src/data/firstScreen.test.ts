import { afterEach, describe, expect, it, vi } from "vitest";
import { firstScreenOf, markFirstScreenShown, firstScreenSettled, resetFirstScreen } from "./firstScreen";

describe("the member list's first read", () => {
  afterEach(() => {
    resetFirstScreen();
    vi.useRealTimers();
  });

  it("knows the screens that wait for it, by path and permission", () => {
    const every = () => true;
    const noDashboard = (key: string) => key !== "dashboard";
    const cases: [string, (key: string) => boolean, string][] = [
      ["/", every, "dashboard"],
      ["/", noDashboard, "other"],
      ["/members", every, "members"],
      ["/members", () => false, "other"],
      ["/members/x", every, "other"],
      ["/attendance", every, "other"],
    ];
    for (const [path, may, screen] of cases) expect(firstScreenOf(path, may), path).toBe(screen);
  });

  it("starts at once on any other screen", async () => {
    await expect(firstScreenSettled("other")).resolves.toBeUndefined();
  });

  it.each(["dashboard", "members"] as const)("waits on the %s until it shows, or at most the wait", async (screen) => {
    vi.useFakeTimers();
    let started = false;
    void firstScreenSettled(screen, 3_000).then(() => (started = true));
    await vi.advanceTimersByTimeAsync(2_999);
    expect(started).toBe(false);
    markFirstScreenShown();
    await vi.advanceTimersByTimeAsync(0);
    expect(started).toBe(true);

    // Once shown, later reads do not wait.
    await expect(firstScreenSettled(screen)).resolves.toBeUndefined();
  });

  it("gives up on a screen that never shows", async () => {
    vi.useFakeTimers();
    let started = false;
    void firstScreenSettled("dashboard", 3_000).then(() => (started = true));
    await vi.advanceTimersByTimeAsync(3_000);
    expect(started).toBe(true);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { reminderMinutes, startOwnerReportReminder, type FlagStore } from "./ownerReportReminder";

describe("reminderMinutes", () => {
  it.each([
    ["22:00", 22 * 60],
    ["", 22 * 60],
    [undefined, 22 * 60],
    ["  ", 22 * 60],
    ["7:5", 7 * 60 + 5],
    ["07:05", 7 * 60 + 5],
    ["21:59", 21 * 60 + 59],
    ["22", 22 * 60],
    ["abc", 0],
    ["ab:30", 30],
    ["9:xx", 9 * 60],
  ])("%j is %i minutes after midnight", (time, minutes) => {
    expect(reminderMinutes(time)).toBe(minutes);
  });
});

function memoryFlags(initial: Record<string, string> = {}): FlagStore & { values: Map<string, string> } {
  const values = new Map(Object.entries(initial));
  return { values, read: (key) => values.get(key) ?? null, write: (key, value) => void values.set(key, value) };
}

describe("the owner-report reminder", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  /** Starts the reminder at `start` and records, at each minute to `minutes`, how many times it reminded. */
  function run(start: Date, reportTime: string | undefined, flags: FlagStore, minutes: number) {
    vi.setSystemTime(start);
    const remind = vi.fn();
    const stop = startOwnerReportReminder(reportTime, flags, remind);
    const shownBy: number[] = [remind.mock.calls.length];
    for (let minute = 1; minute <= minutes; minute += 1) {
      vi.advanceTimersByTime(60_000);
      shownBy.push(remind.mock.calls.length);
    }
    return { stop, shownBy };
  }

  it("says nothing at 21:59 and reminds once at 22:00, marking the day", () => {
    const flags = memoryFlags();
    const { stop, shownBy } = run(new Date(2025, 2, 7, 21, 59, 0), "22:00", flags, 30);
    expect(shownBy.slice(0, 3)).toEqual([0, 1, 1]);
    expect(shownBy.at(-1)).toBe(1);
    expect([...flags.values]).toEqual([["owner_report_2025-03-07_nag", "1"]]);
    stop();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("checks at once when it starts after the report time", () => {
    const { shownBy } = run(new Date(2025, 2, 7, 23, 10), "", memoryFlags(), 1);
    expect(shownBy).toEqual([1, 1]);
  });

  it('reads "7:5" as 07:05', () => {
    const { shownBy } = run(new Date(2025, 2, 7, 7, 4, 30), "7:5", memoryFlags(), 2);
    expect(shownBy).toEqual([0, 1, 1]);
  });

  it.each([
    ["the report was sent earlier that day", "owner_report_2025-03-07"],
    ["the reminder was already shown on this computer", "owner_report_2025-03-07_nag"],
  ])("stays quiet all day when %s", (_case, key) => {
    const flags = memoryFlags({ [key]: "1" });
    const { shownBy } = run(new Date(2025, 2, 7, 21, 58), "22:00", flags, 60);
    expect(shownBy.at(-1)).toBe(0);
    expect([...flags.values.keys()]).toEqual([key]);
  });

  it("comes again the next day, yesterday's flags notwithstanding", () => {
    const flags = memoryFlags({ "owner_report_2025-03-06": "1", "owner_report_2025-03-06_nag": "1" });
    const { shownBy } = run(new Date(2025, 2, 6, 21, 59), "22:00", flags, 24 * 60 + 2);
    expect(shownBy.at(-1)).toBe(1);
    expect(flags.read("owner_report_2025-03-07_nag")).toBe("1");
  });
});

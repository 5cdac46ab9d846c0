import { beforeAll, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import {
  allowanceUsedPercent, canConfirmFreeze, freezePreview, freezeRefusal, freezeStatusChips, quickPicksFor, runningFreeze,
  type FreezeRow, type FreezeSummary,
} from "./freezeLogic";

beforeAll(() => applyLanguage("en"));

const freeze = (id: string, status: string, startDate: string, endDate: string): FreezeRow => ({
  id, memberId: "m1", memberName: null, startDate, endDate, days: 7, reason: null, status, userName: null, createdAt: 1,
});
const summary = (remainingDays: number, freezes: FreezeRow[] = [], maxDays = 30): FreezeSummary =>
  ({ maxDays, usedDays: maxDays - remainingDays, remainingDays, freezes });

describe("freeze preview", () => {
  it.each([
    ["7 days from today end on the 6th day after; the subscription gains 7", "2026-03-10", "7", "2026-03-31",
      { days: 7, freezeEnd: "2026-03-16", newEnd: "2026-04-07" }],
    ["one day is the start day itself", "2026-03-10", "1", "2026-03-31", { days: 1, freezeEnd: "2026-03-10", newEnd: "2026-04-01" }],
    ["across a month end", "2026-01-30", "3", "2026-02-27", { days: 3, freezeEnd: "2026-02-01", newEnd: "2026-03-02" }],
    ["an emptied field changes nothing", "2026-03-10", "", "2026-03-31", { days: 0, freezeEnd: "2026-03-10", newEnd: "2026-03-31" }],
    ["a negative count changes nothing", "2026-03-10", "-4", "2026-03-31", { days: -4, freezeEnd: "2026-03-10", newEnd: "2026-03-31" }],
  ])("%s", (_, start, daysText, end, expected) => {
    expect(freezePreview(start, daysText, end)).toEqual(expected);
  });
});

describe("running freeze", () => {
  const today = "2026-03-10";
  it.each([
    ["none without a summary", null, null],
    ["an active one still running", summary(20, [freeze("a", "active", "2026-03-08", "2026-03-14")]), "a"],
    ["a scheduled one next week counts", summary(20, [freeze("s", "scheduled", "2026-03-17", "2026-03-23")]), "s"],
    ["one ending today still runs", summary(20, [freeze("t", "active", "2026-03-04", "2026-03-10")]), "t"],
    ["an active one whose end has passed does not", summary(20, [freeze("old", "active", "2026-03-01", "2026-03-07")]), null],
    ["completed and cancelled ones do not",
      summary(20, [freeze("c", "completed", "2026-03-08", "2026-03-14"), freeze("x", "cancelled", "2026-03-09", "2026-03-15")]), null],
    ["the newest matching one is taken",
      summary(20, [freeze("new", "scheduled", "2026-04-01", "2026-04-07"), freeze("now", "active", "2026-03-08", "2026-03-14")]), "new"],
  ])("%s", (_, read, id) => {
    expect(runningFreeze(read, today)?.id ?? null).toBe(id);
  });
});

describe("freeze allowance", () => {
  it.each([
    ["no summary: every pick", null, [3, 7, 14, 21, 30]],
    ["5 days left: only 3", summary(5), [3]],
    ["exactly 14 left keeps 14", summary(14), [3, 7, 14]],
    ["none left: none", summary(0), []],
  ])("quick picks, %s", (_, read, picks) => {
    expect(quickPicksFor(read)).toEqual(picks);
  });

  it.each([
    ["within the allowance", 5, summary(5), false, true],
    ["above the allowance", 6, summary(5), false, false],
    ["no summary: only days > 0", 400, null, false, true],
    ["0 days", 0, null, false, false],
    ["busy", 3, summary(5), true, false],
  ])("confirm, %s", (_, days, read, busy, allowed) => {
    expect(canConfirmFreeze(days, read, busy)).toBe(allowed);
  });

  // The buttons never go grey without a word.
  it.each([
    ["within the allowance", 5, summary(5), null],
    ["no summary: only the days count", 400, null, null],
    ["no days typed", 0, summary(5), "Type the number of freeze days"],
    ["above what is left", 6, summary(5), "Only 5 freeze days are left on this subscription"],
    ["above the one day left", 2, summary(1), "Only 1 freeze day is left on this subscription"],
    ["all of it used", 3, summary(0, [], 30), "This subscription's freeze allowance is used up (it was 30 days)"],
    ["a one-day allowance used", 3, summary(0, [], 1), "This subscription's freeze allowance is used up (it was 1 day)"],
    ["a package without freezes", 3, summary(0, [], 0), "This subscription's package allows no freeze days"],
  ])("why not, %s", (_, days, read, refusal) => {
    expect(freezeRefusal(days, read)).toBe(refusal);
  });

  it.each([
    ["a third used", summary(20, [], 30), 100 / 3],
    ["no allowance at all", summary(0, [], 0), 0],
    ["more used than allowed is a full bar", { maxDays: 10, usedDays: 12, remainingDays: 0, freezes: [] }, 100],
  ])("used bar, %s", (_, read, percent) => {
    expect(allowanceUsedPercent(read)).toBeCloseTo(percent);
  });
});

describe("freeze status chips", () => {
  it.each([
    ["active", { label: "Active", className: "chip-info" }],
    ["scheduled", { label: "Scheduled", className: "chip-warning" }],
    ["completed", { label: "Ended", className: "chip-muted" }],
    ["cancelled", { label: "Cancelled", className: "chip-muted" }],
    ["paused", null],
    ["toString", null],
  ])("%s", (status, chip) => {
    expect(freezeStatusChips(status)).toEqual(chip);
  });
});

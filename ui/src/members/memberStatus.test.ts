import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { shiftDays, toDateText } from "../shared/format";
import {
  absenceDaysFrom, commitmentLevel, freezeState, freezeText, isFrozen, isNewcomer, matchesMemberFilter, memberFilters,
  memberStatusChip, remainingSessions, statusClock, type MemberFilterKey, type StatusMember,
} from "./memberStatus";

// Mid-afternoon on 10 March 2025, local time.
const now = new Date(2025, 2, 10, 15, 30, 0, 0);
const dayMs = 86_400_000;
const inDays = (n: number) => toDateText(shiftDays(now, n));

beforeAll(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(now);
  applyLanguage("en");
});
afterAll(() => vi.useRealTimers());

describe("status chip", () => {
  const cases: Array<[string, StatusMember, string, string, number]> = [
    ["ended yesterday with sessions left and a freeze recorded",
      { subscriptionEndDate: inDays(-1), sessionsTotal: 10, sessionsUsed: 5, frozenUntil: inDays(7) },
      "Expired 1 day ago", "chip-danger", -1],
    ["pack used up with days to go", { subscriptionEndDate: inDays(20), sessionsTotal: 10, sessionsUsed: 10 },
      "Sessions used up", "chip-danger", 20],
    ["more sessions used than sold", { subscriptionEndDate: inDays(20), sessionsTotal: 10, sessionsUsed: 12 },
      "Sessions used up", "chip-danger", 20],
    ["used-up pack during a freeze", { subscriptionEndDate: inDays(20), sessionsTotal: 8, sessionsUsed: 8, frozenUntil: inDays(3) },
      "Sessions used up", "chip-danger", 20],
    ["frozen, no session count", { subscriptionEndDate: inDays(20), frozenUntil: "2025-03-15" },
      "❄️ Frozen until Mar 15", "chip-info", 20],
    ["frozen and ending today", { subscriptionEndDate: inDays(0), frozenUntil: inDays(0) },
      "❄️ Frozen until Mar 10", "chip-info", 0],
    ["ends today, no session count", { subscriptionEndDate: inDays(0), sessionsTotal: 0 }, "Ends today", "chip-danger", 0],
    ["two sessions left", { subscriptionEndDate: inDays(20), sessionsTotal: 10, sessionsUsed: 8 },
      "2 sessions left", "chip-warning", 20],
    ["three sessions left", { subscriptionEndDate: inDays(20), sessionsTotal: 10, sessionsUsed: 7 },
      "3 sessions • 20 days", "chip-success", 20],
    ["a week left", { subscriptionEndDate: inDays(7) }, "7 days left", "chip-warning", 7],
    ["eight days left", { subscriptionEndDate: inDays(8) }, "8 days left", "chip-success", 8],
    ["a pack with plenty of sessions ending within the week", { subscriptionEndDate: inDays(4), sessionsTotal: 10 },
      "4 days left", "chip-warning", 4],
    ["a freeze that ended yesterday", { subscriptionEndDate: inDays(30), frozenUntil: inDays(-1) },
      "30 days left", "chip-success", 30],
    ["a freeze booked to start in two days", { subscriptionEndDate: inDays(30), frozenFrom: inDays(2), frozenUntil: inDays(8) },
      "Freeze from Mar 12 to Mar 18", "chip-info", 30],
    ["a booked freeze starting today is running", { subscriptionEndDate: inDays(30), frozenFrom: inDays(0), frozenUntil: inDays(8) },
      "❄️ Frozen until Mar 18", "chip-info", 30],
    ["a freeze begun yesterday", { subscriptionEndDate: inDays(30), frozenFrom: inDays(-1), frozenUntil: inDays(8) },
      "❄️ Frozen until Mar 18", "chip-info", 30],
    ["one session left", { subscriptionEndDate: inDays(20), sessionsTotal: 10, sessionsUsed: 9 },
      "1 session left", "chip-warning", 20],
    ["one day left", { subscriptionEndDate: inDays(1) }, "1 day left", "chip-warning", 1],
    ["ended long ago", { subscriptionEndDate: inDays(-1500) }, "Expired 1,500 days ago", "chip-danger", -1500],
  ];
  it.each(cases)("%s", (_, member, label, className, days) => {
    expect(memberStatusChip(member)).toEqual({ label, className, days });
  });

  it("is worded in Arabic with the same rules", () => {
    applyLanguage("ar");
    expect(memberStatusChip({ subscriptionEndDate: inDays(-3) }).label).toBe("منتهي منذ 3 يوم");
    expect(memberStatusChip({ subscriptionEndDate: inDays(20), frozenUntil: "2025-03-15" }).label).toBe("❄️ مجمد حتى 15 مارس");
    expect(memberStatusChip({ subscriptionEndDate: inDays(20), frozenFrom: "2025-03-12", frozenUntil: "2025-03-18" }).label)
      .toBe("تجميد من 12 مارس إلى 18 مارس");
    expect(memberStatusChip({ subscriptionEndDate: inDays(-1) }).label).toBe("منتهي منذ 1 يوم");
    expect(memberStatusChip({ subscriptionEndDate: inDays(20), sessionsTotal: 10, sessionsUsed: 9 }).label).toBe("باقي 1 حصة");
    applyLanguage("en");
  });
});

describe("sessions, freeze and commitment", () => {
  it("counts sessions left only for a pack", () => {
    expect(remainingSessions({})).toBeNull();
    expect(remainingSessions({ sessionsTotal: 0, sessionsUsed: 3 })).toBeNull();
    expect(remainingSessions({ sessionsTotal: -2 })).toBeNull();
    expect(remainingSessions({ sessionsTotal: 12 })).toBe(12);
    expect(remainingSessions({ sessionsTotal: 12, sessionsUsed: 15 })).toBe(0);
  });

  it("keeps a member frozen through the last day of the freeze", () => {
    expect(isFrozen({ frozenUntil: inDays(0) })).toBe(true);
    expect(isFrozen({ frozenUntil: inDays(-1) })).toBe(false);
    expect(isFrozen({ frozenUntil: "" })).toBe(false);
    expect(isFrozen({ frozenUntil: null })).toBe(false);
  });

  // Booked on the 10th for the 12th to the 18th: the member trains on the 10th and 11th.
  it.each<[string, StatusMember, string, string | null]>([
    ["no freeze", {}, "none", null],
    ["booked to start in two days", { frozenFrom: inDays(2), frozenUntil: inDays(8) }, "scheduled", "Freeze from Mar 12 to Mar 18"],
    ["booked to start tomorrow", { frozenFrom: inDays(1), frozenUntil: inDays(1) }, "scheduled", "Freeze from Mar 11 to Mar 11"],
    ["starting today", { frozenFrom: inDays(0), frozenUntil: inDays(6) }, "frozen", "❄️ Frozen until Mar 16"],
    ["on its last day", { frozenFrom: inDays(-6), frozenUntil: inDays(0) }, "frozen", "❄️ Frozen until Mar 10"],
    ["ended yesterday", { frozenFrom: inDays(-7), frozenUntil: inDays(-1) }, "none", null],
    ["a record without the first day", { frozenUntil: inDays(6) }, "frozen", "❄️ Frozen until Mar 16"],
  ])("tells a freeze still to come from one in force: %s", (_, member, state, text) => {
    expect(freezeState(member)).toBe(state);
    expect(isFrozen(member)).toBe(state === "frozen");
    expect(freezeText(member)).toBe(text);
  });

  it("moves a booked freeze into force on its first day", () => {
    const member: StatusMember = { subscriptionEndDate: inDays(30), frozenFrom: inDays(2), frozenUntil: inDays(8) };
    const onTheDay = statusClock(shiftDays(now, 2).getTime());
    expect(isFrozen(member)).toBe(false);
    expect(isFrozen(member, onTheDay)).toBe(true);
    expect(memberStatusChip(member, 2, onTheDay).label).toBe("❄️ Frozen until Mar 18");
  });

  // The newcomer follows the absent audience: new until the absence days have passed since joining.
  it.each<[string, StatusMember, number, string, boolean]>([
    ["joined this morning", { createdAt: now.getTime() - 6 * 3_600_000 }, 10, "New", true],
    ["joined exactly 10 days ago", { createdAt: now.getTime() - 10 * dayMs }, 10, "New", true],
    ["joined 10 days and a moment ago", { createdAt: now.getTime() - 10 * dayMs - 1 }, 10, "Dropped off", false],
    ["the same, with 14 absence days", { createdAt: now.getTime() - 10 * dayMs - 1 }, 14, "New", true],
    ["joined 3 days ago and came once", { createdAt: now.getTime() - 3 * dayMs, lastVisit: now.getTime(), visits30d: 1 }, 10,
      "Irregular", false],
    ["joined 3 days ago, last seen long before (an imported history)",
      { createdAt: now.getTime() - 3 * dayMs, lastVisit: now.getTime() - 40 * dayMs, visits30d: 0 }, 60, "Dropped off", false],
    ["no joining time", { createdAt: 0 }, 10, "Dropped off", false],
  ])("commitment of a member who %s", (_, member, absenceDays, label, newcomer) => {
    expect(isNewcomer(member, absenceDays, now.getTime())).toBe(newcomer);
    expect(commitmentLevel(member, absenceDays).label).toBe(label);
    expect(commitmentLevel(member, absenceDays).className).toBe(newcomer ? "chip-info" : label === "Irregular" ? "chip-warning" : "chip-danger");
    // Never both new and absent.
    const running = { ...member, subscriptionEndDate: inDays(20) };
    if (newcomer) expect(matchesMemberFilter(running, "absent", absenceDays)).toBe(false);
  });

  it.each([
    [12, "Very committed", "chip-success"], [11, "Regular", "chip-info"], [6, "Regular", "chip-info"],
    [5, "Irregular", "chip-warning"], [1, "Irregular", "chip-warning"], [0, "Dropped off", "chip-danger"],
    [undefined, "Dropped off", "chip-danger"],
  ])("%s visits in 30 days: %s", (visits30d, label, className) => {
    expect(commitmentLevel({ visits30d })).toEqual({ label, className });
  });
});

describe("member filters", () => {
  const audiencesOf = (member: StatusMember, absenceDays?: number) =>
    memberFilters.map((f) => f.key).filter((key) => key !== "all" && matchesMemberFilter(member, key, absenceDays));
  // A member seen today, registered long ago, so that only the end date speaks.
  const base: StatusMember = { lastVisit: now.getTime(), createdAt: 0, remainingAmount: 0, blocked: 0 };

  it("lists the twelve audiences in display order with their message categories", () => {
    expect(memberFilters.map((f) => `${f.key}:${f.category}`)).toEqual([
      "all:motivation", "active:motivation", "expiring:renewal", "recently_expired:expired", "low_sessions:renewal",
      "expired:expired", "debts:debt", "absent:absence", "frozen:freeze", "new:welcome", "birthday:birthday",
      "blocked:announcement",
    ]);
    expect(memberFilters[2].label).toBe("Ending within 7 days");
  });

  const endCases: Array<[string, StatusMember, MemberFilterKey[]]> = [
    ["ends today", { subscriptionEndDate: inDays(0) }, ["active", "expiring"]],
    ["ends in 7 days", { subscriptionEndDate: inDays(7) }, ["active", "expiring"]],
    ["ends in 8 days", { subscriptionEndDate: inDays(8) }, ["active"]],
    ["ended yesterday", { subscriptionEndDate: inDays(-1) }, ["recently_expired", "expired"]],
    ["ended 3 days ago", { subscriptionEndDate: inDays(-3) }, ["recently_expired", "expired"]],
    ["ended 4 days ago", { subscriptionEndDate: inDays(-4) }, ["expired"]],
    ["pack overdrawn", { subscriptionEndDate: inDays(20), sessionsTotal: 10, sessionsUsed: 11 }, ["low_sessions"]],
    ["two sessions left", { subscriptionEndDate: inDays(20), sessionsTotal: 10, sessionsUsed: 8 }, ["active", "low_sessions"]],
    ["three sessions left", { subscriptionEndDate: inDays(20), sessionsTotal: 10, sessionsUsed: 7 }, ["active"]],
    ["sessions left after the end", { subscriptionEndDate: inDays(-10), sessionsTotal: 10, sessionsUsed: 9 }, ["expired"]],
    ["frozen and expiring", { subscriptionEndDate: inDays(2), frozenUntil: inDays(5) }, ["active", "expiring", "frozen"]],
    // A freeze still to come: not frozen yet, so an absence counts.
    ["a freeze booked for next week", { subscriptionEndDate: inDays(30), frozenFrom: inDays(7), frozenUntil: inDays(13), lastVisit: null },
      ["active", "absent"]],
    ["owing and blocked", { subscriptionEndDate: inDays(30), remainingAmount: 150, blocked: 1 }, ["active", "debts", "blocked"]],
  ];
  it.each(endCases)("%s", (_, member, audiences) => {
    expect(audiencesOf({ ...base, ...member })).toEqual(audiences);
  });

  it("calls a running member absent only after more than the absence days", () => {
    const running = { ...base, subscriptionEndDate: inDays(30) };
    const seen = (msAgo: number) => ({ ...running, lastVisit: now.getTime() - msAgo });
    expect(matchesMemberFilter(seen(10 * dayMs), "absent", 10)).toBe(false);
    expect(matchesMemberFilter(seen(10 * dayMs + 1), "absent", 10)).toBe(true);
    expect(matchesMemberFilter(seen(10 * dayMs + 1), "absent", 14)).toBe(false);
    expect(matchesMemberFilter({ ...running, lastVisit: null }, "absent")).toBe(true);
    // A newcomer who has not come yet is new, not absent: the days count from joining.
    const joined = (msAgo: number) => ({ ...running, lastVisit: null, createdAt: now.getTime() - msAgo });
    expect(matchesMemberFilter(joined(2 * dayMs), "absent", 10)).toBe(false);
    expect(matchesMemberFilter(joined(10 * dayMs + 1), "absent", 10)).toBe(true);
    expect(matchesMemberFilter({ ...running, lastVisit: null, frozenUntil: inDays(1) }, "absent")).toBe(false);
    expect(matchesMemberFilter({ ...base, subscriptionEndDate: inDays(-1), lastVisit: null }, "absent")).toBe(false);
  });

  it("reads the absence days from the setting, 10 when it is empty", () => {
    expect(absenceDaysFrom(undefined)).toBe(10);
    expect(absenceDaysFrom("")).toBe(10);
    expect(absenceDaysFrom("14")).toBe(14);
  });

  it("counts as new only those registered less than 30 days ago", () => {
    expect(matchesMemberFilter({ createdAt: now.getTime() - 30 * dayMs }, "new")).toBe(false);
    expect(matchesMemberFilter({ createdAt: now.getTime() - 30 * dayMs + 1 }, "new")).toBe(true);
    expect(matchesMemberFilter({}, "new")).toBe(false);
  });

  it("finds birthdays by the month of the birth date", () => {
    expect(matchesMemberFilter({ birthDate: "1990-03-15" }, "birthday")).toBe(true);
    expect(matchesMemberFilter({ birthDate: "1990-04-15" }, "birthday")).toBe(false);
    expect(matchesMemberFilter({ birthDate: null }, "birthday")).toBe(false);
    vi.setSystemTime(new Date(2025, 2, 31, 23, 59));
    expect(matchesMemberFilter({ birthDate: "1990-03-15" }, "birthday")).toBe(true);
    vi.setSystemTime(new Date(2025, 3, 1, 0, 0));
    expect(matchesMemberFilter({ birthDate: "1990-03-15" }, "birthday")).toBe(false);
    vi.setSystemTime(now);
  });
});

describe("dates that are not dates, and the moment of judging", () => {
  it("reads an unreadable end date as ended and an unreadable freeze date as no freeze", () => {
    for (const end of ["", "soon", "31/12/2025"]) {
      const member = { subscriptionEndDate: end, frozenUntil: "later" };
      expect(memberStatusChip(member).className).toBe("chip-danger");
      expect(memberStatusChip(member).days).toBeLessThan(0);
      expect(matchesMemberFilter(member, "expired")).toBe(true);
      expect(matchesMemberFilter(member, "active")).toBe(false);
      expect(matchesMemberFilter(member, "expiring")).toBe(false);
      expect(isFrozen(member)).toBe(false);
    }
  });

  it("judges against the clock it is given, so one list read is judged at one moment", () => {
    const tomorrow = statusClock(shiftDays(now, 1).getTime());
    const member: StatusMember = { subscriptionEndDate: inDays(0), frozenUntil: inDays(0), birthDate: "1990-03-15" };
    expect(matchesMemberFilter(member, "expiring")).toBe(true);
    expect(matchesMemberFilter(member, "expiring", 10, 2, tomorrow)).toBe(false);
    expect(matchesMemberFilter(member, "recently_expired", 10, 2, tomorrow)).toBe(true);
    expect(isFrozen(member, tomorrow)).toBe(false);
    expect(memberStatusChip({ subscriptionEndDate: inDays(0) }, 2, tomorrow).label).toBe("Expired 1 day ago");
    expect(matchesMemberFilter(member, "birthday", 10, 2, statusClock(new Date(2025, 3, 1).getTime()))).toBe(false);
  });
});

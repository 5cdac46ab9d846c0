import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import type { Member } from "../members/types";
import { addDays } from "../shared/format";
import { testMember } from "./testMember";
import { briefCounts, todaysGroups, type FreezeRow, type GroupingInput } from "./todaysMessages";

// Wednesday 12 March 2025, mid-afternoon local time; the Saturday after is the 15th.
const wednesday = new Date(2025, 2, 12, 15, 30).getTime();
const saturday = new Date(2025, 2, 15, 9, 0).getTime();
const today = "2025-03-12";
const dayMs = 86_400_000;

beforeAll(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(wednesday);
  applyLanguage("en");
});
afterAll(() => {
  vi.useRealTimers();
  applyLanguage("ar");
});

const member = (id: string, fields: Partial<Member> = {}) => testMember(id, today, fields);
const endsIn = (days: number) => ({ subscriptionEndDate: addDays(today, days) });

function groupsOf(members: Member[], extra: Partial<GroupingInput> = {}) {
  return todaysGroups({ members, settings: {}, freezes: [], messaged: new Set(), now: wednesday, ...extra });
}

const membership = (groups: ReturnType<typeof groupsOf>) =>
  Object.fromEntries(groups.map((group) => [group.key, group.members.map((m) => m.id)]));

describe("today's groups", () => {
  it("puts a member ending in 2 days with 1 session left in both renewal groups and counts them twice", () => {
    const both = member("both", { ...endsIn(2), sessionsTotal: 10, sessionsUsed: 9 });
    const groups = groupsOf([both, member("fine")]);
    expect(membership(groups)).toEqual({ ending: ["both"], sessions: ["both"] });
    expect(briefCounts(groups)).toEqual({ total: 2, done: 0 });

    const afterMessaging = groupsOf([both], { messaged: new Set(["both"]) });
    expect(afterMessaging.map((group) => group.pending)).toEqual([[], []]);
    expect(briefCounts(afterMessaging)).toEqual({ total: 2, done: 2 });
  });

  it("sorts every kind of member into its group, in the groups' fixed order", () => {
    const freezes: FreezeRow[] = [
      { memberId: "freeze-ends", endDate: addDays(today, 1) },
      { memberId: "freeze-later", endDate: addDays(today, 2) },
    ];
    const groups = groupsOf([
      member("joined-yesterday", { createdAt: new Date(2025, 2, 11, 10, 0).getTime() }),
      member("joined-at-yesterdays-midnight", { createdAt: new Date(2025, 2, 11).getTime() }),
      member("joined-today", { createdAt: new Date(2025, 2, 12, 1, 0).getTime() }),
      member("freeze-ends"),
      member("freeze-later"),
      member("born-today", { birthDate: "1990-03-12" }),
      member("born-tomorrow", { birthDate: "1990-03-13" }),
      member("ended-yesterday", endsIn(-1)),
      member("ended-2-days-ago", endsIn(-2)),
      member("ended-3-days-ago", endsIn(-3)),
      member("ends-today", endsIn(0)),
      member("ends-in-4", endsIn(4)),
      member("owes", { remainingAmount: 150 }),
    ], { freezes });
    expect(membership(groups)).toEqual({
      ending: ["ends-today"],
      expired: ["ended-yesterday", "ended-2-days-ago"],
      birthday: ["born-today"],
      freeze: ["freeze-ends"],
      welcome: ["joined-yesterday", "joined-at-yesterdays-midnight"],
    });
    expect(groups.find((group) => group.key === "freeze")?.templateTitle).toBe("التجميد هينتهي بكرة");
    expect(groups.find((group) => group.key === "welcome")?.templateTitle).toBe("نصايح أول أسبوع");
    expect(groups.find((group) => group.key === "ending")?.templateTitle).toBeUndefined();
  });

  it("leaves a frozen member out of the ending group", () => {
    const groups = groupsOf([member("frozen", { ...endsIn(1), frozenUntil: addDays(today, 5) })]);
    expect(groups).toEqual([]);
  });

  it.each([
    ["the default limit of 2", {}, ["two-left"], "2 sessions or fewer left"],
    ["low_sessions_alert 3", { low_sessions_alert: "3" }, ["two-left", "three-left"], "3 sessions or fewer left"],
    ["an empty setting", { low_sessions_alert: "" }, ["two-left"], "2 sessions or fewer left"],
  ])("takes session packs running low by %s", (_case, settings, ids, title) => {
    const groups = groupsOf([
      member("two-left", { sessionsTotal: 8, sessionsUsed: 6 }),
      member("three-left", { sessionsTotal: 8, sessionsUsed: 5 }),
      member("no-pack", { sessionsTotal: 0 }),
      member("ended-with-one-left", { ...endsIn(-5), sessionsTotal: 8, sessionsUsed: 7 }),
    ], { settings });
    expect(membership(groups)).toEqual({ sessions: ids });
    expect(groups[0].title).toBe(title);
  });

  it("takes members away from R up to R + 3 days as absent, counting from the last visit or the sign-up", () => {
    const seenDaysAgo = (days: number) => wednesday - days * dayMs;
    const groups = groupsOf([
      member("10.5-days", { lastVisit: seenDaysAgo(10.5) }),
      member("12.9-days", { lastVisit: seenDaysAgo(12.9) }),
      member("13-days", { lastVisit: seenDaysAgo(13) }),
      member("9.9-days", { lastVisit: seenDaysAgo(9.9) }),
      member("never-came-joined-11-days-ago", { lastVisit: null, createdAt: seenDaysAgo(11) }),
      member("frozen-11-days", { lastVisit: seenDaysAgo(11), frozenUntil: addDays(today, 3) }),
      member("ended-11-days", { lastVisit: seenDaysAgo(11), ...endsIn(-4) }),
    ], { settings: { at_risk_days: "10" } });
    expect(membership(groups)).toEqual({ absent: ["10.5-days", "12.9-days", "never-came-joined-11-days-ago"] });
    expect(groups[0].title).toBe("Haven't come in for 10 days");
  });

  it("reminds balances due only on a Saturday", () => {
    const owes = member("owes", { remainingAmount: 200 });
    expect(groupsOf([owes])).toEqual([]);
    expect(membership(groupsOf([owes], { now: saturday }))).toEqual({ debts: ["owes"] });
  });

  it.each([
    ["a phone of 8 digits", { phoneNumber: "0101-234-5" }],
    ["no phone", { phoneNumber: "" }],
    ["a blocked member", { blocked: 1 }],
  ])("puts %s in no group", (_case, fields) => {
    const everything = { ...endsIn(1), sessionsTotal: 5, sessionsUsed: 5, birthDate: "1990-03-12", remainingAmount: 100 };
    expect(groupsOf([member("unreachable", { ...everything, ...fields })], { now: saturday })).toEqual([]);
  });
});

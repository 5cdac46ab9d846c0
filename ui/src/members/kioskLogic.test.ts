import { beforeEach, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { toDateText } from "../shared/format";
import { challengeShare, kioskCode, leaderboardRange, refusalSentence, subscriptionRefused, welcomeSentence, type CheckinResult } from "./kioskLogic";
import type { Member } from "./types";

const member = (over: Partial<Member> = {}): Member =>
  ({ id: "m1", fullName: "Omar Adel Hassan", subscriptionEndDate: toDateText(new Date(Date.now() + 5 * 86_400_000)), frozenUntil: null, ...over }) as Member;

const checkin = (over: Partial<CheckinResult> = {}): CheckinResult => ({
  duplicate: false, unfrozen: false, sessionsLeft: null, totalVisits: 3, visitsThisMonth: 2, lastVisit: null,
  streakWeeks: 0, newBadges: [], challenge: null, ...over,
});

beforeEach(() => applyLanguage("en"));

describe("kiosk", () => {
  it.each([
    ["7", "MEM-000007"],
    [" 123456 ", "MEM-123456"],
    ["1234567", "1234567"],
    ["mem-000010", "MEM-000010"],
    ["bar-000001\u0007", "BAR-000001\u0007"],
    ["   ", ""],
    ["٤٢", "MEM-000042"],
    ["mem-۰۰۰۰۱۰", "MEM-000010"],
  ])("looks %j up as %j", (scanned, code) => {
    expect(kioskCode(scanned)).toBe(code);
  });

  it("speaks the first sentence that applies", () => {
    const omar = member();
    const challenge = { title: "30 days", progress: 30, target: 30, justCompleted: true };
    const badge = { title: "Iron will", emoji: "🏅" };
    expect(welcomeSentence(omar, checkin({ duplicate: true, challenge }))).toBe("Omar, you're already checked in");
    expect(welcomeSentence(omar, checkin({ challenge, newBadges: [badge] }))).toBe("Congratulations Omar, you finished 30 days");
    expect(welcomeSentence(omar, checkin({ newBadges: [badge], streakWeeks: 4 }))).toBe("Congratulations Omar, you earned the Iron will achievement");
    expect(welcomeSentence(omar, checkin({ streakWeeks: 2 }))).toBe("Welcome Omar. 2 weeks in a row. Keep going");
    expect(welcomeSentence(omar, checkin({ streakWeeks: 1 }))).toBe("Welcome Omar. Have a great workout");
    expect(refusalSentence("BLOCKED")).toBe("Sorry, please see management");
    expect(refusalSentence("NO_SESSIONS")).toBe("Sorry, your sessions are used up");
    expect(refusalSentence("SESSION_EXPIRED")).toBe("Sorry, entry denied");
  });

  it("turns away an ended subscription unless the member is frozen", () => {
    const ended = toDateText(new Date(Date.now() - 2 * 86_400_000));
    expect(subscriptionRefused(member({ subscriptionEndDate: ended }))).toBe(true);
    expect(subscriptionRefused(member({ subscriptionEndDate: ended, frozenUntil: "2030-01-01" }))).toBe(false);
    expect(subscriptionRefused(member({ subscriptionEndDate: toDateText(new Date()) }))).toBe(false);
  });

  it("ranks the month so far and caps the challenge bar", () => {
    const now = new Date(2026, 11, 14, 18, 30);
    expect(leaderboardRange(now)).toEqual({ from: new Date(2026, 11, 1).getTime(), to: now.getTime() + 60_000 });
    expect(challengeShare({ title: "x", progress: 12, target: 10, justCompleted: false })).toEqual({ shown: 10, percent: 100 });
    expect(challengeShare({ title: "x", progress: 3, target: 12, justCompleted: false })).toEqual({ shown: 3, percent: 25 });
    expect(challengeShare({ title: "x", progress: 3, target: 0, justCompleted: false }).percent).toBe(0);
  });
});

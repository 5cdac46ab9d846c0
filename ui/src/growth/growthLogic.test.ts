import { Award, Crown, Flame, Gem, Gift, HeartHandshake, Medal, Moon, Shield, Star, Sunrise, Trophy, Zap } from "lucide-react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import type { Member } from "../members/types";
import { addDays, todayText } from "../shared/format";
import { badgeIconByKey, badgeIconByTitle } from "./badgeIcons";
import {
  badgeTileLabel, bonusDaysGiven, broughtText, congratulationText, inviteAudience, memberReferrals, streakLines, winBackIds,
  type AchievementBadge, type MemberAchievements, type ReferralRow,
} from "./growthLogic";

beforeAll(() => applyLanguage("en"));
afterEach(() => applyLanguage("en"));

describe("the churn radar's win-back", () => {
  it.each([
    ["the high-risk members when some are", ["high", "medium", "high"], ["m1", "m3"]],
    ["everyone listed when nobody is at high risk", ["medium", "medium"], ["m1", "m2"]],
    ["nobody for an empty radar", [], []],
  ])("writes to %s", (_case, levels, ids) => {
    const entries = levels.map((level, i) => ({ memberId: `m${i + 1}`, level }));
    expect(winBackIds(entries)).toEqual(ids);
  });
});

describe("referrals", () => {
  const row = (referrerId: string, referredId: string, days: number, referredName = referredId): ReferralRow => ({
    referrerId, referrerName: `${referrerId} name`, referredId, referredName, days, createdAt: 1,
  });
  const rows = [row("sara", "omar", 7, "Omar Said"), row("hala", "sara", 7), row("sara", "ali", 0, "Ali Nabil"), row("hala", "mai", 5)];

  it("sums what a member brought and names who brought them", () => {
    expect(memberReferrals(rows, "sara")).toEqual({
      brought: { count: 2, days: 7, names: ["Omar Said", "Ali Nabil"] },
      joinedThrough: "hala name",
    });
    expect(memberReferrals(rows, "omar")).toEqual({ brought: null, joinedThrough: "sara name" });
    expect(memberReferrals(rows, "nobody")).toEqual({ brought: null, joinedThrough: null });
  });

  it("counts the bonus days of the listed top referrers", () => {
    expect(bonusDaysGiven([{ days: 14 }, { days: 7 }, { days: 0 }])).toBe(21);
    expect(bonusDaysGiven([])).toBe(0);
  });

  it("invites the members whose subscription runs today or later and who are not blocked", () => {
    const member = (id: string, end: string, blocked = 0) => ({ id, subscriptionEndDate: end, blocked }) as Member;
    const members = [
      member("ends today", todayText()),
      member("ended yesterday", addDays(todayText(), -1)),
      member("running but blocked", addDays(todayText(), 30), 1),
      member("running", addDays(todayText(), 30)),
    ];
    expect(inviteAudience(members).map((m) => m.id)).toEqual(["ends today", "running"]);
  });
});

const badge = (key: string, title: string, emoji: string, earned: boolean, progress = 0, target = 10): AchievementBadge => ({
  key, title, emoji, description: `${target} visits`, earned, progress, target,
});

const achievements = (extra: Partial<MemberAchievements>): MemberAchievements => ({
  totalVisits: 1234, streakWeeks: 0, bestStreak: 0, minVisitsPerWeek: 2, thisWeekVisits: 0,
  badges: [badge("v10", "Strong start", "🥉", true), badge("v25", "Regular", "🥈", true), badge("v50", "Fighter", "🥇", false)],
  ...extra,
});

describe("the congratulation", () => {
  it("names the visits, a streak of more than one week and the latest earned badge", () => {
    expect(congratulationText("Nour El Din", achievements({ streakWeeks: 3 }))).toBe(
      "Well done, Nour 🏅\n" +
        "You've reached 1,234 visits and 3 weeks in a row without a break 🔥.\n" +
        "Your latest achievement: Regular 🥈 — keep it up!",
    );
  });

  it("leaves a one-week streak out, and is Arabic in Arabic", () => {
    applyLanguage("ar");
    const arabic = achievements({
      streakWeeks: 1, totalVisits: 10, badges: [badge("v10", "البداية القوية", "🥉", true), badge("v25", "منتظم", "🥈", false)],
    });
    expect(congratulationText("سارة أحمد", arabic)).toBe(
      "برافو يا سارة 🏅\nوصلت لـ 10 زيارة.\nآخر إنجاز ليك: البداية القوية 🥉 — كمّل كده!",
    );
  });

  it("has nothing to say before the first badge", () => {
    expect(congratulationText("Nour", achievements({ badges: [badge("v10", "Strong start", "🥉", false, 4)] }))).toBeNull();
  });

  it.each([
    { count: 1, text: "Brought 1 member and earned 7 bonus days: Mai" },
    { count: 2, text: "Brought 2 members and earned 7 bonus days: Mai, Mai" },
    { count: 12, text: "Brought 12 members and earned 7 bonus days: Mai" },
  ])("says what $count referrals brought", ({ count, text }) => {
    expect(broughtText({ count, days: 7, names: count === 2 ? ["Mai", "Mai"] : ["Mai"] })).toBe(text);
  });

  it("writes the streak lines as whole sentences in each language", () => {
    const member = { streakWeeks: 3, thisWeekVisits: 1, minVisitsPerWeek: 2, bestStreak: 5 };
    expect(streakLines(member)).toEqual({
      headline: "A streak of 3 weeks in a row",
      week: "This week: 1 of the 2 visits that keep the streak • Longest streak: 5 weeks",
    });
    expect(streakLines({ ...member, streakWeeks: 0 }).headline).toBe("No current streak");
    expect(streakLines({ ...member, streakWeeks: 1, bestStreak: 1 })).toEqual({
      headline: "A streak of 1 week in a row",
      week: "This week: 1 of the 2 visits that keep the streak • Longest streak: 1 week",
    });
    applyLanguage("ar");
    expect(streakLines(member)).toEqual({
      headline: "سلسلة 3 أسابيع ورا بعض",
      week: "الأسبوع ده: 1 من 2 زيارات عشان تحافظ على السلسلة • أطول سلسلة: 5 أسابيع",
    });
    expect(streakLines({ ...member, streakWeeks: 2, bestStreak: 12 })).toEqual({
      headline: "سلسلة أسبوعين ورا بعض",
      week: "الأسبوع ده: 1 من 2 زيارات عشان تحافظ على السلسلة • أطول سلسلة: 12 أسبوع",
    });
    applyLanguage("en");
  });

  it("labels a tile as achieved or by how far along it is", () => {
    expect(badgeTileLabel(badge("v10", "Strong start", "🥉", true, 10))).toBe("Strong start: 10 visits — achieved");
    expect(badgeTileLabel(badge("v25", "Regular", "🥈", false, 12, 25))).toBe("Regular: 25 visits — 12 of 25");
  });
});

describe("badge icons", () => {
  it.each([
    ["v10", "البداية القوية", "Strong start", Award],
    ["v25", "منتظم", "Regular", Medal],
    ["v50", "مقاتل", "Fighter", Trophy],
    ["v100", "نادي المية", "The 100 club", Star],
    ["v250", "أسطورة", "Legend", Crown],
    ["v500", "أيقونة الزارفو", "Zarvo icon", Gem],
    ["s4", "شهر نار", "Month on fire", Flame],
    ["s12", "3 شهور التزام", "3 months committed", Zap],
    ["s26", "نص سنة حديد", "Half a year of iron", Shield],
    ["early", "صاحي بدري", "Early riser", Sunrise],
    ["night", "بومة الزارفو", "Zarvo night owl", Moon],
    ["loyal", "عِشرة سنة", "A year together", HeartHandshake],
  ])("draws %s the same by its key and by either title", (key, arabic, english, icon) => {
    expect(badgeIconByKey(key)).toBe(icon);
    expect(badgeIconByTitle(arabic)).toBe(icon);
    expect(badgeIconByTitle(english)).toBe(icon);
  });

  it("falls back to a gift for an unknown key and a trophy for an unknown title", () => {
    expect(badgeIconByKey("v1000")).toBe(Gift);
    expect(badgeIconByTitle("Gym rat")).toBe(Trophy);
  });
});

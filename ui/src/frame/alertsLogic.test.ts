import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import type { Member } from "../members/types";
import { addDays, todayText, toDateText } from "../shared/format";
import {
  badgeText, bellLabel, computeAlerts, groupMessageRequest, lowStockOf, riskDaysOf, stockChip, type StockProduct,
} from "./alertsLogic";

beforeAll(() => applyLanguage("en"));
afterAll(() => applyLanguage("ar"));

const now = Date.now();
const dayMs = 86_400_000;

function member(id: string, endInDays: number, extra: Partial<Member> = {}): Member {
  return {
    id, fullName: id, gender: "male", phoneNumber: "0100", subscriptionPrice: 0, subscriptionStartDate: todayText(),
    subscriptionEndDate: addDays(todayText(), endInDays), packageId: null, offerId: null, qrCode: null, qrCardFee: 0,
    vipStatus: 0, totalLoyaltyPoints: 0, paidAmount: 0, remainingAmount: 0, paymentStatus: "paid", photo: null,
    birthDate: null, goal: null, notes: null, discountAmount: 0, createdAt: 0, sessionsTotal: 0, sessionsUsed: 0,
    blocked: 0, blockReason: null, frozenUntil: null, lastVisit: now, visits30d: 0, totalVisits: 0, ...extra,
  };
}

const product = (id: string, stockQuantity: number, minStockAlert: number, active?: number): StockProduct =>
  ({ id, name: id, stockQuantity, minStockAlert, ...(active === undefined ? {} : { active }) });

const birthdayToday = `1990-${toDateText(new Date(now)).slice(5)}`;

const members = [
  member("ends-today-absent", 0, { lastVisit: now - 20 * dayMs }),
  member("in-3-days", 3),
  member("in-4-days", 4, { lastVisit: null }),
  member("ended-7", -7),
  member("ended-8", -8, { lastVisit: null }),
  member("small-debt", 30, { remainingAmount: 50 }),
  member("big-debt", 30, { remainingAmount: 400, birthDate: birthdayToday }),
];

const input = { members, riskSetting: undefined, canViewMembers: true, lowStock: [] as StockProduct[], now };

describe("the bell's alerts", () => {
  it("sorts members into groups, each member in every group it meets", () => {
    const { groups } = computeAlerts(input);
    expect(groups.map((group) => [group.key, group.members.map((m) => m.id)])).toEqual([
      ["today", ["ends-today-absent"]],
      ["soon", ["in-3-days"]],
      ["expired", ["ended-7"]],
      ["debts", ["big-debt", "small-debt"]],
      ["risk", ["ends-today-absent", "in-4-days"]],
      ["birthday", ["big-debt"]],
    ]);
    const detail = Object.fromEntries(groups.map((group) => [group.key, group.detail(group.members[group.members.length - 1])]));
    expect(detail).toEqual({
      today: "Ends today", soon: "3 days left", expired: "Expired 7 days ago", debts: "Due 50 EGP",
      risk: "Last visit: Never visited", birthday: "🎂 Birthday today",
    });
    expect(groups.find((group) => group.key === "risk")?.label).toBe("Absent for more than 10 days");
  });

  it("counts ending, ended and birthday members and low stock, not balances or absences", () => {
    const lowStock = [product("water", 0, 0)];
    expect(computeAlerts({ ...input, lowStock }).total).toBe(1 + 1 + 1 + 1 + 1);
  });

  it("reads the absence threshold from the settings, 10 when empty", () => {
    expect([riskDaysOf(undefined), riskDaysOf(""), riskDaysOf("21")]).toEqual([10, 10, 21]);
    const { groups } = computeAlerts({ ...input, riskSetting: "30" });
    expect(groups.find((group) => group.key === "risk")?.members.map((m) => m.id)).toEqual(["in-4-days"]);
  });

  it("without members:view lists only the low stock, which is then the whole count", () => {
    const lowStock = [product("bar", 3, 5), product("water", 0, 0)];
    expect(computeAlerts({ ...input, canViewMembers: false, lowStock })).toEqual({ groups: [], lowStock, total: 2 });
  });

  it("keeps the products on sale at or below their alert level, in order", () => {
    const products = [product("bar", 3, 5), product("full", 6, 5), product("edge", 5, 5, 1), product("gone", 0, 0), product("old", 0, 5, 0)];
    const low = lowStockOf(products);
    expect(low.map((p) => p.id)).toEqual(["bar", "edge", "gone"]);
    expect(low.map(stockChip)).toEqual([
      { text: "3 left", danger: false }, { text: "5 left", danger: false }, { text: "Out of stock", danger: true },
    ]);
  });

  it.each([
    [0, "", "Alerts"], [7, "7", "Alerts — 7"], [99, "99", "Alerts — 99"], [100, "99+", "Alerts — 100"],
  ])("a total of %i shows %j on the badge and is named %j", (total, badge, label) => {
    if (total > 0) expect(badgeText(total)).toBe(badge);
    expect(bellLabel(total)).toBe(label);
  });
});

describe("the bell's rules at their edges", () => {
  const keysOf = (one: Member, extra: Partial<Parameters<typeof computeAlerts>[0]> = {}) =>
    computeAlerts({ ...input, members: [one], ...extra }).groups.map((group) => group.key);

  it.each([
    [4, []],
    [3, ["soon"]],
    [1, ["soon"]],
    [0, ["today"]],
    [-1, ["expired"]],
    [-7, ["expired"]],
    [-8, []],
  ])("a subscription ending in %i days is in %j", (endInDays, keys) => {
    expect(keysOf(member("m", endInDays))).toEqual(keys);
  });

  it("shows the days left and the days since the end", () => {
    const details = [member("a", 1), member("b", -3)].map((one) => {
      const [group] = computeAlerts({ ...input, members: [one] }).groups;
      return group.detail(one);
    });
    expect(details).toEqual(["1 days left", "Expired 3 days ago"]);
  });

  it.each([
    ["exactly the threshold", 14 * dayMs, []],
    ["a millisecond more", 14 * dayMs + 1, ["risk"]],
    ["never", null, ["risk"]],
  ])("counts as absent after %s away, while the subscription runs", (_, away, keys) => {
    const lastVisit = away === null ? null : now - away;
    expect(keysOf(member("m", 10, { lastVisit }), { riskSetting: "14" })).toEqual(keys);
  });

  it.each([
    ["2 days ago", 2 * dayMs, []],
    ["exactly the threshold ago", 14 * dayMs, []],
    ["a millisecond more ago", 14 * dayMs + 1, ["risk"]],
  ])("counts a member who never came and joined %s from joining", (_, joined, keys) => {
    expect(keysOf(member("m", 10, { lastVisit: null, createdAt: now - joined }), { riskSetting: "14" })).toEqual(keys);
  });

  it("leaves an ended subscription out of the absences, however long away", () => {
    expect(keysOf(member("m", -1, { lastVisit: null }))).toEqual(["expired"]);
  });

  it.each<[string | undefined, number]>([
    [undefined, 10], ["", 10], ["  ", 10], ["abc", 10], ["0", 10], ["-3", 10], ["14", 14],
  ])("reads at_risk_days %j as %i days, in the rule and in the label", (setting, days) => {
    expect(riskDaysOf(setting)).toBe(days);
    const away = member("m", 10, { lastVisit: now - days * dayMs - 1 });
    const [risk] = computeAlerts({ ...input, members: [away], riskSetting: setting }).groups;
    expect(risk.label).toBe(`Absent for more than ${days} days`);
  });

  it("counts a member once per counted group, never for a balance or an absence", () => {
    const both = member("ends-on-birthday", 0, { birthDate: birthdayToday, remainingAmount: 80, lastVisit: null });
    const { groups, total } = computeAlerts({ ...input, members: [both], lowStock: [product("gone", 0, 0)] });
    expect(groups.map((group) => group.key)).toEqual(["today", "debts", "risk", "birthday"]);
    expect(total).toBe(2 + 1);
  });

  it("matches a birthday by month and day whatever the year, and not the day after", () => {
    const tomorrow = addDays(todayText(), 1).slice(5);
    const keys = (birthDate: string) => keysOf(member("m", 30, { birthDate }));
    expect(keys(`2001-${todayText().slice(5)}`)).toEqual(["birthday"]);
    expect(keys(`2001-${tomorrow}`)).toEqual([]);
  });
});

describe("messaging from the bell", () => {
  it("writes to the whole group of 60, not the 50 listed, or to one member, on the group's category", () => {
    const crowd = Array.from({ length: 60 }, (_, i) => member(`soon-${i}`, 2));
    const [soon] = computeAlerts({ ...input, members: crowd }).groups;
    expect(soon.members).toHaveLength(60);
    const all = groupMessageRequest(soon);
    expect(all.members).toHaveLength(60);
    expect(all.defaultCategory).toBe("renewal");
    expect(groupMessageRequest(soon, crowd[7])).toEqual({ members: [crowd[7]], defaultCategory: "renewal" });
  });

  it("starts each group on its own category", () => {
    const { groups } = computeAlerts(input);
    expect(groups.map((group) => [group.key, groupMessageRequest(group).defaultCategory])).toEqual([
      ["today", "renewal"], ["soon", "renewal"], ["expired", "expired"], ["debts", "debt"], ["risk", "absence"], ["birthday", "birthday"],
    ]);
  });
});

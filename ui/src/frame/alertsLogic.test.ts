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

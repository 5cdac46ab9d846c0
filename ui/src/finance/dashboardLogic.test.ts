import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { formatDate, weekdayName } from "../shared/format";
import {
  cellOpacity, checklistPercent, checklistSteps, countChip, dashboardScope, dayAxisLabel, expiringDetail, goalView, greeting,
  heatmapHours, heatmapPeakText, kpiCards, leaderboardMessageRequest, listMessageRequest, lowStockDetail, sessionsLeftDetail,
  churnMessageRequest, topProductLines, todaysWork, trend, type ChecklistInput, type DashboardData, type DashboardMemberItem,
  type LeaderboardRow,
} from "./dashboardLogic";
import type { Member } from "../members/types";

beforeAll(() => applyLanguage("en"));
afterAll(() => applyLanguage("ar"));

const nothing: DashboardData = {
  widgets: [], totalMembers: null, activeMembers: null, expiredMembers: null, checkinsToday: null, checkinsYesterday: null,
  checkinsWeek: null, insideNow: null, newMembersToday: null, newMembersMonth: null, renewalsMonth: null, expiring7: null,
  expiringToday: null, revenueToday: null, revenueYesterday: null, revenueMonth: null, revenueLastMonth: null, expensesMonth: null,
  posToday: null, posMonth: null, debtsTotal: null, debtors: null, monthlyTarget: null, revenueSeries: null, checkinsSeries: null,
  heatmap: null, expiring: null, recentlyExpired: null, atRisk: null, debts: null, birthdays: null, recentCheckins: null,
  lowStock: null, topProducts: null, packagesSplit: null, leaderboard: null, frozenNow: null, lowSessions: null,
};

const member = (id: string, endDate: string): DashboardMemberItem => ({
  id, name: `Member ${id}`, phone: "01000000000", photo: null, endDate, remaining: 0, lastVisit: null, extra: null,
});

const emptyHeatmap = (): number[][] => Array.from({ length: 7 }, () => Array<number>(24).fill(0));

describe("trend of a key figure", () => {
  it.each([
    ["rising", 150, 100, 50],
    ["falling", 50, 100, -50],
    ["unchanged counts as rising", 100, 100, 0],
    ["against a negative day (refunds)", 100, -50, 300],
    ["no previous figure", 100, 0, undefined],
    ["figure not sent", null, 100, undefined],
    ["previous not sent", 100, null, undefined],
  ] as const)("%s", (_, current, previous, expected) => {
    expect(trend(current, previous)).toBe(expected);
  });
});

describe("monthly target", () => {
  it("3,000 of 10,000 on day 10 of a 30-day month: 30 %, projected 9,000, short of the target", () => {
    expect(goalView(3_000, 10_000, new Date(2026, 10, 10, 15))).toEqual({ bar: 30, percent: 30, projection: 9_000, reaches: false });
  });
  it("caps the bar at 100 % and marks a projection that reaches the target", () => {
    const view = goalView(12_000, 10_000, new Date(2026, 1, 28));
    expect(view).toMatchObject({ bar: 100, percent: 100, projection: 12_000, reaches: true });
  });
  it("counts the month's own days and rounds the projection half up", () => {
    // February 2028 has 29 days: 1,001 / 2 × 29 = 14,514.5.
    expect(goalView(1_001, 20_000, new Date(2028, 1, 2))?.projection).toBe(14_515);
  });
  it("shows no progress without a target", () => {
    expect(goalView(3_000, 0, new Date())).toBeNull();
  });
});

describe("heat map", () => {
  it("leaves out the small hours while no day has a visit in them", () => {
    const map = emptyHeatmap();
    map[2][18] = 4;
    expect(heatmapHours(map)).toEqual(Array.from({ length: 18 }, (_, i) => i + 6));
  });
  it("shows every hour once one visit falls at 3 AM", () => {
    const map = emptyHeatmap();
    map[5][3] = 1;
    expect(heatmapHours(map)).toHaveLength(24);
  });
  it("names nothing without visits", () => {
    expect(heatmapPeakText(emptyHeatmap())).toBeNull();
  });
  it("names a single peak without the per-period words", () => {
    const map = emptyHeatmap();
    map[1][18] = 9;
    map[1][19] = 3;
    expect(heatmapPeakText(map)).toEqual({
      headline: "Highest total attendance 9 visits",
      cells: [`${weekdayName(1)} from 6 PM to 7 PM`],
      more: null,
    });
  });
  it("names three of four tied cells from Saturday on and counts the fourth; 11 PM runs to 12 AM", () => {
    const map = emptyHeatmap();
    map[0][23] = 5;
    map[6][7] = 5;
    map[3][10] = 5;
    map[6][20] = 5;
    map[4][8] = 2;
    const peak = heatmapPeakText(map);
    expect(peak?.headline).toBe("Highest total attendance 5 visits per peak period");
    expect(peak?.cells).toEqual([
      `${weekdayName(6)} from 7 AM to 8 AM`,
      `${weekdayName(6)} from 8 PM to 9 PM`,
      `${weekdayName(0)} from 11 PM to 12 AM`,
    ]);
    expect(peak?.more).toBe("and other periods with the same count (1)");
  });
  it("shades a cell by its share of the peak", () => {
    expect(cellOpacity(0, 10)).toBe(0);
    expect(cellOpacity(10, 10)).toBeCloseTo(1);
    expect(cellOpacity(5, 10)).toBeCloseTo(0.56);
  });
});

describe("count chip of a member list", () => {
  it.each([
    ["a total above the rows", 30, 42, true, "30 of 42"],
    ["a total equal to the rows", 5, 5, true, "Showing 5"],
    ["a target page and no total", 7, undefined, true, "Showing 7"],
    ["neither", 3, undefined, false, "3"],
    ["a total but no target", 2, 9, false, "2 of 9"],
  ] as const)("%s", (_, length, total, hasTarget, expected) => {
    expect(countChip(length, total, hasTarget)).toBe(expected);
  });
});

describe("Today's work", () => {
  const data: DashboardData = {
    ...nothing,
    expiringToday: 4,
    expiring: [
      member("a", "2026-12-14"), member("b", "2026-12-14"), member("c", "2026-12-15"),
      member("d", "2026-12-14"), member("e", "2026-12-14"),
    ],
  };
  const fetched = new Date(2026, 11, 14, 23, 50).getTime();

  it("names today's ending members, at most three", () => {
    const work = todaysWork(data, fetched, new Date(2026, 11, 14, 23, 55).getTime());
    expect(work).toMatchObject({ dataDate: "2026-12-14", fromToday: true, title: "Subscriptions ending today" });
    expect(work?.members.map((item) => item.id)).toEqual(["a", "b", "d"]);
  });
  it("read after midnight, names the data's own day and is no longer today's", () => {
    const work = todaysWork(data, fetched, new Date(2026, 11, 15, 0, 5).getTime());
    expect(work?.fromToday).toBe(false);
    expect(work?.title).toBe(`Subscriptions ending on ${formatDate("2026-12-14")}`);
    expect(work?.members.map((item) => item.id)).toEqual(["a", "b", "d"]);
  });
  it("is left out when the ending count is not sent", () => {
    expect(todaysWork(nothing, fetched, fetched)).toBeNull();
  });
});

describe("key figure cards", () => {
  it("shows none without widgets", () => {
    expect(kpiCards(nothing)).toEqual([]);
  });
  it("keeps the screen's order and words the hints", () => {
    const data: DashboardData = {
      ...nothing,
      widgets: [
        "kpi_members", "kpi_checkins", "kpi_new_members", "kpi_expiring", "kpi_revenue_today", "kpi_revenue_month", "kpi_pos_today", "kpi_debts",
      ],
      totalMembers: 10, activeMembers: 7, expiredMembers: 3, frozenNow: 2, checkinsToday: 4, checkinsYesterday: 0, checkinsWeek: 20,
      newMembersToday: 1, newMembersMonth: 5, renewalsMonth: 2, expiring7: 3, expiringToday: 1, revenueToday: 500,
      revenueYesterday: 0, revenueMonth: 3_000, revenueLastMonth: 2_000, expensesMonth: 800, debtsTotal: 900, debtors: 2,
      posToday: 120, posMonth: 1_450,
    };
    const cards = kpiCards(data);
    expect(cards.map((card) => card.widget)).toEqual([
      "kpi_revenue_today", "kpi_revenue_month", "kpi_checkins", "kpi_members", "kpi_new_members", "kpi_expiring", "kpi_pos_today",
      "kpi_debts",
    ]);
    const byWidget = Object.fromEntries(cards.map((card) => [card.widget, card]));
    expect(byWidget.kpi_revenue_today.trend).toBeUndefined();
    expect(byWidget.kpi_revenue_month.trend).toBe(50);
    expect(byWidget.kpi_revenue_month.hint).toMatch(/^Net after expenses 2,200 /);
    expect(byWidget.kpi_members.hint).toBe("of 10 members • 3 expired • 2 frozen");
    expect(byWidget.kpi_members.trend).toBeUndefined();
    expect(byWidget.kpi_new_members.hint).toBe("1 today • 2 renewals");
    expect(byWidget.kpi_new_members.link).toBeUndefined();
    expect(byWidget.kpi_expiring.link?.to).toBe("/members?audience=expiring");
    expect(byWidget.kpi_pos_today).toMatchObject({
      title: "Store sales today", value: "120 EGP", hint: "After refunds • 1,450 EGP this month", link: { to: "/sales", page: "sales" },
    });
    expect(kpiCards({ ...data, frozenNow: 0 }).find((card) => card.widget === "kpi_members")?.hint).toBe("of 10 members • 3 expired");
  });
});

describe("the store's lists", () => {
  const row = (label: string | null, amount: number, count: number) => ({ key: `p-${label}`, label, amount, count });
  it("ranks the best sellers against the first one's count", () => {
    expect(topProductLines([row("Water", 90, 9), row(null, 30, 3)])).toEqual([
      { rank: 1, label: "Water", detail: "9 items • 90 EGP", bar: 100 },
      { rank: 2, label: "p-null", detail: "3 items • 30 EGP", bar: (3 / 9) * 100 },
    ]);
    expect(topProductLines([row("Free", 0, 0)])[0].bar).toBe(0);
  });
  it.each([[0, "Out of stock"], [-2, "Out of stock"], [3, "3 left"]])("stock %i reads %j", (amount, text) => {
    expect(lowStockDetail(row("Bar", amount, 5))).toBe(text);
  });
});

describe("list details", () => {
  it.each([
    ["2026-12-12", "Expired 2 days ago"],
    ["2026-12-14", "Today"],
    ["2026-12-21", "7 days left"],
    ["2027-01-02", "19 days left"],
  ])("ending %s read on 2026-12-14", (endDate, text) => {
    expect(expiringDetail(endDate, "2026-12-14")).toBe(text);
  });
  it.each([
    ["not loaded", undefined, "done"],
    ["used up", { sessionsTotal: 8, sessionsUsed: 8 }, "done"],
    ["over-used", { sessionsTotal: 8, sessionsUsed: 9 }, "done"],
    ["two left", { sessionsTotal: 12, sessionsUsed: 10 }, "2 left"],
  ])("sessions %s", (_, loaded, text) => {
    expect(sessionsLeftDetail(loaded)).toBe(text);
  });
  it("labels a day's point by day and month but keeps years apart", () => {
    expect(dayAxisLabel("2026-12-31")).toBe("31/12");
    expect(dayAxisLabel("2027-01-01")).toBe("01/01");
  });
});

describe("greeting and scope", () => {
  it.each([[0, "Good morning"], [11, "Good morning"], [12, "Good evening"], [17, "Good evening"], [18, "Good evening"], [23, "Good evening"]])(
    "hour %i", (hour, text) => expect(greeting(hour)).toBe(text),
  );
  it("uses two Arabic evening greetings", () => {
    applyLanguage("ar");
    expect(greeting(13)).not.toBe(greeting(20));
    applyLanguage("en");
  });
  it("changes with the user, the gender scope, the super-admin flag and the permissions, not their order", () => {
    const user = { id: "u1", genderScope: "all", isSuperAdmin: false };
    const base = dashboardScope(user, ["b:view", "a:view"]);
    expect(dashboardScope(user, ["a:view", "b:view"])).toBe(base);
    expect(dashboardScope({ ...user, id: "u2" }, ["a:view", "b:view"])).not.toBe(base);
    expect(dashboardScope({ ...user, genderScope: "female" }, ["a:view", "b:view"])).not.toBe(base);
    expect(dashboardScope({ ...user, isSuperAdmin: true }, ["a:view", "b:view"])).not.toBe(base);
    expect(dashboardScope(user, ["a:view"])).not.toBe(base);
  });
});

describe("setup checklist", () => {
  const ready: ChecklistInput = { hasBranding: true, packages: 1, users: 2, members: 1, ownerPhone: "0100", kioskTried: true };
  it("is done for a club with two users, a package, a member, an owner phone and the kiosk tried", () => {
    expect(checklistSteps(ready).every((step) => step.done)).toBe(true);
  });
  it.each([
    ["one user", { users: 1 }, 2],
    ["users not read", { users: null }, 2],
    ["owner phone cleared", { ownerPhone: "  " }, 4],
    ["no branding", { hasBranding: false }, 0],
    ["kiosk not tried", { kioskTried: false }, 5],
  ] as const)("opens a step for %s", (_, change, open) => {
    const steps = checklistSteps({ ...ready, ...change });
    expect(steps.findIndex((step) => !step.done)).toBe(open);
    expect(checklistPercent(steps)).toBe(83);
  });
});

describe("whom a WhatsApp action writes to", () => {
  const loaded = (id: string, phoneNumber: string) => ({ id, fullName: `Member ${id}`, phoneNumber }) as Member;
  const membersById = new Map([
    ["ok", loaded("ok", "01012345678")],
    ["dashes", loaded("dashes", "010-123-45")],
    ["indic", loaded("indic", "٠١٠١٢٣٤٥٦٧٨")],
    ["second", loaded("second", "+20 100 000 0000")],
  ]);
  // The list's own phone always looks valid: only the loaded record decides.
  const listed = (...ids: string[]) => ids.map((id) => member(id, "2026-12-20"));

  it.each([
    ["expiring", "renewal", undefined],
    ["recentlyExpired", "expired", undefined],
    ["lowSessions", "renewal", "حصصك قربت تخلص"],
    ["atRisk", "absence", undefined],
    ["debts", "debt", undefined],
    ["birthdays", "birthday", undefined],
  ] as const)("%s starts on %s", (list, category, title) => {
    expect(listMessageRequest(list, listed("ok"), membersById)).toEqual({
      members: [membersById.get("ok")], defaultCategory: category, defaultTemplateTitle: title,
    });
  });

  it("offers nothing on the latest check-ins", () => {
    expect(listMessageRequest("recentCheckins", listed("ok"), membersById)).toBeNull();
  });

  it("takes loaded members with 9 ASCII digits, in the list's order, once each; unknown ids and short or Arabic-Indic numbers stay out", () => {
    const request = listMessageRequest("debts", listed("second", "unknown", "dashes", "ok", "indic", "second"), membersById);
    expect(request?.members.map((m) => m.id)).toEqual(["second", "ok"]);
  });

  it("has no action when nobody listed can be reached", () => {
    expect(listMessageRequest("atRisk", listed("dashes", "indic", "unknown"), membersById)).toBeNull();
    expect(listMessageRequest("atRisk", [], membersById)).toBeNull();
    expect(listMessageRequest("atRisk", null, membersById)).toBeNull();
  });

  it("wins churning members back with the come-back offer, dropping ids not loaded", () => {
    expect(churnMessageRequest(["unknown", "indic", "ok"], membersById)).toEqual({
      members: [membersById.get("indic"), membersById.get("ok")],
      defaultCategory: "absence",
      defaultTemplateTitle: "وحشتنا — رجّعناك بعرض",
    });
  });

  it("congratulates the leaderboard as loaded, leaving numbers to the composer", () => {
    const row = (memberId: string) => ({ memberId, name: memberId, phone: "", photo: null, visits: 9, days: 9 }) as LeaderboardRow;
    expect(leaderboardMessageRequest([row("ok"), row("gone"), row("dashes")], membersById)).toEqual({
      members: [membersById.get("ok"), membersById.get("dashes")],
      defaultCategory: "milestone",
      defaultTemplateTitle: "متصدر لوحة الشرف",
    });
  });
});

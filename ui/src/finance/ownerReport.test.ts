import { describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { buildOwnerReport, prepareOwnerReport, type OwnerReportFacts } from "./ownerReport";

applyLanguage("en");

// Friday 7 March 2025, 21:30 on this computer's clock.
const now = new Date(2025, 2, 7, 21, 30);
const at = (day: number, hour: number) => new Date(2025, 2, day, hour).getTime();

const richDay: OwnerReportFacts = {
  now,
  brand: "Iron Temple",
  report: {
    totals: {
      checkins: 1042, uniqueVisitors: 37, newMembers: 3, renewals: 5, subscriptionIncome: 4500, posIncome: 350,
      otherIncome: 200, refunds: 100, expenses: 600, income: 4950, net: 4350, cashIncome: 3000, cashExpenses: 600,
      expectedCash: 2400, transactions: 12,
    },
    byMethod: [
      { key: "cash", label: null, amount: 3000, count: 8 },
      { key: "card", label: null, amount: 1500, count: 3 },
      { key: "vodafone", label: null, amount: 450, count: 1 },
    ],
  },
  closings: [
    { userName: "Sara", countedCash: 1200, difference: 0, createdAt: at(7, 20) },
    { userName: null, countedCash: 900, difference: 50, createdAt: at(7, 15) },
    { userName: "Omar", countedCash: 800, difference: -25, createdAt: at(7, 0) },
    { userName: "Late shift", countedCash: 700, difference: 0, createdAt: at(6, 23) },
  ],
  leads: [
    { status: "new", createdAt: at(7, 9), updatedAt: at(7, 9) },
    { status: "won", createdAt: at(5, 9), updatedAt: at(7, 11) },
    { status: "won", createdAt: at(4, 9), updatedAt: at(6, 23) },
    { status: "lost", createdAt: at(6, 9), updatedAt: at(7, 12) },
  ],
  churn: [{ level: "high" }, { level: "medium" }, { level: "high" }],
  members: [
    { subscriptionEndDate: "2025-03-08", remainingAmount: 200 },
    { subscriptionEndDate: "2025-03-08" },
    { subscriptionEndDate: "2025-03-09", remainingAmount: 150 },
    { subscriptionEndDate: "2025-03-07", remainingAmount: 0 },
  ],
};

describe("buildOwnerReport", () => {
  it("sums a busy day up line by line", () => {
    expect(buildOwnerReport(richDay).split("\n")).toEqual([
      "📊 *Daily report Friday Mar 7* — Iron Temple",
      "",
      "👥 Attendance: *1,042* check-ins (37 members)",
      "🆕 New members: *3*  •  🔁 Renewals: *5*",
      "",
      "💰 Revenue: *4,950 EGP*",
      "   • Subscriptions: 4,500 EGP",
      "   • Store (before refunds): 350 EGP",
      "   • Other income: 200 EGP",
      "   • Refunds: -100 EGP",
      "💸 Expenses: *600 EGP*",
      "✅ Net: *4,350 EGP*",
      "💳 Cash: 3,000 EGP  •  Card: 1,500 EGP  •  vodafone: 450 EGP",
      "🏦 Expected cash in the drawer: *2,400 EGP*",
      "",
      "🧾 Shift closings:",
      "   • Sara: 1,200 EGP — balanced ✅",
      "   • Staff: 900 EGP — over by 50 EGP",
      "   • Omar: 800 EGP — short by 25 EGP ⚠️",
      "",
      "⏰ Subscriptions ending tomorrow: *2*",
      "💳 Total balances due: 350 EGP",
      "🎯 Leads today: *1*  •  Signed up: *1*",
      "📡 Members at risk of quitting: *2* — need a message",
      "",
      "_Sent from Iron Temple_",
    ]);
  });

  const quietTotals = { ...richDay.report.totals, posIncome: 0, otherIncome: 0, refunds: 0 };
  const cashOnly = [{ key: "cash", label: null, amount: 3000, count: 8 }];

  it.each<[string, Partial<OwnerReportFacts>, string[], string[]]>([
    [
      "no store sales, other income or refunds",
      { report: { totals: quietTotals, byMethod: richDay.report.byMethod } },
      ["   • Subscriptions: 4,500 EGP"],
      ["Store (", "Other income:", "Refunds:"],
    ],
    ["a day paid in one method only", { report: { ...richDay.report, byMethod: cashOnly } }, ["💳 Total balances due"], ["💳 Cash"]],
    ["no payment at all", { report: { ...richDay.report, byMethod: [] } }, ["🏦 Expected cash"], ["💳 Cash"]],
    [
      "only yesterday's closing after 22:00",
      { closings: [{ userName: "Late shift", countedCash: 700, difference: 0, createdAt: at(6, 23) }] },
      ["🏦 Expected cash in the drawer: *2,400 EGP*\n\n⏰"],
      ["🧾", "Late shift"],
    ],
    ["a closing at midnight sharp counts for today", { closings: [richDay.closings![2]] }, ["   • Omar: 800 EGP"], []],
    ["closings not read (no cashbox:view)", { closings: null }, [], ["🧾"]],
    ["leads not read", { leads: null }, ["📡"], ["🎯"]],
    ["leads of other days only", { leads: [richDay.leads![2]] }, [], ["🎯"]],
    ["a lead won today but recorded earlier", { leads: [richDay.leads![1]] }, ["🎯 Leads today: *0*  •  Signed up: *1*"], []],
    ["churn radar not read", { churn: null }, ["🎯"], ["📡"]],
    ["nobody at high risk", { churn: [{ level: "medium" }] }, [], ["📡"]],
    ["no members loaded", { members: [] }, ["🏦"], ["⏰", "💳 Total balances due"]],
    [
      "balances that cancel out to zero",
      { members: [{ subscriptionEndDate: "2025-03-08", remainingAmount: 100 }, { subscriptionEndDate: "", remainingAmount: -100 }] },
      ["⏰ Subscriptions ending tomorrow: *1*"],
      ["💳 Total balances due"],
    ],
  ])("%s", (_case, change, present, absent) => {
    const text = buildOwnerReport({ ...richDay, ...change });
    for (const part of present) expect(text).toContain(part);
    for (const part of absent) expect(text).not.toContain(part);
    expect(text.startsWith("📊 *Daily report Friday Mar 7*")).toBe(true);
    expect(text.endsWith("\n\n_Sent from Iron Temple_")).toBe(true);
  });

  it("counts tomorrow across the end of a month", () => {
    const text = buildOwnerReport({
      ...richDay,
      now: new Date(2025, 1, 28, 22, 0),
      members: [{ subscriptionEndDate: "2025-03-01" }, { subscriptionEndDate: "2025-02-29" }],
    });
    expect(text).toContain("⏰ Subscriptions ending tomorrow: *1*");
  });
});

const emptyReport = { totals: { ...richDay.report.totals }, byMethod: richDay.report.byMethod };

type Answers = Record<string, () => Promise<unknown>>;

function stubbedCalls(answers: Answers) {
  const call = vi.fn((name: string) => (answers[name] ?? (() => Promise.reject(new Error(`Command ${name} not found`))))());
  return call;
}

const allPermissions = () => true;
const answering: Answers = {
  get_cash_report: () => Promise.resolve(emptyReport),
  get_shift_closings: () => Promise.resolve(richDay.closings),
  get_leads: () => Promise.resolve(richDay.leads),
  get_churn_radar: () => Promise.resolve(richDay.churn),
};

describe("prepareOwnerReport", () => {
  const sources = { brand: "Iron Temple", members: richDay.members, now, tzOffset: 120 };

  it("asks today's cash report of every user, then the closings, leads and churn radar", async () => {
    const call = stubbedCalls(answering);
    const text = await prepareOwnerReport({ ...sources, call: call as never, hasPermission: allPermissions });
    expect(call.mock.calls).toEqual([
      ["get_cash_report", { from: new Date(2025, 2, 7).getTime(), to: new Date(2025, 2, 8).getTime(), tzOffset: 120, userId: null }],
      ["get_shift_closings", { limit: 30 }],
      ["get_leads"],
      ["get_churn_radar", { tzOffset: 120, limit: 500 }],
    ]);
    expect(text).toBe(buildOwnerReport({ ...richDay, report: emptyReport }));
  });

  it.each<[string, string[], Answers, string[], string[]]>([
    ["a viewer of reports without cashbox:view or leads:view", ["reports:view"], answering, ["get_cash_report", "get_churn_radar"], ["🧾", "🎯"]],
    ["a cashier who sees their own closings", ["cashbox:view", "leads:view"], answering, ["get_cash_report", "get_shift_closings", "get_leads", "get_churn_radar"], []],
    [
      "growth not there yet",
      ["cashbox:view", "leads:view"],
      { get_cash_report: answering.get_cash_report, get_shift_closings: answering.get_shift_closings },
      ["get_cash_report", "get_shift_closings", "get_leads", "get_churn_radar"],
      ["🎯", "📡"],
    ],
    [
      "closings refused",
      ["cashbox:view"],
      { ...answering, get_shift_closings: () => Promise.reject(new Error("PERMISSION_DENIED:cashbox:view")) },
      ["get_cash_report", "get_shift_closings", "get_churn_radar"],
      ["🧾"],
    ],
  ])("%s", async (_case, held, answers, asked, leftOut) => {
    const call = stubbedCalls(answers);
    const hasPermission = (key: string, action = "view") => held.includes(`${key}:${action}`);
    const text = await prepareOwnerReport({ ...sources, call: call as never, hasPermission });
    expect(call.mock.calls.map(([name]) => name)).toEqual(asked);
    for (const part of leftOut) expect(text).not.toContain(part);
    expect(text).toContain("🏦 Expected cash in the drawer");
  });

  it("fails as a whole when the cash report fails", async () => {
    const call = stubbedCalls({ ...answering, get_cash_report: () => Promise.reject(new Error("database is locked")) });
    await expect(prepareOwnerReport({ ...sources, call: call as never, hasPermission: allPermissions })).rejects.toThrow("database is locked");
  });
});

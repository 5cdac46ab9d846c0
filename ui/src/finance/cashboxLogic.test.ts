import { afterEach, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import {
  allStaff, breakdownBars, breakdownPanels, closeShiftArgs, closingDescription, closingDifferenceText, countedAmount,
  countedCashProblem, dailySheetColumns, dailySheetFileName, dailySheetName, dayHeading, loadShift, periodFigures, periodHasActivity,
  periodReportArgs, previewBalance, printedHeader, shiftFigures, staffName, transactionEntries, transactionKey, transactionLines,
  type BreakdownRow, type CashDayRow, type CashReport, type CashTotals, type ExpenseRow, type PaymentRow,
} from "./cashboxLogic";

const emptyDay = (date: string): CashDayRow => ({
  date, checkins: 0, uniqueVisitors: 0, newMembers: 0, renewals: 0, subscriptionIncome: 0, posIncome: 0,
  otherIncome: 0, refunds: 0, expenses: 0, income: 0, net: 0,
});

const zeroTotals: CashTotals = {
  ...emptyDay(""), cashIncome: 0, cashExpenses: 0, expectedCash: 0, transactions: 0,
};

function report(extra: Partial<CashReport> = {}, totals: Partial<CashTotals> = {}): CashReport {
  return {
    from: 0, to: 0, userId: null, days: [], byMethod: [], byKind: [], byUser: [], expensesByCategory: [],
    payments: [], expenses: [], ...extra, totals: { ...zeroTotals, ...totals },
  };
}

const row = (key: string, amount: number, count = 1, label: string | null = null): BreakdownRow => ({ key, label, amount, count });

const payment = (id: string, createdAt: number, extra: Partial<PaymentRow> = {}): PaymentRow => ({
  id, memberId: null, memberName: null, kind: "day_pass", amount: 50, method: "cash", note: null, refId: null,
  userId: "u1", userName: "Salma", createdAt, ...extra,
});

const expense = (id: string, createdAt: number, extra: Partial<ExpenseRow> = {}): ExpenseRow => ({
  id, category: "Rent", amount: 300, method: "cash", note: null, userId: "u1", userName: "Salma", createdAt, ...extra,
});

describe("the count against the expected cash", () => {
  it.each([
    { counted: "", expected: 50, shown: null },
    { counted: "   ", expected: 50, shown: null },
    { counted: "50", expected: 50, shown: { balance: "balanced", text: "The cashbox balances 👌", amount: "0 EGP" } },
    { counted: "40", expected: 50, shown: { balance: "short", text: "Cashbox short", amount: "10 EGP" } },
    { counted: "1200", expected: 1000, shown: { balance: "over", text: "Cashbox over", amount: "200 EGP" } },
    // A drawer that paid out more than it took in expects a negative amount.
    { counted: "0", expected: -30, shown: { balance: "over", text: "Cashbox over", amount: "30 EGP" } },
    // A count that cannot close the shift shows its reason instead of a balance.
    { counted: "-40", expected: 50, shown: null },
  ])("counted $counted against $expected", ({ counted, expected, shown }) => {
    expect(previewBalance(counted, expected)).toEqual(shown);
  });

  it.each([
    ["", null], ["0", 0], ["40", 40], ["-5", -5], ["abc", null], ["1e3", 1000],
  ] as const)("reads %j as %j", (text, value) => {
    expect(countedAmount(text)).toBe(value);
  });

  it.each([
    ["", null],
    ["0", null],
    ["4830", null],
    ["-1", "The cash you counted can't be negative"],
    ["-0.5", "The cash you counted can't be negative"],
    ["12.5", "The cash you counted must be a whole number"],
  ] as const)("a counted cash of %j is refused with %j", (text, problem) => {
    expect(countedCashProblem(text)).toBe(problem);
  });

  it.each([
    { difference: 0, description: "The cashbox balances 👌", history: "Balanced" },
    { difference: 25, description: "over by 25 EGP", history: "Over 25 EGP" },
    { difference: -50, description: "Short by 50 EGP", history: "Short 50 EGP" },
    { difference: -1250, description: "Short by 1,250 EGP", history: "Short 1,250 EGP" },
  ])("a stored difference of $difference", ({ difference, description, history }) => {
    expect(closingDescription(difference)).toBe(description);
    expect(closingDifferenceText(difference)).toBe(history);
  });
});

describe("the requests", () => {
  it("closes the shift up to a second ahead, sending an empty note as none", () => {
    expect(closeShiftArgs(1_000, 40, "", 5_000, 120)).toEqual({ from: 1_000, to: 6_000, tzOffset: 120, countedCash: 40, note: null });
    expect(closeShiftArgs(1_000, 40, "drawer jammed", 5_000, -300).note).toBe("drawer jammed");
  });

  it("asks the period report for everybody or for the chosen member of staff", () => {
    const period = { from: 10, to: 20, label: "Today" };
    expect(periodReportArgs(period, allStaff, 120)).toEqual({ from: 10, to: 20, tzOffset: 120, userId: null });
    expect(periodReportArgs(period, "u7", 120).userId).toBe("u7");
  });

  // The shift's reads depend on each other: a failure stops the run and keeps what came before it.
  it.each([
    { failing: null, calls: ["get_open_shift_start", "get_cash_report", "get_shift_closings"], kept: ["start", "report", "closings"] },
    { failing: "get_open_shift_start", calls: ["get_open_shift_start"], kept: [] },
    { failing: "get_cash_report", calls: ["get_open_shift_start", "get_cash_report"], kept: ["start"] },
    { failing: "get_shift_closings", calls: ["get_open_shift_start", "get_cash_report", "get_shift_closings"], kept: ["start", "report"] },
  ])("loads the shift when $failing fails", async ({ failing, calls, kept }) => {
    const answers: Record<string, unknown> = { get_open_shift_start: 7_000, get_cash_report: report(), get_shift_closings: [] };
    const call = vi.fn(async (name: string, args: Record<string, unknown>) => {
      void args;
      if (name === failing) throw new Error("database is locked");
      return answers[name];
    });
    const load = await loadShift(call as never, "u1", 120, () => 100_000);
    expect(call.mock.calls.map(([name]) => name)).toEqual(calls);
    expect(Object.keys(load)).toEqual(kept);
    if (calls.length > 1) {
      expect(call.mock.calls[1][1]).toEqual({ from: 7_000, to: 160_000, tzOffset: 120, userId: "u1" });
    }
    if (calls.length > 2) expect(call.mock.calls[2][1]).toEqual({ limit: 50 });
  });
});

describe("the figures", () => {
  it("count the shift's subscriptions and renewals together", () => {
    const figures = shiftFigures(report({}, { income: 950, transactions: 3, expenses: 100, checkins: 4, newMembers: 2, renewals: 5 }));
    expect(figures.map(({ label, value, hint }) => [label, value, hint])).toEqual([
      ["Total you collected", "950 EGP", "3 transactions"],
      ["Expenses you paid", "100 EGP", undefined],
      ["Check-ins you recorded", "4", undefined],
      ["Subscriptions & renewals", "7", "2 new • 5 renewals"],
    ]);
  });

  it.each([
    { refunds: 0, otherIncome: 0, expensesHint: undefined, storeHint: "Before refunds" },
    { refunds: 120, otherIncome: 75, expensesHint: "+ refunds 120 EGP", storeHint: "Before refunds • + 75 EGP other income" },
  ])("hint at refunds $refunds and other income $otherIncome only when there are some; the store's sales are before refunds", ({ refunds, otherIncome, expensesHint, storeHint }) => {
    const figures = periodFigures(report({}, { refunds, otherIncome, subscriptionIncome: 900, uniqueVisitors: 3, checkins: 8 }));
    const hint = (key: string) => figures.find((figure) => figure.key === key)?.hint;
    expect(figures.map((figure) => figure.label)).toEqual([
      "Total income", "Expenses", "Net", "Cash to hand over", "Check-ins", "New subscriptions", "Renewals", "Store sales",
    ]);
    expect(hint("expenses")).toBe(expensesHint);
    expect(hint("pos")).toBe(storeHint);
    expect(hint("newMembers")).toBe("900 EGP subscription revenue");
    expect(hint("checkins")).toBe("3 unique members");
    expect(hint("expectedCash")).toBe("Cash in − cash expenses");
  });
});

describe("the figures' counts", () => {
  afterEach(() => applyLanguage("en"));

  const year = { transactions: 117_997, uniqueVisitors: 20_000, checkins: 550_149, newMembers: 12_045, renewals: 27_370 };
  const single = { transactions: 1, uniqueVisitors: 1, checkins: 1, newMembers: 1, renewals: 1 };
  it.each([
    { language: "en", totals: year, period: ["117,997 transactions", "550,149", "20,000 unique members", "12,045", "27,370"], shift: ["117,997 transactions", "39,415", "12,045 new • 27,370 renewals"] },
    { language: "en", totals: single, period: ["1 transaction", "1", "1 unique member", "1", "1"], shift: ["1 transaction", "2", "1 new • 1 renewal"] },
    { language: "ar", totals: year, period: ["117,997 عملية", "550,149", "20,000 عضو مختلف", "12,045", "27,370"], shift: ["117,997 عملية", "39,415", "12,045 جديد • 27,370 تجديد"] },
  ] as const)("are grouped, and English says one in the singular ($language)", ({ language, totals, period, shift }) => {
    applyLanguage(language);
    const figures = periodFigures(report({}, totals));
    const of = (key: string) => figures.find((figure) => figure.key === key);
    expect([of("income")?.hint, of("checkins")?.value, of("checkins")?.hint, of("newMembers")?.value, of("renewals")?.value]).toEqual(period);
    const mine = shiftFigures(report({}, totals));
    expect([mine[0].hint, mine[3].value, mine[3].hint]).toEqual(shift);
  });
});

describe("the breakdown panels", () => {
  it.each([
    {
      name: "bars measure against the largest amount; a refund row is red",
      rows: [row("cash", 800), row("card", 200), row("refund", -400)], negative: false,
      shown: [[800, 100, false], [200, 25, false], [-400, 50, true]],
    },
    {
      name: "a negative panel shows its amounts below zero, all red",
      rows: [row("Rent", 300), row("Cleaning", 150)], negative: true,
      shown: [[-300, 100, true], [-150, 50, true]],
    },
    { name: "amounts of 0 draw no bar and no division by zero", rows: [row("cash", 0)], negative: false, shown: [[0, 0, false]] },
    { name: "an empty panel has no rows", rows: [], negative: false, shown: [] },
  ])("$name", ({ rows, negative, shown }) => {
    const bars = breakdownBars(rows, (r) => r.key, negative);
    expect(bars.map((bar) => [bar.amount, bar.width, bar.red])).toEqual(shown);
  });

  it("show staff for everybody, with unknown users as old data, and expense categories for one member", () => {
    const cash = report({
      byMethod: [row("cash", 500, 3), row("bitcoin", 20)],
      byKind: [row("day_pass", 300, 6), row("mystery", 20)],
      byUser: [row("u1", 400, 2, "Salma"), row("", 120, 1, null)],
      expensesByCategory: [row("Rent", 300)],
    });
    const all = breakdownPanels(cash, allStaff);
    expect(all.map((panel) => panel.title)).toEqual(["By payment method", "By income type", "By staff member"]);
    expect(all.map((panel) => panel.rows.map((bar) => bar.label))).toEqual([
      ["Cash", "bitcoin"], ["Visitor / day pass", "mystery"], ["Salma", "Old data"],
    ]);
    const one = breakdownPanels(cash, "u1");
    expect(one[2].title).toBe("Expenses by category");
    expect(one[2].rows.map((bar) => [bar.label, bar.amount, bar.red])).toEqual([["Rent", -300, true]]);
  });
});

describe("the daily count", () => {
  it.each([
    { name: "no days", days: [], active: false },
    { name: "only empty days", days: [emptyDay("2026-03-01"), emptyDay("2026-03-02")], active: false },
    { name: "a day with visits and no money", days: [emptyDay("2026-03-01"), { ...emptyDay("2026-03-02"), checkins: 2, uniqueVisitors: 1 }], active: true },
    { name: "a day with only an expense", days: [{ ...emptyDay("2026-03-01"), expenses: 40, net: -40 }], active: true },
    { name: "a day with only a refund", days: [{ ...emptyDay("2026-03-01"), refunds: 40, income: -40, net: -40 }], active: true },
  ])("$name: activity $active", ({ days, active }) => {
    expect(periodHasActivity(days)).toBe(active);
  });

  it("sheets every day, the empty ones too, with figures as numbers", () => {
    const days = [
      { ...emptyDay("2026-03-02"), checkins: 5, uniqueVisitors: 4, newMembers: 1, renewals: 2, subscriptionIncome: 900, posIncome: 60, otherIncome: 50, refunds: 100, expenses: 300, income: 910, net: 610 },
      emptyDay("2026-03-03"),
    ];
    const columns = dailySheetColumns();
    expect(dailySheetName()).toBe("Daily count");
    expect(columns.map((column) => column.header)).toEqual([
      "Date", "Weekday", "Attendance", "Unique members", "New subscriptions", "Renewals", "Subscription revenue", "Store sales",
      "Other income", "Refunds", "Expenses", "Net",
    ]);
    expect(days.map((day) => columns.map((column) => column.value(day)))).toEqual([
      ["2026-03-02", "Monday", 5, 4, 1, 2, 900, 60, 50, 100, 300, 610],
      ["2026-03-03", "Tuesday", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
    ]);
    expect(dayHeading("2026-03-02")).toBe("Monday Mar 2");
  });

  it.each([
    { label: "2026-03-02", empName: "All staff", file: "count-2026-03-02-All staff" },
    { label: "Mar 1 → Mar 5", empName: "Salma", file: "count-Mar 1 → Mar 5-Salma" },
    // Typed names must not make folders or carry control characters into the name.
    { label: "Today", empName: "Ali/Omar\\x\u0007", file: "count-Today-AliOmarx" },
  ])("names the file for $label and $empName", ({ label, empName, file }) => {
    expect(dailySheetFileName(label, empName)).toBe(file);
  });
});

describe("the transactions list", () => {
  it("merges payments and expenses newest first, expenses as money going out", () => {
    const lines = transactionLines({
      payments: [
        payment("p1", 1_000, { memberName: "Walk-in Ali", note: "morning" }),
        payment("p2", 3_000, { kind: "lottery", method: "crypto", userName: null, amount: -20 }),
      ],
      expenses: [expense("e1", 2_000, { note: "March" })],
    });
    expect(lines.map((line) => [line.label, line.customer, line.method, line.employee, line.amount, line.note])).toEqual([
      ["lottery", "", "crypto", "—", -20, null],
      ["Expense: Rent", "", "Cash", "Salma", -300, "March"],
      ["Visitor / day pass", "Walk-in Ali", "Cash", "Salma", 50, "morning"],
    ]);
  });

  // The order a plain stable sort of payments then expenses gives, newest first.
  const sortedOrder = (payments: PaymentRow[], expenses: ExpenseRow[]) =>
    [...payments, ...expenses].sort((a, b) => b.createdAt - a.createdAt).map(transactionKey);

  it.each([
    {
      what: "a shift read oldest first, with payments and expenses at the same moments",
      payments: [payment("a", 1), payment("b", 5), payment("c", 5), payment("d", 9), payment("e", 9)],
      expenses: [expense("x", 0), expense("y", 5), expense("z", 9), expense("w", 12)],
    },
    { what: "only payments", payments: [payment("a", 1), payment("b", 1), payment("c", 2)], expenses: [] },
    { what: "only expenses", payments: [], expenses: [expense("x", 3), expense("y", 3)] },
    { what: "nothing", payments: [], expenses: [] },
    {
      what: "payments out of order",
      payments: [payment("a", 5), payment("b", 1), payment("c", 5)],
      expenses: [expense("x", 2), expense("y", 5)],
    },
    {
      what: "an entry without a time",
      payments: [payment("a", Number.NaN)],
      expenses: [expense("x", 2)],
    },
  ])("lists $what in the order of the sort it stands for", ({ payments, expenses }) => {
    expect(transactionEntries({ payments, expenses }).map(transactionKey)).toEqual(sortedOrder(payments, expenses));
  });

  it("merges a year's entries as the sort would", () => {
    // Many entries per second, as a busy desk makes them, each list oldest first.
    const payments = Array.from({ length: 5_000 }, (_, i) => payment(`p${i}`, Math.floor(i / 3)));
    const expenses = Array.from({ length: 700 }, (_, i) => expense(`e${i}`, Math.floor(i * 2.4)));
    expect(transactionEntries({ payments, expenses }).map(transactionKey)).toEqual(sortedOrder(payments, expenses));
  });
});

describe("names and the printed header", () => {
  const staff: [string, string][] = [["u1", "Salma"], ["u2", "Karim"]];
  it.each([
    { choice: allStaff, name: "All staff" },
    { choice: "u2", name: "Karim" },
    { choice: "u9", name: "Mona Adel" },
  ])("the staff name for $choice is $name", ({ choice, name }) => {
    expect(staffName(choice, staff, "Mona Adel")).toBe(name);
  });

  it("names the period by its first and last day, not the midnight after it", () => {
    const period = { from: new Date(2026, 2, 1).getTime(), to: new Date(2026, 2, 6).getTime(), label: "x" };
    expect(printedHeader("Kestrum", period, "Salma", new Date(2026, 2, 6, 9, 30).getTime())).toEqual({
      title: "Kestrum — Cashbox count",
      line: "Period: Mar 1, 2026 to Mar 5, 2026 • Staff: Salma • Printed: Mar 6 • 09:30 AM",
    });
  });
});

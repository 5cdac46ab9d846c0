import { afterEach, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { uiDictionary } from "../lib/dictionary";
import type { Member, Package } from "../members/types";
import { membersRows } from "../members/dictionary";
import { frameRows } from "../lib/dictionary";
import { toDateText } from "../shared/format";
import type { CashDayRow, CashReport, CashTotals } from "./cashboxLogic";
import { cashboxRows } from "./dictionary/cashbox";
import { dashboardRows } from "./dictionary/dashboard";
import { financeDialogsRows } from "./dictionary/dialogs";
import { expensesRows } from "./dictionary/expenses";
import { ownerReportRows } from "./dictionary/ownerReport";
import { reportsRows } from "./dictionary/reports";
import {
  attendanceFigures, crowdMap, filterSubscriptions, genderCounts, genderShares, hourLabel, membersSheetColumns,
  membersSummary, noSubscriptionFilters, packageNames, packageShares, packageSummaryRows, printedReportHeader, reportPrintTitle, reportTabOrder,
  revenueFigures, revenueFileName, revenuePies, revenueSheetColumns, shareLines, shownReportTabs, staffCollectionRows,
  daysText, subscriptionDays, subscriptionFigures, subscriptionSheetColumns, subscriptionStaffRows, subscriptionSums,
  subscriptionsFileName, topMembersFileName, type AttendanceAnalytics, type ReportSubscriptionRow,
  type SubscriptionFilters, type SubscriptionsReport,
} from "./reportsLogic";

// ---- Fixtures ----

const day = (date: string, extra: Partial<CashDayRow> = {}): CashDayRow => ({
  date, checkins: 0, uniqueVisitors: 0, newMembers: 0, renewals: 0, subscriptionIncome: 0, posIncome: 0,
  otherIncome: 0, refunds: 0, expenses: 0, income: 0, net: 0, ...extra,
});

function cashReport(extra: Partial<CashReport> = {}, totals: Partial<CashTotals> = {}): CashReport {
  return {
    from: 0, to: 0, userId: null, days: [], byMethod: [], byKind: [], byUser: [], expensesByCategory: [], payments: [],
    expenses: [], ...extra,
    totals: { ...day(""), cashIncome: 0, cashExpenses: 0, expectedCash: 0, transactions: 0, ...totals },
  };
}

let nextId = 0;
function sub(extra: Partial<ReportSubscriptionRow> = {}): ReportSubscriptionRow {
  nextId += 1;
  return {
    id: `s${nextId}`, memberId: `m${nextId}`, memberName: "Ahmed Ali", packageId: "p1", packageName: "Monthly", offerId: null,
    startDate: "2026-06-01", endDate: "2026-07-01", basePrice: 500, discount: 0, total: 500, paid: 500, kind: "new",
    userName: "Mona", createdAt: 0, memberPhone: "01000000001", memberGender: "male", packageDays: 30, ...extra,
  };
}

function subsReport(extra: Partial<SubscriptionsReport> = {}): SubscriptionsReport {
  return {
    rows: [], countNew: 0, countRenewal: 0, gross: 0, discounts: 0, total: 0, paid: 0, outstanding: 0, byPackage: [],
    activeMembers: 0, expiredMembers: 0, totalDebts: 0, debtors: 0, ...extra,
  };
}

const emptyHeatmap = (): number[][] => Array.from({ length: 7 }, () => Array<number>(24).fill(0));

function analytics(extra: Partial<AttendanceAnalytics> = {}): AttendanceAnalytics {
  return {
    total: 0, uniqueMembers: 0, avgPerDay: 0, heatmap: emptyHeatmap(), daily: [], topMembers: [], busiestHour: null,
    busiestDay: null, ...extra,
  };
}

function member(extra: Partial<Member> = {}): Member {
  return {
    id: "m", fullName: "Member", gender: "male", phoneNumber: "0100", subscriptionPrice: 0, subscriptionStartDate: "2026-01-01",
    subscriptionEndDate: "2099-01-01", packageId: null, offerId: null, qrCode: null, qrCardFee: 0, vipStatus: 0,
    totalLoyaltyPoints: 0, paidAmount: 0, remainingAmount: 0, paymentStatus: "paid", photo: null, birthDate: null, goal: null,
    notes: null, discountAmount: 0, createdAt: 0, sessionsTotal: 0, sessionsUsed: 0, blocked: 0, blockReason: null,
    frozenUntil: null, lastVisit: null, visits30d: 0, totalVisits: 0, ...extra,
  };
}

const headers = <Row>(columns: Array<{ header: string; value: (row: Row) => unknown }>) => columns.map((column) => column.header);

// ---- The page ----

describe("the page", () => {
  it("lists the mounted tabs in the strip's order, whatever order they were added in", () => {
    expect(shownReportTabs(new Set(["members", "attendance", "finance", "subs"]))).toEqual(["finance", "subs", "attendance", "members"]);
    expect(shownReportTabs(new Set(["members", "sales", "daypass", "finance", "inventory", "subs", "attendance"])))
      .toEqual(["finance", "subs", "daypass", "attendance", "sales", "inventory", "members"]);
  });

  it("heads the printout with the club, the period's first and last days and the time of printing", () => {
    const from = new Date(2026, 5, 1).getTime();
    const to = new Date(2026, 6, 1).getTime();
    const printed = new Date(2026, 5, 15, 14, 5).getTime();
    expect(printedReportHeader("Iron Club", { from, to, label: "June" }, printed)).toEqual({
      title: "Iron Club — June report",
      line: "From Jun 1, 2026 to Jun 30, 2026 • printed Jun 15 • 02:05 PM",
    });
  });

  it("names each tab's printout by the tab and the period's days, so no two propose the same file", () => {
    const june = { from: new Date(2026, 5, 1).getTime(), to: new Date(2026, 6, 1).getTime(), label: "Last month" };
    const july = { from: new Date(2026, 6, 1).getTime(), to: new Date(2026, 7, 1).getTime(), label: "Last month" };
    expect(reportPrintTitle("finance", june)).toBe("Revenue report 2026-06-01_2026-06-30");
    const titles = reportTabOrder.flatMap((tab) => [reportPrintTitle(tab, june), reportPrintTitle(tab, july)]);
    expect(new Set(titles).size).toBe(reportTabOrder.length * 2);
  });
});

describe("the share pie", () => {
  it("shows nothing when the values sum to 0", () => {
    expect(shareLines([])).toEqual([]);
    expect(shareLines([{ name: "a", value: 0 }, { name: "b", value: 0 }])).toEqual([]);
  });

  it("rounds each share to whole per cent and colours the slices from the palette, repeating after seven", () => {
    const lines = shareLines([{ name: "a", value: 1 }, { name: "b", value: 2 }]);
    expect(lines.map((line) => line.percent)).toEqual([33, 67]);
    const eight = shareLines(Array.from({ length: 8 }, (_, i) => ({ name: String(i), value: 1 })));
    expect(eight[0].color).toBe("hsl(42 92% 56%)");
    expect(eight[6].color).toBe("hsl(25 90% 60%)");
    expect(eight[7].color).toBe(eight[0].color);
    // 1 of 8 is 12.5 %: halves round up.
    expect(eight[0].percent).toBe(13);
  });
});

// ---- Revenue ----

describe("the revenue tab", () => {
  it.each([
    { case: "no income: no margin, the average over at least one day", days: [], income: 0, net: -300, average: "0 EGP", margin: undefined },
    { case: "a loss", days: [day("2026-06-01"), day("2026-06-02")], income: 1001, net: -500, average: "501 EGP", margin: "Margin -50%" },
    { case: "a profit", days: [day("2026-06-01"), day("2026-06-02"), day("2026-06-03")], income: 900, net: 301, average: "300 EGP", margin: "Margin 33%" },
  ])("figures: $case", ({ days, income, net, average, margin }) => {
    const figures = revenueFigures(cashReport({ days }, { income, net, expenses: 120, refunds: 40 }));
    expect(figures.map((figure) => [figure.label, figure.value])).toEqual([
      ["Total revenue", `${income.toLocaleString("en-US")} EGP`], ["Expenses", "120 EGP"],
      ["Net profit", `${net.toLocaleString("en-US")} EGP`], ["Refunds", "40 EGP"],
    ]);
    expect(figures[0].hint).toBe(`Daily average ${average}`);
    expect(figures[2].hint).toBe(margin);
  });

  it("leaves refunds and zero rows out of the sources and methods, and shows every expense category", () => {
    const pies = revenuePies(cashReport({
      byKind: [
        { key: "subscription", label: null, amount: 900, count: 3 }, { key: "refund", label: null, amount: -100, count: 1 },
        { key: "other", label: null, amount: 0, count: 1 }, { key: "mystery", label: null, amount: 50, count: 1 },
      ],
      byMethod: [{ key: "cash", label: null, amount: 600, count: 2 }, { key: "card", label: null, amount: -100, count: 1 }],
      expensesByCategory: [{ key: "Rent", label: null, amount: 300, count: 1 }, { key: "Cleaning", label: null, amount: 0, count: 1 }],
    }));
    expect(pies.map((pie) => pie.title)).toEqual(["Revenue sources", "Payment methods", "Expenses by category"]);
    expect(pies[0].entries).toEqual([{ name: "New subscription", value: 900 }, { name: "mystery", value: 50 }]);
    expect(pies[1].entries).toEqual([{ name: "Cash", value: 600 }]);
    expect(pies[2].entries).toEqual([{ name: "Rent", value: 300 }, { name: "Cleaning", value: 0 }]);
  });

  it("names payments without a member of staff as old data", () => {
    const rows = staffCollectionRows(cashReport({
      byUser: [{ key: "u1", label: "Mona", amount: 1500, count: 12 }, { key: "", label: null, amount: 200, count: 2 }],
    }));
    expect(rows).toEqual([["Mona", "12", "1,500 EGP"], ["Old data", "2", "200 EGP"]]);
  });

  it("saves the days with the listed columns under the period's name", () => {
    const columns = revenueSheetColumns();
    expect(headers(columns)).toEqual(["Date", "Subscriptions", "Store", "Other", "Refunds", "Expenses", "Net"]);
    const sample = day("2026-06-02", { subscriptionIncome: 500, posIncome: 40, otherIncome: 10, refunds: 20, expenses: 100, net: 430 });
    expect(columns.map((column) => column.value(sample))).toEqual(["2026-06-02", 500, 40, 10, 20, 100, 430]);
    expect(revenueFileName("June")).toBe("revenue-June");
    // A custom label never reaches another folder.
    expect(revenueFileName("1/6 → 3/6")).toBe("revenue-16 → 36");
    expect(subscriptionsFileName("June")).toBe("subscriptions-June");
    expect(topMembersFileName("June")).toBe("most-visits-June");
  });
});

// ---- Subscriptions ----

describe("the subscriptions tab", () => {
  const rows = [
    sub({ memberName: "Ahmed Ali", memberPhone: "01011111111", memberGender: "male", kind: "new", packageName: "Monthly", total: 500, paid: 500, userName: "Mona" }),
    sub({ memberName: "Sara Adel", memberPhone: "01022222222", memberGender: "female", kind: "renewal", packageName: "Monthly", total: 500, paid: 200, userName: "Karim" }),
    sub({ memberName: "Laila Omar", memberPhone: "01033333333", memberGender: "female", kind: "new", packageId: null, packageName: null, total: 300, paid: 100, discount: 50, basePrice: 350, userName: "Mona" }),
    sub({ memberName: null, memberPhone: null, memberGender: null, kind: "renewal", packageName: "Yearly", total: 4000, paid: 4500, userName: null }),
  ];
  const names = (list: ReportSubscriptionRow[]) => list.map((row) => row.memberName);
  const filtered = (change: Partial<SubscriptionFilters>) => names(filterSubscriptions(rows, { ...noSubscriptionFilters, ...change }));

  it.each<{ change: Partial<SubscriptionFilters>; kept: Array<string | null> }>([
    { change: {}, kept: ["Ahmed Ali", "Sara Adel", "Laila Omar", null] },
    { change: { kind: "new" }, kept: ["Ahmed Ali", "Laila Omar"] },
    { change: { kind: "renewal" }, kept: ["Sara Adel", null] },
    { change: { gender: "female" }, kept: ["Sara Adel", "Laila Omar"] },
    { change: { gender: "male" }, kept: ["Ahmed Ali"] },
    { change: { pkg: "Custom" }, kept: ["Laila Omar"] },
    { change: { pkg: "Monthly" }, kept: ["Ahmed Ali", "Sara Adel"] },
    // Overpaid counts as paid; a balance is paid below the total.
    { change: { payment: "paid" }, kept: ["Ahmed Ali", null] },
    { change: { payment: "unpaid" }, kept: ["Sara Adel", "Laila Omar"] },
    { change: { search: "  Adel " }, kept: ["Sara Adel"] },
    { change: { search: "adel" }, kept: ["Sara Adel"] },
    { change: { search: "+20 102 222" }, kept: ["Sara Adel"] },
    { change: { search: "0103" }, kept: ["Laila Omar"] },
    { change: { search: "   " }, kept: ["Ahmed Ali", "Sara Adel", "Laila Omar", null] },
    { change: { gender: "female", payment: "unpaid", kind: "new" }, kept: ["Laila Omar"] },
  ])("filters $change", ({ change, kept }) => {
    expect(filtered(change)).toEqual(kept);
  });

  it("sums the footer over the filtered list while the summaries and pies cover every row", () => {
    const unpaid = filterSubscriptions(rows, { ...noSubscriptionFilters, payment: "unpaid" });
    expect(subscriptionSums(unpaid)).toEqual({ basePrice: 850, discount: 50, total: 800, paid: 300, remaining: 500 });
    // The summaries are built from every row, so a filter changes none of them.
    expect(packageNames(rows)).toEqual(["Monthly", "Custom", "Yearly"]);
    expect(packageSummaryRows(rows)).toEqual([
      ["Monthly", "2", "1", "1", "1,000 EGP", "500 EGP", "300 EGP"],
      ["Custom", "1", "1", "0", "300 EGP", "300 EGP", "200 EGP"],
      ["Yearly", "1", "0", "1", "4,000 EGP", "4,000 EGP", "-500 EGP"],
    ]);
    expect(subscriptionStaffRows(rows)).toEqual([
      ["Mona", "2", "2", "0", "600 EGP"], ["Karim", "1", "0", "1", "200 EGP"], ["—", "1", "0", "1", "4,500 EGP"],
    ]);
    expect(genderCounts(rows)).toEqual({ men: 1, women: 2 });
    expect(genderShares({ men: 0, women: 2 })).toEqual([{ name: "Women", value: 2 }]);
  });

  it("averages a package's value rounded half up", () => {
    const three = [sub({ packageName: "Gold", total: 100 }), sub({ packageName: "Gold", total: 100 }), sub({ packageName: "Gold", total: 101 })];
    expect(packageSummaryRows(three)[0][5]).toBe("100 EGP");
    const two = [sub({ packageName: "Gold", total: 100 }), sub({ packageName: "Gold", total: 101 })];
    expect(packageSummaryRows(two)[0][5]).toBe("101 EGP");
  });

  it.each([
    { startDate: "2026-06-01", endDate: "2026-07-01", days: 30 },
    { startDate: "2024-02-01", endDate: "2024-03-01", days: 29 },
    { startDate: "2026-06-01", endDate: "2026-06-01", days: 0 },
    { startDate: "2026-06-10", endDate: "2026-06-01", days: 0 },
    { startDate: "2026-06-01", endDate: "not a date", days: 0 },
  ])("counts $startDate to $endDate as $days days", ({ startDate, endDate, days }) => {
    expect(subscriptionDays({ startDate, endDate })).toBe(days);
  });

  it("shows the renewals' share only when anything was sold", () => {
    expect(subscriptionFigures(subsReport({ countNew: 2, countRenewal: 1 }))[1].hint).toBe("33% of total");
    expect(subscriptionFigures(subsReport())[1].hint).toBeUndefined();
    const figures = subscriptionFigures(subsReport({
      total: 4500, gross: 5000, activeMembers: 10, expiredMembers: 4, totalDebts: 700, debtors: 3,
    }));
    expect(figures.map((figure) => [figure.label, figure.value, figure.hint])).toEqual([
      ["New subscriptions", "0", undefined],
      ["Renewals", "0", undefined],
      ["Subscription value", "4,500 EGP", "Before discount 5,000 EGP"],
      ["Discounts", "0 EGP", undefined],
      ["Collected", "0 EGP", undefined],
      ["Outstanding", "0 EGP", undefined],
      ["Active subscriptions now", "10", "4 expired"],
      ["Total balances due", "700 EGP", "across 3 members"],
    ]);
  });

  describe("in a club's year", () => {
    afterEach(() => applyLanguage("en"));
    const year = { countNew: 6_600, countRenewal: 28_130, activeMembers: 9_993, expiredMembers: 10_007, debtors: 1_204 };
    const isolated = (text: string) => `\u2066${text}\u2069`;
    it.each([
      { language: "en", report: year, renewals: "81% of total", active: ["9,993", "10,007 expired"], debts: "across 1,204 members", days: ["1 day", "365 days"] },
      { language: "en", report: { countNew: 0, countRenewal: 1, expiredMembers: 1, debtors: 1 }, renewals: "100% of total", active: ["0", "1 expired"], debts: "across 1 member", days: ["1 day", "365 days"] },
      { language: "ar", report: year, renewals: `${isolated("81%")} من الإجمالي`, active: ["9,993", "10,007 منتهي"], debts: "على 1,204 عضو", days: ["1 يوم", "365 يوم"] },
    ] as const)("groups every count and writes the share one way ($language)", ({ language, report, renewals, active, debts, days }) => {
      applyLanguage(language);
      const figures = subscriptionFigures(subsReport(report));
      const of = (key: string) => figures.find((figure) => figure.key === key);
      expect(of("renewals")?.hint).toBe(renewals);
      expect([of("active")?.value, of("active")?.hint]).toEqual(active);
      expect(of("debts")?.hint).toBe(debts);
      expect([daysText(1), daysText(365)]).toEqual(days);
    });
  });

  it("names the package pie's slices by label, or by key for a package without one", () => {
    expect(packageShares(subsReport({
      byPackage: [{ key: "p1", label: "Monthly", amount: 1000, count: 2 }, { key: "custom", label: null, amount: 0, count: 1 }],
    }))).toEqual([{ name: "Monthly", value: 2 }, { name: "custom", value: 1 }]);
  });

  it("saves the filtered rows with the listed columns", () => {
    const columns = subscriptionSheetColumns();
    expect(headers(columns)).toEqual([
      "Registration date", "Member", "Mobile", "Gender", "New/renewal", "Package", "From", "To", "Duration (days)", "Price",
      "Discount", "Total", "Paid", "Remaining", "Employee",
    ]);
    const values = columns.map((column) => column.value(rows[2]));
    expect(values.slice(1)).toEqual([
      "Laila Omar", "01033333333", "Female", "New", "Custom", "2026-06-01", "2026-07-01", 30, 350, 50, 300, 100, 200, "Mona",
    ]);
    // A member without a recorded gender is written as a man, as the table's export always did.
    expect(columns[3].value(rows[3])).toBe("Male");
    expect(columns[4].value(rows[3])).toBe("Renew");
  });
});

// ---- Attendance ----

describe("the attendance tab", () => {
  it.each([
    { hour: 0, label: "12 AM" }, { hour: 11, label: "11 AM" }, { hour: 12, label: "12 PM" }, { hour: 13, label: "1 PM" },
    { hour: null, label: "—" },
  ])("labels hour $hour as $label", ({ hour, label }) => {
    expect(hourLabel(hour)).toBe(label);
  });

  it("names the busiest day only when there is one", () => {
    const busy = attendanceFigures(analytics({ total: 45, uniqueMembers: 9, avgPerDay: 6.4, busiestHour: 18, busiestDay: 6 }));
    expect(busy.map((figure) => [figure.label, figure.value, figure.hint])).toEqual([
      ["Total attendance", "45", undefined], ["Unique members", "9", undefined], ["Average daily attendance", "6.4", undefined],
      ["Busiest time", "6 PM", "Busiest day: Saturday"],
    ]);
    const quiet = attendanceFigures(analytics());
    expect([quiet[3].value, quiet[3].hint]).toEqual(["—", undefined]);
  });

  it("draws the crowd map from Saturday over the hours 6 to 23, scaled by every hour", () => {
    const heatmap = emptyHeatmap();
    heatmap[5][3] = 10; // Friday 03:00: no cell, but the top of the scale
    heatmap[6][6] = 10; // Saturday 06:00
    heatmap[0][23] = 5; // Sunday 23:00: exactly half, so light text
    heatmap[1][12] = 6;
    const rows = crowdMap(heatmap);
    expect(rows.map((row) => row.label)).toEqual(["Saturday", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"]);
    expect(rows[0].cells.map((cell) => cell.hour)).toEqual(Array.from({ length: 18 }, (_, i) => i + 6));
    expect(rows[0].cells[0]).toEqual({ hour: 6, value: 10, background: "hsl(42 92% 56% / 1)", dark: true });
    expect(rows[1].cells[17]).toEqual({ hour: 23, value: 5, background: "hsl(42 92% 56% / 0.56)", dark: false });
    expect(rows[2].cells[6].dark).toBe(true);
    expect(rows[6].cells.every((cell) => cell.value === 0 && cell.background === "hsl(222 16% 13%)" && !cell.dark)).toBe(true);
  });

  it("scales an empty map by 1", () => {
    const heatmap = emptyHeatmap();
    heatmap[6][6] = 1;
    expect(crowdMap(heatmap)[0].cells[0]).toMatchObject({ background: "hsl(42 92% 56% / 1)", dark: true });
  });
});

// ---- Members ----

describe("the members tab", () => {
  const now = new Date(2026, 5, 15, 10, 0).getTime();
  const month = (y: number, m: number, d = 5) => new Date(y, m - 1, d, 12).getTime();

  it("counts active members through their end date and keeps every commitment level", () => {
    const summary = membersSummary([
      member({ subscriptionEndDate: "2026-06-15", visits30d: 12, gender: "female", goal: "weight_loss", createdAt: month(2026, 6) }),
      member({ subscriptionEndDate: "2026-06-14", visits30d: 20, goal: "yoga", createdAt: month(2026, 5) }),
      member({ subscriptionEndDate: "2026-07-01", visits30d: 1, goal: null, createdAt: month(2025, 1) }),
      member({ subscriptionEndDate: "", visits30d: 0, gender: "", goal: "weight_loss", createdAt: 0 }),
    ], now);
    expect(summary).toMatchObject({ total: 4, active: 2, retention: 50, male: 2, female: 1 });
    expect(summary.commitment).toEqual([
      { name: "Very committed", value: 1 }, { name: "Regular", value: 0 }, { name: "Irregular", value: 1 }, { name: "Dropped off", value: 0 },
    ]);
    expect(summary.goals).toEqual([{ name: "Weight loss", value: 2 }, { name: "yoga", value: 1 }, { name: "Not set", value: 1 }]);
    expect(summary.growth).toEqual([{ month: "2025-01", count: 1 }, { month: "2026-05", count: 1 }, { month: "2026-06", count: 1 }]);
  });

  it("shows zeros without members, and only the last twelve months that have members", () => {
    expect(membersSummary([], now)).toMatchObject({ total: 0, active: 0, retention: 0, goals: [], growth: [] });
    const members = Array.from({ length: 14 }, (_, i) => member({ createdAt: month(2025, 1 + i) }));
    const growth = membersSummary(members, now).growth;
    expect(growth).toHaveLength(12);
    expect(growth[0].month).toBe("2025-03");
    expect(growth[11].month).toBe(toDateText(new Date(month(2026, 2))).slice(0, 7));
  });

  it("exports every member with the package's name, Custom without one, and nothing for an unknown one", () => {
    const packages = new Map<string, Package>([["p1", { id: "p1", name: "Monthly" } as Package]]);
    const columns = membersSheetColumns(packages, now);
    expect(headers(columns)).toEqual(["Name", "Mobile", "Package", "Status", "Commitment", "Visits (30 days)", "Remaining"]);
    const row = (extra: Partial<Member>) => columns.map((column) => column.value(member(extra)));
    expect(row({ fullName: "Omar", phoneNumber: "0111", packageId: "p1", subscriptionEndDate: "2026-06-20", visits30d: 7, remainingAmount: 150 }))
      .toEqual(["Omar", "0111", "Monthly", "5 days left", "Regular", 7, 150]);
    expect(row({ packageId: null })[2]).toBe("Custom");
    expect(row({ packageId: "gone" })[2]).toBe("");
    expect(row({ visits30d: undefined as unknown as number })[5]).toBe(0);
  });
});

describe("the reports dictionary", () => {
  it("never gives an Arabic text a second English wording, and is part of the interface dictionary", () => {
    const others = [frameRows, membersRows, cashboxRows, expensesRows, financeDialogsRows, ownerReportRows, dashboardRows];
    const clashes = Object.entries(reportsRows).flatMap(([arabic, english]) =>
      others.filter((rows) => rows[arabic] !== undefined && rows[arabic] !== english).map((rows) => `${arabic}: ${rows[arabic]} / ${english}`));
    expect(clashes).toEqual([]);
    for (const [arabic, english] of Object.entries(reportsRows)) expect(uiDictionary[arabic]).toBe(english);
  });
});

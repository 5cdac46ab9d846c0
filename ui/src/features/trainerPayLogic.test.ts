import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { PaperTable } from "../shared/paperBlocks";
import { applyLanguage } from "../lib/i18n";
import {
  monthRange, paySchemeProblems, paySchemeText, payoutStatement, payoutsTitle, sessionAmountProblem, sessionCommission,
  sessionEarnings, shiftMonth, totalDueSum, trainerTiesLines, type TrainerPayout,
} from "./trainerPayLogic";

// New York moves its clocks in March and November, so a month there is not a whole number of
// days of milliseconds: the range has to come from local midnights, not from adding days.
const savedZone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = "America/New_York";
  applyLanguage("en");
});
afterAll(() => {
  process.env.TZ = savedZone;
});

const payout = (over: Partial<TrainerPayout> = {}): TrainerPayout => ({
  trainerId: "TRN-1", name: "Hany Fawzy", commissionPct: 0, ptRate: 0, salary: 0, sessions: 0, revenue: 0,
  commission: 0, classes: 0, classAttendees: 0, totalDue: 0, ...over,
});

// Salary 3000, 50 a session and 10 % of four sessions of 200.
const hany = payout({
  commissionPct: 10, ptRate: 50, salary: 3000, sessions: 4, revenue: 800, commission: 80, classes: 3, classAttendees: 17,
  totalDue: 3280,
});
const sara = payout({ trainerId: "TRN-2", name: "Sara <b>Nabil</b> & Co", salary: 2500, totalDue: 2500 });

describe("the month the card reads", () => {
  it.each([
    { scene: "a month that springs forward", shown: [2026, 2, 17, 23, 30], from: "2026-03-01T05:00:00.000Z", to: "2026-04-01T04:00:00.000Z" },
    { scene: "a month that falls back", shown: [2026, 10, 1], from: "2026-11-01T04:00:00.000Z", to: "2026-12-01T05:00:00.000Z" },
    { scene: "December into the next year", shown: [2026, 11, 31, 23, 59], from: "2026-12-01T05:00:00.000Z", to: "2027-01-01T05:00:00.000Z" },
  ])("$scene: from the first's local midnight to the next first's", ({ shown, from, to }) => {
    // Made here, once the zone is New York's: the table itself is built before that.
    const [year, month, ...rest] = shown;
    const range = monthRange(new Date(year, month, ...rest));
    expect({ from: new Date(range.from).toISOString(), to: new Date(range.to).toISOString() }).toEqual({ from, to });
  });

  it("steps back from the 31st without skipping a short month, and across the year", () => {
    expect(shiftMonth(new Date(2026, 2, 31), -1)).toEqual(new Date(2026, 1, 1));
    expect(shiftMonth(new Date(2026, 0, 15), -1)).toEqual(new Date(2025, 11, 1));
    expect(payoutsTitle(new Date(2026, 0, 15))).toBe("Trainer payouts — January");
  });
});

describe("a payout row", () => {
  it.each([
    { terms: { salary: 3000, commissionPct: 10, ptRate: 50 }, text: "Salary 3,000 + 10% + 50/session" },
    { terms: { salary: 2500, commissionPct: 0, ptRate: 0 }, text: "Salary 2,500" },
    { terms: { salary: 0, commissionPct: 15, ptRate: 0 }, text: "No salary + 15%" },
    { terms: { salary: 0, commissionPct: 0, ptRate: 75 }, text: "No salary + 75/session" },
    { terms: { salary: 0, commissionPct: 0, ptRate: 0 }, text: "No salary" },
  ])("pay scheme $text", ({ terms, text }) => {
    expect(paySchemeText(terms)).toBe(text);
  });

  it("reads the pay scheme in Arabic too", () => {
    applyLanguage("ar");
    try {
      expect(paySchemeText({ salary: 3000, commissionPct: 10, ptRate: 50 })).toBe("مرتب 3,000 + 10% + 50/حصة");
      expect(paySchemeText({ salary: 0, commissionPct: 0, ptRate: 0 })).toBe("من غير مرتب");
    } finally {
      applyLanguage("en");
    }
  });

  it("shows both per-session terms as the commission, and totals what is due", () => {
    expect(sessionEarnings(hany)).toBe(280);
    expect(sessionEarnings(sara)).toBe(0);
    expect(totalDueSum([hany, sara])).toBe(5780);
    expect(totalDueSum([])).toBe(0);
  });
});

describe("the commission the private-session dialog shows", () => {
  it.each([
    { amount: 250, pct: 15, commission: 37 },
    { amount: 200, pct: 10, commission: 20 },
    { amount: 199, pct: 10, commission: 19 },
    { amount: 200, pct: 100, commission: 200 },
    // Refused on the screen, so nothing is shown as credited.
    { amount: -50, pct: 10, commission: 0 },
    { amount: Number(""), pct: 10, commission: 0 },
  ])("$amount at $pct%: $commission", ({ amount, pct, commission }) => {
    expect(sessionCommission(amount, pct)).toBe(commission);
  });
});

describe("values the pay dialogs refuse, naming the field", () => {
  it.each([
    { amount: "200", problem: null },
    { amount: "0", problem: null },
    { amount: "", problem: null },
    { amount: "-50", problem: "The session amount can't be negative" },
    { amount: "-", problem: "Invalid amount" },
  ])("a session of '$amount': $problem", ({ amount, problem }) => {
    expect(sessionAmountProblem(amount)).toBe(problem);
  });

  const negativeSalary = "The monthly salary can't be negative";
  const percent = "The commission on private sessions must be from 0 to 100%";
  const negativeRate = "The fixed amount per private session can't be negative";
  it.each([
    { scheme: { salary: "3000", commissionPct: "10", ptRate: "50" }, problems: {} },
    { scheme: { salary: "", commissionPct: "100", ptRate: "0" }, problems: {} },
    { scheme: { salary: "-1", commissionPct: "10", ptRate: "50" }, problems: { salary: negativeSalary } },
    { scheme: { salary: "0", commissionPct: "150", ptRate: "50" }, problems: { commissionPct: percent } },
    { scheme: { salary: "0", commissionPct: "-5", ptRate: "-5" }, problems: { commissionPct: percent, ptRate: negativeRate } },
  ])("a scheme of $scheme.salary, $scheme.commissionPct %, $scheme.ptRate a session", ({ scheme, problems }) => {
    expect(paySchemeProblems(scheme)).toEqual(problems);
  });

  it("says it in Arabic in the command's words", () => {
    applyLanguage("ar");
    try {
      expect(sessionAmountProblem("-1")).toBe("مبلغ الحصة ما ينفعش يكون بالسالب");
      expect(paySchemeProblems({ salary: "-1", commissionPct: "101", ptRate: "-1" })).toEqual({
        salary: "المرتب الشهري ما ينفعش يكون بالسالب",
        commissionPct: "النسبة على الحصص الخاصة لازم تكون من 0 لـ 100%",
        ptRate: "المبلغ الثابت على الحصة الخاصة ما ينفعش يكون بالسالب",
      });
    } finally {
      applyLanguage("en");
    }
  });
});

describe("what a trainer's deletion leaves behind", () => {
  it.each([
    { ties: { upcomingClasses: 0, sessions: 0, payDue: 0 }, lines: [] },
    {
      ties: { upcomingClasses: 3, sessions: 4, payDue: 3280 },
      lines: [
        "Upcoming group classes: 3 (they'll be left without a trainer)",
        "Private sessions this month: 4",
        "Pay owed this month: 3,280 EGP (it won't show in the payouts anymore)",
      ],
    },
    { ties: { upcomingClasses: 0, sessions: 0, payDue: 3000 }, lines: ["Pay owed this month: 3,000 EGP (it won't show in the payouts anymore)"] },
  ])("$ties", ({ ties, lines }) => {
    expect(trainerTiesLines(ties)).toEqual(lines);
  });
});

describe("the payout statement", () => {
  it("lists each trainer with room to sign, under the month's heading, with the total", () => {
    const { title, heading, blocks } = payoutStatement([hany, sara], new Date(2026, 5, 10));
    expect(title).toBe("Trainer payouts June 2026");
    expect(heading.title).toBe("Trainer payout statement — June 2026");
    const [table] = blocks as PaperTable[];
    expect(table.columns.map((column) => column.header)).toEqual(
      ["Trainer", "Salary", "Private sessions", "Session revenue", "Commission", "Group classes", "Total", "Signature"]);
    expect(Array.from({ length: table.rowCount }, (_, row) => table.cells(row))).toEqual([
      ["Hany Fawzy", "3,000 EGP", "4", "800 EGP", "280 EGP", "3 (17 attendees)", "3,280 EGP", ""],
      ["Sara <b>Nabil</b> & Co", "2,500 EGP", "0", "0 EGP", "0 EGP", "0 (0 attendees)", "2,500 EGP", ""],
    ]);
    expect(table.footer).toEqual([{ text: "Total", span: 6 }, { text: "5,780 EGP", span: 1 }, { text: "", span: 1 }]);
    expect(table.columns.at(-1)?.least).toBeGreaterThanOrEqual(120);
    expect(table.rowLines).toBe(2);
  });
});

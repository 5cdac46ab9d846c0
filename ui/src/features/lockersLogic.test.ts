import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { findMembers } from "../shared/memberMatch";
import { applyLanguage } from "../lib/i18n";
import type { Member } from "../members/types";
import {
  freeLockerQuestion, lockerCounts, lockerRangeProblem, lockerReminderText, lockerStatus, matchesFilter, paidMonths,
} from "./lockersLogic";
import type { LockerRow } from "./types";

beforeAll(() => applyLanguage("en"));

const locker = (number: string, extra: Partial<LockerRow> = {}): LockerRow => ({
  id: `L${number}`, number, size: "small", priceMonth: 100, memberId: null, memberName: null, memberPhone: null,
  startDate: null, endDate: null, note: null, ...extra,
});

const rented = (number: string, endDate: string, priceMonth = 100): LockerRow =>
  locker(number, { memberId: "m1", memberName: "Ali Hassan", memberPhone: "01011112222", startDate: "2025-05-01", endDate, priceMonth });

describe("a locker's status on 10 June 2025", () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    { scene: "no renter", row: locker("1"), status: "free" },
    { scene: "ended yesterday", row: rented("2", "2025-06-09"), status: "late" },
    { scene: "ends today", row: rented("3", "2025-06-10"), status: "soon" },
    { scene: "ends in 3 days", row: rented("4", "2025-06-13"), status: "soon" },
    { scene: "ends in 4 days", row: rented("5", "2025-06-14"), status: "taken" },
    { scene: "a renter without an end date", row: locker("6", { memberId: "m1" }), status: "taken" },
    { scene: "an end date but no renter", row: locker("7", { endDate: "2025-01-01" }), status: "free" },
  ])("$scene: $status", ({ row, status }) => {
    // Late in the evening, so a count from the clock's time rather than its midnight would slip a day.
    vi.useFakeTimers({ now: new Date(2025, 5, 10, 23, 30) });
    expect(lockerStatus(row)).toBe(status);
  });
});

describe("the counters", () => {
  const days: Record<string, number> = { "2025-06-09": -1, "2025-06-10": 0, "2025-07-01": 21 };
  const statusOf = (row: LockerRow) => lockerStatus(row, (text) => days[text]);
  const rows = [
    locker("1", { priceMonth: 500 }),
    rented("2", "2025-06-09", 150),
    rented("3", "2025-06-10", 200),
    rented("4", "2025-07-01", 250),
  ];

  it("count ending-soon lockers as rented and overdue rentals in the income, never free lockers", () => {
    expect(lockerCounts(rows, statusOf)).toEqual({ all: 4, free: 1, rented: 2, late: 1, income: 600 });
  });

  it.each([
    { filter: "all" as const, numbers: ["1", "2", "3", "4"] },
    { filter: "free" as const, numbers: ["1"] },
    { filter: "rented" as const, numbers: ["3", "4"] },
    { filter: "late" as const, numbers: ["2"] },
  ])("the $filter filter shows $numbers", ({ filter, numbers }) => {
    expect(rows.filter((row) => matchesFilter(statusOf(row), filter)).map((row) => row.number)).toEqual(numbers);
  });
});

describe("the reminder to the renter", () => {
  it.each([
    {
      late: true,
      text: "Hi Ali 👋\nYour rental of locker number 12 ended on 2025-06-09.\nRenew at reception to keep it reserved for you 🔑",
    },
    {
      late: false,
      text: "Hi Ali 👋\nYour rental of locker number 12 is ending soon, on 2025-06-12.\nRenew at reception to keep it reserved for you 🔑",
    },
  ])("late $late", ({ late, text }) => {
    expect(lockerReminderText(rented("12", late ? "2025-06-09" : "2025-06-12"), late)).toBe(text);
  });

  it.each([
    { late: false, line: "إيجار الخزنة رقم 7 قرب يخلص، آخره يوم 2025-06-12." },
    { late: true, line: "إيجار الخزنة رقم 7 خلص يوم 2025-06-12." },
  ])("is a sentence of its own in Arabic, late $late", ({ late, line }) => {
    applyLanguage("ar");
    try {
      expect(lockerReminderText({ number: "7", memberName: "علي حسن", endDate: "2025-06-12" }, late)).toBe(
        `يا علي 👋\n${line}\nجدّد من الاستقبال عشان تفضل محجوزالك 🔑`,
      );
    } finally {
      applyLanguage("en");
    }
  });
});

describe("choosing the renter", () => {
  const person = (id: string, fullName: string, phoneNumber: string) => ({ id, fullName, phoneNumber }) as Member;
  const members = [
    person("1", "Sara Ali", "01000000001"),
    person("2", "Salma Omar", "01000000002"),
    ...Array.from({ length: 6 }, (_, i) => person(`x${i}`, `Sami ${i}`, `0122000000${i}`)),
  ];

  it.each([
    { query: "S", ids: [] },
    { query: " s ", ids: [] },
    { query: "Sa", ids: ["1", "2", "x0", "x1", "x2", "x3"] },
    { query: "sa", ids: ["1", "2", "x0", "x1", "x2", "x3"] },
    { query: " ali ", ids: ["1"] },
    { query: "01000000002", ids: ["2"] },
    { query: "0100 000 0002", ids: ["2"] },
  ])("'$query' offers $ids", ({ query, ids }) => {
    // As the locker's chooser asks: six at most, from two characters.
    expect(findMembers(members, query, { limit: 6, minLength: 2 }).map((member) => member.id)).toEqual(ids);
  });
});

describe("adding a range", () => {
  const tooMany =
    'At most 501 lockers can be added at a time: narrow the range from "From number" to "To number"';
  it.each([
    { from: "1", to: "40", problem: null },
    { from: "1", to: "501", problem: null },
    { from: "7", to: "7", problem: null },
    { from: "1", to: "502", problem: tooMany },
    { from: "0", to: "100000", problem: tooMany },
    { from: "40", to: "1", problem: '"To number" is less than "From number"' },
    { from: "", to: "", problem: null },
  ])("$from to $to: $problem", ({ from, to, problem }) => {
    expect(lockerRangeProblem(from, to)).toBe(problem);
  });

  it("says the most in Arabic too", () => {
    applyLanguage("ar");
    try {
      expect(lockerRangeProblem("1", "1000")).toBe("أقصى حاجة 501 خزنة في المرة الواحدة: صغّر المدى بين «من رقم» و«لحد رقم»");
    } finally {
      applyLanguage("en");
    }
  });
});

describe("freeing a rented locker", () => {
  it.each([
    { start: "2025-05-01", end: "2025-05-31", months: 1 },
    { start: "2025-05-01", end: "2025-06-30", months: 2 },
    { start: "2025-01-01", end: "2025-12-27", months: 12 },
    { start: "2025-05-01", end: "2025-05-03", months: 1 },
    { start: null, end: "2025-05-03", months: null },
  ])("$start to $end was paid for $months months", ({ start, end, months }) => {
    expect(paidMonths({ startDate: start, endDate: end })).toBe(months);
  });

  it("names the renter, the months paid and their end, and says no money comes back", () => {
    const question = freeLockerQuestion(locker("12", {
      memberId: "m1", memberName: "Ali Hassan", startDate: "2025-05-01", endDate: "2025-06-30",
    }));
    expect(question.title).toBe("Free locker 12?");
    expect(question.description).toBe("Ali Hassan has paid 2 months, up to Jun 30, 2025. The rental ends now, and the money isn't returned.");
    // A renter outside the desk's scope shows without dates: the question still names the rental.
    expect(freeLockerQuestion(locker("3", { memberId: "m2", memberName: "—" })).description)
      .toBe("—'s rental ends now, and the money paid isn't returned.");
  });

  it("keeps a Latin name whole inside the Arabic sentence", () => {
    applyLanguage("ar");
    try {
      const question = freeLockerQuestion(locker("12", {
        memberId: "m1", memberName: "Ali Hassan", startDate: "2025-01-01", endDate: "2025-12-27",
      }));
      expect(question.description).toMatch(/^\u2068Ali Hassan\u2069 دافع 12 شهر لحد .+\. الإيجار هيخلص دلوقتي، والفلوس مش هترجع\.$/);
    } finally {
      applyLanguage("en");
    }
  });
});

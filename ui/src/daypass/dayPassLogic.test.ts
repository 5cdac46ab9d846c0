import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import type { Package } from "../members/types";
import {
  cameBeforeText, cheapestActivePackage, conversionRate, dayPassCounters, dayPassFileName, dayPassFormProblem, dayPassInput, dayPassInviteText,
  dayPassPeriod, dayPassReportFigures, dayPassSheetColumns, defaultDayPassPrice, newDayPassForm, quickPrices, repeatOpening,
  visitorStatus, type DayPassForm, type DayPassPeriodKey,
} from "./dayPassLogic";
import type { DayPassReport, DayPassRow, DayPassVisitor } from "./types";

beforeAll(() => applyLanguage("en"));
afterEach(() => applyLanguage("en"));

const pass = (id: string, patch: Partial<DayPassRow> = {}): DayPassRow => ({
  id, fullName: "Karim Adel", phone: null, gender: "male", price: 50, method: "cash", visitDate: "2026-03-10", notes: null,
  memberId: null, userName: "Mona Adel", createdAt: new Date(2026, 2, 10, 18, 5).getTime(), visits: 1, ...patch,
});

const plan = (id: string, price: number, active?: number): Package =>
  ({ id, name: `Plan ${id}`, price, durationDays: 30, active }) as Package;

describe("dayPassPeriod", () => {
  it.each<[string, Date, DayPassPeriodKey, string, string]>([
    ["mid-month", new Date(2026, 2, 10, 15), "today", "2026-03-10", "2026-03-10"],
    ["mid-month", new Date(2026, 2, 10, 15), "week", "2026-03-04", "2026-03-10"],
    ["mid-month", new Date(2026, 2, 10, 15), "month", "2026-03-01", "2026-03-10"],
    ["a month's first day", new Date(2026, 2, 1, 0, 5), "week", "2026-02-23", "2026-03-01"],
    ["a month's first day", new Date(2026, 2, 1, 0, 5), "month", "2026-03-01", "2026-03-01"],
    ["across the new year", new Date(2026, 0, 3, 23, 50), "week", "2025-12-28", "2026-01-03"],
  ])("%s, %s: %s to %s", (_when, now, key, from, to) => {
    expect(dayPassPeriod(key, now)).toEqual({ from, to });
  });
});

describe("the page's counters", () => {
  it("counts visitors once by phone, else by name, and returning visitors by row", () => {
    const rows = [
      pass("1", { phone: "01011112222", fullName: "Omar", visits: 2, price: 50 }),
      pass("2", { phone: "01011112222", fullName: "Omar S.", visits: 2, price: 60 }),
      pass("3", { fullName: "Ali", visits: 2, price: 40, memberId: "m-1" }),
      pass("4", { fullName: "Ali", phone: "", visits: 2, price: 0 }),
      pass("5", { fullName: "Sara", visits: 1, price: 75 }),
      // The name of a visitor without phone never merges with a phone.
      pass("6", { fullName: "01011112222", visits: 1, price: 30 }),
    ];
    expect(dayPassCounters(rows)).toEqual({ sessions: 6, revenue: 255, unique: 4, returning: 4, converted: 1 });
    expect(dayPassCounters([])).toEqual({ sessions: 0, revenue: 0, unique: 0, returning: 0, converted: 0 });
  });
});

describe("prices", () => {
  it.each<[string | undefined, number, number[]]>([
    [undefined, 50, [50, 30, 40, 75, 100]],
    ["", 50, [50, 30, 40, 75, 100]],
    ["abc", 50, [50, 30, 40, 75, 100]],
    ["0", 50, [50, 30, 40, 75, 100]],
    ["40", 40, [40, 30, 50, 75, 100]],
    ["65", 65, [65, 30, 40, 50, 75, 100]],
  ])("setting %j: the form starts at %d, quick prices %j", (setting, start, quick) => {
    const settings: Record<string, string> = setting === undefined ? {} : { day_pass_price: setting };
    const price = defaultDayPassPrice(settings);
    expect(price).toBe(start);
    expect(quickPrices(price)).toEqual(quick);
    expect(newDayPassForm("all", price).price).toBe(String(start));
  });

  it("opens a repeat at the row's price and method, or the club's price for a free pass", () => {
    expect(repeatOpening(pass("1", { price: 70, method: "wallet" }), 50)).toEqual({ price: "70", method: "wallet" });
    expect(repeatOpening(pass("2", { price: 0, method: "instapay" }), 45)).toEqual({ price: "45", method: "instapay" });
  });
});

describe("the add form", () => {
  const form = (patch: Partial<DayPassForm>): DayPassForm => ({ ...newDayPassForm("all", 50), fullName: "Karim", ...patch });

  it("starts on the scope's gender", () => {
    expect(newDayPassForm("female", 50).gender).toBe("female");
    expect(newDayPassForm("male", 50).gender).toBe("male");
    expect(newDayPassForm("all", 50)).toEqual({ fullName: "", phone: "", gender: "male", price: "50", method: "cash", notes: "" });
  });

  it.each<[Partial<DayPassForm>, string | null]>([
    [{ fullName: "   " }, "Enter the visitor's name"],
    [{ fullName: "", price: "-5" }, "Enter the visitor's name"],
    [{ price: "-1" }, "Invalid price"],
    [{ price: "abc" }, "Invalid price"],
    [{ price: "" }, null],
    [{ price: "2000000" }, null],
  ])("%j: %s", (patch, problem) => {
    expect(dayPassFormProblem(form(patch))).toBe(problem);
  });

  it("sends the typed values trimmed, with empty texts as null and an empty price as 0", () => {
    expect(dayPassInput(form({ fullName: "  Karim Adel ", phone: " 010 1111 ", price: "", notes: "  " }), "2026-03-10")).toEqual({
      fullName: "Karim Adel", phone: "010 1111", gender: "male", price: 0, method: "cash", visitDate: "2026-03-10", notes: null,
    });
    expect(dayPassInput(form({ phone: "", price: "75", method: "card", gender: "female", notes: " with Sara " }), "2026-03-11"))
      .toMatchObject({ phone: null, price: 75, method: "card", gender: "female", notes: "with Sara" });
  });
});

describe("cheapestActivePackage", () => {
  it("takes the cheapest on sale, the first listed among equals, and none without one", () => {
    expect(cheapestActivePackage([plan("a", 900), plan("b", 300, 0), plan("c", 500), plan("d", 500, 1)])?.id).toBe("c");
    expect(cheapestActivePackage([plan("x", 100, 0)])).toBeNull();
    expect(cheapestActivePackage([])).toBeNull();
  });
});

describe("dayPassInviteText", () => {
  it("welcomes a first-time visitor in six lines when no package is on sale", () => {
    expect(dayPassInviteText(pass("1", { fullName: "Karim Adel" }), "Iron Hall", null).split("\n")).toEqual([
      "Hi Karim 👋",
      "Great to have you at Iron Hall today 💪 we hope you enjoyed the workout!",
      "",
      "Instead of paying for each session, subscribe and save 🔥",
      "",
      "Shall we book your next session or sign you up for a subscription? 🙌",
    ]);
  });

  it("offers the package and counts what a returning visitor has paid", () => {
    const text = dayPassInviteText(pass("1", { fullName: "Omar", price: 60, visits: 3 }), "Iron Hall", plan("m", 500, 1));
    expect(text.split("\n")).toEqual([
      "Hi Omar 👋",
      "You've visited Iron Hall 3 times 💪 thanks for your trust!",
      "",
      "Instead of paying for each session, subscribe and save 🔥",
      "• Plan m package: 500 EGP (30 days)",
      "• You've paid about 180 EGP in day passes so far",
      "",
      "Shall we book your next session or sign you up for a subscription? 🙌",
    ]);
  });

  it("is written in Arabic in the Arabic interface", () => {
    applyLanguage("ar");
    expect(dayPassInviteText(pass("1", { fullName: "كريم عادل" }), "الزارفو", null).split("\n")[0]).toBe("أهلاً كريم 👋");
  });
});

describe("how often a returning visitor came", () => {
  it.each([
    { visits: 1, text: "Came once before — a new session will be recorded today" },
    { visits: 2, text: "Came twice before — a new session will be recorded today" },
    { visits: 7, text: "Came 7 times before — a new session will be recorded today" },
    { visits: 12, text: "Came 12 times before — a new session will be recorded today" },
  ])("$visits visits", ({ visits, text }) => {
    expect(cameBeforeText(visits)).toBe(text);
  });
});

describe("the report tab", () => {
  const report = (patch: Partial<DayPassReport>): DayPassReport => ({
    count: 0, revenue: 0, uniqueVisitors: 0, male: 0, female: 0, converted: 0, avgPrice: 0, byDay: [], byMethod: [], rows: [],
    visitors: [], ...patch,
  });

  it.each<[number, number, number | null]>([[0, 0, null], [1, 3, 33], [2, 3, 67], [3, 3, 100]])(
    "%d converted of %d visitors: rate %j",
    (converted, visitors, rate) => {
      expect(conversionRate(converted, visitors)).toBe(rate);
      const hint = dayPassReportFigures(report({ converted, uniqueVisitors: visitors })).find((figure) => figure.key === "converted")?.hint;
      expect(hint).toBe(rate === null ? undefined : `Conversion rate ${rate}%`);
    },
  );

  it("words the other cards from the report", () => {
    const figures = dayPassReportFigures(report({ count: 3, revenue: 160, avgPrice: 53, uniqueVisitors: 2, male: 2, female: 1 }));
    expect(figures.map((figure) => [figure.label, figure.value, figure.hint])).toEqual([
      ["Day passes", "3", undefined],
      ["Session revenue", "160 EGP", "Average session 53 EGP"],
      ["Unique visitors", "2", "Men 2 • women 1 (sessions)"],
      ["Became members", "0", "Conversion rate 0%"],
    ]);
  });

  it("gives each visitor its status", () => {
    const visitor = (visits: number, memberId: string | null) => ({ visits, memberId }) as DayPassVisitor;
    expect([visitor(1, "m"), visitor(3, null), visitor(1, null)].map(visitorStatus))
      .toEqual(["Subscribed ✓", "Returning — ask them to subscribe", "One visit"]);
  });

  it("writes eleven columns and names the file after the period", () => {
    const columns = dayPassSheetColumns();
    expect(columns.map((column) => column.header)).toEqual([
      "Date", "Time", "Name", "Mobile", "Gender", "Price", "Payment", "Visit count", "Subscribed?", "Employee", "Notes",
    ]);
    const row = pass("1", { gender: "female", method: "instapay", visits: 2, memberId: "m-1", userName: null, notes: "with Sara" });
    expect(columns.map((column) => column.value(row))).toEqual([
      "2026-03-10", "Mar 10 • 06:05 PM", "Karim Adel", "", "Female", 50, "InstaPay", 2, "Yes", "", "with Sara",
    ]);
    expect(columns[8].value(pass("2"))).toBe("No");
    expect(dayPassFileName("March 2026")).toBe("day-passes-March 2026");
    expect(dayPassFileName("../a/b")).toBe("day-passes-ab");
    applyLanguage("ar");
    expect(dayPassFileName("مارس")).toBe("حصص-يومية-مارس");
  });
});

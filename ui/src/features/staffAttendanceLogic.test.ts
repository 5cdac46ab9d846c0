import { beforeAll, describe, expect, it } from "vitest";
import type { PaperTable } from "../shared/paperBlocks";
import { applyLanguage } from "../lib/i18n";
import {
  attendancePrintDocument, attendanceTotals, hoursAndMinutes, lastWeek, lateChipClass, totalsLine,
  type StaffAttendanceRow,
} from "./staffAttendanceLogic";

beforeAll(() => applyLanguage("en"));

const at = (date: string, hour: number, minute: number) =>
  new Date(Number(date.slice(0, 4)), Number(date.slice(5, 7)) - 1, Number(date.slice(8, 10)), hour, minute).getTime();

function row(userId: string, name: string, date: string, minutes: number, lateMin: number, open = false): StaffAttendanceRow {
  const checkIn = at(date, 9, 10);
  return { userId, name, date, checkIn, checkOut: open ? null : checkIn + minutes * 60_000, minutes, lateMin };
}

// Newest day first, as the report answers.
const rows = [
  row("u1", "Sara Nabil", "2024-03-03", 0, 25, true),
  row("u1", "Sara Nabil", "2024-03-02", 95, 0),
  row("u2", "Omar <b>Said</b>", "2024-03-02", 480, 5),
  row("u1", "Sara Nabil", "2024-03-01", 300, 10),
  row("u1", "Sara Nabil", "2024-03-01", 61, 0),
];

describe("per-user totals", () => {
  it("counts distinct days, adds the worked minutes and only the late rows' lateness", () => {
    const totals = attendanceTotals(rows);
    const sara = totals.get("u1");
    expect(sara && { ...sara, dates: [...sara.dates] }).toEqual({
      name: "Sara Nabil", dates: ["2024-03-03", "2024-03-02", "2024-03-01"], minutes: 456, lateMinutes: 35, lateDays: 2,
    });
    expect(totals.get("u2")).toMatchObject({ minutes: 480, lateMinutes: 5, lateDays: 1 });
    expect(attendanceTotals([]).size).toBe(0);
  });

  const onTime = rows.filter((r) => r.lateMin === 0);
  it.each([
    ["late twice", rows, "u1", "3 days • 7h 36m • late 2 times"],
    ["never late", onTime, "u1", "2 days • 2h 36m"],
    ["late once on their one day", rows, "u2", "1 day • 8h 0m • late once"],
    ["absent all period", rows, "u9", "No attendance in this period"],
  ])("reads as one line for a user %s", (_, period, userId, line) => {
    expect(totalsLine(attendanceTotals(period).get(userId))).toBe(line);
  });
});

describe("worked and late times", () => {
  it.each([
    [0, "0h 0m"],
    [59, "0h 59m"],
    [60, "1h 0m"],
    [605, "10h 5m"],
  ])("%i minutes read %s", (minutes, text) => {
    expect(hoursAndMinutes(minutes)).toBe(text);
  });

  it("turns a lateness red only past a quarter of an hour", () => {
    expect([1, 15, 16, 90].map(lateChipClass)).toEqual(["chip-warning", "chip-warning", "chip-danger", "chip-danger"]);
  });
});

describe("the period", () => {
  it("runs from six days before today through today, across a month's end", () => {
    expect(lastWeek(new Date(2024, 2, 3, 23, 59))).toEqual({ fromDate: "2024-02-26", toDate: "2024-03-03" });
  });
});

describe("the printed report", () => {
  const printed = attendancePrintDocument(rows, { fromDate: "2024-02-26", toDate: "2024-03-03" }, "/logo.png");
  const tables = printed.blocks.filter((block) => block.kind === "table");
  const bodyRows = (table: PaperTable) => Array.from({ length: table.rowCount }, (_, row) => table.cells(row));

  it("is titled, and headed with the period and the logo", () => {
    expect(printed.title).toBe("Staff attendance 2024-02-26_2024-03-03");
    expect(printed.heading).toEqual({ title: "Staff attendance \u20662024-02-26\u2069 — \u20662024-03-03\u2069", logo: "/logo.png" });
  });

  it("sums up each staff member once", () => {
    expect(bodyRows(tables[0])).toEqual([
      ["Sara Nabil", "3", "7h 36m", "2", "0h 35m"],
      ["Omar <b>Said</b>", "1", "8h 0m", "1", "0h 5m"],
    ]);
    expect(tables[0].columns.map((column) => column.header)).toEqual(["Employee", "Days present", "Hours worked", "Times late", "Total lateness"]);
  });

  it("lists every row with its stored date, a dash for no clock-out and for no lateness, under its heading", () => {
    const details = bodyRows(tables[1]);
    expect(details).toHaveLength(5);
    expect(details[0]).toEqual(["2024-03-03", "Sara Nabil", "09:10 AM", "—", "0h 0m", "25 m"]);
    expect(details[1]).toEqual(["2024-03-02", "Sara Nabil", "09:10 AM", "10:45 AM", "1h 35m", "—"]);
    expect(printed.blocks[1]).toEqual({ kind: "heading", text: "Details" });
  });
});

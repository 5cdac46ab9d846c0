import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { columnWidth, sheetTitle, workbookFileName, cellValue } from "../shared/exportExcel";
import {
  checkinCandidates, checkinOutcome, checkinPool, dayFigures, dayQuery, dayRange, dayVisitors, exportFileName, hourBars, hourCounts, methodLabel,
  spacers, subscriptionActive, type AttendanceRow,
} from "./attendanceLogic";
import type { Member } from "./types";

const at = (hour: number, minute = 0, memberId = "m1", method = "barcode"): AttendanceRow => ({
  id: Math.random(),
  memberId,
  timestamp: new Date(2026, 2, 9, hour, minute).getTime(),
  method,
  memberName: "Ali",
  memberPhone: "0100",
  memberPhoto: null,
  subscriptionEndDate: "2026-12-31",
  userName: null,
});

function member(id: string, fullName: string, end: string, extra: Partial<Member> = {}): Member {
  return { id, fullName, phoneNumber: `010${id}`, subscriptionEndDate: end, qrCode: null, ...extra } as Member;
}

describe("the day's range", () => {
  it("runs from local midnight to the last millisecond before the next one", () => {
    const { startTimestamp, endTimestamp } = dayRange("2026-03-09");
    expect(startTimestamp).toBe(new Date(2026, 2, 9).getTime());
    expect(endTimestamp).toBe(new Date(2026, 2, 9, 23, 59, 59, 999).getTime());
    expect(endTimestamp + 1).toBe(new Date(2026, 2, 10).getTime());
  });

  it("asks for the day's visits without their pictures", () => {
    expect(dayQuery("2026-03-09")).toEqual({ ...dayRange("2026-03-09"), withPhotos: false });
  });
});

describe("the day's figures", () => {
  it("counts visits, distinct members, manual against every other method", () => {
    const rows = [at(9, 0, "a", "manual"), at(10, 0, "a", "kiosk"), at(11, 0, "b", "face"), at(5, 0, "c", "barcode")];
    const figures = dayFigures(rows);
    expect(figures).toMatchObject({ total: 4, unique: 3, manual: 1, card: 3 });
    expect(["manual", "kiosk", "face", "barcode"].map(methodLabel)).toEqual(["Manual", "Card", "Card", "Card"]);
  });

  it.each([
    { name: "the earlier hour wins a tie", hours: [9, 9, 9, 18, 18, 18], peak: 9 },
    { name: "the busier hour wins", hours: [9, 18, 18], peak: 18 },
    { name: "an early-morning visit still counts", hours: [4], peak: 4 },
  ])("peak hour: $name", ({ hours, peak }) => {
    expect(dayFigures(hours.map((h) => at(h))).peak).toBe(peak);
  });

  it("has no peak hour on an empty day", () => {
    expect(dayFigures([])).toMatchObject({ total: 0, unique: 0, peak: null, manual: 0, card: 0 });
  });
});

describe("the hour chart", () => {
  it("draws 6 to 23, scaled to the busiest hour of all 24, with a faint stub for empty hours", () => {
    const hours = hourCounts([at(2), at(2), at(2), at(2), at(9), at(9), at(23, 59)]);
    const bars = hourBars(hours);
    expect(bars.map((bar) => bar.label)).toEqual(
      ["6", "7", "8", "9", "10", "11", "12", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"],
    );
    const nine = bars.find((bar) => bar.hour === 9)!;
    expect(nine).toMatchObject({ count: 2, height: 36, faint: false });
    expect(bars.find((bar) => bar.hour === 23)).toMatchObject({ count: 1, height: 18 });
    expect(bars.find((bar) => bar.hour === 6)).toMatchObject({ count: 0, height: 3, faint: true });
  });
});

describe("the manual check-in list", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 2, 9, 12));
  });
  afterEach(() => vi.useRealTimers());

  const members = [
    member("1", "Ali Hassan", "2026-04-01", { qrCode: "MEM-000007" }),
    member("2", "Omar Said", "2026-03-08"),
    member("3", "Mona Ali", "2026-03-09"),
    member("4", "No End", ""),
    member("5", "Short Date", "2026-3-9"),
    member("6", "Ended Short", "2026-3-8"),
  ];

  it.each([
    { query: "", ids: ["1", "3", "5"] },
    { query: "ali", ids: ["1", "3"] },
    { query: "short", ids: ["5"] },
    { query: "  MONA ALI ", ids: ["3"] },
    { query: "ali mona", ids: [] },
    { query: "mem-000007", ids: ["1"] },
    { query: "0103", ids: ["3"] },
    { query: "omar", ids: [] },
  ])("offers only members in force, found by name, phone or card code: '$query'", ({ query, ids }) => {
    expect(checkinCandidates(checkinPool(members), query).map((m) => m.id)).toEqual(ids);
  });

  it("searches past the listed limit", () => {
    const many = Array.from({ length: 500 }, (_, i) => member(String(i), `Member ${i}`, "2026-04-01"));
    const pool = checkinPool(many);
    expect(checkinCandidates(pool, "")).toHaveLength(400);
    expect(checkinCandidates(pool, "Member 450").map((m) => m.id)).toEqual(["450"]);
  });

  it("shows a visit without an end date as active and an ended one as expired", () => {
    expect([subscriptionActive(""), subscriptionActive("2026-03-09"), subscriptionActive("2026-03-08")]).toEqual([true, true, false]);
  });
});

describe("wording", () => {
  it("tells a duplicate apart from a recorded visit", () => {
    applyLanguage("en");
    expect(checkinOutcome({ duplicate: true, totalVisits: 12 })).toEqual({
      title: "Already checked in a moment ago", description: "Total visits: 12",
    });
    expect(checkinOutcome({ duplicate: false, totalVisits: 1 }).title).toBe("Check-in recorded ✅");
  });
});

describe("the windowed day table", () => {
  it.each([
    { name: "nothing drawn", drawn: [], total: 0, expected: [0, 0] },
    { name: "the top of the list", drawn: [{ start: 0, end: 61 }, { start: 61, end: 122 }], total: 610, expected: [0, 488] },
    { name: "the middle", drawn: [{ start: 122, end: 183 }, { start: 183, end: 244 }], total: 610, expected: [122, 366] },
    { name: "the bottom", drawn: [{ start: 488, end: 549 }, { start: 549, end: 610 }], total: 610, expected: [488, 0] },
  ])("keeps the undrawn rows' space: $name", ({ drawn, total, expected }) => {
    expect(spacers(drawn, total)).toEqual(expected);
  });
});

describe("spreadsheet export rules", () => {
  it("sizes columns, names the sheet and the file", () => {
    expect([columnWidth("Time"), columnWidth("A header of twenty c")]).toEqual([12, 24]);
    expect(sheetTitle("x".repeat(40))).toHaveLength(30);
    expect(sheetTitle("In/Out [day]")).toBe("In-Out -day-");
    expect([workbookFileName("attendance-2026-03-09"), workbookFileName("a.xlsx")]).toEqual(["attendance-2026-03-09.xlsx", "a.xlsx"]);
    expect([cellValue(null), cellValue(undefined), cellValue(3), cellValue("x")]).toEqual(["", "", 3, "x"]);
  });

  it("names the day's file after the day, with nothing that could leave its folder", () => {
    applyLanguage("en");
    expect(exportFileName("2026-03-09")).toBe("attendance-2026-03-09");
    expect(exportFileName("../../x\\y\u0007")).toBe("attendance-xy");
    applyLanguage("ar");
    expect(exportFileName("2026-03-09")).toBe("حضور-2026-03-09");
  });
});

describe("the day's visitors to message", () => {
  it("holds each member once, newest visit first, leaving out visits of members no longer in the list", () => {
    const ali = member("ali", "Ali", "2026-12-31");
    const mona = member("mona", "Mona", "2025-01-01");
    const byId = new Map([ali, mona].map((m) => [m.id, m] as const));
    // Newest first, as the day list comes: Mona twice, a deleted member, then Ali.
    const rows = [at(18, 0, "mona"), at(12, 0, "gone"), at(10, 0, "ali"), at(9, 0, "mona")];
    expect(dayVisitors(rows, byId).map((m) => m.id)).toEqual(["mona", "ali"]);
    expect(dayVisitors([], byId)).toEqual([]);
  });
});

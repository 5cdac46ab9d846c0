import { describe, expect, it } from "vitest";
import { currentSeason, hijriMonthDay, seasonByDate } from "./season";

// Finds the local date of a given Umm al-Qura month and day within a Gregorian year.
function dateOfHijri(year: number, month: number, day: number): Date {
  for (let d = new Date(year, 0, 1); d.getFullYear() === year; d = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1)) {
    const h = hijriMonthDay(d);
    if (h && h.month === month && h.day === day) return d;
  }
  throw new Error(`no ${month}/${day} in ${year}`);
}

describe("seasons", () => {
  it("follows the Islamic calendar first, then the Gregorian one", () => {
    expect(seasonByDate(dateOfHijri(2026, 9, 1))).toBe("ramadan");
    expect(seasonByDate(dateOfHijri(2026, 10, 3))).toBe("eid_fitr");
    expect(seasonByDate(dateOfHijri(2026, 12, 9))).toBe("eid_adha");
    expect(seasonByDate(dateOfHijri(2026, 12, 13))).toBe("eid_adha");
    // 8 and 14 Dhu al-Hijjah 1447 fall in late May 2026: only the summer rule applies.
    expect(seasonByDate(dateOfHijri(2026, 12, 8))).toBe("summer");
    expect(seasonByDate(dateOfHijri(2026, 12, 14))).toBe("summer");
    // Ramadan 1452 begins in July 2030: Ramadan wins over the summer.
    expect(seasonByDate(dateOfHijri(2030, 9, 1))).toBe("ramadan");
  });

  it.each([
    [new Date(2027, 0, 15), "new_year"],
    [new Date(2027, 0, 16), null],
    [new Date(2027, 3, 30), null],
    [new Date(2027, 4, 1), "summer"],
    [new Date(2027, 7, 31), "summer"],
    [new Date(2027, 8, 1), null],
  ])("%s by the Gregorian rules (no Islamic season falls on these days)", (date, season) => {
    expect(seasonByDate(date)).toBe(season);
  });

  it("takes a season chosen by hand, none when off or misspelt", () => {
    const december = new Date(2026, 11, 14);
    expect(currentSeason("summer", december)).toBe("summer");
    expect(currentSeason("off", dateOfHijri(2026, 9, 5))).toBeNull();
    expect(currentSeason("sumer", december)).toBeNull();
    expect(currentSeason("", new Date(2027, 4, 1))).toBe("summer");
    expect(currentSeason(undefined, new Date(2027, 0, 2))).toBe("new_year");
  });
});

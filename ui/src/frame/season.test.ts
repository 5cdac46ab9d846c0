import { afterEach, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { currentSeason, hijriMonthDay, seasonByDate, seasonGradient, seasonHideKey, seasonModeOptions, seasonOf } from "./season";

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
    // Ramadan 1451 begins on 5 January 2030: Ramadan wins over the new year.
    expect(seasonByDate(dateOfHijri(2030, 9, 1))).toBe("ramadan");
    // Ramadan 1467 begins in July 2045: Ramadan wins over the summer.
    expect(seasonByDate(dateOfHijri(2045, 9, 1))).toBe("ramadan");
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

  it("leaves the Eid after its third day to the Gregorian rules", () => {
    // 4 Shawwal falls on 23 March 2026, 6 January 2033 and 17 August 2045.
    expect(seasonByDate(dateOfHijri(2026, 10, 4))).toBeNull();
    expect(seasonByDate(dateOfHijri(2033, 10, 4))).toBe("new_year");
    expect(seasonByDate(dateOfHijri(2045, 10, 4))).toBe("summer");
  });
});

describe("the season banner", () => {
  it("greets Ramadan on 1 March 2025 whatever the mode's spelling of automatic", () => {
    const firstOfRamadan = new Date(2025, 2, 1, 12);
    expect(hijriMonthDay(firstOfRamadan)).toEqual({ month: 9, day: 1 });
    for (const mode of [undefined, null, "", "auto"]) expect(currentSeason(mode, firstOfRamadan)).toBe("ramadan");
  });

  it("is closed for one day by a flag of that day, and shades from right to left", () => {
    expect(seasonHideKey("2025-03-01")).toBe("season_hide_2025-03-01");
    expect(seasonGradient(seasonOf("ramadan"))).toBe("linear-gradient(to left, rgb(99 102 241 / 0.2), rgb(251 191 36 / 0.1))");
    expect(seasonOf("eid_adha").tone).toEqual(seasonOf("eid_fitr").tone);
  });
});

describe("seasons without the Umm al-Qura calendar", () => {
  afterEach(() => vi.restoreAllMocks());

  it("gives only the Gregorian seasons, while a season chosen by hand still holds", () => {
    const ramadanInMarch = dateOfHijri(2026, 9, 10);
    vi.spyOn(Intl.DateTimeFormat.prototype, "formatToParts").mockImplementation(() => {
      throw new RangeError("Invalid calendar");
    });
    expect(hijriMonthDay(ramadanInMarch)).toBeNull();
    expect(seasonByDate(ramadanInMarch)).toBeNull();
    expect(seasonByDate(new Date(2027, 0, 3))).toBe("new_year");
    expect(currentSeason("ramadan", ramadanInMarch)).toBe("ramadan");
  });

  it("does not take a Gregorian date for an Islamic one where the platform falls back to it", () => {
    const gregorian = new Intl.DateTimeFormat("en").resolvedOptions();
    vi.spyOn(Intl.DateTimeFormat.prototype, "resolvedOptions").mockReturnValue(gregorian);
    // 10 September would read as 10 Ramadan (month 9).
    expect(hijriMonthDay(new Date(2027, 8, 10))).toBeNull();
    expect(seasonByDate(new Date(2027, 8, 10))).toBeNull();
  });
});

describe("season mode choices", () => {
  afterEach(() => applyLanguage("en"));

  it("lists automatic with the season of the date, off, then each season by hand", () => {
    applyLanguage("en");
    const summer = seasonModeOptions(new Date(2027, 5, 1));
    expect(summer.map((option) => option.value)).toEqual(["auto", "off", "ramadan", "eid_fitr", "eid_adha", "summer", "new_year"]);
    expect(summer[0].label).toBe("Automatic from the Hijri calendar (now: Summer)");
    expect(summer[1].label).toBe("Off");
    expect(summer[2].label).toBe("Ramadan (manual)");
    expect(seasonModeOptions(new Date(2027, 8, 20))[0].label).toBe("Automatic from the Hijri calendar");
  });
});

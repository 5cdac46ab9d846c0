import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import {
  customPeriod, daysFromToday, formatDate, formatDateRange, formatHour, formatMoney, formatNumber, formatPercent, formatRelative, formatShortDate, formatTime,
  formatWholeNumber, isSubscriptionInForce, parseDateText, periodPresets, rangeText, setCurrency, todayText, toDateText,
} from "./format";
import { initials, labelInterval, percentChange, trendFigure } from "./kitLogic";

const at = (y: number, mo: number, d: number, h = 0, mi = 0) => new Date(y, mo - 1, d, h, mi);

describe("formats", () => {
  beforeEach(() => applyLanguage("en"));

  it("writes money with the currency text, translating only the default one", () => {
    setCurrency("ج.م");
    expect(formatMoney(undefined)).toBe("0 EGP");
    expect(formatMoney(1500)).toBe("1,500 EGP");
    applyLanguage("ar");
    expect(formatMoney(1500)).toBe("1,500 ج.م");
    setCurrency("USD");
    expect(formatMoney(1500)).toBe("1,500 USD");
    setCurrency("");
    expect(formatMoney(1500)).toBe("1,500 USD");
    setCurrency("ج.م");
  });

  it.each([
    // A club set up in English stores the pound as "EGP"; one set up in Arabic as "ج.م".
    { stored: "EGP", ar: "1,500 ج.م", en: "1,500 EGP" },
    { stored: "ج.م", ar: "1,500 ج.م", en: "1,500 EGP" },
    { stored: "USD", ar: "1,500 USD", en: "1,500 USD" },
    { stored: "egp", ar: "1,500 egp", en: "1,500 egp" },
  ])("names the stored currency $stored one way per language", ({ stored, ar, en }) => {
    setCurrency(stored);
    applyLanguage("ar");
    expect(formatMoney(1500)).toBe(ar);
    applyLanguage("en");
    expect(formatMoney(1500)).toBe(en);
    setCurrency("ج.م");
  });

  it("writes a share as one grouped whole percent, isolated left to right in Arabic", () => {
    const cases: Array<[number | null | undefined, string]> = [
      [81, "81%"], [80.5, "81%"], [99.49, "99%"], [0, "0%"], [null, "0%"], [undefined, "0%"], [12_345, "12,345%"],
      [-20, "-20%"],
    ];
    for (const [share, english] of cases) expect(formatPercent(share), String(share)).toBe(english);
    applyLanguage("ar");
    const isolated = (text: string) => `\u2066${text}\u2069`;
    expect(formatPercent(81)).toBe(isolated("81%"));
    expect(formatPercent(12_345)).toBe(isolated("12,345%"));
    // The minus keeps its left-to-right mark inside the isolate.
    expect(formatPercent(-20)).toBe(isolated(`${formatNumber(-20)}%`));
  });

  it("writes times on a twelve-hour clock", () => {
    expect(formatTime(at(2025, 3, 5, 0, 5))).toBe("12:05 AM");
    expect(formatTime(at(2025, 3, 5, 12, 0))).toBe("12:00 PM");
    expect(formatTime(at(2025, 3, 5, 23, 59))).toBe("11:59 PM");
    applyLanguage("ar");
    expect(formatTime(at(2025, 3, 5, 9, 5))).toBe("09:05 ص");
    expect([0, 9, 12, 23].map(formatHour)).toEqual(["12 ص", "9 ص", "12 م", "11 م"]);
  });

  it("reads a date text as a local day", () => {
    expect(formatDate("")).toBe("—");
    expect(formatDate("2025-03-05")).toBe("Mar 5, 2025");
    applyLanguage("ar");
    expect(formatDate("2025-03-05")).toBe("5 مارس 2025");
    expect(toDateText(parseDateText("2025-02-30"))).toBe("2025-03-02");
    expect(toDateText(parseDateText("2025"))).toBe("2025-01-01");
  });
});

describe("relative times and days", () => {
  const now = at(2025, 6, 15, 12, 0).getTime();
  beforeEach(() => {
    applyLanguage("en");
    vi.useFakeTimers();
    vi.setSystemTime(now);
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    [0, "Never visited"],
    [now + 60_000, "Just now"],
    [now - 59 * 60_000, "59 min ago"],
    [now - 25 * 3_600_000, "Yesterday"],
    [now - 29 * 86_400_000, "29 days ago"],
    [now - 30 * 86_400_000, "1 months ago"],
    [now - 359 * 86_400_000, "11 months ago"],
    [now - 360 * 86_400_000, "1 years ago"],
  ])("words %i", (instant, text) => {
    expect(formatRelative(instant)).toBe(text);
  });

  it("counts whole days from today and keeps a subscription through its last day", () => {
    expect(daysFromToday(todayText())).toBe(0);
    expect(daysFromToday("2025-06-14")).toBe(-1);
    expect(daysFromToday("2025-06-16")).toBe(1);
    expect(isSubscriptionInForce("2025-06-15")).toBe(true);
    vi.setSystemTime(at(2025, 6, 16, 0, 0));
    expect(isSubscriptionInForce("2025-06-15")).toBe(false);
    expect(isSubscriptionInForce(undefined)).toBe(false);
  });
});

describe("periods", () => {
  afterEach(() => vi.useRealTimers());
  const preset = (key: string) => periodPresets.find((p) => p.key === key)!.make();

  it("builds half-open ranges between local midnights", () => {
    vi.useFakeTimers();
    vi.setSystemTime(at(2025, 3, 10, 15, 30));
    expect(preset("today")).toMatchObject({ from: at(2025, 3, 10).getTime(), to: at(2025, 3, 11).getTime() });
    expect(preset("yesterday")).toMatchObject({ from: at(2025, 3, 9).getTime(), to: at(2025, 3, 10).getTime() });
    expect(preset("7d").from).toBe(at(2025, 3, 4).getTime());
    expect(preset("30d").from).toBe(at(2025, 2, 9).getTime());
    expect(preset("month")).toMatchObject({ from: at(2025, 3, 1).getTime(), to: at(2025, 3, 11).getTime() });
    expect(preset("year")).toMatchObject({ from: at(2025, 1, 1).getTime(), label: "2025" });
  });

  it("runs last month across the turn of the year", () => {
    vi.useFakeTimers();
    vi.setSystemTime(at(2025, 1, 20, 9));
    expect(preset("last_month")).toMatchObject({ from: at(2024, 12, 1).getTime(), to: at(2025, 1, 1).getTime() });
  });

  it("makes a custom period that holds the whole last day", () => {
    applyLanguage("en");
    const one = customPeriod("2025-03-01", "2025-03-01");
    expect(one.to - one.from).toBe(86_400_000);
    expect(customPeriod("2025-03-01", "2025-03-15").label).toBe("Mar 1 → Mar 15");
    applyLanguage("ar");
    expect(customPeriod("2025-03-01", "2025-03-15").label).toBe("1 مارس ← 15 مارس");
    expect(customPeriod("2025-03-01", "2025-03-15", "ربع").label).toBe("ربع");
  });

  it("writes a range forwards in English and from the right in Arabic", () => {
    applyLanguage("en");
    expect(formatDateRange("2027-01-11", "2027-02-10")).toBe("Jan 11, 2027 → Feb 10, 2027");
    expect(rangeText("09:00 AM", "05:00 PM")).toBe("09:00 AM → 05:00 PM");
    applyLanguage("ar");
    expect(formatDateRange("2027-01-11", "2027-02-10")).toBe("11 يناير 2027 ← 10 فبراير 2027");
    expect(formatDateRange("2027-01-11", "2027-02-10", formatShortDate)).toBe("11 يناير ← 10 فبراير");
  });
});

describe("component rules", () => {
  it("takes initials from the first two words", () => {
    expect(initials("Alpha Beta Gamma")).toBe("AB");
    expect(initials("  solo ")).toBe("s");
    expect(initials("")).toBe("?");
    expect(initials("أحمد محمد علي")).toBe("أم");
  });

  it("measures trends against the size of the base", () => {
    expect(percentChange(150, 100)).toBe(50);
    expect(percentChange(50, 100)).toBe(-50);
    expect(percentChange(5, -10)).toBe(150);
    expect(percentChange(5, 0)).toBeUndefined();
    expect(percentChange(undefined, 3)).toBeUndefined();
    expect([12.5, -12.5, 0, -0.4].map(trendFigure)).toEqual(["13%", "12%", "0%", "0%"]);
  });

  it("spaces axis labels so they fit the chart's width", () => {
    // [labels, width, label width, interval]
    const cases: [number, number, number, number][] = [
      [30, 800, 40, 1], // 1,200 px of labels: every second one
      [30, 1_300, 40, 0],
      [14, 300, 40, 1],
      [30, 200, 40, 5],
      [1, 10, 40, 0],
      [30, 0, 40, 0], // not laid out yet
    ];
    for (const [count, width, labelWidth, interval] of cases) {
      expect(labelInterval(count, width, labelWidth), `${count} in ${width}`).toBe(interval);
    }
  });

  it("writes whole numbers as the locale formatters do, without making one", () => {
    const wholes = [0, -0, 7, -7, 999, 1_000, -1_000, 12_345, 123_456, 1_234_567, -98_765_432, Number.MAX_SAFE_INTEGER, Number.MIN_SAFE_INTEGER];
    for (const locale of ["ar-EG-u-nu-latn", "en-US"]) {
      const intl = new Intl.NumberFormat(locale);
      for (const n of wholes) expect(formatWholeNumber(n, locale), `${locale} ${n}`).toBe(intl.format(n));
    }
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import type { CrowdHour, CrowdLevel, CrowdStatus } from "./crowd";

const invokeCommand = vi.fn();
vi.mock("../lib/commands", async (original) => ({
  ...(await original<typeof import("../lib/commands")>()),
  invokeCommand: (...args: unknown[]) => invokeCommand(...args),
  tzOffset: () => 180,
}));

const { crowdLevelColour, crowdLevelLabel, forecastAxisLabels, forecastBars, gaugeGeometry, pollCrowd } = await import("./crowd");

/** A day of 24 hours expecting nothing but what `expected` gives by hour. */
const day = (expected: Record<number, number>): CrowdHour[] =>
  Array.from({ length: 24 }, (_, hour) => ({ hour, expected: expected[hour] ?? 0 }));

afterEach(() => applyLanguage("en"));

describe("the crowd levels", () => {
  it.each<[CrowdLevel, string, string, string]>([
    ["quiet", "Quiet", "هادي", "#10b981"],
    ["normal", "Normal", "عادي", "#0ea5e9"],
    ["busy", "Busy", "زحمة", "#f59e0b"],
    ["packed", "Very busy", "زحمة جدًا", "#ef4444"],
  ])("%s reads %s / %s in its own colour", (level, english, arabic, colour) => {
    applyLanguage("en");
    expect(crowdLevelLabel(level)).toBe(english);
    applyLanguage("ar");
    expect(crowdLevelLabel(level)).toBe(arabic);
    expect(crowdLevelColour(level)).toBe(colour);
  });
});

describe("the forecast bars", () => {
  it("draw the open hours 7 to 23 against the busiest hour of the whole day, never lower than 4 px", () => {
    applyLanguage("en");
    // The night's 10 sets the scale although it has no bar of its own.
    const bars = forecastBars({ today: day({ 3: 10, 9: 5, 12: 0.1, 23: 10 }), bestHours: [] }, 2);
    expect(bars.map((bar) => bar.hour)).toEqual([7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23]);
    expect(bars.find((bar) => bar.hour === 9)?.heightPx).toBe(40);
    expect(bars.find((bar) => bar.hour === 12)?.heightPx).toBe(4);
    expect(bars.find((bar) => bar.hour === 23)?.heightPx).toBe(80);
    expect(bars.find((bar) => bar.hour === 9)?.tooltip).toBe("9 AM: 5");
  });

  it("drawn lower, as on the kiosk, keep their proportions and their 4 px floor", () => {
    const bars = forecastBars({ today: day({ 9: 5, 12: 0.1, 23: 10 }), bestHours: [] }, 2, 56);
    expect([9, 12, 23].map((hour) => bars.find((bar) => bar.hour === hour)?.heightPx)).toEqual([28, 4, 56]);
  });

  it("keep a quiet day low: below one visit an hour the scale is one", () => {
    const bars = forecastBars({ today: day({ 10: 0.5, 11: 0.8 }), bestHours: [] }, 2);
    expect(bars.find((bar) => bar.hour === 10)?.heightPx).toBe(40);
    expect(bars.find((bar) => bar.hour === 11)?.heightPx).toBe(64);
    expect(bars.find((bar) => bar.hour === 11)?.tooltip).toBe("11 AM: 0.8");
  });

  it("mark the current hour above the quiet hours, and the quiet hours above the rest", () => {
    const bars = forecastBars({ today: day({}), bestHours: [15, 14, 20] }, 14);
    const tones = Object.fromEntries(bars.map((bar) => [bar.hour, bar.tone]));
    expect([tones[13], tones[14], tones[15], tones[20], tones[21]]).toEqual(["plain", "now", "best", "best", "plain"]);
  });
});

describe("the hour labels under the bars", () => {
  it("name 7 AM, noon, 6 PM and 11 PM in the interface's language", () => {
    applyLanguage("en");
    expect(forecastAxisLabels()).toEqual(["7 AM", "12 PM", "6 PM", "11 PM"]);
    applyLanguage("ar");
    expect(forecastAxisLabels()).toEqual(["7 ص", "12 م", "6 م", "11 م"]);
  });
});

describe("the gauge", () => {
  it("is an upper half circle inset 10 px, filled to the share inside", () => {
    const gauge = gaugeGeometry(120, 25);
    expect(gauge.path).toBe("M 10 60 A 50 50 0 0 1 110 60");
    expect([gauge.width, gauge.height]).toEqual([120, 74]);
    expect(gauge.arcLength).toBeCloseTo(Math.PI * 50);
    expect(gauge.dashOffset).toBeCloseTo(Math.PI * 50 * 0.75);
    expect(gaugeGeometry(150, 100).dashOffset).toBe(0);
    expect(gaugeGeometry(150, 0).dashOffset).toBeCloseTo(Math.PI * 65);
  });
});

describe("polling the crowd", () => {
  const status = (inside: number): CrowdStatus => ({
    inside, capacity: 60, pct: Math.floor((inside * 100) / 60), level: "quiet", today: day({}), bestHours: [], peakHour: null,
  });

  beforeEach(() => {
    vi.useFakeTimers();
    invokeCommand.mockReset();
  });
  afterEach(() => vi.useRealTimers());

  it("asks at once and then every interval with the browser's offset; a failed ask leaves the last status", async () => {
    const shown: number[] = [];
    invokeCommand.mockResolvedValueOnce(status(3)).mockRejectedValueOnce(new Error("disk I/O error")).mockResolvedValueOnce(status(7));
    const stop = pollCrowd(60_000, (answer) => shown.push(answer.inside));
    await vi.advanceTimersByTimeAsync(0);
    expect(invokeCommand).toHaveBeenCalledWith("get_crowd", { tzOffset: 180 });
    expect(shown).toEqual([3]);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(invokeCommand).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(shown).toEqual([3]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(shown).toEqual([3, 7]);
    stop();
    await vi.advanceTimersByTimeAsync(180_000);
    expect(invokeCommand).toHaveBeenCalledTimes(3);
  });

  it("drops an answer that comes after it was stopped", async () => {
    let answer: (value: CrowdStatus) => void = () => undefined;
    invokeCommand.mockReturnValueOnce(new Promise<CrowdStatus>((resolve) => (answer = resolve)));
    const onStatus = vi.fn();
    const stop = pollCrowd(60_000, onStatus);
    stop();
    answer(status(5));
    await vi.advanceTimersByTimeAsync(0);
    expect(onStatus).not.toHaveBeenCalled();
  });
});

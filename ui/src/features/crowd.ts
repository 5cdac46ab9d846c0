// The crowd meter: how full the club is now, read from `get_crowd` once a minute, and the
// pieces its gauge and forecast bars are drawn from.
import { useEffect, useState } from "react";
import { invokeCommand, tzOffset } from "../lib/commands";
import { t } from "../lib/i18n";
import { formatHour, formatNumber } from "../shared/format";

export type CrowdLevel = "quiet" | "normal" | "busy" | "packed";

export interface CrowdHour {
  hour: number;
  /** Check-ins expected in this local hour today, with one decimal. */
  expected: number;
}

export interface CrowdStatus {
  inside: number;
  capacity: number;
  pct: number;
  level: CrowdLevel;
  /** Hours 0 to 23 in order. */
  today: CrowdHour[];
  /** Up to three hours still to come, quietest first. */
  bestHours: number[];
  peakHour: number | null;
}

interface LevelLook {
  label: string;
  colour: string;
}

const levelLooks: Readonly<Record<CrowdLevel, LevelLook>> = {
  quiet: { label: "هادي", colour: "#10b981" },
  normal: { label: "عادي", colour: "#0ea5e9" },
  busy: { label: "زحمة", colour: "#f59e0b" },
  packed: { label: "زحمة جدًا", colour: "#ef4444" },
};

const lookOf = (level: CrowdLevel): LevelLook => levelLooks[level] ?? levelLooks.quiet;

export const crowdLevelLabel = (level: CrowdLevel): string => t(lookOf(level).label);
export const crowdLevelColour = (level: CrowdLevel): string => lookOf(level).colour;

/** The hours the forecast shows: the club's open hours. */
export const openHours: readonly number[] = Array.from({ length: 17 }, (_, i) => 7 + i);

/** The hours named under the bars, from the first to the last bar. */
export const forecastAxisLabels = (): string[] => [7, 12, 18, 23].map(formatHour);

export const tallestBarPx = 80;
const shortestBarPx = 4;

export type BarTone = "now" | "best" | "plain";

export interface ForecastBar {
  hour: number;
  heightPx: number;
  tone: BarTone;
  tooltip: string;
}

/**
 * One bar per open hour, scaled to the busiest hour of the whole day (drawn `tallestPx` high); a
 * day expecting less than one visit in every hour is drawn to the scale of one, so a handful of
 * visits stays low.
 */
export function forecastBars(
  status: Pick<CrowdStatus, "today" | "bestHours">,
  currentHour: number,
  tallestPx: number = tallestBarPx,
): ForecastBar[] {
  const scale = Math.max(1, ...status.today.map((entry) => entry.expected));
  const best = new Set(status.bestHours);
  return status.today
    .filter((entry) => openHours.includes(entry.hour))
    .map((entry) => ({
      hour: entry.hour,
      heightPx: Math.max(shortestBarPx, (entry.expected / scale) * tallestPx),
      tone: entry.hour === currentHour ? "now" : best.has(entry.hour) ? "best" : "plain",
      tooltip: `${formatHour(entry.hour)}: ${formatNumber(entry.expected)}`,
    }));
}

/** The gauge's upper half circle in a drawing `size` wide, and how much of it `pct` fills. */
export function gaugeGeometry(size: number, pct: number) {
  const radius = size / 2 - 10;
  const centreY = size / 2;
  const arcLength = Math.PI * radius;
  const share = Math.min(100, Math.max(0, pct)) / 100;
  return {
    width: size,
    height: size / 2 + 14,
    centreY,
    path: `M 10 ${centreY} A ${radius} ${radius} 0 0 1 ${size - 10} ${centreY}`,
    arcLength,
    dashOffset: arcLength * (1 - share),
  };
}

export const crowdRefreshMs = 60_000;

/**
 * Asks for the crowd at once and then every `intervalMs`, handing each answer to `onStatus`.
 * A failed ask is skipped, so the last status stays shown. The returned function stops it;
 * an answer that arrives after that is dropped.
 */
export function pollCrowd(intervalMs: number, onStatus: (status: CrowdStatus) => void): () => void {
  let stopped = false;
  const ask = async () => {
    try {
      const status = await invokeCommand<CrowdStatus>("get_crowd", { tzOffset: tzOffset() });
      if (!stopped) onStatus(status);
    } catch {
      // The previous status stays until an ask succeeds.
    }
  };
  void ask();
  const timer = setInterval(() => void ask(), intervalMs);
  return () => {
    stopped = true;
    clearInterval(timer);
  };
}

/** The latest crowd status, null until the first answer; polling ends when the caller unmounts. */
export function useCrowd(intervalMs: number = crowdRefreshMs): CrowdStatus | null {
  const [status, setStatus] = useState<CrowdStatus | null>(null);
  useEffect(() => pollCrowd(intervalMs, setStatus), [intervalMs]);
  return status;
}

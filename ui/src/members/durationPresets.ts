// The quick durations offered beside a subscription's dates. Days are added as local
// calendar days, so a month from 31 January is 2 March whatever the clocks do.
import { addDays } from "../shared/format";

export interface DurationPreset {
  days: number;
  /** Arabic; shown through the dictionary. */
  label: string;
}

export const durationPresets: readonly DurationPreset[] = [
  { days: 10, label: "10 أيام" },
  { days: 15, label: "نص شهر" },
  { days: 30, label: "شهر" },
  { days: 60, label: "شهرين" },
  { days: 90, label: "3 شهور" },
  { days: 180, label: "6 شهور" },
  { days: 365, label: "سنة" },
];


/** A preset counts from the start date, or from today while there is none. */
export const presetBase = (startDate: string, today: string): string => startDate || today;

export const isPresetChosen = (preset: DurationPreset, startDate: string, endDate: string, today: string): boolean =>
  endDate === addDays(presetBase(startDate, today), preset.days);

/** The dates after a click on a preset: an empty start is filled with its base. */
export function applyPreset(
  preset: DurationPreset,
  startDate: string,
  today: string,
): { startDate: string; endDate: string } {
  const base = presetBase(startDate, today);
  return { startDate: base, endDate: addDays(base, preset.days) };
}

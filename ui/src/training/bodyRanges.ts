// The bodies the plan formulas are meant for, shared by the plan generator and the message
// composer's plan tab. Outside these a typing slip (an age of 250, a height in metres) would
// still give calories and macros that read as advice.
import { t } from "../lib/i18n";

export type BodyField = "age" | "weight" | "height";

export const bodyRanges: Readonly<Record<BodyField, { lowest: number; highest: number; outOfRange: string }>> = {
  age: { lowest: 10, highest: 100, outOfRange: "السن لازم يكون بين 10 و 100 سنة" },
  weight: { lowest: 25, highest: 300, outOfRange: "الوزن لازم يكون بين 25 و 300 كجم" },
  height: { lowest: 100, highest: 250, outOfRange: "الطول لازم يكون بين 100 و 250 سم" },
};

/** The sentence refusing one body value as read from its field, or nothing when it is plausible. */
export function bodyValueRefusal(field: BodyField, value: number | null): string | null {
  const { lowest, highest, outOfRange } = bodyRanges[field];
  return value !== null && Number.isFinite(value) && value >= lowest && value <= highest ? null : t(outOfRange);
}

// A member's body measurements: what changed between the first and the latest, the body
// mass index, the chart's points and the progress report staff send to the member.
import { t } from "../lib/i18n";
import { formatShortDate } from "../shared/format";

export interface ProgressRow {
  id: number;
  memberId: string;
  weightKg: number | null;
  bodyFatPct: number | null;
  muscleKg: number | null;
  chestCm: number | null;
  waistCm: number | null;
  hipsCm: number | null;
  armsCm: number | null;
  thighCm: number | null;
  heightCm: number | null;
  note: string | null;
  userName: string | null;
  recordedAt: number;
}

export type MeasureKey =
  | "weightKg" | "bodyFatPct" | "muscleKg" | "waistCm" | "chestCm" | "hipsCm" | "armsCm" | "thighCm" | "heightCm";

export interface MeasureField {
  key: MeasureKey;
  /** Arabic label, shown through the dictionary. */
  label: string;
  /** Arabic unit ("%" reads the same in both languages). */
  unit: string;
  /** Whether a fall is good news; weight depends on the member's goal instead. */
  lowerIsBetter: boolean;
  /** What a body can measure; the back end keeps to the same range. */
  lowest: number;
  highest: number;
  /** The Arabic sentence that refuses a value outside the range. */
  outOfRange: string;
}

// The waist comes before the chest here: the order staff measure in, used everywhere.
export const measureFields: readonly MeasureField[] = [
  { key: "weightKg", label: "الوزن", unit: "كجم", lowerIsBetter: true, lowest: 2, highest: 400, outOfRange: "الوزن لازم يكون بين 2 و 400 كجم" },
  { key: "bodyFatPct", label: "نسبة الدهون", unit: "%", lowerIsBetter: true, lowest: 2, highest: 70, outOfRange: "نسبة الدهون لازم تكون بين 2 و 70 %" },
  { key: "muscleKg", label: "كتلة العضل", unit: "كجم", lowerIsBetter: false, lowest: 1, highest: 200, outOfRange: "كتلة العضل لازم تكون بين 1 و 200 كجم" },
  { key: "waistCm", label: "الوسط", unit: "سم", lowerIsBetter: true, lowest: 5, highest: 250, outOfRange: "مقاس الوسط لازم يكون بين 5 و 250 سم" },
  { key: "chestCm", label: "الصدر", unit: "سم", lowerIsBetter: false, lowest: 5, highest: 250, outOfRange: "مقاس الصدر لازم يكون بين 5 و 250 سم" },
  { key: "hipsCm", label: "الأرداف", unit: "سم", lowerIsBetter: true, lowest: 5, highest: 250, outOfRange: "مقاس الأرداف لازم يكون بين 5 و 250 سم" },
  { key: "armsCm", label: "الذراع", unit: "سم", lowerIsBetter: false, lowest: 5, highest: 250, outOfRange: "مقاس الذراع لازم يكون بين 5 و 250 سم" },
  { key: "thighCm", label: "الفخذ", unit: "سم", lowerIsBetter: false, lowest: 5, highest: 250, outOfRange: "مقاس الفخذ لازم يكون بين 5 و 250 سم" },
  { key: "heightCm", label: "الطول", unit: "سم", lowerIsBetter: false, lowest: 40, highest: 250, outOfRange: "الطول لازم يكون بين 40 و 250 سم" },
];

/**
 * The fields typed with a value no body could have (a weight of 800, a waist in millimetres),
 * each with the sentence that names it, in the form's order. Empty fields are not measured.
 */
export function implausibleMeasures(typed: MeasureTexts): Array<{ key: MeasureKey; text: string }> {
  return measureFields.flatMap((field) => {
    const text = typed[field.key].trim();
    if (text === "") return [];
    const value = Number(text);
    const plausible = Number.isFinite(value) && value >= field.lowest && value <= field.highest;
    return plausible ? [] : [{ key: field.key, text: t(field.outOfRange) }];
  });
}

/**
 * One decimal, halves upward (−17.5 tenths become −17). The tenths are first cut to twelve
 * significant digits so that 78.3 − 80 (−1.70000000000000284) is read as the −1.7 it means.
 */
export function round1(value: number): number {
  const tenths = Number((value * 10).toPrecision(12));
  const rounded = Math.round(tenths) / 10;
  return rounded === 0 ? 0 : rounded;
}

const hasValue = (value: number | null | undefined): value is number => typeof value === "number" && Number.isFinite(value);

/** The newest non-zero height: a height taken once keeps serving later weights. */
export function latestHeight(rows: readonly ProgressRow[]): number | null {
  for (let i = rows.length - 1; i >= 0; i--) {
    const height = rows[i].heightCm;
    if (hasValue(height) && height !== 0) return height;
  }
  return null;
}

export function bodyMassIndex(rows: readonly ProgressRow[]): number | null {
  const last = rows[rows.length - 1];
  const height = latestHeight(rows);
  if (!last || !hasValue(last.weightKg) || last.weightKg === 0 || height === null) return null;
  const metres = height / 100;
  return round1(last.weightKg / (metres * metres));
}

/** The band's Arabic text; each boundary belongs to the band above it. */
export function bmiBand(bmi: number): string {
  if (bmi < 18.5) return "— نحافة";
  if (bmi < 25) return "— طبيعي ✅";
  if (bmi < 30) return "— وزن زائد";
  return "— سمنة";
}

export interface Comparison {
  field: MeasureField;
  first: number;
  last: number;
  delta: number;
  /** Nothing when unchanged. */
  good: boolean | null;
}

/** A member building muscle wants the scale to go up. */
export function lowerIsBetter(field: MeasureField, goal: string | null | undefined): boolean {
  if (field.key === "weightKg") return goal !== "muscle_gain";
  return field.lowerIsBetter;
}

/** First against latest, for each measure both of them hold; rows are oldest first. */
export function comparisons(rows: readonly ProgressRow[], goal: string | null | undefined): Comparison[] {
  if (rows.length < 2) return [];
  const first = rows[0];
  const last = rows[rows.length - 1];
  const result: Comparison[] = [];
  for (const field of measureFields) {
    if (field.key === "heightCm") continue;
    const from = first[field.key];
    const to = last[field.key];
    if (!hasValue(from) || !hasValue(to)) continue;
    const delta = round1(to - from);
    const good = delta === 0 ? null : lowerIsBetter(field, goal) ? delta < 0 : delta > 0;
    result.push({ field, first: from, last: to, delta, good });
  }
  return result;
}

export interface ChartPoint {
  position: number;
  date: string;
  weight: number | null;
  fat: number | null;
}

/** Rows with neither a weight nor a body fat have nothing to draw and are left out. */
export function chartPoints(rows: readonly ProgressRow[]): ChartPoint[] {
  return rows
    .filter((row) => hasValue(row.weightKg) || hasValue(row.bodyFatPct))
    .map((row, position) => ({
      position,
      date: formatShortDate(row.recordedAt),
      weight: hasValue(row.weightKg) ? row.weightKg : null,
      fat: hasValue(row.bodyFatPct) ? row.bodyFatPct : null,
    }));
}

/** The axis range of one series: 2 below its lowest to 2 above its highest. */
export function axisDomain(values: ReadonlyArray<number | null>): [number, number] | undefined {
  const present = values.filter(hasValue);
  if (present.length === 0) return undefined;
  return [Math.min(...present) - 2, Math.max(...present) + 2];
}

const signed = (delta: number): string => (delta > 0 ? "+" : "") + String(delta);

export const deltaText = signed;

/** One line of the list: each measure the row holds, then its note. */
export function measurementLine(row: ProgressRow): string {
  const parts = measureFields
    .filter((field) => hasValue(row[field.key]))
    .map((field) => `${t(field.label)} ${row[field.key]}`);
  const note = row.note ? ` — ${row.note}` : "";
  return parts.join(" • ") + note;
}

export type MeasureTexts = Record<MeasureKey, string>;

export const emptyMeasureTexts = (): MeasureTexts => ({
  weightKg: "", bodyFatPct: "", muscleKg: "", waistCm: "", chestCm: "", hipsCm: "", armsCm: "", thighCm: "", heightCm: "",
});

export type ProgressEntry = Omit<ProgressRow, "id" | "userName" | "recordedAt">;

/**
 * The entry to save, or nothing when no measure was typed (a note alone is not a
 * measurement). A typed 0 counts; a height only shown as the field's start value does not.
 */
export function progressEntry(memberId: string, typed: MeasureTexts, note: string): ProgressEntry | null {
  const entry: ProgressEntry = {
    memberId,
    weightKg: null, bodyFatPct: null, muscleKg: null, waistCm: null, chestCm: null,
    hipsCm: null, armsCm: null, thighCm: null, heightCm: null,
    note: note.trim() === "" ? null : note,
  };
  let any = false;
  for (const field of measureFields) {
    const text = typed[field.key].trim();
    if (text === "") continue;
    const value = Number(text);
    if (!Number.isFinite(value)) continue;
    entry[field.key] = value;
    any = true;
  }
  return any ? entry : null;
}

const arrowFor = (delta: number): string => (delta < 0 ? "⬇️" : delta > 0 ? "⬆️" : "➖");

/**
 * The message staff send: {first_name} and {zarvo_name} are left for the message composer
 * to fill. Every comparison is listed, with the values as stored and the change rounded.
 */
export function progressReportText(rows: readonly ProgressRow[], goal: string | null | undefined): string {
  const compared = comparisons(rows, goal);
  const first = rows[0];
  const last = rows[rows.length - 1];
  const lines = [
    t("أهلاً يا {first_name} 💪"),
    t("ده تقرير تطورك في *{zarvo_name}* من {v0} لحد {v1}:", {
      v0: first ? formatShortDate(first.recordedAt) : "",
      v1: last ? formatShortDate(last.recordedAt) : "",
    }),
    "",
    ...compared.map((c) =>
      t("{arrow} {label}: {first} ← *{last}* {unit} ({delta})", {
        arrow: arrowFor(c.delta), label: t(c.field.label), first: c.first, last: c.last, unit: t(c.field.unit), delta: signed(c.delta),
      }),
    ),
  ];
  const bmi = bodyMassIndex(rows);
  if (bmi !== null) lines.push("", t("📊 مؤشر كتلة الجسم الحالي: {bmi}", { bmi }));
  lines.push(
    "",
    compared.some((c) => c.good === true)
      ? t("نتيجة تفرّح! كمّل على نفس الالتزام 🔥")
      : t("البداية دايمًا أصعب جزء — إحنا معاك خطوة بخطوة 💛"),
  );
  return lines.join("\n");
}

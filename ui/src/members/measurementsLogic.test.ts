import { beforeAll, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import {
  axisDomain, bmiBand, bodyMassIndex, chartPoints, comparisons, emptyMeasureTexts, implausibleMeasures, latestHeight,
  measurementLine, progressEntry, progressReportText, round1, type MeasureKey, type ProgressRow,
} from "./measurementsLogic";

beforeAll(() => applyLanguage("en"));

const blank: Omit<ProgressRow, "id" | "recordedAt"> = {
  memberId: "m1", weightKg: null, bodyFatPct: null, muscleKg: null, chestCm: null, waistCm: null, hipsCm: null,
  armsCm: null, thighCm: null, heightCm: null, note: null, userName: null,
};
let nextId = 1;
const row = (day: number, patch: Partial<ProgressRow> = {}): ProgressRow =>
  ({ ...blank, id: nextId++, recordedAt: new Date(2026, 0, day, 10).getTime(), ...patch });

describe("round1", () => {
  it.each([
    [78.3 - 80, -1.7],
    [78.25 - 80, -1.7],
    [1.25, 1.3],
    [0.15, 0.2],
    [-0.04, 0],
    [24.999, 25],
  ])("%s → %s", (value, rounded) => {
    expect(round1(value)).toBe(rounded);
  });
});

describe("body mass index", () => {
  it("uses the newest weight with the newest height taken in any measurement", () => {
    const rows = [row(1, { weightKg: 90, heightCm: 180 }), row(20, { weightKg: 81, heightCm: 0 })];
    expect(latestHeight(rows)).toBe(180);
    expect(bodyMassIndex(rows)).toBe(25);
  });

  it.each([
    ["no height ever", [row(1, { weightKg: 80 })], null],
    ["newest has no weight", [row(1, { weightKg: 80, heightCm: 175 }), row(2, { waistCm: 90 })], null],
    ["one measurement is enough", [row(1, { weightKg: 70, heightCm: 175 })], 22.9],
    ["nothing measured", [], null],
  ])("%s", (_, rows, bmi) => {
    expect(bodyMassIndex(rows)).toBe(bmi);
  });

  it.each([
    [18.4, "— نحافة"],
    [18.5, "— طبيعي ✅"],
    [24.9, "— طبيعي ✅"],
    [25, "— وزن زائد"],
    [29.9, "— وزن زائد"],
    [30, "— سمنة"],
  ])("%s is %s", (bmi, band) => {
    expect(bmiBand(bmi)).toBe(band);
  });
});

describe("comparisons", () => {
  const pair = [
    row(1, { weightKg: 80, bodyFatPct: 25, chestCm: 100, hipsCm: 104, heightCm: 175 }),
    row(30, { weightKg: 78.3, bodyFatPct: 25, chestCm: 102, heightCm: 176 }),
  ];

  it("compares each measure both ends hold, never the height, in display order", () => {
    const compared = comparisons(pair, "weight_loss");
    expect(compared.map((c) => [c.field.key, c.delta, c.good])).toEqual([
      ["weightKg", -1.7, true],
      ["bodyFatPct", 0, null],
      ["chestCm", 2, true],
    ]);
  });

  it.each([
    ["weight loss", "weight_loss", [true, false]],
    ["no goal", null, [true, false]],
    ["muscle gain wants the scale up", "muscle_gain", [false, true]],
  ])("weight by goal: %s", (_, goal, [lossGood, gainGood]) => {
    const loss = comparisons([row(1, { weightKg: 80 }), row(2, { weightKg: 79 })], goal)[0];
    const gain = comparisons([row(1, { weightKg: 80 }), row(2, { weightKg: 81 })], goal)[0];
    expect([loss.good, gain.good]).toEqual([lossGood, gainGood]);
  });

  it("gives none with one measurement", () => {
    expect(comparisons([pair[0]], null)).toEqual([]);
  });
});

describe("chart points", () => {
  it("leaves out measurements with neither weight nor body fat", () => {
    const points = chartPoints([row(1, { weightKg: 80 }), row(2, { waistCm: 90 }), row(3, { bodyFatPct: 20 })]);
    expect(points).toEqual([
      { position: 0, date: "Jan 1", weight: 80, fat: null },
      { position: 1, date: "Jan 3", weight: null, fat: 20 },
    ]);
    expect(axisDomain(points.map((p) => p.weight))).toEqual([78, 82]);
    expect(axisDomain([null])).toBeUndefined();
  });
});

describe("new measurement", () => {
  it.each([
    ["nothing typed saves nothing, even with a note", {}, "just a note", null],
    ["a typed 0 counts", { waistCm: "0" }, "", { waistCm: 0, note: null }],
    ["decimals as numbers, the note kept", { weightKg: "78.4", heightCm: "176" }, "after Ramadan",
      { weightKg: 78.4, heightCm: 176, note: "after Ramadan" }],
  ])("%s", (_, typed, note, expected) => {
    const entry = progressEntry("m1", { ...emptyMeasureTexts(), ...typed }, note);
    if (expected === null) expect(entry).toBeNull();
    else expect(entry).toMatchObject({ ...expected, memberId: "m1", bodyFatPct: null });
  });

  it("lists a measurement's values in display order, then its note", () => {
    expect(measurementLine(row(1, { chestCm: 100, waistCm: 90, weightKg: 80, note: "morning" })))
      .toBe("Weight 80 • Waist 90 • Chest 100 — morning");
  });
});

describe("progress report", () => {
  it("lists every change with the stored values, the BMI and the good-news closing", () => {
    const rows = [
      row(5, { weightKg: 80, waistCm: 95, heightCm: 180 }),
      row(20, { weightKg: 78.25, waistCm: 96 }),
    ];
    expect(progressReportText(rows, "weight_loss")).toBe([
      "Hi {first_name} 💪",
      "Here's your progress report at *{zarvo_name}* from Jan 5 to Jan 20:",
      "",
      "⬇️ Weight: 80 → *78.25* kg (-1.7)",
      "⬆️ Waist: 95 → *96* cm (+1)",
      "",
      "📊 Current body mass index: 24.2",
      "",
      "Great result! Keep up the same commitment 🔥",
    ].join("\n"));
  });

  it("encourages when nothing improved, and has no BMI line without a height", () => {
    const text = progressReportText([row(1, { bodyFatPct: 20 }), row(2, { bodyFatPct: 20 })], null);
    expect(text.split("\n").slice(3)).toEqual([
      "➖ Body fat: 20 → *20* % (0)",
      "",
      "The start is always the hardest part — we're with you every step 💛",
    ]);
  });

  it("reads from the first value to the last in each language's direction", () => {
    applyLanguage("ar");
    try {
      const text = progressReportText([row(1, { weightKg: 80 }), row(2, { weightKg: 78 })], null);
      expect(text.split("\n")[3]).toBe("⬇️ الوزن: 80 ← *78* كجم (-2)");
    } finally {
      applyLanguage("en");
    }
  });
});

describe("implausible measures", () => {
  // Each bound just inside and just outside.
  it.each<[MeasureKey, string, string, string, string, string]>([
    ["weightKg", "2", "400", "1.9", "400.1", "Weight must be between 2 and 400 kg"],
    ["bodyFatPct", "2", "70", "1.9", "70.1", "Body fat must be between 2 and 70 %"],
    ["muscleKg", "1", "200", "0.9", "200.1", "Muscle mass must be between 1 and 200 kg"],
    ["waistCm", "5", "250", "4.9", "250.1", "Waist must be between 5 and 250 cm"],
    ["chestCm", "5", "250", "0", "251", "Chest must be between 5 and 250 cm"],
    ["hipsCm", "5", "250", "-5", "2500", "Hips must be between 5 and 250 cm"],
    ["armsCm", "5", "250", "4.9", "250.1", "Arm must be between 5 and 250 cm"],
    ["thighCm", "5", "250", "4.9", "250.1", "Thigh must be between 5 and 250 cm"],
    ["heightCm", "40", "250", "39.9", "250.1", "Height must be between 40 and 250 cm"],
  ])("%s", (key, lowest, highest, below, above, text) => {
    const typed = (value: string) => implausibleMeasures({ ...emptyMeasureTexts(), [key]: value });
    expect(typed(lowest)).toEqual([]);
    expect(typed(highest)).toEqual([]);
    expect(typed(below)).toEqual([{ key, text }]);
    expect(typed(above)).toEqual([{ key, text }]);
  });

  it("names every field refused, in the form's order, and leaves empty fields alone", () => {
    expect(implausibleMeasures({ ...emptyMeasureTexts(), heightCm: "1.75", weightKg: "800", waistCm: "" }).map((p) => p.key))
      .toEqual(["weightKg", "heightCm"]);
    applyLanguage("ar");
    try {
      expect(implausibleMeasures({ ...emptyMeasureTexts(), weightKg: "800" })[0].text).toBe("الوزن لازم يكون بين 2 و 400 كجم");
    } finally {
      applyLanguage("en");
    }
  });
});

import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import {
  blankProgram, checkKey, clampWeeks, copyForMember, currentProgramWeek, parseProgramData, percentDone, progressFigures,
  shownPrograms, tickValues, titleWithoutMember, todayDayIndex, toProgramEditorState, toProgramInput, weightHint,
} from "./programLogic";
import { weekDayLabel } from "./vocabularies";
import type { ProgramCheck, ProgramData, ProgramDetail, ProgramEditorState } from "./types";

beforeAll(() => applyLanguage("en"));

const check = (week: number, day: number, ex: number, weight: number | null = null, reps: string | null = null): ProgramCheck =>
  ({ week, day, ex, weight, reps, note: null, doneAt: 1 });

const exercise = (name: string, weight: number | null = null) => ({ name, sets: "3×12", rest: "60 s", weight, notes: "" });

describe("currentProgramWeek", () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ["10 days in, 4 weeks", "2026-03-01", 4, new Date(2026, 2, 11, 9), 2],
    ["60 days in, capped at the last of 4 weeks", "2026-03-01", 4, new Date(2026, 3, 30, 9), 4],
    ["on the start day", "2026-03-01", 4, new Date(2026, 2, 1, 0, 5), 1],
    ["before the start date", "2026-03-10", 4, new Date(2026, 2, 1, 9), 1],
    ["no start date", null, 4, new Date(2026, 2, 11, 9), 1],
    ["weeks of 0 still give week 1", "2026-01-01", 0, new Date(2026, 2, 11, 9), 1],
  ])("%s", (_case, startDate, weeks, now, expected) => {
    vi.useFakeTimers();
    vi.setSystemTime(now);
    expect(currentProgramWeek(startDate, weeks)).toBe(expected);
  });
});

describe("the weight hint", () => {
  it.each([
    [40, 42.5],
    [37.5, 38.5],
    [20.25, 21.5],
    [100, 102.5],
  ])("last week's %s kg suggests %s kg", (lastWeek, suggested) => {
    expect(weightHint(lastWeek, false)).toBe(suggested);
  });

  it("gives none once this week's cell is ticked, nor after an empty or zero week", () => {
    expect(weightHint(40, true)).toBeNull();
    expect(weightHint(0, false)).toBeNull();
    expect(weightHint(null, false)).toBeNull();
  });
});

describe("percentDone", () => {
  it.each([
    [29, 36, 81],
    [1, 8, 13],
    [0, 0, 0],
    [5, 5, 100],
  ])("%s of %s is %s%%", (done, total, expected) => expect(percentDone(done, total)).toBe(expected));
});

describe("toProgramInput", () => {
  const state: ProgramEditorState = {
    id: "P-1",
    memberId: "M-1",
    title: "  Summer cut  ",
    goal: "toning",
    level: "advanced",
    weeks: 6,
    startDate: "",
    isTemplate: false,
    notes: "",
    data: {
      body: { weight: 80, height: 180, age: 30, bmi: 24.7, tdee: 2600 },
      tips: ["  Sleep 8 hours ", "", "   "],
      macros: { calories: 2200, protein: 160, carbs: 200, fat: 70, water: 3 },
      meals: [
        { title: "Breakfast", time: "8:00", options: ["  Eggs  ", " ", "Oats"] },
        { title: " ", time: "", options: ["", "  "] },
        { title: "", time: "13:00", options: [" Rice and chicken "] },
      ],
      days: [
        { day: "Saturday", title: "Push", exercises: [exercise("Bench press", 60), exercise("   "), exercise("Dips")] },
        { day: "Monday", title: "Rest day", cardio: "20 min walk", exercises: [exercise("")] },
      ],
    },
  };

  it("cleans the document and keeps its keys in order", () => {
    const input = toProgramInput(state);
    expect(input).toEqual({
      id: "P-1", memberId: "M-1", title: "Summer cut", goal: "toning", level: "advanced", weeks: 6, startDate: null,
      isTemplate: false, data: input.data, notes: null,
    });
    expect(Object.keys(input)).not.toContain("trainerId");
    const data = JSON.parse(input.data) as ProgramData;
    expect(Object.keys(data)).toEqual(["days", "meals", "macros", "tips", "body"]);
    expect(data.days.map((day) => day.exercises.map((e) => e.name))).toEqual([["Bench press", "Dips"], []]);
    expect(data.days[1]).toMatchObject({ title: "Rest day", cardio: "20 min walk" });
    expect(data.meals).toEqual([
      { title: "Breakfast", time: "8:00", options: ["Eggs", "Oats"] },
      { title: "", time: "13:00", options: ["Rice and chicken"] },
    ]);
    expect(data.tips).toEqual(["Sleep 8 hours"]);
    expect(data.body).toEqual(state.data.body);
  });

  it("sends a new program without an id, and a start date and notes as typed", () => {
    const { id: _id, ...fresh } = state;
    const { body: _body, ...withoutBody } = state.data;
    const input = toProgramInput({ ...fresh, startDate: "2026-05-01", notes: "Knee injury", data: withoutBody });
    expect(input).toMatchObject({ id: null, startDate: "2026-05-01", notes: "Knee injury" });
    expect(Object.keys(JSON.parse(input.data))).toEqual(["days", "meals", "macros", "tips"]);
  });
});

describe("reading a stored program", () => {
  it("keeps what is usable and fills the rest", () => {
    const data = parseProgramData(JSON.stringify({
      days: [{ day: "Sunday", title: "Legs", exercises: "none" }, 7],
      meals: {},
      macros: { calories: 1800, water: 2.5 },
      tips: ["Walk"],
    }));
    expect(data).toEqual({
      days: [{ day: "Sunday", title: "Legs", exercises: [] }, { day: "", title: "", exercises: [] }],
      meals: [],
      macros: { calories: 1800, protein: 0, carbs: 0, fat: 0, water: 2.5 },
      tips: ["Walk"],
    });
    for (const broken of ["not json", "null", "5", ""]) {
      expect(parseProgramData(broken)).toEqual({ days: [], meals: [], macros: { calories: 0, protein: 0, carbs: 0, fat: 0, water: 0 }, tips: [] });
    }
  });

  it("gives the editor its defaults for what the program lacks", () => {
    const detail: ProgramDetail = {
      id: "P-2", memberId: null, memberName: null, memberPhone: null, title: "Base", goal: null, level: null, weeks: 8,
      startDate: null, status: "active", isTemplate: true, data: "{}", notes: null, trainerId: null, createdAt: 1, updatedAt: 1,
      checks: [],
    };
    const state = toProgramEditorState(detail);
    expect(state).toMatchObject({ id: "P-2", memberId: null, goal: "fitness", level: "beginner", notes: "", isTemplate: true, weeks: 8 });
    expect(state.startDate).toMatch(/^\d{4}-\d{2}-\d{2}$/);
  });

  it("starts a blank program with one day of one unnamed exercise, in the interface's words", () => {
    const blank = blankProgram("M-9");
    expect(blank).toMatchObject({ memberId: "M-9", title: "New program", goal: "fitness", level: "beginner", weeks: 4, isTemplate: false });
    expect(blank.data.days).toEqual([
      { day: "Saturday", title: "Day one", exercises: [{ name: "", sets: "3×12", rest: "60 s", weight: null, notes: "" }] },
    ]);
    applyLanguage("ar");
    expect(blankProgram(null).data.days[0]).toMatchObject({ day: "السبت", title: "اليوم الأول" });
    applyLanguage("en");
  });

  it.each([["0", 1], ["-3", 1], ["60", 52], ["", 1], ["abc", 1], ["12", 12]])("weeks typed %j keep %s", (typed, weeks) => {
    expect(clampWeeks(typed)).toBe(weeks);
  });
});

describe("a program read in either language", () => {
  afterEach(() => applyLanguage("en"));

  it.each([
    ["en", "السبت", "Saturday"], ["en", "Saturday", "Saturday"], ["ar", "Saturday", "السبت"], ["ar", "الجمعة", "الجمعة"],
    ["en", "Leg day", "Leg day"],
  ] as const)("%s shows the stored day %s as %s", (language, stored, shown) => {
    applyLanguage(language);
    expect(weekDayLabel(stored)).toBe(shown);
  });

  it("finds today's day whichever language wrote it, and the editor reads it in the interface's", () => {
    const days = [{ day: "السبت", title: "A", exercises: [] }, { day: "Tuesday", title: "B", exercises: [] }];
    applyLanguage("en");
    expect(todayDayIndex(days, "Tuesday")).toBe(1);
    expect(todayDayIndex(days, "Saturday")).toBe(0);
    applyLanguage("ar");
    expect(todayDayIndex(days, "الثلاثاء")).toBe(1);
    const detail: ProgramDetail = {
      id: "P-3", memberId: "M-1", memberName: "Omar Hassan", memberPhone: null, title: "Cut", goal: null, level: null, weeks: 4,
      startDate: "2026-03-01", status: "active", isTemplate: false, data: JSON.stringify({ days }), notes: null, trainerId: null,
      createdAt: 1, updatedAt: 1, checks: [],
    };
    expect(toProgramEditorState(detail).data.days.map((day) => day.day)).toEqual(["السبت", "الثلاثاء"]);
  });

  it.each([
    ["a copy titled after the member's first name", "Strength — Omar", "Omar Hassan", "Strength"],
    ["a title with the full name", "Strength — Omar Hassan", "Omar Hassan", "Strength"],
    ["a title naming someone else", "Strength — Karim", "Omar Hassan", "Strength — Karim"],
    ["a title that is only the name", " — Omar", "Omar Hassan", " — Omar"],
    ["no member", "Strength — Omar", null, "Strength — Omar"],
  ])("the tracker names the member once: %s", (_, title, memberName, shown) => {
    expect(titleWithoutMember(title, memberName)).toBe(shown);
  });
});

describe("what a tick sends", () => {
  const stored = check(2, 0, 0, 50, "10");
  const lastWeek = check(1, 0, 0, 45, "12");
  it.each<[string, Parameters<typeof tickValues>[0], { weight: number | null; reps: string | null }]>([
    ["the typed values first", { typedWeight: "52.5", typedReps: "8", stored, lastWeek, planned: 40 }, { weight: 52.5, reps: "8" }],
    ["then the cell's stored values", { typedWeight: "", stored, lastWeek, planned: 40 }, { weight: 50, reps: "10" }],
    ["then last week's weight, without its reps", { lastWeek, planned: 40 }, { weight: 45, reps: null }],
    ["then the planned weight", { planned: 40 }, { weight: 40, reps: null }],
    ["else nothing", { planned: null }, { weight: null, reps: null }],
    ["a stored cell without a weight falls through to last week's", { stored: check(2, 0, 0), lastWeek }, { weight: 45, reps: null }],
  ])("%s", (_case, sources, expected) => {
    expect(tickValues(sources)).toEqual(expected);
  });
});

describe("the section's list and copies", () => {
  const row = (title: string, status: string, memberName: string | null = null, memberPhone: string | null = null) =>
    ({ title, status, memberName, memberPhone });
  const rows = [
    row("Cut A", "active", "Omar Ali", "01011112222"),
    row("Cut B", "paused", "Sara Adel", "01233334444"),
    row("Bulk", "completed", "Omar Ali"),
    row("Old", "archived"),
  ];

  it.each<[string, boolean, "open" | "completed" | "archived" | "all", string, string[]]>([
    ["open keeps active and paused", false, "open", "", ["Cut A", "Cut B"]],
    ["completed", false, "completed", "", ["Bulk"]],
    ["archived", false, "archived", "", ["Old"]],
    ["all", false, "all", "", ["Cut A", "Cut B", "Bulk", "Old"]],
    ["templates ignore the filter", true, "open", "", ["Cut A", "Cut B", "Bulk", "Old"]],
    ["search by member name, trimmed", false, "all", "  Omar ", ["Cut A", "Bulk"]],
    ["search by phone", false, "open", "3333", ["Cut B"]],
    ["search in any case", false, "all", "cut", ["Cut A", "Cut B"]],
    ["search by a mobile written with +20", false, "all", "+20 123 333", ["Cut B"]],
  ])("%s", (_case, templates, filter, search, titles) => {
    expect(shownPrograms(rows, templates, filter, search).map((r) => r.title)).toEqual(titles);
  });

  it("titles a template's copy with the member's first name and keeps a program's title", () => {
    const source = { ...blankProgram(null), id: "T-1", title: "Starter", isTemplate: true, startDate: "2025-01-01" };
    const member = { id: "M-1", fullName: "Omar Ali" };
    const copy = copyForMember(source, true, member, "M-1");
    expect(copy).toMatchObject({ title: "Starter — Omar", memberId: "M-1", isTemplate: false });
    expect(copy.id).toBeUndefined();
    expect(copy.startDate).not.toBe("2025-01-01");
    expect(copyForMember(source, false, member, "M-1").title).toBe("Starter");
  });
});

describe("progressFigures", () => {
  it("counts one week's exercises, all weeks' and the checks of each week", () => {
    const data: ProgramData = {
      days: [
        { day: "Saturday", title: "A", exercises: ["a", "b", "c", "d", "e"].map((n) => exercise(n)) },
        { day: "Monday", title: "B", exercises: ["f", "g", "h", "i"].map((n) => exercise(n)) },
        { day: "Wednesday", title: "C", exercises: [] },
      ],
      meals: [], macros: { calories: 0, protein: 0, carbs: 0, fat: 0, water: 0 }, tips: [],
    };
    const checks = [check(1, 0, 0), check(1, 1, 3), check(3, 0, 4)];
    expect(progressFigures(data, 4, checks)).toEqual({ perWeek: 9, total: 36, done: 3, byWeek: [2, 0, 1, 0] });
    expect(checkKey(3, 0, 4)).toBe("3-0-4");
  });
});

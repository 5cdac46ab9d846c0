import { beforeEach, describe, expect, it } from "vitest";
import type { Member } from "../members/types";
import { applyLanguage } from "../lib/i18n";
import { findMembers } from "../shared/memberMatch";
import {
  alreadyBooked, bookedText, canSaveClass, classInput, classStartTs, classesByDay, editClassForm, fillPercent,
  deleteClassQuestion, isFull, newClassForm, promotionText, weekDays, weekRange, weekRangeText, weekStart,
} from "./classesLogic";
import type { ClassBookingRow, ClassRow } from "./types";

beforeEach(() => applyLanguage("en"));

const booking = (memberId: string, status = "booked", name = memberId): ClassBookingRow =>
  ({ memberId, name, phone: "01000000001", status, createdAt: 1 });

function classRow(patch: Partial<ClassRow> = {}): ClassRow {
  return {
    id: "c1", title: "Spin", trainerId: null, trainerName: null, startTs: new Date(2026, 11, 15, 18, 0).getTime(),
    durationMin: 60, capacity: 10, price: 0, note: null, booked: [], waitlist: [], ...patch,
  };
}

const member = (id: string, fullName: string, phoneNumber: string) => ({ id, fullName, phoneNumber }) as Member;

describe("the week", () => {
  // 2026-12-12 is a Saturday.
  it.each([
    ["a Saturday starts its own week", new Date(2026, 11, 12, 9, 30), new Date(2026, 11, 12)],
    ["a Friday evening starts six days earlier", new Date(2026, 11, 18, 23, 59), new Date(2026, 11, 12)],
    ["a Sunday starts the day before", new Date(2026, 11, 13, 0, 0), new Date(2026, 11, 12)],
    ["a week may start in the previous year", new Date(2027, 0, 1, 12, 0), new Date(2026, 11, 26)],
  ])("%s", (_, now, start) => {
    expect(weekStart(now)).toEqual(start);
  });

  it("asks for exactly seven days of milliseconds from Saturday's midnight, and names Saturday to Friday", () => {
    const start = new Date(2026, 11, 12);
    expect(weekRange(start)).toEqual({ from: start.getTime(), to: start.getTime() + 7 * 86_400_000 });
    expect(weekRangeText(start)).toBe("Dec 12 — Dec 18");
    expect(weekDays(start).map((day) => day.getDate())).toEqual([12, 13, 14, 15, 16, 17, 18]);
  });

  it("puts each class under its local start day in the order given and leaves out what falls outside", () => {
    const days = weekDays(new Date(2026, 11, 12));
    const at = (id: string, day: number, hour: number, minute = 0) =>
      classRow({ id, startTs: new Date(2026, 11, day, hour, minute).getTime() });
    const columns = classesByDay(
      [at("sat-first", 12, 0), at("mon-late", 14, 20), at("mon-early", 14, 7), at("fri-end", 18, 23, 59), at("next-sat", 19, 0)],
      days,
    );
    expect(columns.map((column) => column.map((row) => row.id))).toEqual([
      ["sat-first"], [], ["mon-late", "mon-early"], [], [], [], ["fri-end"],
    ]);
  });
});

describe("how full a class looks", () => {
  it.each([
    ["7 booked and 2 attended of 10, 3 waiting", 10, [...Array(7).fill("booked"), "attended", "attended"], 90, false],
    ["exactly full", 4, ["booked", "attended", "booked", "booked"], 100, true],
    ["over the spots after the capacity was lowered", 2, ["booked", "booked", "booked"], 100, true],
    ["empty", 15, [], 0, false],
  ])("%s", (_, capacity, statuses, percent, full) => {
    const row = classRow({ capacity, booked: statuses.map((status, i) => booking(`m${i}`, status)) });
    expect(fillPercent(row)).toBeCloseTo(percent);
    expect(isFull(row)).toBe(full);
  });
});

describe("members offered for booking", () => {
  const members = [
    member("a", "Ali Hassan", "01000000001"),
    member("b", "Aliya Samir", "01000000002"),
    member("c", "Mona Ali", "01100000003"),
    member("d", "Karim Ali", "01100000004"),
    member("e", "Ali Omar", "01200000005"),
    member("f", "Ali Fathy", "01200000006"),
    member("g", "Ali Nour", "01200000007"),
    member("h", "Ali Zaki", "01200000008"),
  ];

  // As the booking field's chooser asks: six at most, from two characters.
  const bookingSuggestions = (query: string, row: ClassRow) =>
    findMembers(members, query, { limit: 6, minLength: 2, leaveOut: alreadyBooked(row) }).map((m) => m.id);

  it("offers nothing for one character and matches name or mobile in any case", () => {
    const row = classRow();
    expect(bookingSuggestions(" A ", row)).toEqual([]);
    expect(bookingSuggestions("011", row)).toEqual(["c", "d"]);
    expect(bookingSuggestions("mona", row)).toEqual(["c"]);
  });

  it("leaves out who holds a spot or waits, offers a cancelled member again, and stops at six", () => {
    const row = classRow({ booked: [booking("a"), booking("c", "attended")], waitlist: [booking("d", "waitlist")] });
    expect(bookingSuggestions("ali", row)).toEqual(["b", "e", "f", "g", "h"]);
    expect(bookingSuggestions("Ali", classRow())).toEqual(["a", "b", "c", "d", "e", "f"]);
  });
});

describe("the editor", () => {
  it("sends a new class at the chosen local date and time with its repeat choice", () => {
    const form = { ...newClassForm(new Date(2026, 11, 15, 9)), title: " Spin ", capacity: "1", repeatWeeks: 11, trainerId: "" };
    expect(classInput(form)).toEqual({
      id: null, title: " Spin ", trainerId: null, startTs: new Date(2026, 11, 15, 18, 0).getTime(),
      durationMin: 60, capacity: 1, price: 0, note: null, repeatWeeks: 11,
    });
  });

  it("starts an edited class from its row, keeping its note, without a repeat", () => {
    const row = classRow({ id: "c9", trainerId: "t1", startTs: new Date(2026, 11, 16, 7, 5).getTime(), note: "Bring a towel", price: 50 });
    const form = editClassForm(row);
    expect(form).toMatchObject({ id: "c9", date: "2026-12-16", time: "07:05", repeatWeeks: 0 });
    expect(classInput({ ...form, durationMin: "45", price: "" })).toEqual({
      id: "c9", title: "Spin", trainerId: "t1", startTs: row.startTs, durationMin: 45, capacity: 10,
      price: 0, note: "Bring a towel", repeatWeeks: 0,
    });
  });

  it.each([
    ["2026-12-15", "06:30", new Date(2026, 11, 15, 6, 30)],
    ["2026-12-15", "", new Date(2026, 11, 15, 18, 0)],
    ["2027-01-01", "00:00", new Date(2027, 0, 1, 0, 0)],
  ])("takes %s at %j as local time", (date, time, expected) => {
    expect(classStartTs(date, time)).toBe(expected.getTime());
  });

  it.each([["", false], ["   ", false], [" Yoga", true]])("with the title %j can save: %s", (title, allowed) => {
    expect(canSaveClass({ ...newClassForm(new Date()), title })).toBe(allowed);
  });
});

describe("the texts", () => {
  it("tells where a booking went", () => {
    expect(bookedText({ status: "booked", position: 0 })).toBe("Booked ✅");
    expect(bookedText({ status: "waitlist", position: 3 })).toBe("The class is full — added to the waitlist at #3");
  });

  it("writes the promotion message in whole sentences with the first name, the class, its day, date and time", () => {
    const row = classRow({ title: "Spin", startTs: new Date(2026, 11, 15, 18, 0).getTime() });
    expect(promotionText(booking("a", "booked", "Ali Hassan"), row, "Iron Hall")).toBe(
      "Hi Ali 🎉\nA spot opened up in *Spin* on Tuesday, Dec 15 at 06:00 PM — your spot is confirmed!\n" +
        "We're expecting you at Iron Hall 💪",
    );
    applyLanguage("ar");
    expect(promotionText(booking("a", "booked", "علي حسن"), row, "النادي")).toMatch(
      /^يا علي 🎉\nفضي مكان في حصة \*Spin\* يوم .+ الساعة .+ — مكانك اتأكد!\nمستنيينك في النادي 💪$/,
    );
  });
});

describe("deleting a class", () => {
  it.each([
    { booked: 0, waiting: 0, text: null },
    { booked: 3, waiting: 0, text: "The class has 3 booked; they'll be deleted with it." },
    { booked: 0, waiting: 2, text: "The class has 2 on the waitlist; they'll be deleted with it." },
    { booked: 10, waiting: 4, text: "The class has 10 booked and 4 on the waitlist; they'll be deleted with it." },
  ])("with $booked booked and $waiting waiting asks: $text", ({ booked, waiting, text }) => {
    const row = classRow({
      booked: Array.from({ length: booked }, (_, i) => booking(`b${i}`, i % 2 ? "attended" : "booked")),
      waitlist: Array.from({ length: waiting }, (_, i) => booking(`w${i}`, "waitlist")),
    });
    const question = deleteClassQuestion(row);
    expect(question?.description ?? null).toBe(text);
    if (question) expect(question.title).toBe("Delete the class Spin?");
  });

  it("asks in Arabic with the counts in their place", () => {
    applyLanguage("ar");
    const question = deleteClassQuestion(classRow({ booked: [booking("a")], waitlist: [booking("b", "waitlist")] }));
    expect(question?.description).toBe("الحصة فيها 1 حجز و1 في الانتظار، وهيتمسحوا معاها.");
  });
});

import { afterEach, describe, expect, it } from "vitest";
import { CommandError } from "../lib/commands";
import { applyLanguage } from "../lib/i18n";
import {
  bookingFailureText, bookingRecord, bookingStatus, bookingWhen, emptyBookingForm, localInstant, noTrainer, trainerInitial,
  type BookingForm,
} from "./bookingLogic";

const now = 1_765_800_000_456;
const filled: BookingForm = { ...emptyBookingForm, memberId: "M-1", start: "2026-12-20T10:00", end: "2026-12-20T11:30" };

afterEach(() => applyLanguage("en"));

describe("a date-and-time field", () => {
  it("is read as the computer's local time", () => {
    expect(localInstant("2026-12-20T10:00")).toBe(new Date(2026, 11, 20, 10, 0).getTime());
    expect(localInstant("2026-12-20T10:00:30")).toBe(new Date(2026, 11, 20, 10, 0, 30).getTime());
  });

  it.each(["", "2026-12-20", "soon"])("%j names no instant", (text) => {
    expect(localInstant(text)).toBeNull();
  });
});

describe("the booking the form makes", () => {
  it("is a confirmed PT booking with a fresh id and the clock's time", () => {
    expect(bookingRecord({ ...filled, trainerId: "TRN-7" }, now)).toEqual({
      id: `BKG-${now}`, memberId: "M-1", trainerId: "TRN-7", bookingType: "PT", status: "confirmed",
      startTime: new Date(2026, 11, 20, 10, 0).getTime(), endTime: new Date(2026, 11, 20, 11, 30).getTime(), createdAt: now,
    });
  });

  it.each([
    ["left empty", ""],
    ["No trainer chosen", noTrainer],
  ])("goes without a trainer when the field was %s", (_case, trainerId) => {
    expect(bookingRecord({ ...filled, trainerId }, now)?.trainerId).toBeNull();
  });

  it.each<[string, Partial<BookingForm>]>([
    ["no member", { memberId: "" }],
    ["no start", { start: "" }],
    ["no end", { end: "" }],
  ])("is not made with %s", (_case, patch) => {
    expect(bookingRecord({ ...filled, ...patch }, now)).toBeNull();
  });

  it("leaves an end before the start to the back end to refuse", () => {
    expect(bookingRecord({ ...filled, end: "2026-12-20T09:00" }, now)).not.toBeNull();
  });
});

describe("a card", () => {
  it.each([
    [{ fullName: "Omar Nabil" }, "O"],
    [{ fullName: "عمر نبيل" }, "ع"],
    [undefined, "TR"],
    [{ fullName: "" }, "TR"],
  ])("shows the trainer %j as %j", (trainer, initial) => {
    expect(trainerInitial(trainer)).toBe(initial);
  });

  it.each([
    ["confirmed", "مؤكد", "success"],
    ["waiting", "مش مؤكد", "muted"],
    ["attended", "مش مؤكد", "muted"],
    ["cancelled", "مش مؤكد", "muted"],
    ["Confirmed", "مش مؤكد", "muted"],
  ])("reads status %j as %j", (status, label, tone) => {
    expect(bookingStatus(status)).toEqual({ label, tone });
  });

  it("writes the start's weekday with its date, and both times, in the interface's locale", () => {
    const span = { startTime: new Date(2026, 11, 20, 9, 5).getTime(), endTime: new Date(2026, 11, 20, 14, 0).getTime() };
    const sameYear = new Date(2026, 0, 1).getTime();
    expect(bookingWhen(span, "en-US", sameYear)).toEqual({ day: "Sunday, Dec 20", times: "09:05 AM - 02:00 PM" });
    expect(bookingWhen(span, "ar-EG", sameYear)).toEqual({ day: "الأحد، ٢٠ ديسمبر", times: "٠٩:٠٥ ص - ٠٢:٠٠ م" });
    // An appointment of another year says which.
    expect(bookingWhen(span, "en-US", new Date(2027, 0, 1).getTime()).day).toBe("Sunday, Dec 20, 2026");
  });
});

describe("a refused booking", () => {
  it("reads the word for error, a colon and the worded message", () => {
    const failure = new CommandError("The trainer has another booking at the same time", "The trainer has another booking at the same time");
    applyLanguage("en");
    expect(bookingFailureText(failure)).toBe("Error: The trainer has another booking at the same time");
    applyLanguage("ar");
    expect(bookingFailureText(new CommandError("المدرب لديه حجز آخر في نفس الوقت", "x"))).toBe("خطأ: المدرب لديه حجز آخر في نفس الوقت");
  });
});

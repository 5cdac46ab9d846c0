// What the appointments page computes: the form's record, and the names, times and status a
// card shows. Nothing here touches the page.
import { failureText } from "../lib/commands";
import { t } from "../lib/i18n";
import type { Booking, Trainer } from "./types";

/** The trainer choice that means none; no trainer id is this text. */
export const noTrainer = "__none__";

export interface BookingForm {
  memberId: string;
  /** A trainer id, `noTrainer` or empty when never chosen. */
  trainerId: string;
  bookingType: string;
  status: string;
  /** As the date-and-time fields hold them: "YYYY-MM-DDTHH:MM" in local time, or empty. */
  start: string;
  end: string;
}

export const emptyBookingForm: BookingForm = {
  memberId: "", trainerId: "", bookingType: "PT", status: "confirmed", start: "", end: "",
};

/** A date-and-time field's text read in the computer's time zone, or null when it names no instant. */
export function localInstant(text: string): number | null {
  const match = /^(\d{4,})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2}))?/.exec(text);
  if (!match) return null;
  const [year, month, day, hour, minute, second] = match.slice(1).map((part) => Number(part ?? 0));
  const instant = new Date(year, month - 1, day, hour, minute, second);
  const time = instant.getTime();
  return Number.isFinite(time) ? time : null;
}

/** What `add_booking` is sent; recurrence rules are never offered here. */
export type BookingInput = Omit<Booking, "recurringRule">;

/** The booking the form makes, or null while a member, a start or an end is missing. */
export function bookingRecord(form: BookingForm, now: number): BookingInput | null {
  const startTime = localInstant(form.start);
  const endTime = localInstant(form.end);
  if (form.memberId === "" || startTime === null || endTime === null) return null;
  return {
    id: `BKG-${now}`,
    memberId: form.memberId,
    trainerId: form.trainerId === "" || form.trainerId === noTrainer ? null : form.trainerId,
    bookingType: form.bookingType,
    startTime,
    endTime,
    status: form.status,
    createdAt: now,
  };
}

/** The trainer's first character, "TR" when the appointment has no known trainer. */
export function trainerInitial(trainer: Pick<Trainer, "fullName"> | undefined): string {
  return (trainer && Array.from(trainer.fullName)[0]) || "TR";
}

export type StatusTone = "success" | "muted";

/** Only a confirmed appointment reads confirmed; every other status reads unconfirmed. */
export function bookingStatus(status: string): { label: string; tone: StatusTone } {
  return status === "confirmed" ? { label: "مؤكد", tone: "success" } : { label: "مش مؤكد", tone: "muted" };
}

const formats = new Map<string, { day: Intl.DateTimeFormat; dayOfYear: Intl.DateTimeFormat; time: Intl.DateTimeFormat }>();

function formatsOf(locale: string) {
  let made = formats.get(locale);
  if (!made) {
    made = {
      day: new Intl.DateTimeFormat(locale, { weekday: "long", day: "numeric", month: "short" }),
      dayOfYear: new Intl.DateTimeFormat(locale, { weekday: "long", day: "numeric", month: "short", year: "numeric" }),
      time: new Intl.DateTimeFormat(locale, { hour: "2-digit", minute: "2-digit" }),
    };
    formats.set(locale, made);
  }
  return made;
}

/**
 * The start's day and the span "start - end", in the interface's locale. The day carries its
 * date, since a list of appointments spans weeks; the year only when it is not this one.
 */
export function bookingWhen(
  booking: Pick<Booking, "startTime" | "endTime">, locale: string, now = Date.now(),
): { day: string; times: string } {
  const { day, dayOfYear, time } = formatsOf(locale);
  const thisYear = new Date(booking.startTime).getFullYear() === new Date(now).getFullYear();
  return {
    day: (thisYear ? day : dayOfYear).format(booking.startTime),
    times: `${time.format(booking.startTime)} - ${time.format(booking.endTime)}`,
  };
}

/** A failure as the booking toast words it: the word for error, a colon and the worded message. */
export const bookingFailureText = (failure: unknown): string => `${t("خطأ")}: ${failureText(failure)}`;

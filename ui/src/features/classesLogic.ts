// The group-classes week: which Saturday-to-Friday week is shown, where each class sits in
// it, how full a class looks, the editor's form and the message to a member moved up.
import type { Member } from "../members/types";
import { t } from "../lib/i18n";
import { formatShortDate, formatTime, pad2, shiftDays, startOfDay, toDateText, weekdayName } from "../shared/format";
import { isolated } from "../store/salesLogic";
import type { BookClassResult, ClassBookingRow, ClassInput, ClassRow } from "./types";

const dayMs = 86_400_000;

/** The Saturday on or before `date`, at local midnight. */
export function weekStart(date: Date): Date {
  const day = startOfDay(date);
  return shiftDays(day, -((day.getDay() + 1) % 7));
}

/**
 * What `get_classes` is asked for: seven whole days of milliseconds from Saturday's midnight.
 * On a week that changes the clock this is an hour off the local Friday's end; the columns
 * themselves are calendar days.
 */
export function weekRange(start: Date): { from: number; to: number } {
  const from = start.getTime();
  return { from, to: from + 7 * dayMs };
}

export const weekDays = (start: Date): Date[] => Array.from({ length: 7 }, (_, i) => shiftDays(start, i));

export const weekRangeText = (start: Date): string =>
  `${formatShortDate(start)} — ${formatShortDate(shiftDays(start, 6))}`;

/** The week's classes by day, in the order they came, one list per date of `days`. */
export function classesByDay(classes: readonly ClassRow[], days: readonly Date[]): ClassRow[][] {
  const columns = days.map(() => [] as ClassRow[]);
  const indexOfDay = new Map(days.map((day, i) => [day.getTime(), i]));
  for (const row of classes) {
    const at = indexOfDay.get(startOfDay(new Date(row.startTs)).getTime());
    if (at !== undefined) columns[at].push(row);
  }
  return columns;
}

/** Attended members keep their spot, so they count as booked. */
export const isFull = (row: ClassRow): boolean => row.booked.length >= row.capacity;

export function fillPercent(row: ClassRow): number {
  if (row.capacity <= 0) return 100;
  return Math.min(100, (row.booked.length / row.capacity) * 100);
}

/** Members the booking search leaves out: those already holding a spot or waiting (a cancelled booking is offered again). */
export function alreadyBooked(row: ClassRow): (member: Member) => boolean {
  const taken = new Set([...row.booked, ...row.waitlist].map((booking) => booking.memberId));
  return (member) => taken.has(member.id);
}

export const bookedText = (result: BookClassResult): string =>
  result.status === "booked"
    ? t("اتحجز ✅")
    : t("الحصة مليانة — دخل الانتظار رقم {position}", { position: result.position });

/** The editor's record; number fields hold what the input holds until saving. */
export interface ClassForm {
  id?: string;
  title: string;
  trainerId: string | null;
  date: string;
  time: string;
  durationMin: number | string;
  capacity: number | string;
  price: number | string;
  note: string | null;
  repeatWeeks: number | string;
}

export const defaultDurationMin = 60;
export const defaultCapacity = 10;

export function newClassForm(today: Date): ClassForm {
  return {
    title: "", trainerId: null, date: toDateText(today), time: "18:00",
    durationMin: 60, capacity: 15, price: 0, note: null, repeatWeeks: 0,
  };
}

export function editClassForm(row: ClassRow): ClassForm {
  const start = new Date(row.startTs);
  return {
    id: row.id, title: row.title, trainerId: row.trainerId,
    date: toDateText(start), time: `${pad2(start.getHours())}:${pad2(start.getMinutes())}`,
    durationMin: row.durationMin, capacity: row.capacity, price: row.price, note: row.note, repeatWeeks: 0,
  };
}

/** The extra weeks a new class can be copied forward: once, then 4, 8 or 12 weeks in all. */
export const repeatChoices: readonly number[] = [0, 3, 7, 11];

export const canSaveClass = (form: ClassForm): boolean => form.title.trim() !== "";

/** The instant of the form's local date and time. */
export function classStartTs(date: string, time: string | null | undefined): number {
  const [year, month, day] = date.split("-").map(Number);
  const [hour, minute] = (time || "18:00").split(":").map(Number);
  return new Date(year, month - 1, day, hour, minute).getTime();
}

const numberOf = (value: number | string | null | undefined, missing: number): number => {
  if (value === null || value === undefined) return missing;
  const n = Number(value);
  return Number.isFinite(n) ? n : missing;
};

export function classInput(form: ClassForm): ClassInput {
  return {
    id: form.id ?? null,
    title: form.title,
    trainerId: form.trainerId || null,
    startTs: classStartTs(form.date, form.time),
    durationMin: numberOf(form.durationMin, defaultDurationMin),
    capacity: numberOf(form.capacity, defaultCapacity),
    price: numberOf(form.price, 0),
    note: form.note ?? null,
    repeatWeeks: numberOf(form.repeatWeeks, 0),
  };
}

/** The WhatsApp text telling a member moved up from the waitlist that the spot is theirs. */
export function promotionText(member: ClassBookingRow, row: ClassRow, clubName: string): string {
  const start = new Date(row.startTs);
  return [
    t("يا {first} 🎉", { first: member.name.split(" ")[0] }),
    // The date beside the weekday: the class may be in a later week than the message.
    t("فضي مكان في حصة *{title}* يوم {day} {date} الساعة {time} — مكانك اتأكد!", {
      title: row.title, day: weekdayName(start.getDay()), date: formatShortDate(start), time: formatTime(start),
    }),
    t("مستنيينك في {club} 💪", { club: clubName }),
  ].join("\n");
}

/**
 * The question before a class with members on it is deleted, naming how many lose their place;
 * null for a class nobody is on, which goes at once.
 */
export function deleteClassQuestion(row: Pick<ClassRow, "title" | "booked" | "waitlist">): { title: string; description: string } | null {
  const booked = row.booked.length;
  const waiting = row.waitlist.length;
  if (booked === 0 && waiting === 0) return null;
  const counts = { booked, waiting };
  let description: string;
  if (booked > 0 && waiting > 0) description = t("الحصة فيها {booked} حجز و{waiting} في الانتظار، وهيتمسحوا معاها.", counts);
  else if (booked > 0) description = t("الحصة فيها {booked} حجز، وهيتمسحوا معاها.", counts);
  else description = t("الحصة فيها {waiting} في الانتظار، وهيتمسحوا معاها.", counts);
  return { title: t("تمسح حصة {title}؟", { title: isolated(row.title) }), description };
}

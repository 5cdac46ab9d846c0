// The staff attendance card's figures: who came how often, for how long and how late, and
// the printed report of the same period.
import { t } from "../lib/i18n";
import { formatTime, shiftDays, toDateText } from "../shared/format";
import type { PaperBlock, PaperTable } from "../shared/paperBlocks";
import type { PaperHeading } from "../shared/paperSheets";

export interface StaffAttendanceRow {
  userId: string;
  name: string;
  date: string;
  checkIn: number;
  checkOut: number | null;
  minutes: number;
  lateMin: number;
}

/** One staff member's period: distinct days present, time worked, and the late arrivals. */
export interface StaffTotals {
  name: string;
  dates: Set<string>;
  minutes: number;
  lateMinutes: number;
  lateDays: number;
}

export function attendanceTotals(rows: readonly StaffAttendanceRow[]): Map<string, StaffTotals> {
  const totals = new Map<string, StaffTotals>();
  for (const row of rows) {
    let entry = totals.get(row.userId);
    if (!entry) {
      entry = { name: row.name, dates: new Set(), minutes: 0, lateMinutes: 0, lateDays: 0 };
      totals.set(row.userId, entry);
    }
    entry.dates.add(row.date);
    entry.minutes += row.minutes;
    if (row.lateMin > 0) {
      entry.lateMinutes += row.lateMin;
      entry.lateDays += 1;
    }
  }
  return totals;
}

/** Whole hours and the minutes left over: "2h 5m". */
export function hoursAndMinutes(minutes: number): string {
  return t("{h}س {m}د", { h: Math.floor(minutes / 60), m: minutes % 60 });
}

/** The line under a staff member's name in the card. */
export function totalsLine(totals: StaffTotals | undefined): string {
  if (!totals) return t("مفيش حضور في الفترة دي");
  const minutes = hoursAndMinutes(totals.minutes);
  const line = totals.dates.size === 1
    ? t("يوم واحد • {minutes}", { minutes })
    : t("{size} يوم • {minutes}", { size: totals.dates.size, minutes });
  if (totals.lateDays === 0) return line;
  return line + (totals.lateDays === 1 ? t(" • اتأخر مرة") : t(" • اتأخر {lateDays} مرة", { lateDays: totals.lateDays }));
}

/** A quarter of an hour late is an oversight; beyond it the chip turns red. */
export const lateChipClass = (lateMin: number): string => (lateMin > 15 ? "chip-danger" : "chip-warning");

export const lateText = (lateMin: number): string => t("{lateMin} د", { lateMin });

export const lateChipText = (lateMin: number): string => t("متأخر {lateMin} د", { lateMin });

/** The card opens on the last seven days, today included. */
export function lastWeek(today: Date): { fromDate: string; toDate: string } {
  return { fromDate: toDateText(shiftDays(today, -6)), toDate: toDateText(today) };
}

/** A cleared shift field removes the shift. */
export const shiftArgument = (value: string): string | null => (value === "" ? null : value);

const isolated = (text: string) => `\u2066${text}\u2069`;

/** The printed report: a summary per staff member, then every clock-in of the period. */
export function attendancePrintDocument(
  rows: readonly StaffAttendanceRow[],
  period: { fromDate: string; toDate: string },
  logo: string,
): { title: string; heading: PaperHeading; blocks: PaperBlock[] } {
  const title = t("حضور الموظفين");
  // The printout is named by its days too: "Print to File" proposes the title as the PDF's name.
  const days = period.fromDate === period.toDate ? period.fromDate : `${period.fromDate}_${period.toDate}`;
  const totals = [...attendanceTotals(rows).values()];
  const column = (header: string, numeric = true) => ({ header, numeric });
  const summary: PaperTable = {
    kind: "table",
    columns: [column(t("الموظف"), false), column(t("أيام الحضور")), column(t("ساعات الشغل")), column(t("مرات التأخير")), column(t("إجمالي التأخير"))],
    rowCount: totals.length,
    cells: (index) => {
      const each = totals[index];
      return [each.name, String(each.dates.size), hoursAndMinutes(each.minutes), String(each.lateDays), hoursAndMinutes(each.lateMinutes)];
    },
  };
  const details: PaperTable = {
    kind: "table",
    columns: [column(t("التاريخ")), column(t("الموظف"), false), column(t("حضور")), column(t("انصراف")), column(t("المدة")), column(t("تأخير"))],
    rowCount: rows.length,
    cells: (index) => {
      const row = rows[index];
      return [
        row.date, row.name, formatTime(row.checkIn), row.checkOut === null ? "—" : formatTime(row.checkOut), hoursAndMinutes(row.minutes),
        row.lateMin > 0 ? lateText(row.lateMin) : "—",
      ];
    },
  };
  return {
    title: `${title} ${days}`,
    // Each date isolated in its own direction: beside Arabic words its figures would be read as
    // Arabic numbers and its parts laid out the other way round.
    heading: { title: `${title} ${isolated(period.fromDate)} — ${isolated(period.toDate)}`, logo },
    blocks: [summary, { kind: "heading", text: t("التفاصيل") }, details],
  };
}

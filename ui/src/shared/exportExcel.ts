// Downloads a list as a one-sheet spreadsheet. The spreadsheet library is
// large, so it is fetched only when somebody actually exports.
import { t } from "../lib/i18n";
import { safeFileName } from "./fileNames";

export interface ExcelColumn<Row> {
  header: string;
  value: (row: Row) => unknown;
}

/** Each column is wide enough for its header, and never narrower than twelve characters. */
export const columnWidth = (header: string): number => Math.max(12, header.length + 4);

// Spreadsheet programs refuse sheet names over 31 characters or with any of : \ / ? * [ ]
export function sheetTitle(name: string): string {
  return name.replace(/[:\\/?*[\]]/g, "-").slice(0, 30);
}

/** The download's name: made safe (names of staff and periods go into it), ".xlsx" added when missing. */
export function workbookFileName(name: string): string {
  const safe = safeFileName(name, "report");
  return safe.endsWith(".xlsx") ? safe : `${safe}.xlsx`;
}

export function cellValue(value: unknown): string | number | boolean | Date {
  if (value === null || value === undefined) return "";
  if (typeof value === "number" || typeof value === "boolean" || typeof value === "string" || value instanceof Date) {
    return value;
  }
  return String(value);
}

const objectUrlLifetimeMs = 60_000;

export async function exportExcel<Row>(
  rows: readonly Row[],
  columns: readonly ExcelColumn<Row>[],
  fileName: string,
  sheetName: string = t("تقرير"),
  note: string | null = null,
): Promise<void> {
  const library = await import("exceljs");
  const Workbook = library.Workbook ?? (library as unknown as { default: typeof library }).default.Workbook;
  const workbook = new Workbook();
  const sheet = workbook.addWorksheet(sheetTitle(sheetName), { views: [{ rightToLeft: true }] });
  sheet.columns = columns.map((column, i) => ({ header: column.header, key: `c${i}`, width: columnWidth(column.header) }));
  for (const row of rows) sheet.addRow(columns.map((column) => cellValue(column.value(row))));
  // A word on what the sheet holds (a list cut to its newest rows) goes above the headers.
  if (note) sheet.insertRow(1, [note]);
  const buffer = await workbook.xlsx.writeBuffer();
  const blob = new Blob([buffer], { type: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = workbookFileName(fileName);
  document.body.appendChild(link);
  link.click();
  link.remove();
  // The web view reads the file through this address while it saves it; a slow disk or a
  // save dialog left open can take a while, so the address stays valid for a minute.
  window.setTimeout(() => URL.revokeObjectURL(url), objectUrlLifetimeMs);
}

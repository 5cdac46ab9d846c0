// Reading a chosen spreadsheet file into plain rows of cells, for the two
// imports of the members area (members, card codes). Workbooks go through the
// spreadsheet library, fetched only when a file is read; CSV text through the
// CSV parser. The old binary Excel format is refused with its own message.

import { xlsxMimeType } from "../shared/sheetWriter";

export type Cell = string | number | boolean | Date | null;
/** One sheet: rows in sheet order (blank rows kept, so positions stay the sheet's), cells in column order. */
export type SheetRows = Cell[][];

/**
 * What the file choosers offer: the kinds the imports read, by ending and by type (a chooser may
 * go by either alone). The old .xls is not offered: it is not read.
 */
export const sheetFileTypes = [".xlsx", ".csv", xlsxMimeType, "text/csv"].join(",");

export const oldExcelText = "صيغة إكسيل القديمة (.xls) مش مدعومة — احفظ الملف .xlsx أو .csv وجرّب تاني";

/** Thrown for a legacy .xls workbook, which the reader cannot open. */
export class OldExcelError extends Error {
  constructor() {
    super("old Excel format");
    this.name = "OldExcelError";
  }
}

// Every legacy workbook is a compound document, whatever its name says.
const compoundDocumentMagic = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];

export function isOldExcel(name: string, bytes: Uint8Array): boolean {
  if (/\.xls$/i.test(name.trim())) return true;
  return compoundDocumentMagic.every((byte, i) => bytes[i] === byte);
}

export function isCsvFile(name: string, type: string): boolean {
  return /\.csv$/i.test(name.trim()) || type === "text/csv";
}

/**
 * A text file's characters. Files saved by Excel on an Arabic Windows are often
 * Windows-1256 rather than UTF-8; a file that is not valid UTF-8 is read that way.
 */
export function decodeText(bytes: Uint8Array): string {
  let text: string;
  try {
    text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    text = new TextDecoder("windows-1256").decode(bytes);
  }
  return text.startsWith("\uFEFF") ? text.slice(1) : text;
}

export async function parseCsv(text: string): Promise<SheetRows> {
  const library = await import("papaparse");
  const Papa = (library as unknown as { default?: typeof library }).default ?? library;
  const parsed = Papa.parse<string[]>(text, { skipEmptyLines: false });
  return parsed.data.map((row) => (Array.isArray(row) ? row.map((cell) => String(cell ?? "")) : []));
}

/** An exceljs cell value as a plain value: formulas give their result, rich text and links their text. */
export function plainCell(value: unknown): Cell {
  if (value === null || value === undefined) return null;
  if (typeof value === "string" || typeof value === "number" || typeof value === "boolean") return value;
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? null : value;
  if (typeof value === "object") {
    const record = value as Record<string, unknown>;
    if (Array.isArray(record.richText)) {
      return (record.richText as Array<{ text?: unknown }>).map((part) => String(part.text ?? "")).join("");
    }
    if ("error" in record) return null;
    if ("result" in record) return plainCell(record.result);
    if ("formula" in record || "sharedFormula" in record) return null;
    if ("text" in record) return plainCell(record.text);
  }
  return String(value);
}

export async function readWorkbook(bytes: Uint8Array): Promise<SheetRows[]> {
  const library = await import("exceljs");
  const Workbook = library.Workbook ?? (library as unknown as { default: typeof library }).default.Workbook;
  const workbook = new Workbook();
  await workbook.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  return workbook.worksheets.map((sheet) => {
    const rows: SheetRows = [];
    sheet.eachRow({ includeEmpty: false }, (row, rowNumber) => {
      const cells: Cell[] = [];
      for (let column = 1; column <= row.cellCount; column++) cells.push(plainCell(row.getCell(column).value));
      rows[rowNumber - 1] = cells;
    });
    // Rows the sheet never wrote are blank rows.
    return Array.from(rows, (row) => row ?? []);
  });
}

/** Every sheet of the file (a CSV file is one sheet). Rejects with `OldExcelError` for a .xls workbook. */
export async function readSheetFile(file: Pick<File, "name" | "type" | "arrayBuffer">): Promise<SheetRows[]> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (isOldExcel(file.name, bytes)) throw new OldExcelError();
  if (isCsvFile(file.name, file.type)) return [await parseCsv(decodeText(bytes))];
  return readWorkbook(bytes);
}

export const isBlankRow = (row: readonly Cell[]): boolean =>
  row.every((cell) => cell === null || (typeof cell === "string" && cell.trim() === ""));

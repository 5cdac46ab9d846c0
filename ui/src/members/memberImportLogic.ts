// The rules of the member import dialog that need no browser: which column
// holds which field, how a cell becomes a date, a number or a gender, which
// rows are ready, duplicate or incomplete, and the template's contents.
import { foldDigits } from "../shared/digits";
import { t } from "../lib/i18n";
import { pad2 } from "../shared/format";
import { isBlankRow, type Cell, type SheetRows } from "./sheetFiles";

export type FieldKey =
  | "fullName" | "phone" | "gender" | "startDate" | "endDate" | "price" | "paid"
  | "packageName" | "qrCode" | "birthDate" | "notes";

export interface ImportField {
  key: FieldKey;
  /** The Arabic label (the interface text) and its English wording, both matched against headers. */
  label: string;
  english: string;
  required: boolean;
  hints: readonly string[];
}

export const importFields: readonly ImportField[] = [
  { key: "fullName", label: "الاسم", english: "Name", required: true, hints: ["الاسم", "اسم", "name", "full name", "العضو"] },
  {
    key: "phone", label: "الموبايل", english: "Mobile", required: true,
    hints: ["موبايل", "الموبايل", "تليفون", "هاتف", "رقم", "phone", "mobile", "tel"],
  },
  { key: "gender", label: "النوع", english: "Gender", required: false, hints: ["النوع", "الجنس", "gender", "sex"] },
  { key: "startDate", label: "تاريخ البداية", english: "Start date", required: false, hints: ["البداية", "من", "start", "بداية"] },
  {
    key: "endDate", label: "تاريخ الانتهاء", english: "End date", required: false,
    hints: ["الانتهاء", "إلى", "الى", "نهاية", "end", "expire"],
  },
  { key: "price", label: "السعر", english: "Price", required: false, hints: ["السعر", "سعر", "price", "قيمة", "amount"] },
  { key: "paid", label: "المدفوع", english: "Paid", required: false, hints: ["المدفوع", "مدفوع", "paid"] },
  { key: "packageName", label: "اسم الباقة", english: "Package name", required: false, hints: ["الباقة", "باقة", "package", "plan"] },
  { key: "qrCode", label: "كود الكارت", english: "Card code", required: false, hints: ["الكود", "كود", "code", "qr", "barcode"] },
  { key: "birthDate", label: "تاريخ الميلاد", english: "Date of birth", required: false, hints: ["الميلاد", "ميلاد", "birth"] },
  { key: "notes", label: "ملاحظات", english: "Notes", required: false, hints: ["ملاحظات", "notes", "ملاحظة", "note"] },
];

/** The choice of a field that the file does not have. */
export const notPresent = "__none";
/** Field key → the column's 0-based position as text, or `notPresent`. */
export type Mapping = Record<FieldKey, string>;

export interface SheetTable {
  headers: string[];
  rows: Cell[][];
}

/** Header row and data rows of a sheet, blank rows dropped; null when fewer than two rows remain. */
export function sheetTable(sheet: SheetRows): SheetTable | null {
  const rows = sheet.filter((row) => !isBlankRow(row));
  if (rows.length < 2) return null;
  return { headers: rows[0].map((cell) => cellText(cell)), rows: rows.slice(1) };
}

/**
 * Which column holds each field. A header that is exactly a field's label, in either
 * language, belongs to that field; hint words then fill the fields still without a
 * column, from the columns no label claimed, leftmost first.
 */
export function detectMapping(headers: readonly string[]): Mapping {
  const lowered = headers.map((header) => header.trim().toLowerCase());
  const mapping = {} as Mapping;
  const claimed = new Set<number>();
  for (const field of importFields) {
    const names = [field.label.toLowerCase(), field.english.toLowerCase()];
    const column = lowered.findIndex((header) => names.includes(header));
    mapping[field.key] = column < 0 ? notPresent : String(column);
    if (column >= 0) claimed.add(column);
  }
  for (const field of importFields) {
    if (mapping[field.key] !== notPresent) continue;
    const hints = field.hints.map((hint) => hint.toLowerCase());
    const column = lowered.findIndex((header, i) => !claimed.has(i) && header !== "" && hints.some((hint) => header.includes(hint)));
    if (column >= 0) mapping[field.key] = String(column);
  }
  return mapping;
}

// ---------------------------------------------------------------- cells

const ymd = (year: number, month: number, day: number): string => `${year}-${pad2(month)}-${pad2(day)}`;

/** A date cell as the calendar date it shows; the reader stores it at midnight UTC. */
export const utcDateText = (date: Date): string => ymd(date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate());

export function cellText(cell: Cell | undefined): string {
  if (cell === null || cell === undefined) return "";
  if (cell instanceof Date) return utcDateText(cell);
  return String(cell).trim();
}

const maxSerialDate = 2_958_465;

/** A spreadsheet serial date (1900 system, with its 29 February 1900) as year-month-day. */
export function serialDateText(serial: number): string | null {
  if (!Number.isFinite(serial) || serial < 0 || serial > maxSerialDate) return null;
  const days = Math.floor(serial);
  if (days === 0) return "1900-01-00";
  if (days === 60) return "1900-02-29";
  // Serial 1 is 1 January 1900; past the phantom leap day every serial is one day late.
  const offset = days < 60 ? days : days - 1;
  const date = new Date(Date.UTC(1899, 11, 31) + offset * 86_400_000);
  return utcDateText(date);
}

const yearFirst = /^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})/;
const dayFirst = /^(\d{1,2})[-/.](\d{1,2})[-/.](\d{4})/;

export function readDate(cell: Cell | undefined): string | null {
  if (cell === null || cell === undefined || cell === "") return null;
  if (typeof cell === "number") return serialDateText(cell);
  if (cell instanceof Date) return utcDateText(cell);
  const text = foldDigits(String(cell).trim());
  const ymdMatch = yearFirst.exec(text);
  if (ymdMatch) return ymd(Number(ymdMatch[1]), Number(ymdMatch[2]), Number(ymdMatch[3]));
  const dmyMatch = dayFirst.exec(text);
  if (dmyMatch) return ymd(Number(dmyMatch[3]), Number(dmyMatch[2]), Number(dmyMatch[1]));
  return null;
}

/** A whole amount, or undefined when the cell is empty or not a number. Thousands separators are ignored. */
export function readNumber(cell: Cell | undefined): number | undefined {
  const text = cell === null || cell === undefined ? "" : foldDigits(String(cell)).trim();
  if (text === "") return undefined;
  const kept = text.replace(/[^0-9.-]/g, "");
  const value = kept === "" ? 0 : Number(kept);
  return Number.isFinite(value) ? Math.round(value) : undefined;
}

const femaleWords = ["أنثى", "انثى", "female", "بنت", "ست"];

export function readGender(text: string): "male" | "female" {
  const lowered = text.trim().toLowerCase();
  return lowered === "f" || femaleWords.some((word) => lowered.includes(word)) ? "female" : "male";
}

/** The digits a phone number is compared by: its last 10, Arabic-Indic and Persian ones read as 0–9. */
export function phoneKey(phone: string): string {
  return foldDigits(phone).replace(/[^0-9]/g, "").slice(-10);
}

// ---------------------------------------------------------------- rows

/** One row as `import_members` reads it; the fields in this order. */
export interface ImportRow {
  fullName: string;
  phone: string;
  gender: "male" | "female";
  startDate: string | null;
  endDate: string | null;
  price?: number;
  paid?: number;
  packageName: string | null;
  qrCode: string | null;
  birthDate: string | null;
  notes: string | null;
}

/** Ready, duplicate (skipped), incomplete (not sent), or ready but against the member rules (the import refuses the sheet). */
export type RowStatus = "ok" | "dup" | "bad" | "refused";

export interface ConvertedRow {
  row: ImportRow;
  status: RowStatus;
  /** Why a refused row would fail the import, in the interface language. */
  reason?: string;
}

const minPhoneDigits = 8;

function fieldCell(cells: readonly Cell[], mapping: Mapping, key: FieldKey): Cell | undefined {
  const column = mapping[key];
  if (column === notPresent || column === undefined) return undefined;
  return cells[Number(column)] ?? null;
}

function convertRow(cells: readonly Cell[], mapping: Mapping): ImportRow {
  const cell = (key: FieldKey) => fieldCell(cells, mapping, key);
  const optionalText = (key: FieldKey): string | null => cellText(cell(key)) || null;
  const price = readNumber(cell("price"));
  const paid = readNumber(cell("paid"));
  // In the command's field order, the amounts left out when absent.
  return {
    fullName: cellText(cell("fullName")),
    phone: cellText(cell("phone")),
    gender: readGender(cellText(cell("gender"))),
    startDate: readDate(cell("startDate")),
    endDate: readDate(cell("endDate")),
    ...(price === undefined ? {} : { price }),
    ...(paid === undefined ? {} : { paid }),
    packageName: optionalText("packageName"),
    qrCode: optionalText("qrCode"),
    birthDate: readDate(cell("birthDate")),
    notes: optionalText("notes"),
  };
}

// ---------------------------------------------------------------- the member rules

/** The largest amount a member's money may hold, as the back end bounds every amount. */
export const maxMemberAmount = 1_000_000_000_000;

/** Whether a "YYYY-MM-DD" text names a day of the calendar: no 30 February, no 13th month. */
export function isRealDay(text: string): boolean {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return false;
  const [year, month, day] = match.slice(1).map(Number);
  if (month < 1 || month > 12 || day < 1) return false;
  // Day 0 of the next month is the last of this one; the full year keeps years below 100 as written.
  const lastDay = new Date(0);
  lastDay.setUTCFullYear(year, month, 0);
  return day <= lastDay.getUTCDate();
}

/** Today at the club's offset (UTC+2): the day the import starts a row that has no start date. */
export function clubToday(now = Date.now()): string {
  return new Date(now + 2 * 3_600_000).toISOString().slice(0, 10);
}

function amountRefusal(amount: number | undefined, negative: string, tooLarge: string): string | null {
  if (amount === undefined) return null;
  if (amount < 0) return negative;
  return amount > maxMemberAmount ? tooLarge : null;
}

/**
 * Why `import_members` would refuse this row, which fails the whole sheet, or nothing. The
 * same rules and the same order as the back end, so a sheet the preview passes goes in whole.
 */
export function importRefusal(row: ImportRow, today: string): string | null {
  const amounts =
    amountRefusal(row.price, t("السعر ما ينفعش يكون بالسالب"), t("السعر أكبر من الحد المسموح")) ??
    amountRefusal(row.paid, t("المدفوع ما ينفعش يكون بالسالب"), t("المدفوع أكبر من الحد المسموح"));
  if (amounts) return amounts;
  const { startDate, endDate, birthDate } = row;
  if (startDate !== null && !isRealDay(startDate)) return t("تاريخ البداية مش يوم حقيقي");
  if (endDate !== null && !isRealDay(endDate)) return t("تاريخ الانتهاء مش يوم حقيقي");
  // Real days in "YYYY-MM-DD" compare as text.
  if (endDate !== null && startDate !== null && endDate < startDate) return t("تاريخ الانتهاء قبل تاريخ البداية");
  if (endDate !== null && startDate === null && endDate < today) return t("تاريخ الانتهاء قبل النهارده والصف مفيهوش تاريخ بداية");
  if (birthDate !== null && !isRealDay(birthDate)) return t("تاريخ الميلاد مش يوم حقيقي");
  return null;
}

// ---------------------------------------------------------------- statuses

/**
 * Every data row with its status. `knownPhones` are the stored members' numbers;
 * every row's key, whatever its status, counts for the rows after it. Only a row that
 * would be stored is held to the member rules: the import skips the others unread.
 */
export function convertRows(
  rows: readonly Cell[][], mapping: Mapping, knownPhones: readonly string[], today = clubToday(),
): ConvertedRow[] {
  const seen = new Set(knownPhones.map(phoneKey));
  return rows.map((cells) => {
    const row = convertRow(cells, mapping);
    const key = phoneKey(row.phone);
    let status: RowStatus = "ok";
    if (row.fullName === "" || key.length < minPhoneDigits) status = "bad";
    else if (seen.has(key)) status = "dup";
    seen.add(key);
    const reason = status === "ok" ? importRefusal(row, today) : null;
    return reason === null ? { row, status } : { row, status: "refused", reason };
  });
}

export function statusCounts(rows: readonly ConvertedRow[]): Record<RowStatus, number> {
  const counts: Record<RowStatus, number> = { ok: 0, dup: 0, bad: 0, refused: 0 };
  for (const { status } of rows) counts[status] += 1;
  return counts;
}

export const readyRows = (rows: readonly ConvertedRow[]): ImportRow[] =>
  rows.filter(({ status }) => status === "ok").map(({ row }) => row);

/** Import is offered only for a sheet the back end would take whole: no refused row anywhere in it. */
export const canSend = (rows: readonly ConvertedRow[], mapping: Mapping, busy: boolean): boolean =>
  !busy && mapping.fullName !== notPresent && mapping.phone !== notPresent &&
  rows.some(({ status }) => status === "ok") && rows.every(({ status }) => status !== "refused");

export const previewLimit = 50;

/** The preview's rows: the first `previewLimit`, then every refused row after them, so each one can be found. */
export function previewRows(rows: readonly ConvertedRow[]): ConvertedRow[] {
  return rows.filter((converted, at) => at < previewLimit || converted.status === "refused");
}

// ---------------------------------------------------------------- template

/**
 * The template's headers in both languages. Written out here rather than looked up:
 * "النوع" also names an offer's kind, which the dictionary words "Type".
 */
export const templateHeaders: ReadonlyArray<{ ar: string; en: string }> = [
  { ar: "الاسم", en: "Name" }, { ar: "الموبايل", en: "Mobile" }, { ar: "النوع", en: "Gender" },
  { ar: "تاريخ البداية", en: "Start date" }, { ar: "تاريخ الانتهاء", en: "End date" }, { ar: "السعر", en: "Price" },
  { ar: "المدفوع", en: "Paid" }, { ar: "الباقة", en: "Package" }, { ar: "الكود", en: "Code" },
  { ar: "تاريخ الميلاد", en: "Date of birth" }, { ar: "ملاحظات", en: "Notes" },
];

/** The template's example row, under those headers. */
export function templateRow(english: boolean): Array<string | number | null> {
  return [
    english ? "Ahmed Mahmoud" : "أحمد محمود", "01012345678", english ? "Male" : "ذكر", "2026-11-01", "2026-12-01",
    400, 400, english ? "Month" : "شهر", null, "1995-05-20", null,
  ];
}

/** A field's label in the interface language. */
export const fieldLabel = (field: ImportField, english: boolean): string => (english ? field.english : field.label);

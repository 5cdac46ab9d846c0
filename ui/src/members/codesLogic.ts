// The rules of the codes and cards screen that need no browser: counting and
// filtering the shown codes, which pictures a code gets, export names and
// layout, and reading the codes out of an imported workbook.
import { translateCount } from "../lib/i18n";
import { formatNumber } from "../shared/format";
import { safeFileName } from "../shared/fileNames";
import { cellText } from "./memberImportLogic";
import type { SheetRows } from "./sheetFiles";

export type CodeType = "both" | "qr" | "barcode";
export type PictureKind = "qr" | "barcode";

export interface QrCodeRow {
  code: string;
  batchId: string;
  createdAt: number;
  assignedMemberId: string | null;
  codeFormat: string;
}

export interface QrBatchRow {
  batchId: string;
  createdAt: number;
  count: number;
  codeFormat: string;
}

export const codeTypes: readonly CodeType[] = ["both", "qr", "barcode"];
export const quickCounts: readonly number[] = [20, 50, 100, 200];
export const minCount = 1;
export const maxCount = 2000;
/** The most codes one import registers; the back end refuses a longer list whole. */
export const maxImportCodes = 5000;

/** The count a "Create" may send, or null when the field is outside 1 to 2000. A fraction passes: the command judges it. */
export function readCount(text: string): number | null {
  const value = Number(text);
  if (!Number.isFinite(value) || value < minCount || value > maxCount) return null;
  return value;
}

/** The number the create button shows: the field's text, 0 when empty. */
export const createButtonCount = (text: string): string => (text === "" ? "0" : text);

/**
 * The create button's sentence and the number that fills its {count}: grouped when the field
 * holds a number, and the English singular for one code ("Create 1 code").
 */
export function createButtonLabel(text: string): { sentence: string; count: string } {
  const shown = createButtonCount(text);
  const value = Number(shown);
  if (!Number.isFinite(value)) return { sentence: translateCount("اعمل {count} كود", 0), count: shown };
  return { sentence: translateCount("اعمل {count} كود", value), count: formatNumber(value) };
}

/** "{n} codes generated MEM" after a batch is made. */
export const generatedText = (made: number, type: string): string =>
  translateCount("تم توليد {length} رموز {v1}", made, { length: formatNumber(made), v1: generatedPrefix(type) });

/** The codes an import made, named with their batch. */
export const importedText = (made: number, batchId: string): string =>
  translateCount("تم توليد {length} رمز في مجموعة: {v1}", made, { length: formatNumber(made), v1: batchId });

/** The distinct codes a spreadsheet gave. */
export const extractedText = (found: number): string =>
  translateCount("تم استخراج {length} رمز فريد", found, { length: formatNumber(found) });

/** The prefix named in the "codes generated" notice, as the new codes begin. */
export const generatedPrefix = (type: string): string => (type === "barcode" ? "BAR" : "MEM");

export const isLinked = (row: QrCodeRow): boolean => Boolean(row.assignedMemberId);

export function filterCodes(codes: readonly QrCodeRow[], search: string, availableOnly: boolean): QrCodeRow[] {
  const needle = search.trim().toLowerCase();
  return codes.filter(
    (row) => (!availableOnly || !isLinked(row)) && (needle === "" || row.code.toLowerCase().includes(needle)),
  );
}

export function codeCounts(codes: readonly QrCodeRow[]): { total: number; linked: number; available: number } {
  const linked = codes.filter(isLinked).length;
  return { total: codes.length, linked, available: codes.length - linked };
}

/** The batch the shown codes belong to: that of the first one. */
export const openBatchId = (codes: readonly QrCodeRow[]): string | null => codes[0]?.batchId ?? null;

// The table previews anything but the other kind; exports draw only the
// formats the batch was made for, so an unknown format gets no picture there.
export const previewsQr = (format: string): boolean => format !== "barcode";
export const previewsBarcode = (format: string): boolean => format !== "qr";
export const exportsQr = (format: string): boolean => format === "qr" || format === "both";
export const exportsBarcode = (format: string): boolean => format === "barcode" || format === "both";

// Batch ids and codes are typed or imported by staff: they become file names only once made safe.
export const excelFileName = (batchId: string): string => `qr-package-${safeFileName(batchId)}.xlsx`;
export const zipFileName = (batchId: string): string => `svg-package-${safeFileName(batchId)}.zip`;
export const singleSvgFileName = (code: string, kind: PictureKind): string => `${safeFileName(code)}_${kind}.svg`;

export const excelSheetName = "QR Codes Batch";
export const excelColumns: ReadonlyArray<{ header: string; width: number }> = [
  { header: "#", width: 5 },
  { header: "Sequence Code", width: 25 },
  { header: "Batch ID", width: 25 },
  { header: "Date (UTC)", width: 25 },
  { header: "QR", width: 12 },
  { header: "Barcode", width: 25 },
];
/** Zero-based columns the pictures sit over. */
export const qrColumnIndex = 4;
export const barcodeColumnIndex = 5;
export const qrPictureSize = { width: 60, height: 60 };
export const barcodePictureSize = { width: 180, height: 60 };

/** The plain cells of one spreadsheet row, position 1-based. */
export function excelRowValues(row: QrCodeRow, position: number): Array<string | number> {
  return [position, row.code, row.batchId, new Date(row.createdAt).toUTCString()];
}

/**
 * The files of the SVG archive. Both folders are always present; a picture
 * whose drawing throws or gives nothing is left out, the other kind is kept.
 * Codes whose safe names coincide are told apart by a number, so none is lost.
 */
export function zipEntries(
  codes: readonly QrCodeRow[],
  draw: (code: string, kind: PictureKind) => string | null,
): Record<string, string> {
  const entries: Record<string, string> = { "qr_codes/": "", "barcodes/": "" };
  const tryDraw = (code: string, kind: PictureKind): string | null => {
    try {
      return draw(code, kind);
    } catch {
      return null;
    }
  };
  const place = (folder: string, code: string, svg: string) => {
    const base = safeFileName(code);
    let path = `${folder}/${base}.svg`;
    for (let n = 2; path in entries; n++) path = `${folder}/${base}-${n}.svg`;
    entries[path] = svg;
  };
  for (const row of codes) {
    if (exportsQr(row.codeFormat)) {
      const svg = tryDraw(row.code, "qr");
      if (svg) place("qr_codes", row.code, svg);
    }
    if (exportsBarcode(row.codeFormat)) {
      const svg = tryDraw(row.code, "barcode");
      if (svg) place("barcodes", row.code, svg);
    }
  }
  return entries;
}

const importTypes = [
  "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  "application/vnd.ms-excel",
  "text/csv",
];

/** Whether the import takes the file at all; an old .xls passes here and is refused by the reader with its own message. */
export function isImportFile(name: string, type: string): boolean {
  return importTypes.includes(type) || /\.(xlsx|xls|csv)$/i.test(name);
}

/** A batch name proposed from a file name: no file ending, only letters, digits, Arabic, "_", "-" and spaces. */
export function batchNameFromFileName(name: string): string {
  return name.replace(/\.(xlsx?|csv)$/i, "").replace(/[^A-Za-z0-9\u0600-\u06FF_\- ]/g, "");
}

/** The distinct non-empty column-B values below each sheet's first row, in the order first met. */
export function collectCodes(sheets: readonly SheetRows[]): string[] {
  const seen = new Set<string>();
  for (const sheet of sheets) {
    for (const row of sheet.slice(1)) {
      const value = cellText(row[1]);
      if (value !== "") seen.add(value);
    }
  }
  return [...seen];
}

export const canImport = (codes: readonly string[], batchName: string, importing: boolean): boolean =>
  !importing && codes.length > 0 && batchName.trim() !== "";

/** The batch a deletion leaves on screen: whether the name field and the shown codes are cleared. */
export function afterBatchDeleted(
  deletedId: string,
  batchField: string,
  shown: readonly QrCodeRow[],
): { clearField: boolean; clearCodes: boolean } {
  const clearField = batchField === deletedId;
  // The free codes of an open batch are gone once it is deleted; keeping them
  // on screen would offer codes for printing that no longer exist.
  return { clearField, clearCodes: clearField || openBatchId(shown) === deletedId };
}

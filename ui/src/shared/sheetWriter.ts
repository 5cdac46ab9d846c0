// The spreadsheet an export writes, from rows already turned into plain cells. The same code
// runs in the sheet worker (sheet.worker.ts) and, where a page can have no worker, on the page,
// so a list is the same file whichever wrote it. Nothing here touches the page.
import type * as ExcelLibrary from "exceljs";
import type { Workbook as WorkbookType } from "exceljs";

export type Cell = string | number | boolean | Date;

export const xlsxMimeType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

/** Each column is wide enough for its header, and never narrower than twelve characters. */
export const columnWidth = (header: string): number => Math.max(12, header.length + 4);

// Spreadsheet programs refuse sheet names over 31 characters or with any of : \ / ? * [ ]
export function sheetTitle(name: string): string {
  return name.replace(/[:\\/?*[\]]/g, "-").slice(0, 30);
}

export function cellValue(value: unknown): Cell {
  if (value === null || value === undefined) return "";
  if (typeof value === "number" || typeof value === "boolean" || typeof value === "string" || value instanceof Date) {
    return value;
  }
  return String(value);
}

export interface SheetHead {
  headers: string[];
  sheetName: string;
  /** A word on what the sheet holds (a list cut to its newest rows), set above the headers. */
  note: string | null;
}

export type WorkbookClass = new () => WorkbookType;

/** The library's workbook, however the bundler hands the module over. */
export function workbookClassOf(library: typeof ExcelLibrary): WorkbookClass {
  return library.Workbook ?? (library as unknown as { default: typeof library }).default.Workbook;
}

/** One sheet, written a slice of rows at a time, then packed into the .xlsx file's bytes. */
export class SheetWriter {
  private readonly workbook: WorkbookType;
  private readonly sheet;
  private readonly note: string | null;

  constructor(Workbook: WorkbookClass, head: SheetHead) {
    this.workbook = new Workbook();
    this.note = head.note;
    this.sheet = this.workbook.addWorksheet(sheetTitle(head.sheetName), { views: [{ rightToLeft: true }] });
    this.sheet.columns = head.headers.map((header, i) => ({ header, key: `c${i}`, width: columnWidth(header) }));
  }

  add(rows: readonly Cell[][]): void {
    for (const row of rows) this.sheet.addRow(row);
  }

  async finish(): Promise<ArrayBuffer> {
    if (this.note) this.sheet.insertRow(1, [this.note]);
    // The library hands back a Buffer (a view, perhaps of a larger store); the file is sent
    // across threads by handing over its memory, which takes a store of its own.
    const written = (await this.workbook.xlsx.writeBuffer()) as unknown as ArrayBuffer | Uint8Array;
    if (!(written instanceof Uint8Array)) return written;
    const whole = written.byteOffset === 0 && written.byteLength === written.buffer.byteLength;
    return (whole ? written.buffer : written.slice().buffer) as ArrayBuffer;
  }
}

// What the page and the sheet worker say to each other. The page sends the head, the rows in
// slices as it prepares them, then "finish"; the worker counts the rows it has written and
// answers with the file's bytes or with why it could not.
export type SheetRequest =
  | { type: "head"; head: SheetHead }
  | { type: "rows"; rows: Cell[][] }
  | { type: "finish" };

export type SheetAnswer =
  | { type: "written"; rows: number }
  | { type: "packing" }
  | { type: "done"; bytes: ArrayBuffer }
  | { type: "failed"; message: string };

const failureText = (failure: unknown): string => (failure instanceof Error ? failure.message : String(failure));

/** The worker's side of one export: call the result with each request, in the order sent. */
export function sheetAnswerer(loadWorkbook: () => Promise<WorkbookClass>, post: (answer: SheetAnswer) => void) {
  let writer: Promise<SheetWriter> | null = null;
  let written = 0;
  // Requests are handled one after another, though the library arrives only after the first.
  let queue: Promise<void> = Promise.resolve();
  let failed = false;
  const handle = async (request: SheetRequest): Promise<void> => {
    if (request.type === "head") {
      const head = request.head;
      writer = loadWorkbook().then((Workbook) => new SheetWriter(Workbook, head));
      await writer;
      return;
    }
    if (!writer) throw new Error("no sheet was started");
    const sheet = await writer;
    if (request.type === "rows") {
      sheet.add(request.rows);
      written += request.rows.length;
      post({ type: "written", rows: written });
      return;
    }
    post({ type: "packing" });
    post({ type: "done", bytes: await sheet.finish() });
  };
  return (request: SheetRequest): Promise<void> => {
    queue = queue.then(async () => {
      if (failed) return;
      try {
        await handle(request);
      } catch (failure) {
        failed = true;
        post({ type: "failed", message: failureText(failure) });
      }
    });
    return queue;
  };
}

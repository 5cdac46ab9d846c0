// Downloads a list as a one-sheet spreadsheet. The rows are turned into plain cells here, a
// slice per task, and the workbook is written by the sheet worker, so a club's twenty thousand
// members never hold the page; the spreadsheet library is large and is loaded there, only when
// somebody actually exports.
import { t } from "../lib/i18n";
import { nextTask } from "../lib/nextTask";
import { safeFileName } from "./fileNames";
import { formatNumber } from "./format";
import { saveFile } from "./saveFile";
import {
  cellValue, SheetWriter, workbookClassOf, xlsxMimeType, type Cell, type SheetAnswer, type SheetHead, type SheetRequest,
} from "./sheetWriter";
import { toast } from "./toast";

export { cellValue, columnWidth, sheetTitle } from "./sheetWriter";

export interface ExcelColumn<Row> {
  header: string;
  value: (row: Row) => unknown;
}

/** The download's name: made safe (names of staff and periods go into it), ".xlsx" added when missing. */
export function workbookFileName(name: string): string {
  const safe = safeFileName(name, "report");
  return safe.endsWith(".xlsx") ? safe : `${safe}.xlsx`;
}

// A thousand members' cells take a few milliseconds to read: far below a frame's worth of work.
const rowsPerSlice = 1000;

/** The rows as plain cells, one slice per task. */
export async function* cellSlices<Row>(
  rows: readonly Row[],
  columns: readonly ExcelColumn<Row>[],
  yieldTask: () => Promise<void> = nextTask,
): AsyncGenerator<Cell[][]> {
  for (let start = 0; start < rows.length; start += rowsPerSlice) {
    if (start > 0) await yieldTask();
    yield rows.slice(start, start + rowsPerSlice).map((row) => columns.map((column) => cellValue(column.value(row))));
  }
}

type Progress = { type: "written"; rows: number } | { type: "packing" };

/** Writes the workbook on the page: where no worker can be had, and in the unit tests. */
async function writeHere(head: SheetHead, slices: readonly Cell[][][]): Promise<ArrayBuffer> {
  const writer = new SheetWriter(workbookClassOf(await import("exceljs")), head);
  for (const slice of slices) writer.add(slice);
  return writer.finish();
}

class WorkerUnavailable extends Error {}

/**
 * Writes the workbook in a sheet worker of its own, one slice per message. Throws
 * WorkerUnavailable when the worker never answered (its script could not load).
 */
function writeInWorker(head: SheetHead, slices: readonly Cell[][][], onProgress: (progress: Progress) => void): Promise<ArrayBuffer> {
  let worker: Worker;
  try {
    worker = new Worker(new URL("./sheet.worker.ts", import.meta.url), { type: "module" });
  } catch {
    return Promise.reject(new WorkerUnavailable());
  }
  const send = (request: SheetRequest) => worker.postMessage(request);
  return new Promise<ArrayBuffer>((resolve, reject) => {
    let answered = false;
    let ended = false;
    const end = (act: () => void) => {
      if (ended) return;
      ended = true;
      worker.terminate();
      act();
    };
    worker.addEventListener("message", (event: MessageEvent<SheetAnswer>) => {
      answered = true;
      const answer = event.data;
      if (answer.type === "done") end(() => resolve(answer.bytes));
      else if (answer.type === "failed") end(() => reject(new Error(answer.message)));
      else onProgress(answer);
    });
    worker.addEventListener("error", (event) => {
      event.preventDefault();
      end(() => reject(answered ? new Error(event.message || "sheet worker failed") : new WorkerUnavailable()));
    });
    void (async () => {
      send({ type: "head", head });
      for (const slice of slices) {
        // Each slice is copied to the worker in a task of its own.
        await nextTask();
        if (ended) return;
        send({ type: "rows", rows: slice });
      }
      send({ type: "finish" });
    })();
  });
}

async function writeWorkbook(head: SheetHead, slices: readonly Cell[][][], onProgress: (progress: Progress) => void): Promise<ArrayBuffer> {
  if (typeof Worker === "undefined") return writeHere(head, slices);
  try {
    return await writeInWorker(head, slices, onProgress);
  } catch (failure) {
    if (!(failure instanceof WorkerUnavailable)) throw failure;
    return writeHere(head, slices);
  }
}

// A file ready within a second needs no word; a longer wait shows how far it has come.
const progressDelayMs = 1000;

/** A notification of the export's progress, shown only once it has taken a second. */
function progressNotice(total: number) {
  let written = 0;
  let packing = false;
  let shown: ReturnType<typeof toast> | null = null;
  const description = () =>
    packing
      ? t("بنخلّص الملف…")
      : t("اتكتب {done} من {total} صف", { done: formatNumber(written), total: formatNumber(total) });
  const timer = setTimeout(() => {
    // It stays until the export ends: the file's own message, or the caller's failure, replaces it.
    shown = toast({ "data-testid": "file-progress", title: t("تحضير الملف"), description: description(), duration: Infinity });
  }, progressDelayMs);
  return {
    report(progress: Progress) {
      if (progress.type === "written") written = progress.rows;
      else packing = true;
      shown?.update({ description: description() });
    },
    end() {
      clearTimeout(timer);
      shown?.dismiss();
    },
  };
}

export async function exportExcel<Row>(
  rows: readonly Row[],
  columns: readonly ExcelColumn<Row>[],
  fileName: string,
  sheetName: string = t("تقرير"),
  note: string | null = null,
): Promise<void> {
  const head: SheetHead = { headers: columns.map((column) => column.header), sheetName, note };
  const progress = progressNotice(rows.length);
  let bytes: ArrayBuffer;
  try {
    const slices: Cell[][][] = [];
    for await (const slice of cellSlices(rows, columns)) slices.push(slice);
    bytes = await writeWorkbook(head, slices, progress.report);
  } finally {
    progress.end();
  }
  saveFile(new Blob([bytes], { type: xlsxMimeType }), workbookFileName(fileName));
}

// The sheet worker's entry: one export's workbook, written off the page's thread (see sheetWriter.ts).
// The library comes with the worker itself, so the page never parses it for an export.
import * as library from "exceljs";
import { sheetAnswerer, workbookClassOf, type SheetAnswer, type SheetRequest } from "./sheetWriter";

const scope = self as unknown as { postMessage(message: SheetAnswer, transfer?: Transferable[]): void };

const answer = sheetAnswerer(
  async () => workbookClassOf(library),
  (message) => scope.postMessage(message, message.type === "done" ? [message.bytes] : []),
);

self.addEventListener("message", (event: MessageEvent<SheetRequest>) => void answer(event.data));

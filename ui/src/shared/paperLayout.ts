// The page laid out for paper, before a print of what is on screen. The printed areas take the
// paper's width, so that charts are drawn for it; a table wider than its share of the paper is
// drawn smaller, never below type a person can read; and a table that still does not fit gives
// up the columns it can spare, saying which, rather than being cut at the paper's edge.
import { flushSync } from "react-dom";
import { getLanguage, t } from "../lib/i18n";
import { isPaperDrawing, longPaperTable, setPaperMode } from "./paperMode";

/** The width a page is laid out in on paper: A4 less the print rules' 12 mm a side, at 96 px an inch. */
export const paperWidthPx = Math.floor(((210 - 2 * 12) / 25.4) * 96);

/**
 * The smallest type a table is laid out in for paper, in CSS px: 7.5 pt. No type on paper is to be
 * under 7 pt, and WebKit draws a table's type on paper up to 5 % smaller than the page lays it out
 * (read back from its PDFs).
 */
export const smallestPaperTypePx = (7.5 / 72) * 96;

export interface PaperFit {
  /** What the table's lengths and type are multiplied by (1: as drawn). */
  scale: number;
  /** The columns left off the paper, by index. */
  dropped: number[];
}

/**
 * How a table goes onto paper: `needed` is its least width as drawn, `room` what the paper gives
 * it, `smallestText` its smallest type in px, `columnWidths` each column's least width as drawn.
 * It is drawn smaller until it fits, but never with type under 7 pt; at that size it gives up
 * columns, in `dropOrder` (indexes), until the rest fit. Dropping can free more than the paper
 * needs: the table is then drawn larger again, up to its own size.
 */
export function paperFit(
  needed: number, room: number, smallestText: number, columnWidths: readonly number[], dropOrder: readonly number[],
): PaperFit {
  if (needed <= room || room <= 0) return { scale: 1, dropped: [] };
  const leastScale = Math.min(1, smallestPaperTypePx / smallestText);
  if (needed * leastScale <= room) return { scale: room / needed, dropped: [] };
  const dropped: number[] = [];
  let left = needed;
  for (const column of dropOrder) {
    if (left * leastScale <= room) break;
    dropped.push(column);
    left -= columnWidths[column] ?? 0;
  }
  return { scale: Math.max(leastScale, Math.min(1, room / left)), dropped };
}

/**
 * The order in which a table's columns are given up: those the table ranks (`data-paper-drop` on
 * its heading cell, 1 first), then the others from the last, never the first column, which names
 * the row.
 */
export function dropOrderOf(ranks: ReadonlyArray<number | null>): number[] {
  const ranked = ranks
    .map((rank, column) => ({ rank, column }))
    .filter((entry): entry is { rank: number; column: number } => entry.rank !== null)
    .sort((a, b) => a.rank - b.rank)
    .map((entry) => entry.column);
  const rest = ranks.map((_, column) => column).filter((column) => column > 0 && !ranked.includes(column)).reverse();
  return [...ranked, ...rest];
}

const paperTables = '[role="table"], table';

function headingCells(table: HTMLElement): HTMLElement[] {
  const heading = table.querySelector<HTMLTableRowElement>("thead tr") ?? table.querySelector<HTMLTableRowElement>("tr");
  return heading ? Array.from(heading.cells) : [];
}

// The least width of a table, however wide the window (its cells wrapping), with its columns'
// least widths and its smallest type, read in one layout.
function measure(table: HTMLElement): { needed: number; columnWidths: number[]; smallestText: number } {
  const width = table.style.width;
  table.style.width = "min-content";
  const needed = table.getBoundingClientRect().width;
  const columnWidths = headingCells(table).map((cell) => cell.getBoundingClientRect().width);
  table.style.width = width;
  return { needed, columnWidths, smallestText: smallestText(table) };
}

// The heading and the first rows hold every kind of text the table has; a year's rows are not
// read one by one.
function smallestText(table: HTMLElement): number {
  let smallest = Infinity;
  const rows = table.querySelectorAll("tr, [role=row]");
  for (let i = 0; i < Math.min(rows.length, 12); i++) {
    for (const element of [rows[i], ...rows[i].querySelectorAll("*")]) {
      if (!Array.from(element.childNodes).some((node) => node.nodeType === Node.TEXT_NODE && node.textContent?.trim())) continue;
      smallest = Math.min(smallest, parseFloat(getComputedStyle(element).fontSize) || Infinity);
    }
  }
  return Number.isFinite(smallest) ? smallest : 16;
}

// A paper table's lengths are counted from the page's rem (its `--paper-rem` as drawn).
const rootFontPx = () => parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;

/** Undoes what laying a table out for paper changed. */
type Undo = () => void;

// Left off the paper: the column's width, every cell of it, and its share of a cell spanning
// several columns (a total row's label), with a line under the table naming the columns.
function leaveOut(table: HTMLElement, dropped: readonly number[]): Undo {
  const gone = new Set(dropped);
  const undo: Undo[] = [];
  const hide = (element: HTMLElement) => {
    const display = element.style.display;
    element.style.display = "none";
    undo.push(() => (element.style.display = display));
  };
  table.querySelectorAll<HTMLElement>("colgroup col").forEach((col, column) => gone.has(column) && hide(col));
  const names = headingCells(table).filter((_, column) => gone.has(column)).map((cell) => cell.textContent?.trim() ?? "");
  for (const row of table.querySelectorAll<HTMLTableRowElement>("tr")) {
    let column = 0;
    for (const cell of Array.from(row.cells)) {
      const span = cell.colSpan;
      let kept = 0;
      for (let c = column; c < column + span; c++) if (!gone.has(c)) kept++;
      column += span;
      if (kept === 0) hide(cell);
      else if (kept < span && span > 1) {
        cell.colSpan = kept;
        undo.push(() => (cell.colSpan = span));
      }
    }
  }
  const note = document.createElement("caption");
  note.className = "paper-left-out";
  note.textContent = t("الورق مايساعش الأعمدة دي فماتطبعتش: {columns}", { columns: names.join(getLanguage() === "ar" ? "، " : ", ") });
  table.append(note);
  undo.push(() => note.remove());
  return () => undo.reverse().forEach((step) => step());
}

function applyFit(table: HTMLElement, fit: PaperFit): Undo {
  const paperTable = table.hasAttribute("data-paper-table");
  const property = paperTable ? "--paper-rem" : "--print-zoom";
  // Rounded up, so that the smallest type stays at 7 pt, not a hair under it.
  const value = paperTable ? `${Math.ceil(rootFontPx() * fit.scale * 100) / 100}px` : String(Math.ceil(fit.scale * 1000) / 1000);
  table.style.setProperty(property, value);
  const undoLeaveOut = fit.dropped.length && table.tagName === "TABLE" ? leaveOut(table, fit.dropped) : null;
  return () => {
    undoLeaveOut?.();
    table.style.removeProperty(property);
  };
}

// What the paper gives a table: laid out for the paper, its box; otherwise its box keeps the
// same padding on paper, or the same share of a grid row.
function roomFor(table: HTMLElement, area: HTMLElement, laidOutForPaper: boolean): number {
  const box = table.parentElement;
  if (!box || box.clientWidth === 0) return 0;
  const areaWidth = area.clientWidth;
  return laidOutForPaper
    ? box.clientWidth - 2
    : Math.min(paperWidthPx - (areaWidth - box.clientWidth), (paperWidthPx * box.clientWidth) / areaWidth) - 4;
}

const dropRanks = (table: HTMLElement) =>
  headingCells(table).map((cell) => (cell.dataset.paperDrop ? Number(cell.dataset.paperDrop) : null));

// A long table is measured on a copy of a few of its rows, laid beside it out of sight: its
// heading, totals and first rows (every kind of text), and for each column the rows holding its
// longest text and its longest word, which set the column's least width. A year's rows laid out
// at their least width again and again held the page for seconds.
const firstRowsSampled = 12;

function longestWord(text: string): number {
  let longest = 0;
  for (const word of text.split(/\s+/)) longest = Math.max(longest, word.length);
  return longest;
}

/** The rows of a long table that set its least width: row indexes, in order. */
export function rowsSettingWidth(cellTexts: ReadonlyArray<readonly string[]>): number[] {
  const kept = new Set<number>();
  for (let row = 0; row < Math.min(firstRowsSampled, cellTexts.length); row++) kept.add(row);
  const columns = Math.max(0, ...cellTexts.map((cells) => cells.length));
  for (let column = 0; column < columns; column++) {
    const longest = { text: { row: 0, length: -1 }, word: { row: 0, length: -1 } };
    cellTexts.forEach((cells, row) => {
      const text = cells[column] ?? "";
      if (text.length > longest.text.length) longest.text = { row, length: text.length };
      const word = longestWord(text);
      if (word > longest.word.length) longest.word = { row, length: word };
    });
    kept.add(longest.text.row).add(longest.word.row);
  }
  return [...kept].sort((a, b) => a - b);
}

interface Measured {
  element: HTMLElement;
  remove: () => void;
}

function sampleOf(table: HTMLElement): Measured {
  const bodyRows = table instanceof HTMLTableElement ? Array.from(table.tBodies).flatMap((body) => Array.from(body.rows)) : [];
  if (bodyRows.length <= longPaperTable || !table.parentElement) return { element: table, remove: () => undefined };
  const kept = new Set(rowsSettingWidth(bodyRows.map((row) => Array.from(row.cells, (cell) => cell.textContent ?? ""))).map((row) => bodyRows[row]));
  const copy = table.cloneNode(false) as HTMLElement;
  for (const part of Array.from(table.children)) {
    if (part.tagName !== "TBODY") {
      copy.append(part.cloneNode(true));
      continue;
    }
    const body = part.cloneNode(false);
    for (const row of Array.from((part as HTMLTableSectionElement).rows)) if (kept.has(row)) body.appendChild(row.cloneNode(true));
    copy.append(body);
  }
  for (const named of [copy, ...copy.querySelectorAll<HTMLElement>("[data-testid], [id]")]) {
    named.removeAttribute("data-testid");
    named.removeAttribute("id");
  }
  // Drawn, where the table itself is not.
  copy.removeAttribute("data-paper-long");
  copy.setAttribute("aria-hidden", "true");
  Object.assign(copy.style, { position: "absolute", visibility: "hidden", top: "0", insetInlineStart: "0" });
  table.after(copy);
  return { element: copy, remove: () => copy.remove() };
}

/**
 * How one table fits the paper. What does not scale with the table (an icon, a picture) can
 * leave it a little too wide: it is measured as fitted, and fitted again to a room less what was
 * over. Null when it fits as drawn. A step between its layouts, so that the program's print can
 * give the page a task of its own for each (`fitInTasks`); the browser's own print takes them
 * at once (`fitAtOnce`).
 */
function* fitSteps(table: HTMLElement, room: number): Generator<void, PaperFit | null> {
  if (room <= 0) return null;
  const sample = sampleOf(table);
  try {
    const drawn = measure(sample.element);
    if (drawn.needed <= room) return null;
    const order = dropOrderOf(dropRanks(table));
    const fitTo = (target: number) => paperFit(drawn.needed, target, drawn.smallestText, drawn.columnWidths, order);
    let target = room;
    let fit = fitTo(target);
    for (let attempt = 1; attempt < 3; attempt++) {
      yield;
      const undo = applyFit(sample.element, fit);
      const over = measure(sample.element).needed - room;
      undo();
      if (over <= 0) break;
      target -= over;
      fit = fitTo(target);
    }
    return fit;
  } finally {
    sample.remove();
  }
}

function fitAtOnce(table: HTMLElement, room: number): PaperFit | null {
  const steps = fitSteps(table, room);
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

async function fitInTasks(table: HTMLElement, room: number): Promise<PaperFit | null> {
  const steps = fitSteps(table, room);
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
    await pause(0);
  }
}

function fitTable(table: HTMLElement, room: number): Undo | null {
  const fit = fitAtOnce(table, room);
  return fit ? applyFit(table, fit) : null;
}

function tablesToFit(root: ParentNode): Array<{ table: HTMLElement; area: HTMLElement }> {
  const found: Array<{ table: HTMLElement; area: HTMLElement }> = [];
  for (const area of root.querySelectorAll<HTMLElement>(".print-area")) {
    if (area.clientWidth === 0) continue;
    for (const table of area.querySelectorAll<HTMLElement>(paperTables)) found.push({ table, area });
  }
  return found;
}

/**
 * Before a print of the page: each table of a printed area that would be wider than its share of
 * the paper is drawn smaller (a paper table through its `--paper-rem`, any other through the
 * print rules' `--print-zoom`), down to 7 pt type, then gives up columns. Gives back the function
 * that undoes it.
 */
export function fitToPaper(root: ParentNode = document): Undo {
  const laidOutForPaper = document.documentElement.classList.contains("paper-layout");
  const undo = tablesToFit(root).map(({ table, area }) => fitTable(table, roomFor(table, area, laidOutForPaper)));
  return () => undo.forEach((step) => step?.());
}

/**
 * The height of a printed page's content, at 96 px an inch: A4 less the print rules' 12 mm at top
 * and bottom, less a fiftieth for what the page's laying out for paper does not see (the rounding
 * of its lengths, a border), so that a page's rows never run over onto a sheet of their own.
 */
export const paperPageHeightPx = Math.floor(((297 - 2 * 12) / 25.4) * 96 * 0.98);

/**
 * A long table's rows in blocks that each fit a page under the table's heading row: the index of
 * each block's first row. The totals row goes with the last block. A row taller than a page is a
 * block of its own.
 */
export function pageBlocks(rowHeights: readonly number[], headingHeight: number, totalsHeight: number, pageHeight = paperPageHeightPx): number[] {
  const starts: number[] = [];
  let filled = Infinity;
  rowHeights.forEach((height, row) => {
    const last = row === rowHeights.length - 1;
    if (filled + height + (last ? totalsHeight : 0) > pageHeight) {
      starts.push(row);
      filled = headingHeight;
    }
    filled += height;
  });
  return starts;
}

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
const pause = (ms: number) => new Promise<void>((resolve) => window.setTimeout(resolve, ms));

// WebKit does not print a table's heading row again on the pages a long table runs over: a table
// longer than a page is printed as tables of a page's rows each, with its heading row, each from
// a new page. Copies are printed, the table itself kept out of sight, so that what draws the table
// keeps its own rows. The copies have the widths its columns take on paper and are laid out by
// them (fixed), one page a task: a year's rows laid out at once, by their contents or not, held
// the page for seconds.

/** The widths of a table's columns on paper, and the height of its lowest row, from its sample laid out at the box's width. */
function columnsOnPaper(table: HTMLTableElement, box: HTMLElement): { widths: string[]; lowestRow: number } {
  const sample = sampleOf(table);
  if (sample.element !== table) sample.element.style.width = `${box.clientWidth}px`;
  const widths = headingCells(sample.element).map((cell) => `${cell.getBoundingClientRect().width}px`);
  const heights = Array.from(sample.element.querySelectorAll("tbody tr"), (row) => row.getBoundingClientRect().height);
  sample.remove();
  return { widths, lowestRow: Math.max(8, Math.min(...heights.filter((height) => height > 0))) };
}

const heightOf = (element: Element | null | undefined) => element?.getBoundingClientRect().height ?? 0;

/**
 * Where an element starts on its sheet of paper, in px under the top of the sheet's printed part:
 * counted from the last block of a table that starts a sheet before it, or else from the top of
 * the page area (the first sheet). The page is laid out for a moment as the print rules show it
 * (without what they leave off, with what they add), and read. Null when it is a sheet or more
 * further down: where the sheets end there is not known.
 */
function sheetTopOf(element: HTMLElement): number | null {
  const sheet = element.closest("main");
  if (!sheet) return null;
  const startsSheet = Array.from(document.querySelectorAll<HTMLElement>(".print-area table[data-paper-block]")).filter(
    (block) => block !== element && block.style.breakBefore === "page" && block.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING,
  );
  const anchor = startsSheet.at(-1);
  const top = () =>
    element.getBoundingClientRect().top - (anchor ? anchor.getBoundingClientRect().top : sheet.getBoundingClientRect().top - sheet.scrollTop);
  // Far down (under a chart and a table): not worth laying the page out again to say so.
  if (top() > paperPageHeightPx * 1.25) return null;
  const root = document.documentElement;
  root.classList.add("paper-preview");
  try {
    const measured = top();
    return measured >= 0 && measured < paperPageHeightPx ? measured : null;
  } finally {
    root.classList.remove("paper-preview");
  }
}

/**
 * The room a long table's first block has on the sheet where it starts, when what comes before it
 * leaves room for a few of its rows there: the table then starts under it rather than on a sheet
 * of its own, which left sheets half empty and a section's heading apart from its rows. Null:
 * the table starts a sheet.
 */
function roomOnItsSheet(block: HTMLElement, heading: number, lowestRow: number): number | null {
  const top = sheetTopOf(block);
  if (top === null) return null;
  const room = paperPageHeightPx - top;
  return room >= heading + 3 * lowestRow ? room : null;
}

/** An empty block of a table on paper: its heading row, its columns' widths, laid out by them. */
function blockOf(table: HTMLTableElement, number: number, widths: readonly string[], display: string): HTMLTableElement {
  const block = table.cloneNode(false) as HTMLTableElement;
  block.removeAttribute("data-testid");
  block.removeAttribute("data-paper-long");
  block.dataset.paperBlock = String(number);
  Object.assign(block.style, { display, breakBefore: "page", tableLayout: "fixed" });
  if (table.tHead) block.append(table.tHead.cloneNode(true));
  headingCells(block).forEach((cell, column) => (cell.style.width = widths[column]));
  block.append(document.createElement("tbody"));
  return block;
}

const isEnding = (part: Element) => part.tagName === "TFOOT" || part.tagName === "CAPTION";

/**
 * Fills a block, laid out in place, with copies of `rows` from `first` until its page (`room`)
 * is full; the totals and the note of what was left off (`ending`) go with the last rows. A row
 * taller than a page is a block of its own. Gives back how many rows it took.
 */
function fillBlock(block: HTMLTableElement, rows: readonly HTMLTableRowElement[], first: number, room: number, lowestRow: number, ending: readonly Element[]): number {
  const body = block.tBodies[0];
  const heading = heightOf(block.tHead);
  const rowsAtMost = Math.ceil((room - heading) / lowestRow) + 1;
  for (;;) {
    const from = first + body.rows.length;
    body.append(...rows.slice(from, from + rowsAtMost).map((row) => row.cloneNode(true)));
    const ended = first + body.rows.length >= rows.length;
    if (ended) block.append(...ending.map((part) => part.cloneNode(true)));
    const totals = ended ? heightOf(block.tFoot) + heightOf(block.caption) : 0;
    const starts = pageBlocks(Array.from(body.rows, heightOf), heading, totals, room);
    if (starts.length > 1) {
      Array.from(body.rows).slice(starts[1]).forEach((row) => row.remove());
      Array.from(block.children).filter(isEnding).forEach((part) => part.remove());
      return starts[1];
    }
    if (ended) return body.rows.length;
  }
}

async function printInBlocks(table: HTMLTableElement): Promise<Undo | null> {
  const rows = Array.from(table.tBodies).flatMap((body) => Array.from(body.rows));
  const box = table.parentElement;
  if (rows.length === 0 || !box) return null;
  // A long table is out of sight already (the print rules): it prints in blocks even on one page.
  // A short one prints as it is when a page holds it.
  const long = table.hasAttribute("data-paper-long");
  if (!long && table.getBoundingClientRect().height <= paperPageHeightPx) return null;
  const display = table.style.display;
  const { widths, lowestRow } = columnsOnPaper(table, box);
  const ending = Array.from(table.children).filter(isEnding);
  const blocks: HTMLTableElement[] = [];
  const undo = () => {
    blocks.forEach((block) => block.remove());
    table.style.display = display;
    delete table.dataset.paperBlocks;
  };
  table.style.display = "none";
  for (let next = 0; next < rows.length; ) {
    const block = blockOf(table, blocks.length + 1, widths, display);
    (blocks.at(-1) ?? table).after(block);
    blocks.push(block);
    const firstRoom = blocks.length === 1 ? roomOnItsSheet(block, heightOf(block.tHead), lowestRow) : null;
    if (firstRoom !== null) block.style.breakBefore = "";
    next += fillBlock(block, rows, next, firstRoom ?? paperPageHeightPx, lowestRow, ending);
    await pause(0);
  }
  if (blocks.length === 1 && !long) {
    undo();
    return null;
  }
  if (blocks.length === 1) blocks[0].style.breakBefore = "";
  table.dataset.paperBlocks = String(blocks.length);
  return undo;
}

// Charts and tables lay themselves out again a moment after their box changes size (some in a
// transition), and long tables draw their rows a share at a time: the page is printed once
// every row is drawn and the sizes have held for a look or two.
const paperLookMs = 80;
const paperLayoutLimitMs = 1_500;
const paperDrawingLimitMs = 30_000;

function printedSizes(): string {
  const drawn = document.querySelectorAll<HTMLElement>('.print-area [role="table"], .print-area table, .print-area .recharts-wrapper');
  return Array.from(drawn, (element) => {
    const box = element.getBoundingClientRect();
    return `${box.width}x${box.height}/${element.parentElement?.scrollWidth ?? 0}`;
  }).join();
}

async function untilLaidOut(): Promise<void> {
  const started = performance.now();
  let drawnAt = started;
  let last = "";
  let steady = 0;
  while (steady < 2 && performance.now() - started < paperDrawingLimitMs && performance.now() - drawnAt < paperLayoutLimitMs) {
    await nextFrame();
    await pause(paperLookMs);
    if (isPaperDrawing()) {
      drawnAt = performance.now();
      steady = 0;
      continue;
    }
    const now = printedSizes();
    steady = now === last ? steady + 1 : 0;
    last = now;
  }
}

/**
 * While the program prints the page: the printed areas are laid out at the paper's width (the
 * class `paper-layout` on the root), so that their charts are drawn for the paper, and what is
 * still wider is fitted, one table a task. Settles with the function that puts the screen back.
 */
export async function layOutForPaper(): Promise<Undo> {
  const root = document.documentElement;
  root.style.setProperty("--paper-width", `${paperWidthPx}px`);
  root.classList.add("paper-layout");
  setPaperMode(true);
  await untilLaidOut();
  // Each table is measured in tasks of its own, and the page, laid out once, keeps its layout
  // until all are: the fits are applied together at the end, and the page laid out again for
  // them only when it is printed.
  const rooms = tablesToFit(document).map(({ table, area }) => ({ table, room: roomFor(table, area, true) }));
  const fits: Array<{ table: HTMLElement; fit: PaperFit | null }> = [];
  for (const { table, room } of rooms) {
    fits.push({ table, fit: await fitInTasks(table, room) });
    await pause(0);
  }
  const undo = fits.map(({ table, fit }) => (fit ? applyFit(table, fit) : null));
  await pause(0);
  for (const table of document.querySelectorAll<HTMLTableElement>(".print-area table[data-paper-table]")) {
    undo.push(await printInBlocks(table));
  }
  return () => {
    undo.reverse().forEach((step) => step?.());
    setPaperMode(false);
    root.classList.remove("paper-layout");
  };
}

// A browser's own print (its menu, or printPage there) fits the tables the same way.
if (typeof window !== "undefined") {
  let undoFit: Undo | null = null;
  window.addEventListener("beforeprint", () => {
    // The program's print has laid the page out for paper already (layOutForPaper): fitted
    // again, its tables would give up more columns.
    if (document.documentElement.classList.contains("paper-layout")) return;
    // Drawn for paper before the browser lays the page out for it.
    flushSync(() => setPaperMode(true));
    undoFit = fitToPaper();
  });
  window.addEventListener("afterprint", () => {
    undoFit?.();
    undoFit = null;
    setPaperMode(false);
  });
}

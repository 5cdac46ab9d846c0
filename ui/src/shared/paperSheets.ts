// A screen's printout laid out on sheets of A4 before it is printed: every length of it is set
// here, so each sheet is known to hold what is put on it. A table that runs over several sheets
// is cut between rows, and each part has the table's heading row; a heading is never left at the
// foot of a sheet without what it heads. Columns are as wide as what they hold, so that names
// stay on one line; a table the portrait sheet cannot hold so turns the whole job to landscape,
// and only a table that landscape cannot hold either gives up columns, named on each of its parts.
import { nextTask } from "../lib/nextTask";
import { formatNumber } from "./format";
import { escapeHtml } from "./html";
import { paperChartType, type PaperBlock, type PaperColumn, type PaperFigure, type PaperFooterCell, type PaperTable } from "./paperBlocks";

/** Measures a text's width in px, set in `px` type of the given weight. */
export type Measure = (text: string, px: number, weight: number) => number;

export interface PaperTexts {
  /** "Page {page} of {pages}" in the desk's language. */
  page: (page: number, pages: number) => string;
  /** The note under each part of a table that leaves columns off. */
  leftOff: (columns: string[]) => string;
  /** The note under a table printed only in part. */
  cut: (shown: string, total: string) => string;
}

export interface SheetsOptions {
  font: string;
  /** The font's faces, so that the paper sets the type the widths were measured in. */
  fontFaces?: string;
  rtl: boolean;
  texts: PaperTexts;
  measure?: Measure;
}

export interface PaperHeading {
  title: string;
  line?: string;
  /** The club's logo, at an address a printed document may load. */
  logo?: string;
  /** The line under the heading in the club's colour ("#rrggbb"). */
  accent?: string;
}

export interface ComposedSheets {
  body: string;
  css: string;
  landscape: boolean;
  sheets: number;
}

/** The most rows a table puts on paper: a year's list is for the spreadsheet export, not a printer. */
export const paperRowLimit = 2_000;

// A4 less the print's 12 mm a side, in CSS px (96 an inch). A sheet is filled to a share of its
// height only, so that a printer's rounding never pushes a row onto a sheet of its own.
const pxPerMm = 96 / 25.4;
const printable = {
  portrait: { width: 186 * pxPerMm, height: 273 * pxPerMm },
  landscape: { width: 273 * pxPerMm, height: 186 * pxPerMm },
};
const filled = 0.95;

// Type and lengths in px. Table type is 7.5 pt: no type on paper is under 7 pt, and WebKit
// draws a printout up to 5 % smaller than it is laid out.
const tableType = 10;
const tableLine = 12;
const cellPadding = 4;
const longestLines = 3;
const rowHeight = (lines: number) => lines * tableLine + 5;
const headRowHeight = (lines: number) => lines * tableLine + 7;
const noteHeight = 15;
const partGap = 8;
const titleHeight = 56;
const runningHeight = 20;
const headingHeight = 28;
const figureRowHeight = 72;
const textLine = 15;
const textType = 11;
const pictureHeight = 200;
const pictureGap = 8;
// A column of free text is never narrower than this (unless its texts are), nor wider than this
// before the paper's room is shared out: a long note wraps rather than taking the sheet.
const narrowestText = 64;
const widestText = 260;

// A measure without a canvas (unit tests): half the type's size a character.
const roughMeasure: Measure = (text, px) => text.length * px * 0.55;

function canvasMeasure(font: string): Measure {
  const canvas = typeof document !== "undefined" ? (document.createElement("canvas") as HTMLCanvasElement | null) : null;
  const context = typeof canvas?.getContext === "function" ? canvas.getContext("2d") : null;
  if (!context) return roughMeasure;
  let set = "";
  return (text, px, weight) => {
    const wanted = `${weight} ${px}px ${font}`;
    if (wanted !== set) {
      context.font = wanted;
      set = wanted;
    }
    return context.measureText(text).width;
  };
}

const rowsAtOnce = 250;

interface FittedTable {
  /** Names the table's class ("t1") and its columns' rules in the style sheet. */
  id: number;
  block: PaperTable;
  texts: string[][];
  kept: number[];
  widths: number[];
  dropped: string[];
  headLines: number;
  rowLines: number[];
  shownRows: number;
}

interface ColumnMeasure {
  natural: number;
  least: number;
}

async function readTable(block: PaperTable): Promise<string[][]> {
  const count = Math.min(block.rowCount, paperRowLimit);
  const texts: string[][] = [];
  for (let row = 0; row < count; row++) {
    texts.push(block.cells(row).map((text) => text ?? ""));
    if (row % rowsAtOnce === rowsAtOnce - 1) await nextTask();
  }
  return texts;
}

const longestWord = (text: string, measure: (text: string) => number) =>
  text.split(/\s+/).reduce((widest, word) => Math.max(widest, measure(word)), 0);

async function measureColumns(block: PaperTable, texts: string[][], measure: Measure): Promise<ColumnMeasure[]> {
  const body = (text: string) => measure(text, tableType, 400);
  const head = (text: string) => measure(text, tableType, 600);
  const widest = block.columns.map(() => 0);
  for (let row = 0; row < texts.length; row++) {
    texts[row].forEach((text, column) => {
      if (column >= widest.length) return;
      for (const line of text.split("\n")) widest[column] = Math.max(widest[column], body(line));
    });
    if (row % rowsAtOnce === rowsAtOnce - 1) await nextTask();
  }
  // A total under a column of its own widens it as a row does.
  let column = 0;
  for (const cell of block.footer ?? []) {
    if (cell.span === 1 && column < widest.length) widest[column] = Math.max(widest[column], measure(cell.text, tableType, 700));
    column += cell.span;
  }
  return block.columns.map((column, index) => {
    const headWord = longestWord(column.header, head);
    const contentWidth = Math.max(widest[index], headWord);
    const natural = Math.max(column.least ?? 0, (column.numeric ? contentWidth : Math.min(widestText, contentWidth)) + 2 * cellPadding);
    const least = column.numeric ? natural : Math.max(column.least ?? 0, Math.min(natural, Math.max(narrowestText, headWord + 2 * cellPadding)));
    // A little over the measure: the paper's type may round wider than the page's.
    return { natural: Math.ceil(natural * 1.03) + 2, least: Math.ceil(least * 1.03) + 2 };
  });
}

/** The order in which columns are left off: ranked ones first, then the rest from the last; never the first. */
export function dropOrder(columns: readonly PaperColumn[]): number[] {
  const ranked = columns
    .map((column, index) => ({ rank: column.drop, index }))
    .filter((entry): entry is { rank: number; index: number } => typeof entry.rank === "number" && entry.index > 0)
    .sort((a, b) => a.rank - b.rank)
    .map((entry) => entry.index);
  const rest = columns.map((_, index) => index).filter((index) => index > 0 && !ranked.includes(index)).reverse();
  return [...ranked, ...rest];
}

export interface ColumnFit {
  kept: number[];
  widths: number[];
  /** Some text column is narrower than its texts: rows may take more than one line. */
  wraps: boolean;
}

/**
 * Widths for a table's columns in `room` px: each as wide as what it holds, what is left over
 * going to the columns of text; when they do not all fit, the columns of text give up width down
 * to their least, in proportion; when even that does not fit, columns are left off.
 */
export function fitColumns(measures: readonly ColumnMeasure[], columns: readonly PaperColumn[], room: number): ColumnFit {
  let kept = columns.map((_, index) => index);
  const sum = (pick: (measure: ColumnMeasure) => number) => kept.reduce((total, index) => total + pick(measures[index]), 0);
  const order = dropOrder(columns);
  while (sum((measure) => measure.least) > room && kept.length > 1) {
    const next = order.find((index) => kept.includes(index));
    if (next === undefined) break;
    kept = kept.filter((index) => index !== next);
  }
  const natural = sum((measure) => measure.natural);
  const isText = (index: number) => !columns[index].numeric;
  if (natural <= room) {
    const texts = kept.filter(isText);
    const share = texts.length ? texts : kept;
    const shareTotal = share.reduce((total, index) => total + measures[index].natural, 0) || 1;
    const extra = room - natural;
    const widths = kept.map((index) => measures[index].natural + (share.includes(index) ? (extra * measures[index].natural) / shareTotal : 0));
    return { kept, widths, wraps: false };
  }
  const least = sum((measure) => measure.least);
  const give = natural - least || 1;
  const ratio = Math.max(0, Math.min(1, (room - least) / give));
  const widths = kept.map((index) => measures[index].least + (measures[index].natural - measures[index].least) * ratio);
  return { kept, widths, wraps: true };
}

/** How many lines a text takes in `width` px, breaking between words. */
export function linesIn(text: string, width: number, measure: (text: string) => number): number {
  let lines = 0;
  for (const paragraph of text.split("\n")) {
    lines++;
    let used = 0;
    const space = measure(" ");
    for (const word of paragraph.split(/\s+/).filter(Boolean)) {
      const length = measure(word);
      if (used > 0 && used + space + length > width) {
        lines++;
        used = length;
      } else {
        used += (used > 0 ? space : 0) + length;
      }
    }
  }
  return Math.max(1, lines);
}

async function fitTable(
  id: number, block: PaperTable, texts: string[][], measures: ColumnMeasure[], room: number, measure: Measure,
): Promise<FittedTable> {
  const fit = fitColumns(measures, block.columns, room);
  const body = (text: string) => measure(text, tableType, 400);
  const head = (text: string) => measure(text, tableType, 600);
  const inner = fit.widths.map((width) => width - 2 * cellPadding - 1);
  const headLines = block.headless
    ? 0
    : Math.min(longestLines, Math.max(1, ...fit.kept.map((index, k) => linesIn(block.columns[index].header, inner[k], head))));
  const rowLines: number[] = [];
  for (let row = 0; row < texts.length; row++) {
    let lines = block.rowLines ?? 1;
    fit.kept.forEach((index, k) => {
      const text = texts[row][index] ?? "";
      if (!text) return;
      const broken = text.includes("\n");
      if (!broken && (block.columns[index].numeric || !fit.wraps || body(text) <= inner[k])) return;
      lines = Math.max(lines, linesIn(text, inner[k], body));
    });
    rowLines.push(Math.min(longestLines, lines));
    if (row % rowsAtOnce === rowsAtOnce - 1) await nextTask();
  }
  const dropped = block.columns.filter((_, index) => !fit.kept.includes(index)).map((column) => column.header);
  return { id, block, texts, kept: fit.kept, widths: fit.widths, dropped, headLines, rowLines, shownRows: texts.length };
}

// A total row's cells over the columns kept: a cell spanning columns left off spans fewer, and one
// standing only over columns left off goes.
function keptFooter(footer: readonly PaperFooterCell[], kept: readonly number[]): PaperFooterCell[] {
  const cells: PaperFooterCell[] = [];
  let column = 0;
  for (const cell of footer) {
    let span = 0;
    for (let c = column; c < column + cell.span; c++) if (kept.includes(c)) span++;
    column += cell.span;
    if (span > 0) cells.push({ text: cell.text, span });
  }
  return cells;
}

interface Piece {
  height: number;
  html: string;
}

/** Fills sheets top to bottom; a piece that does not fit where the last one ended starts a sheet. */
class Sheets {
  readonly sheets: string[][] = [[]];
  used: number;
  constructor(readonly height: number, first: number) {
    this.used = first;
  }
  get left(): number {
    return this.height - this.used;
  }
  fresh(): boolean {
    return this.sheets[this.sheets.length - 1].length === 0;
  }
  turn(): void {
    this.sheets.push([]);
    this.used = runningHeight;
  }
  put(piece: Piece, keepWith = 0): void {
    if (!this.fresh() && piece.height + keepWith > this.left) this.turn();
    this.sheets[this.sheets.length - 1].push(piece.html);
    this.used += piece.height;
  }
}

// A year's table is thousands of cells: each is written as little as it can be. A row of one line
// is plain cells under the table's rules (its figures' columns by their places); a row of several
// lines holds each text in a block cut at its lines.
function clamped(text: string, lines: number): string {
  return `<div class="c" style="-webkit-line-clamp:${lines}">${escapeHtml(text).replace(/\n/g, "<br>")}</div>`;
}

function tableOpen(table: FittedTable): string {
  const width = table.widths.reduce((total, each) => total + each, 0);
  const cols = table.widths.map((each) => `<col style="width:${each.toFixed(1)}px">`).join("");
  const head = table.block.headless
    ? ""
    : `<thead><tr style="height:${headRowHeight(table.headLines)}px">${table.kept
        .map((index) => `<th>${clamped(table.block.columns[index].header, table.headLines)}</th>`)
        .join("")}</tr></thead>`;
  return `<table class="t${table.id}" style="width:${width.toFixed(1)}px"><colgroup>${cols}</colgroup>${head}<tbody>`;
}

function rowHtml(table: FittedTable, row: number): string {
  const lines = table.rowLines[row];
  const texts = table.kept.map((index) => table.texts[row][index] ?? "");
  if (lines === 1) return `<tr>${texts.map((text) => `<td>${escapeHtml(text)}</td>`).join("")}</tr>`;
  return `<tr class="w" style="height:${rowHeight(lines)}px">${texts.map((text) => `<td>${clamped(text, lines)}</td>`).join("")}</tr>`;
}

function footerHtml(table: FittedTable): string {
  if (!table.block.footer) return "";
  const cells = keptFooter(table.block.footer, table.kept)
    .map((cell) => `<td class="n"${cell.span > 1 ? ` colspan="${cell.span}"` : ""}>${escapeHtml(cell.text)}</td>`)
    .join("");
  return `<tfoot><tr>${cells}</tr></tfoot>`;
}

/** A table's own rules: its figures' columns never wrap and keep their digits' direction; its texts take theirs. */
function tableCss(table: FittedTable): string {
  const cells = (numeric: boolean) =>
    table.kept
      .map((index, place) => (table.block.columns[index].numeric === numeric ? `.t${table.id} tbody td:nth-child(${place + 1})` : ""))
      .filter(Boolean)
      .join(",");
  const figures = cells(true);
  const texts = cells(false);
  return [
    texts ? `${texts}{unicode-bidi:plaintext;}` : "",
    figures ? `${figures}{white-space:nowrap;font-variant-numeric:tabular-nums;unicode-bidi:isolate;}` : "",
  ].join("");
}

/** Puts a table on the sheets, a part a sheet, each under the heading row. */
async function putTable(sheets: Sheets, table: FittedTable, texts: PaperTexts, headingBefore: Piece | null): Promise<void> {
  const head = table.block.headless ? 0 : headRowHeight(table.headLines);
  const leftOffNote = table.dropped.length ? `<p class="note">${escapeHtml(texts.leftOff(table.dropped))}</p>` : "";
  const notes = table.dropped.length ? noteHeight : 0;
  const footer = table.block.footer ? rowHeight(1) : 0;
  const rows = table.shownRows;
  const cutNote = rows < table.block.rowCount
    ? `<p class="note">${escapeHtml(texts.cut(formatNumber(rows), formatNumber(table.block.rowCount)))}</p>`
    : "";
  let row = 0;
  let heading = headingBefore;
  do {
    const first = rows > 0 ? rowHeight(table.rowLines[row]) : 0;
    const least = head + first + notes + (row + 1 >= rows ? footer : 0) + partGap;
    if (heading) {
      sheets.put(heading, least);
      heading = null;
    } else if (!sheets.fresh() && least > sheets.left) {
      sheets.turn();
    }
    let room = sheets.left - head - notes - partGap;
    const start = row;
    while (row < rows) {
      const height = rowHeight(table.rowLines[row]);
      const last = row + 1 === rows;
      if (height + (last ? footer : 0) > room && row > start) break;
      room -= height;
      row++;
    }
    const partRows: string[] = [];
    let height = head + notes + partGap;
    for (let r = start; r < row; r++) {
      partRows.push(rowHtml(table, r));
      height += rowHeight(table.rowLines[r]);
    }
    const end = row >= rows;
    if (end) height += footer;
    const html = `<div class="part">${tableOpen(table)}${partRows.join("")}</tbody>${end ? footerHtml(table) : ""}</table>${leftOffNote}${end ? cutNote : ""}</div>`;
    sheets.put({ height: height + (end && cutNote ? noteHeight : 0), html });
    await nextTask();
  } while (row < rows);
}

function figuresHtml(figures: readonly PaperFigure[]): Piece[] {
  const pieces: Piece[] = [];
  for (let at = 0; at < figures.length; at += 4) {
    const boxes = figures.slice(at, at + 4).map((figure) =>
      `<div class="fig"><div class="fl">${escapeHtml(figure.label)}</div><div class="fv" dir="auto">${escapeHtml(figure.value)}</div>${
        figure.hint ? `<div class="fh">${escapeHtml(figure.hint)}</div>` : ""}</div>`);
    pieces.push({ height: figureRowHeight, html: `<div class="figs">${boxes.join("")}</div>` });
  }
  return pieces;
}

function textPiece(text: string, width: number, measure: Measure): Piece {
  const lines = linesIn(text, width, (part) => measure(part, textType, 400));
  return { height: lines * textLine + 4, html: `<p class="tx" dir="auto">${escapeHtml(text)}</p>` };
}

// The least of a block that must share a sheet with the heading over it.
function firstPartHeight(block: PaperBlock, fitted: FittedTable | undefined): number {
  switch (block.kind) {
    case "figures":
      return figureRowHeight;
    case "picture":
      return pictureHeight + pictureGap;
    case "text":
      return textLine + 4;
    case "heading":
      return headingHeight;
    case "table":
      return fitted ? (block.headless ? 0 : headRowHeight(fitted.headLines)) + rowHeight(fitted.rowLines[0] ?? 1) + partGap : 0;
  }
}

function sheetCss(font: string, fontFaces: string, rtl: boolean, landscape: boolean, width: number): string {
  const start = rtl ? "right" : "left";
  return [
    fontFaces,
    `@page{size:A4 ${landscape ? "landscape" : "portrait"};margin:12mm;}`,
    "*{box-sizing:border-box;}",
    `html,body{margin:0;padding:0;background:#fff;}`,
    `body{font-family:${font};color:#0f172a;font-size:${textType}px;line-height:${textLine}px;}`,
    // A PDF's text is read back (searched, copied) letter by letter, not as ligature glyphs.
    "body{font-variant-ligatures:no-common-ligatures;}",
    `.sheet{width:${width.toFixed(1)}px;break-after:page;page-break-after:always;}`,
    ".sheet:last-child{break-after:auto;page-break-after:auto;}",
    `.top{height:${titleHeight}px;border-bottom:2px solid #cbd5e1;margin-bottom:6px;overflow:hidden;display:flex;align-items:center;gap:10px;}`,
    ".top img{width:40px;height:40px;object-fit:contain;flex:none;}",
    ".top div{min-width:0;}",
    ".top h1{font-size:16px;line-height:24px;margin:0;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;}",
    ".top p{font-size:10px;line-height:14px;margin:2px 0 0;color:#334155;}",
    `.run{height:${runningHeight}px;font-size:10px;line-height:14px;color:#475569;display:flex;justify-content:space-between;gap:12px;white-space:nowrap;overflow:hidden;}`,
    `h2{font-size:13px;line-height:18px;height:${headingHeight - 8}px;margin:6px 0 2px;border-bottom:1px solid #cbd5e1;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;}`,
    `.figs{display:grid;grid-template-columns:repeat(4,1fr);gap:6px;height:${figureRowHeight - 6}px;margin-bottom:6px;}`,
    ".fig{border:1px solid #cbd5e1;border-radius:6px;padding:3px 8px;overflow:hidden;}",
    ".fl{font-size:10px;line-height:13px;color:#475569;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;}",
    ".fh{font-size:10px;line-height:12px;color:#475569;overflow:hidden;display:-webkit-box;-webkit-box-orient:vertical;-webkit-line-clamp:2;max-height:24px;}",
    `.fv{font-size:14px;line-height:20px;font-weight:700;font-variant-numeric:tabular-nums;white-space:nowrap;overflow:hidden;text-align:${start};}`,
    `.tx{margin:0 0 4px;font-size:${textType}px;line-height:${textLine}px;}`,
    `.pic{height:${pictureHeight}px;margin-bottom:${pictureGap}px;}`,
    ".pic svg{width:100%;height:100%;display:block;}",
    ".pic svg text{fill:#334155;font-size:var(--chart-type);}",
    `.part{margin-bottom:${partGap}px;}`,
    "table{border-collapse:collapse;table-layout:fixed;}",
    `th,td{font-size:${tableType}px;line-height:${tableLine}px;padding:1px ${cellPadding}px;border-bottom:1px solid #cbd5e1;vertical-align:top;text-align:${start};overflow:hidden;white-space:nowrap;text-overflow:ellipsis;}`,
    `tbody tr{height:${rowHeight(1)}px;}`,
    "th,tr.w td{white-space:normal;}",
    "th{background:#f1f5f9;font-weight:600;}",
    `tfoot tr{height:${rowHeight(1)}px;}`,
    "tfoot td{font-weight:700;border-top:1px solid #64748b;font-variant-numeric:tabular-nums;}",
    `.c{overflow:hidden;text-align:${start};overflow-wrap:anywhere;display:-webkit-box;-webkit-box-orient:vertical;}`,
    `.note{font-size:10px;line-height:${noteHeight - 1}px;height:${noteHeight}px;margin:0;color:#475569;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;}`,
  ].join("\n");
}

/**
 * Lays a screen's printout out on sheets: its heading on the first, then its blocks in order.
 * Long tables are read and measured a share of rows a task, so that the page stays free.
 */
export async function composeSheets(heading: PaperHeading, blocks: readonly PaperBlock[], options: SheetsOptions): Promise<ComposedSheets> {
  const measure = options.measure ?? canvasMeasure(options.font);
  const tables = new Map<PaperBlock, { texts: string[][]; measures: ColumnMeasure[] }>();
  for (const block of blocks) {
    if (block.kind !== "table") continue;
    const texts = await readTable(block);
    tables.set(block, { texts, measures: await measureColumns(block, texts, measure) });
  }
  // One orientation for the job: landscape when some table's columns need more than portrait's width.
  const room = (size: { width: number }) => Math.floor(size.width * 0.98);
  const landscape = [...tables.values()].some(({ measures }) => measures.reduce((total, each) => total + each.natural, 0) > room(printable.portrait));
  const size = landscape ? printable.landscape : printable.portrait;
  const fitted = new Map<PaperBlock, FittedTable>();
  for (const [block, { texts, measures }] of tables) {
    fitted.set(block, await fitTable(fitted.size + 1, block as PaperTable, texts, measures, room(size), measure));
  }

  const sheets = new Sheets(Math.floor(size.height * filled), titleHeight + 6);
  let waiting: Piece | null = null;
  const putWaiting = (keepWith: number) => {
    if (waiting) sheets.put(waiting, keepWith);
    waiting = null;
  };
  for (const [index, block] of blocks.entries()) {
    const keepWith = firstPartHeight(block, fitted.get(block));
    switch (block.kind) {
      case "heading":
        putWaiting(0);
        waiting = { height: headingHeight, html: `<h2 dir="auto">${escapeHtml(block.text)}</h2>` };
        // A heading last of all, or over another heading, stands with what follows it or alone.
        if (index === blocks.length - 1) putWaiting(0);
        break;
      case "figures":
        for (const piece of figuresHtml(block.figures)) {
          putWaiting(keepWith);
          sheets.put(piece);
        }
        break;
      case "text": {
        const piece = textPiece(block.text, size.width, measure);
        putWaiting(piece.height);
        sheets.put(piece);
        break;
      }
      case "picture": {
        putWaiting(keepWith);
        // A chart drawn for a wider window is drawn smaller on paper: its words are set larger
        // by as much, so that none is under the paper's least type.
        const scale = Math.min(size.width / block.width, pictureHeight / block.height);
        const words = `--chart-type:${(paperChartType / scale).toFixed(1)}px`;
        sheets.put({ height: pictureHeight + pictureGap, html: `<div class="pic" style="${words}">${block.svg}</div>` });
        break;
      }
      case "table": {
        const table = fitted.get(block) as FittedTable;
        const before = waiting;
        waiting = null;
        await putTable(sheets, table, options.texts, before);
        break;
      }
    }
  }
  putWaiting(0);

  const count = sheets.sheets.length;
  const logo = heading.logo ? `<img src="${escapeHtml(heading.logo)}" alt="">` : "";
  const top = `<div class="top">${logo}<div><h1 dir="auto">${escapeHtml(heading.title)}</h1>${
    heading.line ? `<p dir="auto">${escapeHtml(heading.line)}</p>` : ""}</div></div>`;
  const body = sheets.sheets
    .map((content, index) => {
      const page = `<span class="num">${escapeHtml(options.texts.page(index + 1, count))}</span>`;
      const lead = index === 0 ? top : `<div class="run"><span dir="auto">${escapeHtml(heading.title)}</span>${page}</div>`;
      return `<div class="sheet">${lead}${content.join("")}</div>`;
    })
    .join("");
  const accent = heading.accent && /^#[0-9a-f]{6}$/i.test(heading.accent) ? `.top{border-bottom-color:${heading.accent};}` : "";
  const css = sheetCss(options.font, options.fontFaces ?? "", options.rtl, landscape, size.width) + accent + [...fitted.values()].map(tableCss).join("");
  return { body, css, landscape, sheets: count };
}

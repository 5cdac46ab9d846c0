// What a printout of a screen is made of, read off the screen at the press of Print: its
// headings, figures, lines and charts as the screen shows them, and each table's every row from
// the table's own data (a table on screen draws only the rows in view). Only texts and data are
// kept, never the page's nodes, so the desk may go on to another screen while the printout is
// composed, and what is printed is what was asked for.
import { isValidElement, type ReactNode } from "react";

export interface PaperColumn {
  header: string;
  /** Figures: never wrapped, set in tabular digits. */
  numeric: boolean;
  /** The order in which the column is left off when even landscape paper cannot hold it (1 first). */
  drop?: number;
  /** Room to write in by hand (a signature), in px, whatever the column holds. */
  least?: number;
}

export interface PaperFooterCell {
  text: string;
  span: number;
}

export interface PaperTable {
  kind: "table";
  columns: PaperColumn[];
  rowCount: number;
  /** The texts of one row, a text a column; a line break starts a line of its own. */
  cells: (row: number) => string[];
  footer?: PaperFooterCell[];
  /** A list of a label and its figure: printed without a heading row. */
  headless?: boolean;
  /** Lines every row is tall at least (room to sign in). */
  rowLines?: number;
}

export interface PaperFigure {
  label: string;
  value: string;
  hint: string;
}

export type PaperBlock =
  | { kind: "heading"; text: string }
  | { kind: "figures"; figures: PaperFigure[] }
  | { kind: "text"; text: string }
  | { kind: "picture"; svg: string; width: number; height: number }
  | PaperTable;

type PaperSource = () => PaperBlock[];

// A table that draws only some of its rows says here how it goes on paper whole.
const sources = new WeakMap<Element, PaperSource>();

/** Registers what `element` puts on paper in place of what it draws; gives back the undoing. */
export function setPaperSource(element: Element, source: PaperSource): () => void {
  sources.set(element, source);
  return () => {
    if (sources.get(element) === source) sources.delete(element);
  };
}

/**
 * The text a cell's content shows: texts and figures as they are, elements by their children, a
 * component by its `text` (the cut text of a long name) or its children. Icons say nothing.
 */
export function nodeText(node: ReactNode): string {
  if (node === null || node === undefined || typeof node === "boolean") return "";
  if (typeof node === "string") return node;
  if (typeof node === "number" || typeof node === "bigint") return String(node);
  if (Array.isArray(node)) return node.map(nodeText).join("");
  if (isValidElement(node)) {
    const props = node.props as { children?: ReactNode; text?: unknown };
    if (typeof node.type !== "string" && typeof props.text === "string") return props.text;
    return nodeText(props.children);
  }
  return "";
}

const clean = (text: string | null | undefined): string => (text ?? "").replace(/\s+/g, " ").trim();

// Block elements: an element holding none of these is one line of text.
const blockTags = new Set(["DIV", "P", "SECTION", "UL", "OL", "LI", "TABLE", "H1", "H2", "H3", "H4", "H5", "H6", "FORM"]);

function skipped(element: Element): boolean {
  const classes = element.classList;
  if (classes.contains("no-print") || classes.contains("sr-only") || element.tagName === "ASIDE") return true;
  if (classes.contains("recharts-tooltip-wrapper")) return true;
  if (element.tagName === "BUTTON" || element.tagName === "INPUT" || element.getAttribute("role") === "tablist") return true;
  // What the screen does not show (the print-only heading among it: the printout brings its own).
  return getComputedStyle(element).display === "none";
}

// A chart is a block of its own; any other picture (an icon) goes with its text.
function isTextLine(element: Element): boolean {
  for (const child of element.children) {
    if (blockTags.has(child.tagName) || child.classList.contains("recharts-surface") || sources.has(child)) return false;
  }
  return true;
}

/**
 * The size a chart's words are set in on paper, in px (7.65 pt), however small the chart is drawn
 * there: no smaller than the paper's least type, and no larger, so that an axis's words keep
 * their gaps.
 */
export const paperChartType = 10.2;

// A chart as the screen draws it, with the page's colours written into it: the printed document
// has none of the page's style variables.
function pictureOf(svg: SVGSVGElement): PaperBlock | null {
  const width = svg.width.baseVal.value || svg.getBoundingClientRect().width;
  const height = svg.height.baseVal.value || svg.getBoundingClientRect().height;
  if (!width || !height) return null;
  const copy = svg.cloneNode(true) as SVGSVGElement;
  // Room at either side: on paper the chart's words are set larger than on screen (a long
  // figure of an axis grows past the chart's edge).
  const margin = Math.round(width * 0.04);
  copy.setAttribute("viewBox", `${-margin} 0 ${width + 2 * margin} ${height}`);
  copy.setAttribute("preserveAspectRatio", "xMidYMid meet");
  copy.removeAttribute("width");
  copy.removeAttribute("height");
  copy.removeAttribute("class");
  copy.removeAttribute("style");
  const root = getComputedStyle(document.documentElement);
  const text = copy.outerHTML.replace(/var\((--[\w-]+)\)/g, (_whole, name: string) => root.getPropertyValue(name).trim() || "currentColor");
  return { kind: "picture", svg: text, width: width + 2 * margin, height };
}

// A real table of the screen (a breakdown, a small grid of figures): its heading row and rows.
function domTable(table: HTMLTableElement): PaperBlock {
  const headRow = table.tHead?.rows[0];
  const bodyRows = Array.from(table.tBodies).flatMap((body) => Array.from(body.rows));
  const rows = headRow ? bodyRows : bodyRows.slice(1);
  const first = headRow ?? bodyRows[0];
  const headers = first ? Array.from(first.cells).map((cell) => clean(cell.textContent)) : [];
  const texts = rows.map((row) => Array.from(row.cells).map((cell) => clean(cell.textContent)));
  const footRow = table.tFoot?.rows[0];
  const numericColumn = (column: number) => texts.length > 0 && texts.every((row) => !/[\p{L}]/u.test(row[column] ?? "") || /^[\d\s.,:%()+\-–—٠-٩٫٬]*$/u.test(row[column] ?? ""));
  return {
    kind: "table",
    columns: headers.map((header, column) => ({ header, numeric: column > 0 && numericColumn(column) })),
    rowCount: texts.length,
    cells: (row) => texts[row],
    footer: footRow ? Array.from(footRow.cells).map((cell) => ({ text: clean(cell.textContent), span: cell.colSpan || 1 })) : undefined,
  };
}

interface Line {
  label: string;
  value: string;
}

// A label and its figure (a share of a chart, a bar of a breakdown): the first child names it,
// the rest is its figure.
function lineOf(element: Element): Line {
  const parts = Array.from(element.children).filter((child) => clean(child.textContent));
  if (parts.length < 2) return { label: clean(element.textContent), value: "" };
  return { label: clean(parts[0].textContent), value: parts.slice(1).map((part) => clean(part.textContent)).join(" ") };
}

/** Reads what a screen's printed area puts on paper, in the order the screen shows it. */
export function readPaper(root: Element): PaperBlock[] {
  const blocks: PaperBlock[] = [];
  let figures: PaperFigure[] = [];
  let lines: Line[] = [];
  const flush = () => {
    if (figures.length) blocks.push({ kind: "figures", figures });
    figures = [];
    if (lines.length) {
      if (lines.every((line) => !line.value)) {
        // A chart's legend: its names on one line.
        blocks.push({ kind: "text", text: lines.map((line) => line.label).join("  ·  ") });
      } else {
        const kept = lines;
        blocks.push({
          kind: "table", headless: true, rowCount: kept.length, cells: (row) => [kept[row].label, kept[row].value],
          columns: [{ header: "", numeric: false }, { header: "", numeric: true }],
        });
      }
    }
    lines = [];
  };
  const push = (block: PaperBlock | null) => {
    if (!block) return;
    flush();
    blocks.push(block);
  };
  const visit = (element: Element) => {
    if (skipped(element)) return;
    const source = sources.get(element);
    if (source) {
      flush();
      blocks.push(...source());
      return;
    }
    const marker = element.getAttribute("data-paper");
    if (element.tagName.toLowerCase() === "svg") {
      if (element.classList.contains("recharts-surface")) push(pictureOf(element as SVGSVGElement));
      return;
    }
    if (marker === "figure") {
      if (lines.length) flush();
      const part = (name: string) => clean(element.querySelector(`[data-paper-${name}]`)?.textContent);
      figures.push({ label: part("label"), value: part("value"), hint: part("hint") });
      return;
    }
    if (element instanceof HTMLTableElement) return push(domTable(element));
    if (/^H[1-6]$/.test(element.tagName)) {
      const text = clean(element.textContent);
      if (text) push({ kind: "heading", text });
      return;
    }
    if (marker === "line" || element.tagName === "LI") {
      if (figures.length) flush();
      const line = lineOf(element);
      if (line.label || line.value) lines.push(line);
      return;
    }
    if (marker === "text" || isTextLine(element)) {
      const text = clean(element.textContent);
      if (text) push({ kind: "text", text });
      return;
    }
    for (const child of element.children) visit(child);
  };
  visit(root);
  flush();
  return blocks;
}

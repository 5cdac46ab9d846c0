// A table that draws only the rows in view.
//
// A club's year is tens of thousands of rows: drawing them all as one <table> froze the window
// for seconds, and every new row made the browser lay the whole table out again. Here the rows
// are a grid of set columns and one set height, each placed on its own under a header (and an
// optional total row) that stay put, so a row coming into view is laid out alone. Everything
// the screen says about the whole list (totals, charts, exports, search) is worked out from
// the data, never from what is drawn. A printout of the screen takes every row from the data
// too (setPaperSource), never from what is drawn.
import { useVirtualizer } from "@tanstack/react-virtual";
import {
  memo, useCallback, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type HTMLAttributes, type ReactNode,
  type RefObject,
} from "react";
import { flushSync } from "react-dom";
import { cn } from "../lib/cn";
import { textDirection } from "../lib/i18n";
import { nodeText, setPaperSource, type PaperTable } from "./paperBlocks";

export interface VirtualColumn<T> {
  /** The column's grid track, such as "7rem" or "minmax(12rem,1fr)". */
  width: string;
  header: ReactNode;
  cell: (row: T, index: number) => ReactNode;
  /** Figures: tabular digits, never wrapped. */
  numeric?: boolean;
  /** Stays in place while the table body scrolls sideways (the member's name, say). */
  sticky?: boolean;
  /** The whole text of a cut cell, shown on hover; on paper too. */
  title?: (row: T) => string | undefined;
  /** The cell's text on paper, where neither its title nor its content's text says it. */
  paper?: (row: T, index: number) => string;
  /** The cell's base direction: "auto" for free text, so a line in the other script is cut at its end, never its start. */
  dir?: "auto" | "ltr" | "rtl";
  /** The cell lays its content out itself (stacked lines, buttons): the table neither cuts nor clamps it. */
  plain?: boolean;
  /**
   * When even landscape paper cannot hold every column at readable type: the order in which this
   * one is left off it (1 first). Columns without it are left off after these, from the last.
   */
  paperDrop?: number;
  className?: string;
}

/** More attributes of a row: its focus and keys, its state for tests and screen readers. */
export type RowAttributes = HTMLAttributes<HTMLDivElement> & { [data: `data-${string}`]: string | undefined };

export interface VirtualTableProps<T> {
  rows: readonly T[];
  columns: readonly VirtualColumn<T>[];
  rowKey: (row: T, index: number) => string | number;
  /** Every row's height in px; a cell's text is cut to fit it (two lines at 56 px and more). */
  rowHeight?: number;
  /** How tall the table may grow before its body scrolls. */
  maxHeight?: string;
  /** Cells of a total row kept under the rows, one per column. */
  footer?: readonly ReactNode[];
  /** How many columns each footer cell spans; one each when absent. */
  footerSpans?: readonly number[];
  footerTestId?: string;
  /** Classes every cell gets, header and footer included: a narrower padding on a small window, say. */
  cellClassName?: string;
  onRowClick?: (row: T, index: number) => void;
  rowClassName?: (row: T, index: number) => string | undefined;
  /** Attributes added to a row; its class comes from `rowClassName`. */
  rowProps?: (row: T, index: number) => RowAttributes;
  /** What opens under a row (its details), or null while it is closed: an open row grows to fit it. */
  detail?: (row: T, index: number) => ReactNode;
  testId?: string;
  rowTestId?: string;
  className?: string;
  /** On paper: the columns in their own order (and their total row), where the screen shows them otherwise. */
  paper?: { columns: readonly VirtualColumn<T>[]; footer?: readonly ReactNode[]; footerSpans?: readonly number[] };
}

const headerHeight = 37;

/**
 * The table's start side as a fixed side. A cell in its own direction (free text with
 * dir="auto", figures whose direction follows their digits) would align to its own start: a
 * Latin name in an Arabic table would sit on the left under Arabic names on the right. Its
 * direction still decides where a text too long for the cell is cut: at its own end.
 */
const tableStart = (): string => (textDirection() === "rtl" ? "text-right" : "text-left");

/** Rows drawn beyond each edge of the view, so a scroll shows drawn rows before new ones come. */
const overscan = 8;

/**
 * The first and last rows to draw when every row has the same height, worked out from the
 * scroll position alone. The general virtualizer works out every row's place up front: a pass
 * over a year's hundreds of thousands of transactions that held the page's first drawing of
 * them for a third of a second.
 */
function useRowsInView(scroller: RefObject<HTMLDivElement | null>, count: number, rowHeight: number, enabled: boolean) {
  const [view, setView] = useState({ top: 0, height: 0 });
  useLayoutEffect(() => {
    const box = scroller.current;
    if (!enabled || !box) return;
    const read = () =>
      setView((seen) => (seen.top === box.scrollTop && seen.height === box.clientHeight ? seen : { top: box.scrollTop, height: box.clientHeight }));
    // Drawn in the frame of the scroll itself, as the general virtualizer does, so no empty band shows.
    const scrolled = () => flushSync(read);
    read();
    box.addEventListener("scroll", scrolled, { passive: true });
    const resized = new ResizeObserver(read);
    resized.observe(box);
    return () => {
      box.removeEventListener("scroll", scrolled);
      resized.disconnect();
    };
  }, [scroller, enabled]);
  const first = Math.max(0, Math.floor((view.top - headerHeight) / rowHeight) - overscan);
  const last = Math.min(count - 1, Math.ceil((view.top + view.height - headerHeight) / rowHeight) + overscan);
  return { first, last };
}

export function gridTemplate(columns: readonly { width: string }[]): string {
  return columns.map((column) => column.width).join(" ");
}

/** A cell's text on paper: what the column says of it, else its whole text on hover, else what it shows. */
export function paperCellText<T>(column: VirtualColumn<T>, row: T, index: number): string {
  return column.paper?.(row, index) ?? column.title?.(row) ?? nodeText(column.cell(row, index));
}

/** The whole table as it goes on paper: every row, from the data. */
export function paperTableOf<T>(props: VirtualTableProps<T>): PaperTable {
  const { rows } = props;
  const { columns, footer, footerSpans } = props.paper ?? props;
  return {
    kind: "table",
    columns: columns.map((column) => ({ header: nodeText(column.header), numeric: !!column.numeric, drop: column.paperDrop })),
    rowCount: rows.length,
    cells: (index) => columns.map((column) => paperCellText(column, rows[index], index)),
    footer: footer?.map((cell, i) => ({ text: nodeText(cell), span: footerSpans?.[i] ?? 1 })),
  };
}

export function VirtualTable<T>(props: VirtualTableProps<T>) {
  const {
    rows, columns, rowKey, rowHeight = 41, maxHeight = "min(460px, 62vh)", footer, onRowClick, rowClassName, testId,
    rowTestId, className, footerSpans, footerTestId, cellClassName, rowProps, detail,
  } = props;
  const scroller = useRef<HTMLDivElement>(null);
  // A printout of the screen reads the table as its props are at the press.
  const latest = useRef(props);
  latest.current = props;
  useLayoutEffect(() => {
    const element = scroller.current;
    return element ? setPaperSource(element, () => [paperTableOf(latest.current)]) : undefined;
  }, []);
  // The page's key function is new on every render; a new one would have every row's place
  // worked out again, a pass over the whole list on each frame of a scroll.
  const keyOf = useRef(rowKey);
  keyOf.current = rowKey;
  const getItemKey = useCallback(
    (index: number) => {
      const key = keyOf.current(rows[index], index);
      // An open row is measured apart from its closed self: closed while out of view, it gets its set height back.
      return detail && detail(rows[index], index) != null ? `${key}\u0000open` : key;
    },
    [rows, detail],
  );
  // Rows that open to show their details change height: only those tables need each row measured.
  const fixed = detail === undefined;
  const virtualizer = useVirtualizer({
    count: fixed ? 0 : rows.length,
    enabled: !fixed,
    getScrollElement: () => scroller.current,
    estimateSize: () => rowHeight,
    getItemKey,
    scrollMargin: headerHeight,
    overscan,
  });
  const inView = useRowsInView(scroller, rows.length, rowHeight, fixed);
  const items: ReadonlyArray<{ key: string | number | bigint; index: number; start: number }> = fixed
    ? Array.from({ length: Math.max(0, inView.last - inView.first + 1) }, (_, i) => {
        const index = inView.first + i;
        return { key: keyOf.current(rows[index], index), index, start: headerHeight + index * rowHeight };
      })
    : virtualizer.getVirtualItems();
  const totalSize = fixed ? rows.length * rowHeight : virtualizer.getTotalSize();
  // One style object while the columns stay, so a row already drawn is not drawn again on every scroll.
  const tracks = gridTemplate(columns);
  const template = useMemo<CSSProperties>(() => ({ gridTemplateColumns: tracks }), [tracks]);
  const twoLines = rowHeight >= 56;
  return (
    <div ref={scroller} className={cn("overflow-auto", className)} style={{ maxHeight }} data-testid={testId ? `${testId}-scroller` : undefined}>
      {/* As wide as its box, or as the columns' least widths when they need more: a long header
          text never widens a column that shares the rest of the width. */}
      <div role="table" className="w-full min-w-min text-sm" data-testid={testId} data-row-count={rows.length}>
        <TableHeader columns={columns} template={template} cellClassName={cellClassName} className="sticky top-0 z-20 bg-card" />
        <div role="rowgroup" className="relative" style={{ height: totalSize }}>
          {items.map((item) => (
            <VirtualRow
              key={item.key}
              row={rows[item.index]}
              index={item.index}
              top={item.start - headerHeight}
              height={rowHeight}
              columns={columns}
              template={template}
              twoLines={twoLines}
              onRowClick={onRowClick}
              className={rowClassName?.(rows[item.index], item.index)}
              cellClassName={cellClassName}
              testId={rowTestId}
              rowProps={rowProps}
              opened={detail ? (detail(rows[item.index], item.index) ?? null) : undefined}
              measure={detail ? virtualizer.measureElement : undefined}
            />
          ))}
        </div>
        {footer ? (
          <TableFooter
            cells={footer}
            spans={footerSpans}
            columns={columns}
            template={template}
            cellClassName={cellClassName}
            testId={footerTestId}
            className="sticky bottom-0 z-20 bg-card"
          />
        ) : null}
      </div>
    </div>
  );
}

interface TablePartProps<T> {
  columns: readonly VirtualColumn<T>[];
  template: CSSProperties;
  cellClassName?: string;
  className?: string;
  height?: number | string;
}

function TableHeader<T>({ columns, template, cellClassName, className, height = headerHeight }: TablePartProps<T>) {
  return (
    <div role="rowgroup" className={className}>
      <div role="row" className="grid items-center border-b text-xs text-muted-foreground" style={{ ...template, height }}>
        {columns.map((column, i) => (
          <div
            key={i}
            role="columnheader"
            title={typeof column.header === "string" ? column.header : undefined}
            className={cn("truncate px-3 text-start font-medium", cellClassName, column.sticky && "sticky start-0 z-10 bg-card")}
          >
            {column.header}
          </div>
        ))}
      </div>
    </div>
  );
}

function TableFooter<T>({
  cells, spans, columns, template, cellClassName, className, testId, height = headerHeight,
}: TablePartProps<T> & { cells: readonly ReactNode[]; spans?: readonly number[]; testId?: string }) {
  return (
    <div role="rowgroup" className={className}>
      <div role="row" className="grid items-center border-t font-semibold" style={{ ...template, minHeight: height }} data-testid={testId}>
        {cells.map((cell, i) => {
          const span = spans?.[i] ?? 1;
          const first = spans ? spans.slice(0, i).reduce((sum, n) => sum + n, 0) : i;
          return (
            <div
              key={i}
              role="cell"
              className={cn("num truncate px-3", tableStart(), cellClassName, columns[first]?.sticky && "sticky start-0 z-10 bg-card")}
              style={span > 1 ? { gridColumn: `span ${span}` } : undefined}
            >
              {cell}
            </div>
          );
        })}
      </div>
    </div>
  );
}

interface VirtualRowProps<T> {
  row: T;
  index: number;
  top: number;
  height: number | string;
  columns: readonly VirtualColumn<T>[];
  template: CSSProperties;
  twoLines: boolean;
  onRowClick?: (row: T, index: number) => void;
  className?: string;
  cellClassName?: string;
  testId?: string;
  rowProps?: (row: T, index: number) => RowAttributes;
  /** Under a table with details: what is open under this row, else null. */
  opened?: ReactNode;
  measure?: (element: HTMLDivElement | null) => void;
}

// A row already drawn is left alone while the list scrolls past it.
const VirtualRow = memo(function VirtualRow<T>({
  row, index, top, height, columns, template, twoLines, onRowClick, className, cellClassName, testId, rowProps, opened,
  measure,
}: VirtualRowProps<T>) {
  // With details, the row and what opens under it move together and are measured together.
  const placed = !measure;
  const line = (
    <div
      {...rowProps?.(row, index)}
      role="row"
      aria-rowindex={index + 2}
      className={cn(
        "grid items-center border-b [contain:layout_style]",
        placed && "absolute inset-x-0 top-0",
        onRowClick && "cursor-pointer hover:bg-muted/50",
        className,
      )}
      style={{ ...template, height, transform: placed ? `translateY(${top}px)` : undefined }}
      onClick={onRowClick ? () => onRowClick(row, index) : undefined}
      data-testid={testId}
    >
      {columns.map((column, i) => {
        const cut = column.plain
          ? undefined
          : column.numeric ? "num truncate whitespace-nowrap" : twoLines ? "line-clamp-2 break-words" : "truncate";
        // A sticky cell is placed by its own direction ("start"): a Latin name in an Arabic table
        // would stick to the left. It keeps the table's direction, and its text gets its own inside.
        const inner = column.sticky && column.dir !== undefined;
        return (
          <div
            key={i}
            role="cell"
            title={column.title?.(row)}
            dir={inner ? undefined : column.dir}
            className={cn(
              "min-w-0 px-3",
              tableStart(),
              cellClassName,
              !inner && cut,
              column.sticky && "sticky start-0 z-10 bg-card",
              column.className,
            )}
          >
            {inner ? <div dir={column.dir} className={cn("min-w-0", tableStart(), cut)}>{column.cell(row, index)}</div> : column.cell(row, index)}
          </div>
        );
      })}
    </div>
  );
  if (placed) return line;
  const underRow =
    opened != null ? (
      <div role="row" className="border-b">
        <div role="cell">{opened}</div>
      </div>
    ) : null;
  return (
    <div ref={measure} data-index={index} role="presentation" className="absolute inset-x-0 top-0" style={{ transform: `translateY(${top}px)` }}>
      {line}
      {underRow}
    </div>
  );
}) as <T>(props: VirtualRowProps<T>) => ReactNode;

// How the reports lay their tables out: the column widths of a simple table, read from its
// longest texts, and which columns of a wide table a card can show side by side. Widths are
// in rem, so a larger font on the computer widens the columns with it. Nothing here touches
// the page.

/** About one letter of the table's text, in rem: a tabular digit is a little wider, most letters narrower. */
const charRem = 0.55;
/** The cell's padding on both sides. */
const paddingRem = 1.5;
/** A heading is set smaller than the cells under it. */
const headingScale = 0.85;

const quarter = (rem: number): number => Math.ceil(rem * 4) / 4;

/** The widest text of column `j` in rem, the heading included, kept between `least` and `most`. */
function columnRem(header: readonly string[], rows: readonly (readonly string[])[], j: number, least: number, most: number): number {
  let chars = (header[j]?.length ?? 0) * headingScale;
  for (const cells of rows) {
    const length = cells[j]?.length ?? 0;
    if (length > chars) chars = length;
  }
  return Math.min(most, Math.max(least, quarter(chars * charRem + paddingRem)));
}

/** The narrowest a simple table's first column becomes before the figures scroll sideways. */
const nameLeastRem = 8;

/**
 * The grid tracks of a simple table: every column as wide as its longest text within bounds,
 * and what the card has over shared among them in proportion, so the longest texts gain most.
 * The first column names the row: it may grow widest, and in a narrow card it gives way first,
 * down to 8 rem, its names cut rather than the figures. A longer name is cut rather than
 * widening its column, so the figures stay where they are.
 */
export function simpleTableTracks(header: readonly string[], rows: readonly (readonly string[])[]): string[] {
  const count = Math.max(header.length, rows[0]?.length ?? 0);
  return Array.from({ length: count }, (_, j) => {
    if (j === 0) {
      const rem = columnRem(header, rows, 0, 4, 14);
      return `minmax(${Math.min(rem, nameLeastRem)}rem,${rem}fr)`;
    }
    const rem = columnRem(header, rows, j, 4.5, 12);
    return `minmax(${rem}rem,${rem}fr)`;
  });
}

export interface FitColumn {
  key: string;
  /** The column's narrowest width, in rem. */
  rem: number;
  /** Shown whatever the width. */
  keep?: boolean;
}

/**
 * The columns a card `width` rem wide shows side by side: every kept one, then others in the
 * order of `preference` while they fit, each staying in its own place among them. The others
 * follow, in their own order, for the table to scroll sideways to.
 */
export function fitColumns<C extends FitColumn>(columns: readonly C[], width: number, preference: readonly string[]): { shown: C[]; rest: C[] } {
  let room = width;
  const chosen = new Set<string>();
  for (const column of columns) {
    if (column.keep) {
      chosen.add(column.key);
      room -= column.rem;
    }
  }
  for (const key of preference) {
    const column = columns.find((candidate) => candidate.key === key);
    if (!column || chosen.has(key) || column.rem > room) continue;
    chosen.add(key);
    room -= column.rem;
  }
  return {
    shown: columns.filter((column) => chosen.has(column.key)),
    rest: columns.filter((column) => !chosen.has(column.key)),
  };
}

/**
 * A total row's cells over `columns` in the order drawn: the label across the columns before
 * the first summed one, then each summed column's figure under it and an empty cell under the
 * others. `sums` gives the figure of a summed column and undefined for any other.
 */
export function totalRow<T, C extends { key: string }>(
  columns: readonly C[], label: T, sums: (key: string) => T | undefined, empty: T,
): { cells: T[]; spans: number[] } {
  const firstSum = columns.findIndex((column) => sums(column.key) !== undefined);
  const lead = firstSum < 0 ? columns.length : firstSum;
  // With a figure under the very first column there is no room left for the label.
  const cells: T[] = lead > 0 ? [label] : [];
  const spans: number[] = lead > 0 ? [lead] : [];
  for (const column of columns.slice(lead)) {
    cells.push(sums(column.key) ?? empty);
    spans.push(1);
  }
  return { cells, spans };
}

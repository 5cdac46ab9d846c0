import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { afterEach, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { setPaperMode } from "./paperMode";
import { paperRowLimit, paperRowsAtOnce, VirtualTable, type VirtualColumn } from "./VirtualTable";

interface Line {
  id: number;
  name: string;
  amount: string;
}

const columns: VirtualColumn<Line>[] = [
  { width: "minmax(12rem,1fr)", header: "Name", cell: (line) => line.name },
  { width: "8rem", header: "Amount", cell: (line) => line.amount, numeric: true },
];

const lines = (count: number): Line[] =>
  Array.from({ length: count }, (_, i) => ({ id: i, name: `A rather long member name number ${i + 1}`, amount: `${(i + 1) * 10} EGP` }));

const drawn = (count: number, footer?: string[]) =>
  renderToStaticMarkup(
    createElement(VirtualTable<Line>, { rows: lines(count), columns, rowKey: (line: Line) => line.id, footer, testId: "lines" }),
  );

const bodyRows = (html: string) => (html.match(/aria-rowindex=/g) ?? []).length;

describe("a long table on paper", () => {
  afterEach(() => setPaperMode(false));

  it("draws every row in the page's flow, its cells wrapping rather than cut", () => {
    setPaperMode(true);
    const html = drawn(paperRowsAtOnce, ["Total", "1,000 EGP"]);
    expect(bodyRows(html)).toBe(paperRowsAtOnce);
    expect(html.includes(`A rather long member name number ${paperRowsAtOnce}`)).toBe(true);
    expect(/translateY|truncate|line-clamp|overflow-auto|sticky/.exec(html.replace(/role="columnheader"[^>]*>/g, ""))?.[0]).toBeUndefined();
  });

  it.each([
    ["en", "Printed the first 2,000 of 2,345 rows; the Excel export holds them all."],
    ["ar", "اتطبع أول 2,000 صف من 2,345 — ملف الإكسل فيه الصفوف كلها."],
  ] as const)("stops at the paper's limit and says so, drawing a share of the rows at a time (%s)", (language, note) => {
    applyLanguage(language);
    setPaperMode(true);
    const html = drawn(paperRowLimit + 345);
    // The rest of the printed rows follow in later tasks, up to the limit (the desktop test reads them on paper).
    expect(bodyRows(html)).toBe(paperRowsAtOnce);
    expect(/<p[^>]*>([^<]*)<\/p>/.exec(html)?.[1]).toBe(note);
  });

  it("on screen draws only what a scroll shows", () => {
    expect(bodyRows(drawn(5_000))).toBeLessThan(60);
  });
});

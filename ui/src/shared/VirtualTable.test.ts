import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { paperTableOf, VirtualTable, type VirtualColumn } from "./VirtualTable";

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

describe("a table on paper", () => {
  it("gives every row from its data, each cell's whole text, and its total row", () => {
    const shown: VirtualColumn<Line>[] = [
      { width: "4rem", header: "#", cell: (_line, i) => i + 1, numeric: true },
      // A cut name: on paper its whole text, from the hover title.
      { width: "8rem", header: "Name", cell: (line) => createElement("span", { className: "truncate" }, line.name.slice(0, 6)), title: (line) => line.name },
      { width: "8rem", header: createElement("b", null, "Amount"), cell: (line) => createElement("span", null, line.amount, " ", createElement("small", null, "✓")), numeric: true, paperDrop: 1 },
      { width: "6rem", header: "Kind", cell: () => createElement("svg"), paper: (line) => (line.id % 2 ? "odd" : "even") },
    ];
    const table = paperTableOf({ rows: lines(5_000), columns: shown, rowKey: (line: Line) => line.id, footer: ["Total", "50,000 EGP", ""], footerSpans: [2, 1, 1] });
    expect(table.rowCount).toBe(5_000);
    expect(table.columns).toEqual([
      { header: "#", numeric: true, drop: undefined },
      { header: "Name", numeric: false, drop: undefined },
      { header: "Amount", numeric: true, drop: 1 },
      { header: "Kind", numeric: false, drop: undefined },
    ]);
    expect(table.cells(4_999)).toEqual(["5000", "A rather long member name number 5000", "50000 EGP ✓", "odd"]);
    expect(table.footer).toEqual([{ text: "Total", span: 2 }, { text: "50,000 EGP", span: 1 }, { text: "", span: 1 }]);
  });

  it("on screen draws only what a scroll shows", () => {
    expect(bodyRows(drawn(5_000))).toBeLessThan(60);
  });
});

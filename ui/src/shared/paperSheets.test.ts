import { describe, expect, it } from "vitest";
import type { PaperBlock, PaperColumn, PaperTable } from "./paperBlocks";
import { composeSheets, fitColumns, linesIn, type Measure } from "./paperSheets";

// Every character half the type's size wide: what a test can count on.
const measure: Measure = (text, px) => text.length * px * 0.5;

const texts = {
  page: (page: number, pages: number) => `Page ${page} of ${pages}`,
  leftOff: (columns: string[]) => `Left off: ${columns.join(", ")}`,
  cut: (shown: string, total: string) => `First ${shown} of ${total}`,
};

const compose = (blocks: PaperBlock[]) =>
  composeSheets({ title: "Kestrum — Subscriptions report", line: "From 1 Dec to 18 Dec" }, blocks, { font: "sans-serif", rtl: false, texts, measure });

function table(rowCount: number, columns: PaperColumn[], cell: (row: number, column: number) => string, footer = true): PaperTable {
  return {
    kind: "table",
    columns,
    rowCount,
    cells: (row) => columns.map((_, column) => cell(row, column)),
    footer: footer ? [{ text: "Total", span: columns.length - 1 }, { text: "999", span: 1 }] : undefined,
  };
}

const nameAndAmount: PaperColumn[] = [{ header: "Member", numeric: false }, { header: "Amount", numeric: true }];

// The sheets of a composed body, each as its headings and its tables' parts, read from the markup
// the composer writes (the tests run without a DOM).
const textOf = (html: string) => html.replace(/<br>/g, "\n").replace(/<[^>]*>/g, "").replace(/&amp;/g, "&").replace(/&lt;/g, "<").replace(/&gt;/g, ">");
const all = (html: string, pattern: RegExp) => Array.from(html.matchAll(pattern), (match) => match[1]);

function sheetsOf(body: string) {
  return body.split('<div class="sheet">').slice(1).map((sheet) => ({
    headings: all(sheet, /<h2[^>]*>(.*?)<\/h2>/g).map(textOf),
    parts: partsOf(sheet),
    text: textOf(sheet),
  }));
}

function partsOf(sheet: string) {
  return sheet.split('<div class="part">').slice(1).map((part) => {
    const [tableHtml, after] = part.split("</table>");
    return {
      head: all(tableHtml, /<th[^>]*>(.*?)<\/th>/g).map(textOf),
      rows: all(tableHtml.split("<tbody>")[1]?.split("</tbody>")[0] ?? "", /<tr[^>]*><td[^>]*>(.*?)<\/td>/g).map(textOf),
      total: /<tfoot>(.*?)<\/tfoot>/.exec(tableHtml)?.[1] ? textOf(/<tfoot>(.*?)<\/tfoot>/.exec(tableHtml)?.[1] ?? "") : null,
      note: /<p class="note">(.*?)<\/p>/.exec(after ?? "")?.[1] ?? null,
    };
  });
}

describe("a printout on sheets", () => {
  it("runs a long table over sheets, each part under the heading row, every row once and in order, the total with the last rows", async () => {
    const composed = await compose([
      { kind: "heading", text: "Every subscription" },
      table(300, nameAndAmount, (row, column) => (column === 0 ? `Member ${row + 1}` : String(row * 10))),
    ]);
    const sheets = sheetsOf(composed.body);
    expect(composed.landscape).toBe(false);
    expect(sheets.length).toBeGreaterThan(3);
    expect(sheets[0].headings).toEqual(["Every subscription"]);
    const parts = sheets.flatMap((sheet) => sheet.parts);
    expect(parts.every((part) => part.head.join("|") === "Member|Amount")).toBe(true);
    expect(parts.flatMap((part) => part.rows)).toEqual(Array.from({ length: 300 }, (_, row) => `Member ${row + 1}`));
    expect(parts.map((part) => part.total)).toEqual([...parts.slice(1).map(() => null), "Total999"]);
    expect(parts.at(-1)?.rows.length).toBeGreaterThan(0);
    // One part a sheet, numbered.
    expect(sheets.every((sheet) => sheet.parts.length === 1)).toBe(true);
    expect(sheets[1].text).toContain(`Page 2 of ${sheets.length}`);
  });

  it("never leaves a heading at the foot of a sheet without its first rows", async () => {
    // A first table that fills all but a sliver of the first sheet, then a heading and its table.
    for (const first of [40, 45, 50, 55, 60, 65]) {
      const composed = await compose([
        table(first, nameAndAmount, (row, column) => (column === 0 ? `A ${row}` : "1"), false),
        { kind: "heading", text: "All financial transactions" },
        table(20, nameAndAmount, (row, column) => (column === 0 ? `B ${row}` : "1"), false),
      ]);
      const sheets = sheetsOf(composed.body);
      const where = sheets.findIndex((sheet) => sheet.headings.includes("All financial transactions"));
      expect(sheets[where].parts.some((part) => part.rows[0] === "B 0"), `after ${first} rows`).toBe(true);
    }
  });

  it("turns the whole job to landscape for a table portrait cannot hold, and keeps every column", async () => {
    const columns: PaperColumn[] = Array.from({ length: 16 }, (_, column) => ({ header: `Column ${column + 1}`, numeric: column > 1 }));
    const composed = await compose([table(50, columns, (row, column) => (column === 0 ? `Member with a long name ${row}` : `${column}-${row}-00`))]);
    expect(composed.landscape).toBe(true);
    expect(composed.css).toContain("size:A4 landscape");
    const parts = sheetsOf(composed.body).flatMap((sheet) => sheet.parts);
    expect(parts.every((part) => part.head.length === 16 && part.note === null)).toBe(true);
  });

  it("leaves off columns only where landscape cannot hold them, in their order, naming them under every part", async () => {
    const columns: PaperColumn[] = Array.from({ length: 40 }, (_, column) => ({ header: `C${column + 1}`, numeric: true, drop: column === 5 ? 1 : undefined }));
    const composed = await compose([table(120, columns, (row) => `${row}.000.000`)]);
    const parts = sheetsOf(composed.body).flatMap((sheet) => sheet.parts);
    expect(parts.length).toBeGreaterThan(1);
    // The ranked column first, then from the last.
    const kept = parts[0].head;
    expect(kept).toEqual(["C1", "C2", "C3", "C4", "C5", ...Array.from({ length: kept.length - 5 }, (_, i) => `C${i + 7}`)]);
    expect(parts.every((part) => part.head.join() === kept.join())).toBe(true);
    const leftOff = `Left off: C6, ${Array.from({ length: 40 - kept.length - 1 }, (_, i) => `C${kept.length + 2 + i}`).join(", ")}`;
    expect(parts.map((part) => part.note)).toEqual(parts.map(() => leftOff));
  });

  it("puts figures, a chart and lines in the order the screen shows them", async () => {
    const composed = await compose([
      { kind: "figures", figures: [{ label: "New", value: "12", hint: "" }, { label: "Paid", value: "4,000 EGP", hint: "of 5,000" }] },
      { kind: "picture", svg: "<svg><text>chart</text></svg>", width: 600, height: 200 },
      { kind: "heading", text: "By package" },
      { kind: "table", headless: true, rowCount: 1, columns: nameAndAmount, cells: () => ["Monthly", "3 (75%)"] },
      { kind: "text", text: "<script>alert(1)</script>" },
    ]);
    const text = sheetsOf(composed.body)[0].text;
    expect(text.indexOf("New12")).toBeLessThan(text.indexOf("chart"));
    expect(text.indexOf("chart")).toBeLessThan(text.indexOf("By package"));
    expect(text.indexOf("By package")).toBeLessThan(text.indexOf("Monthly3 (75%)"));
    expect(composed.body).not.toContain("<script>");
    expect(composed.body).not.toContain("<thead>");
  });
});

describe("column widths", () => {
  const columns: PaperColumn[] = [{ header: "Member", numeric: false }, { header: "Paid", numeric: true }, { header: "Employee", numeric: false }];

  it("gives what the paper has over to the columns of text, never to figures", () => {
    const fit = fitColumns([{ natural: 100, least: 64 }, { natural: 40, least: 40 }, { natural: 60, least: 60 }], columns, 300);
    expect(fit.wraps).toBe(false);
    expect(fit.widths[1]).toBe(40);
    expect(fit.widths[0] + fit.widths[2]).toBeCloseTo(260);
  });

  it("narrows the columns of text, never a figure, when they do not all fit", () => {
    const fit = fitColumns([{ natural: 200, least: 64 }, { natural: 40, least: 40 }, { natural: 100, least: 64 }], columns, 240);
    expect(fit.wraps).toBe(true);
    expect(fit.widths[1]).toBe(40);
    expect(fit.widths.reduce((sum, width) => sum + width, 0)).toBeCloseTo(240);
  });

  it.each([
    ["Ahmed Ali", 100, 1],
    ["Ahmed Mohamed Abdelrahman Ali", 60, 4],
    ["first line\nsecond line", 200, 2],
  ])("%j takes %i px in %i line(s)", (text, width, lines) => {
    expect(linesIn(text, width, (part) => part.length * 5)).toBe(lines);
  });
});

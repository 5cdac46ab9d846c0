import ExcelJS from "exceljs";
import { describe, expect, test } from "vitest";
import { decodeText, isBlankRow, isOldExcel, OldExcelError, plainCell, readSheetFile } from "./sheetFiles";

const fileOf = (name: string, bytes: Uint8Array, type = "") => ({
  name,
  type,
  arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer,
});

// "محمد" in Windows-1256, as Excel on an Arabic Windows saves a CSV.
const mohamed1256 = [0xe3, 0xcd, 0xe3, 0xcf];

describe("text files", () => {
  test("UTF-8 is read as it is, without its byte-order mark", () => {
    const bytes = new TextEncoder().encode("\uFEFFالاسم,الموبايل");
    expect(decodeText(bytes)).toBe("الاسم,الموبايل");
  });

  test("a file that is not valid UTF-8 is read as Windows-1256", () => {
    expect(decodeText(new Uint8Array([...mohamed1256, 0x2c, 0x30, 0x31]))).toBe("محمد,01");
  });

  test("a Windows-1256 CSV reads into rows of texts; blank lines stay as blank rows", async () => {
    const header = new TextEncoder().encode("Name,Mobile\r\n");
    const bytes = new Uint8Array([...header, ...mohamed1256, ...new TextEncoder().encode(",\"0101,234\"\r\n\r\n")]);
    const [sheet] = await readSheetFile(fileOf("members.CSV", bytes));
    expect(sheet.filter((row) => !isBlankRow(row))).toEqual([["Name", "Mobile"], ["محمد", "0101,234"]]);
  });
});

describe("the old Excel format", () => {
  const compound = new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, 0, 0]);

  test.each([
    ["by its name", "members.xls", new Uint8Array([1, 2, 3]), true],
    ["by its name in capitals", "MEMBERS.XLS", new Uint8Array(), true],
    ["by its content under another name", "members.xlsx", compound, true],
    ["a new workbook is not", "members.xlsx", new Uint8Array([0x50, 0x4b, 3, 4]), false],
  ])("is known %s", (_how, name, bytes, old) => {
    expect(isOldExcel(name, bytes)).toBe(old);
  });

  test("reading one is refused with its own error, not read as something else", async () => {
    await expect(readSheetFile(fileOf("cards.xls", compound, "application/vnd.ms-excel"))).rejects.toBeInstanceOf(OldExcelError);
  });

  test("a file the reader cannot open fails", async () => {
    await expect(readSheetFile(fileOf("broken.xlsx", new Uint8Array([1, 2, 3])))).rejects.toBeTruthy();
  });
});

describe("workbooks", () => {
  test("every sheet is read with its row positions; cells become plain values", async () => {
    const workbook = new ExcelJS.Workbook();
    const first = workbook.addWorksheet("Members");
    first.getCell("A2").value = "Name";
    first.getCell("B2").value = "Joined";
    first.getCell("C2").value = "Price";
    first.getCell("A3").value = { richText: [{ text: "Mo" }, { text: "na" }] };
    first.getCell("B3").value = new Date(Date.UTC(2026, 10, 5));
    first.getCell("C3").value = { formula: "200*2", result: 400 };
    first.getCell("D3").value = { text: "site", hyperlink: "https://example.invalid" };
    const second = workbook.addWorksheet("More");
    second.getCell("B1").value = "Code";
    second.getCell("B2").value = 1200;
    const bytes = new Uint8Array((await workbook.xlsx.writeBuffer()) as ArrayBuffer);

    const sheets = await readSheetFile(fileOf("members.xlsx", bytes));
    expect(sheets).toHaveLength(2);
    const [members, more] = sheets;
    expect(members[0]).toEqual([]);
    expect(members[1]).toEqual(["Name", "Joined", "Price"]);
    expect(members[2][0]).toBe("Mona");
    expect((members[2][1] as Date).toISOString()).toBe("2026-11-05T00:00:00.000Z");
    expect(members[2].slice(2)).toEqual([400, "site"]);
    expect(more).toEqual([[null, "Code"], [null, 1200]]);
  });

  test.each([
    [null, null], [undefined, null], ["x", "x"], [3, 3], [true, true],
    [{ error: "#DIV/0!" }, null], [{ formula: "A1" }, null], [{ sharedFormula: "A1", result: "7" }, "7"],
    [new Date(Number.NaN), null],
  ])("cell value %j is %j", (value, expected) => {
    expect(plainCell(value)).toEqual(expected);
  });
});

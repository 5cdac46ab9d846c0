import { describe, expect, test } from "vitest";
import { applyLanguage } from "../lib/i18n";
import {
  afterBatchDeleted, batchNameFromFileName, canImport, codeCounts, collectCodes, createButtonCount, createButtonLabel, excelFileName,
  excelRowValues, extractedText, filterCodes, generatedPrefix, generatedText, importedText, isImportFile, openBatchId, previewsBarcode, previewsQr, readCount,
  singleSvgFileName, zipEntries, zipFileName, type QrCodeRow,
} from "./codesLogic";

const row = (code: string, extra: Partial<QrCodeRow> = {}): QrCodeRow => ({
  code, batchId: "nov", createdAt: 1_700_000_000_000, assignedMemberId: null, codeFormat: "both", ...extra,
});

const memCodes = Array.from({ length: 25 }, (_, i) =>
  row(`MEM-${String(i + 1).padStart(6, "0")}`, { assignedMemberId: i % 5 === 0 ? `m${i}` : null }));

describe("the count field", () => {
  test.each([
    ["0", null], ["2001", null], ["abc", null], ["", null], ["-3", null],
    ["1", 1], ["2000", 2000], ["50", 50], ["2.5", 2.5],
  ])("%j reads as %j", (text, expected) => {
    expect(readCount(text)).toBe(expected);
  });

  test("the button shows the field's text, 0 when empty; the notice names the prefix the codes get", () => {
    expect(createButtonCount("100")).toBe("100");
    expect(createButtonCount("")).toBe("0");
    expect(["both", "qr", "barcode"].map(generatedPrefix)).toEqual(["MEM", "MEM", "BAR"]);
  });
});

describe("counts in the screen's sentences", () => {
  const filled = ({ sentence, count }: { sentence: string; count: string }) => sentence.replace("{count}", count);

  test.each([
    ["1", "Create 1 code"],
    ["20", "Create 20 codes"],
    ["2000", "Create 2,000 codes"],
    ["", "Create 0 codes"],
    ["2.5", "Create 2.5 codes"],
  ])("the create button for %j reads %j", (text, label) => {
    applyLanguage("en");
    expect(filled(createButtonLabel(text))).toBe(label);
  });

  test("the notices say one code in the singular and group big counts", () => {
    applyLanguage("en");
    expect(generatedText(1, "qr")).toBe("1 code generated MEM");
    expect(generatedText(2000, "barcode")).toBe("2,000 codes generated BAR");
    expect(importedText(1, "March")).toBe("1 code generated in batch: March");
    expect(importedText(5000, "March")).toBe("5,000 codes generated in batch: March");
    expect(extractedText(1)).toBe("1 unique code extracted");
    expect(extractedText(1200)).toBe("1,200 unique codes extracted");
  });

  test("Arabic reads one way for every count", () => {
    applyLanguage("ar");
    try {
      expect(filled(createButtonLabel("1"))).toBe("اعمل 1 كود");
      expect(generatedText(1, "qr")).toBe("تم توليد 1 رموز MEM");
    } finally {
      applyLanguage("en");
    }
  });
});

describe("shown codes", () => {
  test("searching mem-00001 finds MEM-000010 to MEM-000019, ignoring case and outer spaces", () => {
    const found = filterCodes(memCodes, "  mem-00001 ", false).map((r) => r.code);
    expect(found).toEqual(Array.from({ length: 10 }, (_, i) => `MEM-0000${10 + i}`));
  });

  test("'Available only' hides linked codes while the counts keep all shown codes", () => {
    const available = filterCodes(memCodes, "", true);
    expect(available).toHaveLength(20);
    expect(available.every((r) => r.assignedMemberId === null)).toBe(true);
    expect(codeCounts(memCodes)).toEqual({ total: 25, linked: 5, available: 20 });
    expect(openBatchId(memCodes)).toBe("nov");
    expect(openBatchId([])).toBeNull();
  });

  test("an unknown format is previewed as both kinds but exported as neither", () => {
    expect([previewsQr("odd"), previewsBarcode("odd")]).toEqual([true, true]);
    expect([previewsQr("barcode"), previewsBarcode("qr")]).toEqual([false, false]);
    const entries = zipEntries([row("X-1", { codeFormat: "odd" })], () => "<svg/>");
    expect(Object.keys(entries)).toEqual(["qr_codes/", "barcodes/"]);
  });
});

describe("exports", () => {
  test("the archive puts 'both' codes in both folders, 'barcode' codes only in barcodes, and skips failed pictures", () => {
    const entries = zipEntries(
      [row("MEM-000001"), row("BAR-000001", { codeFormat: "barcode" }), row("MEM-000002", { codeFormat: "qr" })],
      (code, kind) => {
        if (code === "MEM-000002") throw new Error("cannot draw");
        return `<svg>${kind}:${code}</svg>`;
      },
    );
    expect(Object.keys(entries).sort()).toEqual([
      "barcodes/", "barcodes/BAR-000001.svg", "barcodes/MEM-000001.svg", "qr_codes/", "qr_codes/MEM-000001.svg",
    ]);
    expect(entries["barcodes/BAR-000001.svg"]).toBe("<svg>barcode:BAR-000001</svg>");
  });

  test.each([
    ["a plain batch", "November cards", "qr-package-November cards.xlsx", "svg-package-November cards.zip"],
    ["a batch named like a path", "../../etc/x", "qr-package-etcx.xlsx", "svg-package-etcx.zip"],
    ["a batch of separators only", "/\\", "qr-package-file.xlsx", "svg-package-file.zip"],
  ])("%s gives safe export names", (_label, batchId, excel, zip) => {
    expect(excelFileName(batchId)).toBe(excel);
    expect(zipFileName(batchId)).toBe(zip);
  });

  test("codes become safe archive entries and file names, and codes whose names coincide are all kept", () => {
    const entries = zipEntries(
      [row("a/b", { codeFormat: "qr" }), row("ab", { codeFormat: "qr" }), row("..\\x\u0007", { codeFormat: "qr" })],
      (code) => `<svg>${code}</svg>`,
    );
    expect(entries).toEqual({
      "qr_codes/": "",
      "barcodes/": "",
      "qr_codes/ab.svg": "<svg>a/b</svg>",
      "qr_codes/ab-2.svg": "<svg>ab</svg>",
      "qr_codes/x.svg": "<svg>..\\x\u0007</svg>",
    });
    expect(singleSvgFileName("../MEM-1", "qr")).toBe("MEM-1_qr.svg");
  });

  test("a spreadsheet row carries position, code, batch and the UTC date text", () => {
    expect(excelRowValues(row("MEM-000007", { createdAt: 0 }), 3)).toEqual([3, "MEM-000007", "nov", "Thu, 01 Jan 1970 00:00:00 GMT"]);
    expect(singleSvgFileName("MEM-000007", "barcode")).toBe("MEM-000007_barcode.svg");
  });
});

describe("reading an import workbook", () => {
  test("a header and 30 rows with two blanks and six repeats read 22 codes; a second sheet of the same values adds none", () => {
    const values = Array.from({ length: 22 }, (_, i) => `CARD-${i + 1}`);
    const columnB = [...values, "  ", "", ...values.slice(0, 6).map((text) => ` ${text} `)];
    const sheet = [["#", "Code"], ...columnB.map((text, i) => [i + 1, text])];
    expect(sheet).toHaveLength(31);
    expect(collectCodes([sheet])).toEqual(values);
    expect(collectCodes([sheet, sheet])).toEqual(values);
  });

  test("distinct values keep their case and the order first met; numbers, short and blank rows are handled", () => {
    const sheet = [["", "Code"], ["", "abc"], ["", "ABC"], ["", "abc"], [], ["only column A"], [null, 120045], [null, null]];
    expect(collectCodes([sheet])).toEqual(["abc", "ABC", "120045"]);
    // The first row is a header even when it looks like a code.
    expect(collectCodes([[["", "MEM-1"], ["", "MEM-2"]]])).toEqual(["MEM-2"]);
  });

  // An old .xls passes this test: the reader then names the format it cannot read.
  test.each([
    ["cards.xlsx", "", true], ["CARDS.XLSX", "", true], ["old.xls", "", true], ["list.csv", "", true],
    ["export", "text/csv", true], ["export", "application/vnd.ms-excel", true],
    ["notes.txt", "text/plain", false], ["cards.xlsx.pdf", "application/pdf", false],
  ])("file %j of type %j is accepted: %j", (name, type, accepted) => {
    expect(isImportFile(name, type)).toBe(accepted);
  });

  test.each([
    ["Cards (March).xlsx", "Cards March"],
    ["كروت المطبعة - مارس.XLS", "كروت المطبعة - مارس"],
    ["batch_2.xlsx.xlsx", "batch_2xlsx"],
    ["a/b:c*.xlsx", "abc"],
    ["codes from the shop.csv", "codes from the shop"],
  ])("file %j proposes the batch name %j", (file, name) => {
    expect(batchNameFromFileName(file)).toBe(name);
  });

  test("import needs codes, a non-blank name and no import running", () => {
    expect(canImport(["A"], " x ", false)).toBe(true);
    expect(canImport([], "x", false)).toBe(false);
    expect(canImport(["A"], "   ", false)).toBe(false);
    expect(canImport(["A"], "x", true)).toBe(false);
  });
});

describe("after a batch is deleted", () => {
  test.each([
    ["the field names it", "nov", [row("A")], { clearField: true, clearCodes: true }],
    ["it is open but the field was edited", "nov-edited", [row("A")], { clearField: false, clearCodes: true }],
    ["another batch is open", "dec", [row("A", { batchId: "dec" })], { clearField: false, clearCodes: false }],
  ])("when %s", (_label, field, shown, expected) => {
    expect(afterBatchDeleted("nov", field, shown)).toEqual(expected);
  });
});

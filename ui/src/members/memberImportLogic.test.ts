import { beforeAll, describe, expect, test } from "vitest";
import { applyLanguage } from "../lib/i18n";
import {
  canSend, cellText, clubToday, convertRows, detectMapping, importFields, isRealDay, notPresent, phoneKey, previewLimit,
  previewRows, readDate, readGender, readNumber, readyRows, serialDateText, sheetTable, statusCounts, templateHeaders,
  templateRow, type FieldKey, type Mapping,
} from "./memberImportLogic";
import type { Cell } from "./sheetFiles";

const fieldOrder = importFields.map((field) => field.key);

beforeAll(() => applyLanguage("en"));

/** The mapping as field → header text, easier to read than positions. */
function mappedHeaders(headers: string[]): Record<string, string> {
  const mapping = detectMapping(headers);
  return Object.fromEntries(
    fieldOrder.map((key) => [key, mapping[key] === notPresent ? "—" : headers[Number(mapping[key])]]),
  );
}

describe("finding the columns", () => {
  test.each([["Arabic", "ar"], ["English", "en"]] as const)("the %s template maps every field to its own column", (_name, language) => {
    const headers = templateHeaders.map((header) => header[language]);
    const mapping = detectMapping(headers);
    expect(fieldOrder.map((key) => mapping[key])).toEqual(fieldOrder.map((_key, i) => String(i)));
  });

  test("a header equal to a field's label wins over a hint word in a column further left", () => {
    // "Gender" holds the end-date hint "end" and stands left of "End date".
    expect(mappedHeaders(["Name", "Gender", "End date", "Mobile"])).toMatchObject({ gender: "Gender", endDate: "End date" });
    // "اسم الباقة" holds the name hint "اسم" and stands left of "الاسم".
    expect(mappedHeaders(["اسم الباقة", "الاسم", "رقم الموبايل"])).toMatchObject({
      fullName: "الاسم", packageName: "اسم الباقة", phone: "رقم الموبايل",
    });
  });

  test("labels match trimmed, in any letter case and in either language", () => {
    expect(mappedHeaders(["  NAME ", "mobile", "تاريخ الانتهاء", "Card Code"])).toMatchObject({
      fullName: "  NAME ", phone: "mobile", endDate: "تاريخ الانتهاء", qrCode: "Card Code",
    });
  });

  test("hint words fill only fields no label took, leftmost column first, never a column a label claimed", () => {
    const headers = ["Member full name", "Phone 1", "Phone 2", "Gender", "Valid to (end)", "Membership plan", "Notes"];
    expect(mappedHeaders(headers)).toEqual({
      fullName: "Member full name", phone: "Phone 1", gender: "Gender", startDate: "—", endDate: "Valid to (end)",
      price: "—", paid: "—", packageName: "Membership plan", qrCode: "—", birthDate: "—", notes: "Notes",
    });
  });

  test("without a label, one column may serve several fields through their hints", () => {
    expect(mappedHeaders(["اسم العضو", "رقم الكود"])).toMatchObject({ fullName: "اسم العضو", phone: "رقم الكود", qrCode: "رقم الكود" });
  });

  test("blank rows are dropped, so a blank first row leaves the next row as the headers; under two rows is empty", () => {
    const table = sheetTable([[], ["", "  "], [" Name ", "Mobile", null], [], ["Mona", "01000000001"]]);
    expect(table).toEqual({ headers: ["Name", "Mobile", ""], rows: [["Mona", "01000000001"]] });
    expect(sheetTable([["Name", "Mobile"], [null, ""]])).toBeNull();
    expect(sheetTable([])).toBeNull();
  });
});

describe("reading cells", () => {
  test.each<[string, Cell, string | null]>([
    ["day first with slashes", "05/11/2026", "2026-11-05"],
    ["year first with dots", "2026.11.5", "2026-11-05"],
    ["year first with dashes and a time after it", "2026-3-7 10:30", "2026-03-07"],
    ["Arabic-Indic digits", "٠٥/١١/٢٠٢٦", "2026-11-05"],
    ["Persian digits", "۲۰۲۶-۱۱-۰۵", "2026-11-05"],
    ["month and day not range-checked", "2026-02-30", "2026-02-30"],
    ["text that is no date", "next month", null],
    ["a two-digit year", "5/11/26", null],
    ["empty", "", null],
    ["no cell", null, null],
    ["a serial date", 46_327, "2026-11-01"],
    ["a serial date's time of day is ignored", 46_327.75, "2026-11-01"],
    ["the last serial the reader knows", 2_958_465, "9999-12-31"],
    ["the spreadsheet's own 29 February 1900", 60, "1900-02-29"],
    ["serial 61", 61, "1900-03-01"],
    ["a negative serial", -1, null],
    ["a serial past 9999-12-31", 2_958_466, null],
  ])("a date cell: %s", (_name, cell, expected) => {
    expect(readDate(cell)).toBe(expected);
  });

  test("a date cell is the calendar date of its UTC parts, whatever the machine's zone", () => {
    expect(readDate(new Date(Date.UTC(2026, 10, 5)))).toBe("2026-11-05");
    // The reader stores a date at midnight UTC; an hour before that is still the day before.
    expect(readDate(new Date(Date.UTC(2026, 10, 4, 23)))).toBe("2026-11-04");
    expect(cellText(new Date(Date.UTC(1995, 4, 20)))).toBe("1995-05-20");
    expect(serialDateText(Number.NaN)).toBeNull();
  });

  test.each<[string, Cell, number | undefined]>([
    ["thousands separator", "1,500", 1500],
    ["a number cell", 400, 400],
    ["Arabic-Indic digits", "١٥٠٠", 1500],
    ["Persian digits with a currency word", "۲۵۰ جنيه", 250],
    ["a half rounds up", "12.5", 13],
    ["a negative half rounds up", "-2.5", -2],
    ["text without digits reads as 0", "free", 0],
    ["empty leaves the field out", "   ", undefined],
    ["no cell leaves the field out", null, undefined],
    ["two points are not a number", "1.2.3", undefined],
    ["a lone minus is not a number", "-", undefined],
  ])("a number cell: %s", (_name, cell, expected) => {
    expect(readNumber(cell)).toBe(expected);
  });

  test.each([
    ["أنثى", "female"], ["انثى", "female"], ["Female", "female"], ["FEMALE", "female"], ["F", "female"], [" f ", "female"],
    ["بنت", "female"], ["ست", "female"], ["استاذة", "female"], ["ذكر", "male"], ["male", "male"], ["", "male"], ["fm", "male"],
  ])("gender %j reads as %s", (text, expected) => {
    expect(readGender(text)).toBe(expected);
  });

  test("a phone is compared by its last 10 digits, in whichever digits it was typed", () => {
    expect(phoneKey("+20 101 234 5678")).toBe("1012345678");
    expect(phoneKey("01012345678")).toBe("1012345678");
    expect(phoneKey("٠١٠١٢٣٤٥٦٧٨")).toBe("1012345678");
    expect(phoneKey("۰۱۰ ۱۲۳۴ ۵۶۷۸")).toBe("1012345678");
  });
});

describe("rows and their status", () => {
  const headers = ["Name", "Mobile", "Gender", "Start date", "End date", "Price", "Paid", "Package", "Code", "Date of birth", "Notes"];
  const mapping = detectMapping(headers);
  const sheetRow = (name: string, phone: string, extra: Cell[] = []): Cell[] => [name, phone, ...extra];

  test("a row carries the eleven fields in the command's order, amounts left out when absent", () => {
    const [full, bare] = convertRows(
      [
        sheetRow(" Mona Adel ", " 01012345678 ", ["Female", "2026-11-01", "01/12/2026", "1,500", "500", " Month ", " MEM-9 ", "1995-05-20", " VIP "]),
        sheetRow("Karim", "01112345678"),
      ],
      mapping,
      [],
    );
    expect(full.row).toEqual({
      fullName: "Mona Adel", phone: "01012345678", gender: "female", startDate: "2026-11-01", endDate: "2026-12-01",
      price: 1500, paid: 500, packageName: "Month", qrCode: "MEM-9", birthDate: "1995-05-20", notes: "VIP",
    });
    expect(Object.keys(full.row)).toEqual(fieldOrder);
    expect(bare.row).toEqual({
      fullName: "Karim", phone: "01112345678", gender: "male", startDate: null, endDate: null,
      packageName: null, qrCode: null, birthDate: null, notes: null,
    });
    expect(JSON.stringify(bare.row)).not.toContain("price");
  });

  test("statuses: incomplete rows, stored numbers and earlier rows of the file make later rows wait", () => {
    const rows = [
      sheetRow("Mona", "01012345678"), // ready
      sheetRow("Stored with country code", "+20 111 222 3333"), // the stored 01112223333: duplicate
      sheetRow("", "01234567890"), // no name: incomplete
      sheetRow("Late twin", "01234567890"), // same phone as the incomplete row: duplicate
      sheetRow("Short", "1234567"), // 7 digits: incomplete
      sheetRow("Mona again", "00201012345678"), // same last 10 digits as the first row: duplicate
      sheetRow("Eight digits", "12345678"), // ready
    ];
    const converted = convertRows(rows, mapping, ["01112223333"]);
    expect(converted.map(({ status }) => status)).toEqual(["ok", "dup", "bad", "dup", "bad", "dup", "ok"]);
    expect(statusCounts(converted)).toEqual({ ok: 2, dup: 3, bad: 2, refused: 0 });
    expect(readyRows(converted).map((row) => row.fullName)).toEqual(["Mona", "Eight digits"]);
  });

  test("the import is offered only with a ready row, both Name and Mobile mapped, and no import running", () => {
    const converted = convertRows([sheetRow("Mona", "01012345678")], mapping, []);
    const without = (key: FieldKey): Mapping => ({ ...mapping, [key]: notPresent });
    expect(canSend(converted, mapping, false)).toBe(true);
    expect(canSend(converted, mapping, true)).toBe(false);
    expect(canSend(converted, without("phone"), false)).toBe(false);
    expect(canSend(converted, without("fullName"), false)).toBe(false);
    expect(canSend(convertRows([sheetRow("Mona", "123")], mapping, []), mapping, false)).toBe(false);
  });

  describe("a ready row the import would refuse", () => {
    const today = "2026-06-15";
    // Name, mobile, then the cells from Gender on: start, end, price, paid, package, code, birth date.
    const cells = (start: Cell, end: Cell, price: Cell, paid: Cell, birth: Cell = ""): Cell[] =>
      sheetRow("Mona", "01012345678", ["", start, end, price, paid, "", "", birth]);

    test.each<[string, Cell[], string | null]>([
      ["a plain row", cells("2026-06-01", "2026-07-01", "500", "200"), null],
      ["the largest amounts and a one-day period", cells("2026-06-01", "2026-06-01", "1000000000000", "1000000000000"), null],
      ["an end today and no start", cells("", "2026-06-15", "", ""), null],
      ["a negative price", cells("", "", "-1", ""), "The price can't be negative"],
      ["a price past the largest amount", cells("", "", "1000000000001", ""), "The price is too large"],
      ["a negative paid amount", cells("", "", "500", "-50"), "The paid amount can't be negative"],
      ["a paid amount past the largest", cells("", "", "", "2000000000000"), "The paid amount is too large"],
      ["a start that is no day", cells("2026-02-30", "", "", ""), "The start date isn't a real day"],
      ["an end in a 13th month", cells("", "13/13/2026", "", ""), "The end date isn't a real day"],
      ["an end before its start", cells("2026-06-10", "2026-06-09", "", ""), "The end date is before the start date"],
      ["an end before today and no start", cells("", "2026-06-14", "", ""), "The end date is before today and the row has no start date"],
      ["a birth date that is no day", cells("", "", "", "", "1990-02-29"), "The birth date isn't a real day"],
    ])("%s", (_, row, reason) => {
      const [converted] = convertRows([row], mapping, [], today);
      expect(converted.status).toBe(reason === null ? "ok" : "refused");
      expect(converted.reason).toBe(reason ?? undefined);
      expect(canSend([converted], mapping, false)).toBe(reason === null);
    });

    test("marks only rows that would be stored, keeps Import away while one is marked, and shows each one", () => {
      const rows = [
        sheetRow("Mona", "01012345678"),
        sheetRow("Duplicate", "01012345678", ["", "", "", "-5"]), // skipped by the import, so not held to the rules
        ...Array.from({ length: previewLimit }, (_, i) => sheetRow(`Member ${i}`, `0109${String(i).padStart(7, "0")}`)),
        sheetRow("Late", "01200000000", ["", "", "", "-5"]),
      ];
      const converted = convertRows(rows, mapping, [], today);
      expect(statusCounts(converted)).toMatchObject({ ok: previewLimit + 1, dup: 1, refused: 1 });
      expect(canSend(converted, mapping, false)).toBe(false);
      const shown = previewRows(converted);
      expect(shown).toHaveLength(previewLimit + 1);
      expect(shown.at(-1)?.row.fullName).toBe("Late");
    });

    test("names the reason in Arabic in the Arabic interface", () => {
      applyLanguage("ar");
      try {
        expect(convertRows([cells("", "", "-1", "")], mapping, [], today)[0].reason).toBe("السعر ما ينفعش يكون بالسالب");
      } finally {
        applyLanguage("en");
      }
    });
  });

  test.each([
    ["2024-02-29", true], ["2026-02-29", false], ["2026-04-31", false], ["2026-12-31", true], ["2026-00-10", false],
    ["0000-02-29", true], ["1900-02-29", false], ["2026-6-1", false],
  ])("%s is a real day: %s", (text, real) => {
    expect(isRealDay(text)).toBe(real);
  });

  test("the import's today is the club's (UTC+2), as the back end dates a row without a start", () => {
    expect(clubToday(Date.UTC(2026, 5, 14, 22, 30))).toBe("2026-06-15");
    expect(clubToday(Date.UTC(2026, 5, 14, 21, 30))).toBe("2026-06-14");
  });

  test("a field without a column has no cell; a column past a short row's end is empty", () => {
    const converted = convertRows([["Mona", "01012345678"]], { ...mapping, price: notPresent, notes: "40" }, []);
    expect(converted[0].row.notes).toBeNull();
    expect("price" in converted[0].row).toBe(false);
  });
});

describe("the template", () => {
  test.each([
    [false, ["أحمد محمود", "01012345678", "ذكر", "2026-11-01", "2026-12-01", 400, 400, "شهر", null, "1995-05-20", null]],
    [true, ["Ahmed Mahmoud", "01012345678", "Male", "2026-11-01", "2026-12-01", 400, 400, "Month", null, "1995-05-20", null]],
  ])("english %j: the example row reads back as one ready row", (english, expected) => {
    const row = templateRow(english);
    expect(row).toEqual(expected);
    const headers = templateHeaders.map((header) => (english ? header.en : header.ar));
    const [converted] = convertRows([row], detectMapping(headers), []);
    expect(converted.status).toBe("ok");
    expect(converted.row).toMatchObject({ gender: "male", startDate: "2026-11-01", price: 400, packageName: english ? "Month" : "شهر" });
  });
});

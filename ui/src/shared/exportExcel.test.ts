import { afterEach, describe, expect, it, vi } from "vitest";
import { exportExcel, workbookFileName } from "./exportExcel";

describe("workbook file names", () => {
  it.each([
    ["members-2026-03-09", "members-2026-03-09.xlsx"],
    ["a.xlsx", "a.xlsx"],
    ["a.XLSX", "a.XLSX.xlsx"],
    ["جرد-مارس-أحمد/علي", "جرد-مارس-أحمدعلي.xlsx"],
    ["../report", "report.xlsx"],
    ["", "report.xlsx"],
  ])("%j is saved as %j", (name, file) => {
    expect(workbookFileName(name)).toBe(file);
  });
});

describe("exportExcel", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("downloads one right-to-left sheet and keeps the file's address for a minute", async () => {
    const link = { href: "", download: "", click: vi.fn(), remove: vi.fn() };
    vi.stubGlobal("document", { createElement: () => link, body: { appendChild: vi.fn() } });
    const later: { run: () => void; ms: number }[] = [];
    vi.stubGlobal("window", { setTimeout: (run: () => void, ms: number) => later.push({ run, ms }) });
    let blob: Blob | null = null;
    vi.spyOn(URL, "createObjectURL").mockImplementation((made) => {
      blob = made as Blob;
      return "blob:sheet";
    });
    const revoke = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => undefined);

    await exportExcel([{ phone: "0100", paid: 0, note: null }], [
      { header: "Phone", value: (row: { phone: string }) => row.phone },
      { header: "Paid", value: (row: { paid: number }) => row.paid },
      { header: "Note", value: (row: { note: string | null }) => row.note },
    ], "members", "Members");

    expect(link.download).toBe("members.xlsx");
    expect(link.click).toHaveBeenCalledTimes(1);
    expect(later.map((timer) => timer.ms)).toEqual([60_000]);
    expect(revoke).not.toHaveBeenCalled();
    later[0].run();
    expect(revoke).toHaveBeenCalledWith("blob:sheet");

    const { Workbook } = await import("exceljs");
    const workbook = new Workbook();
    await workbook.xlsx.load(await blob!.arrayBuffer());
    const sheet = workbook.getWorksheet("Members")!;
    expect(sheet.views[0].rightToLeft).toBe(true);
    expect(sheet.getRow(1).values).toEqual([undefined, "Phone", "Paid", "Note"]);
    expect(sheet.getRow(2).getCell(1).value).toBe("0100");
    expect(sheet.getRow(2).getCell(2).value).toBe(0);
    expect(sheet.getColumn(1).width).toBe(12);
    // The spreadsheet library is large to load on a busy machine.
  }, 60_000);
});

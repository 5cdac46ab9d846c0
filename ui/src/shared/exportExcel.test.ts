import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { exportExcel, workbookFileName } from "./exportExcel";
import { sheetAnswerer, workbookClassOf, type SheetAnswer, type SheetRequest } from "./sheetWriter";
import type { ToastProps } from "./toast";

// Every notification the export posts, and what became of it, in order.
const notices = vi.hoisted(() => [] as Array<[string, unknown]>);
vi.mock("./toast", async (original) => ({
  ...(await original<typeof import("./toast")>()),
  toast: (props: ToastProps) => {
    notices.push(["post", props]);
    return {
      id: "1",
      dismiss: () => notices.push(["dismiss", props["data-testid"]]),
      update: (next: ToastProps) => notices.push(["update", next.description]),
    };
  },
}));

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

describe("exportExcel through the sheet worker", () => {
  interface Member {
    name: string;
    phone: string | null;
    paid: number;
    frozen: boolean;
  }
  // Over two slices of rows, with the values whose types a sheet must keep.
  const members: Member[] = Array.from({ length: 2500 }, (_, i) => ({
    name: `Member ${i}`,
    phone: i % 7 === 0 ? null : `010${String(i).padStart(8, "0")}`,
    paid: i % 5 === 0 ? 0 : i * 10.5,
    frozen: i % 3 === 0,
  }));
  const columns = [
    { header: "Name", value: (row: Member) => row.name },
    { header: "Mobile", value: (row: Member) => row.phone },
    { header: "Paid this subscription", value: (row: Member) => row.paid },
    { header: "Frozen", value: (row: Member) => row.frozen },
  ];

  let answers: SheetAnswer[];
  let started: string[];

  /** The worker's own code, run here: each request reaches it as a copy, as a message would. */
  class InProcessWorker {
    private readonly listeners: Record<string, Array<(event: unknown) => void>> = { message: [], error: [] };
    private readonly answer = sheetAnswerer(
      async () => workbookClassOf(await import("exceljs")),
      (message) => {
        answers.push(message);
        queueMicrotask(() => this.listeners.message.forEach((listener) => listener({ data: message })));
      },
    );
    constructor(url: URL) {
      started.push(url.pathname.split("/").pop() ?? "");
    }
    addEventListener(type: string, listener: (event: unknown) => void) {
      this.listeners[type]?.push(listener);
    }
    postMessage(request: SheetRequest) {
      void this.answer(structuredClone(request));
    }
    terminate() {}
  }

  /** A worker whose script never loads. */
  class MissingWorker extends InProcessWorker {
    postMessage() {
      queueMicrotask(() => this.fail());
    }
    private fail() {
      (this as unknown as { listeners: Record<string, Array<(event: unknown) => void>> }).listeners.error.forEach((listener) =>
        listener({ message: "", preventDefault: () => undefined }),
      );
    }
  }

  async function exported(worker: unknown, meanwhile: () => Promise<void> = async () => undefined): Promise<Blob> {
    let blob: Blob | null = null;
    vi.stubGlobal("Worker", worker);
    vi.stubGlobal("document", { createElement: () => ({ click: vi.fn(), remove: vi.fn() }), body: { appendChild: vi.fn() } });
    vi.stubGlobal("window", { setTimeout: vi.fn() });
    vi.spyOn(URL, "createObjectURL").mockImplementation((made) => {
      blob = made as Blob;
      return "blob:sheet";
    });
    const done = exportExcel(members, columns, "members", "Members of the club in December 2026", "The newest 2,500 members");
    await meanwhile();
    await done;
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    return blob!;
  }

  /** What a spreadsheet program reads from the file: every cell with its type, the widths, the view and the name. */
  async function readBack(blob: Blob) {
    const { Workbook } = await import("exceljs");
    const workbook = new Workbook();
    await workbook.xlsx.load(await blob.arrayBuffer());
    expect(workbook.worksheets).toHaveLength(1);
    const sheet = workbook.worksheets[0];
    const cells: Array<Array<[number, unknown]>> = [];
    sheet.eachRow({ includeEmpty: true }, (row) => {
      const line: Array<[number, unknown]> = [];
      row.eachCell({ includeEmpty: true }, (cell) => line.push([cell.type, cell.value]));
      cells.push(line);
    });
    return {
      name: sheet.name,
      rightToLeft: sheet.views.map((view) => view.rightToLeft),
      widths: sheet.columns.map((column) => column.width),
      cells,
    };
  }

  beforeEach(() => {
    answers = [];
    started = [];
    notices.length = 0;
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("writes the same sheet in the worker as on the page", async () => {
    const here = await readBack(await exported(undefined));
    expect(started).toEqual([]);
    const inWorker = await readBack(await exported(InProcessWorker));
    expect(started).toEqual(["sheet.worker.ts"]);

    expect(inWorker).toEqual(here);
    expect(here.name).toBe("Members of the club in Decembe");
    expect(here.rightToLeft).toEqual([true]);
    expect(here.widths).toEqual([12, 12, 26, 12]);
    expect(here.cells).toHaveLength(2 + members.length);
    expect(here.cells[1].map(([, value]) => value)).toEqual(["Name", "Mobile", "Paid this subscription", "Frozen"]);
    expect(here.cells[2]).toEqual([[3, "Member 0"], [3, ""], [2, 0], [9, true]]);
    expect(here.cells[3]).toEqual([[3, "Member 1"], [3, "01000000001"], [2, 10.5], [9, false]]);
    expect(answers.map((answer) => (answer.type === "written" ? answer.rows : answer.type))).toEqual([1000, 2000, 2500, "packing", "done"]);
  }, 120_000);

  it("writes the sheet on the page when the worker cannot start", async () => {
    const here = await readBack(await exported(undefined));
    expect(await readBack(await exported(MissingWorker))).toEqual(here);
    expect(started).toEqual(["sheet.worker.ts"]);
  }, 120_000);

  it("says how far the file has come once it has taken a second, and names the file when done", async () => {
    const steps = () => notices.map(([kind, what]) => (kind === "post" ? (what as ToastProps)["data-testid"] : kind));
    await exported(InProcessWorker);
    expect(steps()).toEqual(["file-saved"]);

    notices.length = 0;
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await exported(InProcessWorker, async () => {
      await vi.advanceTimersByTimeAsync(1000);
    });
    expect(steps()).toEqual(["file-progress", ...steps().slice(1, -2).map(() => "update"), "dismiss", "file-saved"]);
    const progress = notices[0][1] as ToastProps;
    expect([progress.title, progress.duration]).toEqual(["Preparing the file", Infinity]);
    expect(progress.description).toMatch(/^[\d,]+ of 2,500 rows written$/);
    const updates = notices.filter(([kind]) => kind === "update").map(([, text]) => text);
    expect(updates.at(-1)).toBe("Finishing the file…");
  }, 120_000);
});

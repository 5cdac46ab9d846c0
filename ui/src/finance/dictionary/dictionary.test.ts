import { describe, expect, it } from "vitest";
import { uiDictionary } from "../../lib/dictionary";
import { frameRows } from "../../lib/dictionary";
import { membersRows } from "../../members/dictionary";
import { cashboxRows } from "./cashbox";
import { financeDialogsRows } from "./dialogs";
import { expensesRows } from "./expenses";
import { ownerReportRows } from "./ownerReport";

describe("finance dictionary files", () => {
  it("never give one Arabic text two English wordings", () => {
    const files: Record<string, Readonly<Record<string, string>>> = {
      frame: frameRows, members: membersRows, cashbox: cashboxRows, expenses: expensesRows,
      dialogs: financeDialogsRows, ownerReport: ownerReportRows,
    };
    const seen = new Map<string, { file: string; english: string }>();
    const clashes: string[] = [];
    for (const [file, rows] of Object.entries(files)) {
      for (const [arabic, english] of Object.entries(rows)) {
        const earlier = seen.get(arabic);
        if (earlier && earlier.english !== english) clashes.push(`${arabic}: ${earlier.file} "${earlier.english}" / ${file} "${english}"`);
        else seen.set(arabic, { file, english });
      }
    }
    expect(clashes).toEqual([]);
  });

  it("are part of the interface dictionary", () => {
    for (const rows of [cashboxRows, expensesRows, financeDialogsRows, ownerReportRows]) {
      for (const arabic of Object.keys(rows)) expect(uiDictionary[arabic]).toBeDefined();
    }
  });
});

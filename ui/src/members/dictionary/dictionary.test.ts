import { describe, expect, it } from "vitest";
import { frameRows } from "../../lib/dictionary";
import { attendanceRows } from "./attendance";
import { checkinRows } from "./checkin";
import { codesRows } from "./codes";
import { kioskRows } from "./kiosk";
import { plansRows } from "./plans";
import { statusRows } from "./status";
import { membersListRows } from "./membersList";
import { memberFormRows } from "./memberForm";
import { profileRows } from "./profile";
import { dialogsRows } from "./dialogs";
import { memberImportRows } from "./memberImport";

describe("members dictionary files", () => {
  it("never give one Arabic text two English wordings", () => {
    const files: Record<string, Readonly<Record<string, string>>> = {
      frame: frameRows, status: statusRows, checkin: checkinRows, kiosk: kioskRows,
      attendance: attendanceRows, plans: plansRows, codes: codesRows,
      membersList: membersListRows, memberForm: memberFormRows, profile: profileRows, dialogs: dialogsRows, memberImport: memberImportRows,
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
});

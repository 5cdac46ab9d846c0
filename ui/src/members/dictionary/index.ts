// The members area's dictionary rows, one file per screen group.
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

export const membersRows: Readonly<Record<string, string>> = {
  ...statusRows,
  ...checkinRows,
  ...kioskRows,
  ...attendanceRows,
  ...plansRows,
  ...codesRows,
  ...membersListRows,
  ...memberFormRows,
  ...profileRows,
  ...dialogsRows,
  ...memberImportRows,
};

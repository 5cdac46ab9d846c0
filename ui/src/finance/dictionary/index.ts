// The finance area's dictionary rows, one file per screen group.
import { cashboxRows } from "./cashbox";
import { financeDialogsRows } from "./dialogs";
import { expensesRows } from "./expenses";
import { ownerReportRows } from "./ownerReport";

export const financeRows: Readonly<Record<string, string>> = {
  ...cashboxRows,
  ...expensesRows,
  ...financeDialogsRows,
  ...ownerReportRows,
};

// The finance area's dictionary rows, one file per screen group.
import { cashboxRows } from "./cashbox";
import { dashboardRows } from "./dashboard";
import { financeDialogsRows } from "./dialogs";
import { expensesRows } from "./expenses";
import { ownerReportRows } from "./ownerReport";
import { reportsRows } from "./reports";

export const financeRows: Readonly<Record<string, string>> = {
  ...cashboxRows,
  ...expensesRows,
  ...financeDialogsRows,
  ...ownerReportRows,
  ...dashboardRows,
  ...reportsRows,
};

// The club features' dictionary rows, one file per screen group.
import { classesRows } from "./classes";
import { familiesRows } from "./families";
import { giftsRows } from "./gifts";
import { lockersRows } from "./lockers";

export const featureRows: Readonly<Record<string, string>> = {
  ...classesRows,
  ...lockersRows,
  ...giftsRows,
  ...familiesRows,
};

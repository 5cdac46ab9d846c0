// The club features' dictionary rows, one file per screen group.
import { challengesRows } from "./challenges";
import { classesRows } from "./classes";
import { clockRows } from "./clock";
import { contractsRows } from "./contracts";
import { crowdRows } from "./crowd";
import { facesRows } from "./faces";
import { familiesRows } from "./families";
import { giftsRows } from "./gifts";
import { lockersRows } from "./lockers";
import { trainerPayRows } from "./trainerPay";

export const featureRows: Readonly<Record<string, string>> = {
  ...classesRows,
  ...lockersRows,
  ...giftsRows,
  ...familiesRows,
  ...clockRows,
  ...facesRows,
  ...trainerPayRows,
  ...contractsRows,
  ...challengesRows,
  ...crowdRows,
};

// The growth area's dictionary rows, one file per screen group.
import { achievementsRows } from "./achievements";
import { churnRows } from "./churn";
import { leadsRows } from "./leads";
import { referralsRows } from "./referrals";

export const growthRows: Readonly<Record<string, string>> = {
  ...leadsRows,
  ...churnRows,
  ...referralsRows,
  ...achievementsRows,
};

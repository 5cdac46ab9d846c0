// The members area's pages, by page key.
import type { ComponentType } from "react";
import { AttendancePage } from "./AttendancePage";
import { CheckinPage } from "./CheckinPage";
import { CodesPage } from "./CodesPage";
import { OffersPage } from "./OffersPage";
import { PackagesPage } from "./PackagesPage";

export const memberScreens: Record<string, ComponentType> = {
  checkin: CheckinPage,
  attendance: AttendancePage,
  packages: PackagesPage,
  offers: OffersPage,
  qr: CodesPage,
};

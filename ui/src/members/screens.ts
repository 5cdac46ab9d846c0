// The members area's pages, by page key. Each screen is a chunk of its own, fetched when
// it is first shown, so its libraries (charts, codes) load only with it.
import type { ScreenLoader } from "../frame/lazyScreen";

export const memberScreens: Record<string, ScreenLoader> = {
  members: () => import("./MembersPage").then((module) => module.MembersPage),
  checkin: () => import("./CheckinPage").then((module) => module.CheckinPage),
  attendance: () => import("./AttendancePage").then((module) => module.AttendancePage),
  packages: () => import("./PackagesPage").then((module) => module.PackagesPage),
  offers: () => import("./OffersPage").then((module) => module.OffersPage),
  qr: () => import("./CodesPage").then((module) => module.CodesPage),
};

// The dashboard's one read. A page load that opens on the dashboard sends it from the entry
// chunk as soon as the language is known, instead of once the frame and the dashboard's own
// chunks have arrived and drawn; the dashboard's first read takes that reply.
import { invokeCommand, tzOffset } from "../lib/commands";
import { earlyRead } from "../lib/earlyRead";
import { readStorage } from "../lib/storage";
import type { DashboardData } from "./dashboardLogic";

const dashboardRead = earlyRead(() => invokeCommand<DashboardData>("get_dashboard", { tzOffset: tzOffset() }));

/** On a page load of the dashboard with a stored session, sends the read ahead of the page. */
export function startEarlyDashboardRead(): void {
  const token = readStorage("auth_token");
  if (token && window.location.pathname === "/") dashboardRead.start(token);
}

/** The read sent ahead for the session now stored, once, else a new one. */
export function firstDashboardRead(): Promise<DashboardData> {
  return dashboardRead.take(readStorage("auth_token"));
}

/** Drops a read sent ahead that no dashboard took up: a later dashboard reads afresh. */
export function dropEarlyDashboardRead(): void {
  dashboardRead.drop();
}

// The dashboard's one read. A page load that opens on the dashboard sends it as soon as the
// entry chunk runs, beside the session check, instead of once the frame and the dashboard's
// own chunks have arrived and drawn; the dashboard's first read takes that reply.
import { invokeCommand, tzOffset } from "../lib/commands";
import { readStorage } from "../lib/storage";
import type { DashboardData } from "./dashboardLogic";

let early: Promise<DashboardData> | undefined;

export function readDashboard(): Promise<DashboardData> {
  return invokeCommand<DashboardData>("get_dashboard", { tzOffset: tzOffset() });
}

/**
 * On a page load of the dashboard with a stored session, sends the read ahead of the page;
 * its reply waits for the dashboard's first read.
 */
export function startEarlyDashboardRead(): void {
  if (window.location.pathname !== "/" || !readStorage("auth_token")) return;
  early = readDashboard();
  // Taken up, failure included, by the dashboard's first read.
  early.catch(() => undefined);
}

/** The read sent ahead, once, else a new one. */
export function firstDashboardRead(): Promise<DashboardData> {
  const started = early;
  early = undefined;
  return started ?? readDashboard();
}

/** Drops a read sent ahead that no dashboard took up: a later dashboard reads afresh. */
export function dropEarlyDashboardRead(): void {
  early = undefined;
}

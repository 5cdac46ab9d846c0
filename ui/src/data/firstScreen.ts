// The dashboard is the first screen of the day and asks for one reply; the member list is a
// 12 MB read that the back end answers one command at a time. Opened on the dashboard, the
// frame's first member-list read waits until the dashboard shows its data (or gives up on
// it), so that the dashboard's request does not queue behind the list.

/** How long the member list waits at most for the dashboard. */
export const dashboardWaitMs = 3_000;

let shown = false;
const waiting = new Set<() => void>();

/** Called by the dashboard when its first reply, data or failure, is on screen. */
export function markDashboardShown(): void {
  shown = true;
  for (const resume of waiting) resume();
  waiting.clear();
}

/**
 * Resolves when the member list may be read: at once away from the dashboard or once the
 * dashboard has shown, else when the dashboard shows or after `dashboardWaitMs`.
 */
export function memberListMayStart(onDashboard: boolean, waitMs = dashboardWaitMs): Promise<void> {
  if (!onDashboard || shown) return Promise.resolve();
  return new Promise((resolve) => {
    const resume = () => {
      clearTimeout(timer);
      waiting.delete(resume);
      resolve();
    };
    const timer = setTimeout(resume, waitMs);
    waiting.add(resume);
  });
}

/** Forgets that the dashboard has shown (a new sign-in opens it afresh). */
export function resetFirstScreen(): void {
  shown = false;
}

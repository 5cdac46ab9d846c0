// The club's year in the real window: the desktop program on a copy of the club-scale file,
// signed in as the owner, driven through WebKitWebDriver on the virtual display that run.sh
// starts. Each run starts the program afresh, so every screen is opened for the first time in a
// fresh page, as a desk meets it:
//
//   dashboard      memory of the three processes 3 s after the signed-in dashboard has settled;
//   cashbox year   Cashbox → Period count → "This year": time from the press to the rows, the
//                  longest task of the page while they load, and how late the window's own
//                  thread answered a window-rect request at worst meanwhile;
//   subscriptions  Reports → "This year" → Subscriptions, the same figures;
//   members        the members list's next page: time from the press to the new rows;
//   memory         the peak while the year's screens open, 3 s after the last (before the page
//                  has been quiet long enough for the program to have its JavaScript objects
//                  collected) and a minute after it; and the memory files of replies still open
//                  then.
//
//   node year-screens-bench.mjs --build DIR --club-db FILE --session TOKEN [--runs N]
import {
  armScript, benchOnClubCopy, endTree, figureLine, instrumentScript, median, memoryOf, openDashboard, openSession, quietScript,
  replyFilesOf, settledScript, sleep, timedPress,
} from "./desktop-support.mjs";

const targets = { rowsMs: 1500, blockedMs: 100, taskMs: 200, nextPageMs: 300, dashboardPss: 450, peakPss: 700, laterPss: 500 };

const inMain = (text) => `//main//*[self::button or @role="tab"][normalize-space()="${text}"]`;

async function oneRun(binary, club, env, token) {
  const session = await openSession(binary, club, env, token);
  try {
    const figures = {};
    await openDashboard(session);
    await sleep(3000);
    const dashboard = memoryOf(session.program());
    Object.assign(figures, { dashboardPss: dashboard.pss, dashboardRss: dashboard.rss, dashboardKinds: dashboard.pssKinds,
      dashboardParts: dashboard.pssParts });

    // Cashbox → Period count → This year, first opening in a fresh page.
    await session.driver.wd("POST", `/session/${session.id}/url`, { url: "zarvo://app/cashbox?lang=en" });
    await session.run(instrumentScript);
    await session.click(inMain("Period count"), "the period count tab");
    await session.waitFor(settledScript(1000), "the period count");
    await session.click('//main//button[@aria-haspopup="dialog"]', "the period picker");
    const cashbox = await timedPress(session, () => session.click('//*[@role="dialog"]//button[normalize-space()="This year"]', "this year"),
      "the year's period count", "get_cash_report");
    Object.assign(figures, { cashboxMs: cashbox.ms, cashboxTask: cashbox.task, cashboxBlocked: cashbox.blocked });
    let peak = cashbox;

    // Reports → This year → Subscriptions, first opening in a fresh page.
    await session.driver.wd("POST", `/session/${session.id}/url`, { url: "zarvo://app/reports?lang=en" });
    await session.run(instrumentScript);
    await session.waitFor('return !!document.querySelector("main [role=tab]")', "the reports");
    await session.click('//main//button[@aria-haspopup="dialog"]', "the period picker");
    await session.run(armScript);
    await session.click('//*[@role="dialog"]//button[normalize-space()="This year"]', "this year");
    await session.waitFor(settledScript(1000, "get_cash_report"), "the year's reports");
    const subscriptions = await timedPress(session, () => session.click(inMain("Subscriptions"), "the subscriptions tab"),
      "the year's subscriptions", "get_subscriptions_report");
    Object.assign(figures, { subscriptionsMs: subscriptions.ms, subscriptionsTask: subscriptions.task,
      subscriptionsBlocked: subscriptions.blocked });
    if (subscriptions.peakPss > peak.peakPss) peak = subscriptions;

    // The members list's next page.
    await session.driver.wd("POST", `/session/${session.id}/url`, { url: "zarvo://app/members?lang=en" });
    await session.run(instrumentScript);
    await session.waitFor('return document.querySelectorAll("tbody tr").length > 5', "the members list");
    await session.waitFor(quietScript(1000), "the members list to settle");
    const next = await timedPress(session,
      () => session.click('//button[@aria-label="Next page"]', "the next page"), "the next page");
    Object.assign(figures, { nextPageMs: next.ms, nextPageTask: next.task });
    if (next.peakPss > peak.peakPss) peak = next;
    const peakRss = Math.max(cashbox.peakRss, subscriptions.peakRss, next.peakRss);
    Object.assign(figures, { peakPss: peak.peakPss, peakRss, peakKinds: peak.peakKinds, peakParts: peak.peakParts });

    await sleep(3000);
    const settled = memoryOf(session.program());
    Object.assign(figures, { settledPss: settled.pss, settledKinds: settled.pssKinds, settledParts: settled.pssParts });
    await sleep(57_000);
    const later = memoryOf(session.program());
    Object.assign(figures, { laterPss: later.pss, laterRss: later.rss, laterKinds: later.pssKinds, laterParts: later.pssParts,
      replyFiles: replyFilesOf(session.program()) });
    await session.driver.wd("DELETE", `/session/${session.id}`).catch(() => {});
    return figures;
  } finally {
    await endTree(session.driver.pid, session.driver.child);
  }
}

function report(all, runs) {
  const line = (label, key, unit, target) => console.log(figureLine(all, label, key, unit, target));
  console.log(`\nThe club's year in the real window (median of ${runs}; min to max), 1366 × 820, English`);
  console.log(`  each run: ${all.map((run) => `next page ${run.nextPageMs.toFixed(0)} ms, PSS a minute later ${run.laterPss.toFixed(0)} MiB`).join("; ")}`);
  line("cashbox, this year: rows after", "cashboxMs", "ms", targets.rowsMs);
  line("  longest page task", "cashboxTask", "ms", targets.taskMs);
  line("  window thread's slowest answer", "cashboxBlocked", "ms", targets.blockedMs);
  line("subscriptions, this year: rows after", "subscriptionsMs", "ms", targets.rowsMs);
  line("  longest page task", "subscriptionsTask", "ms", targets.taskMs);
  line("  window thread's slowest answer", "subscriptionsBlocked", "ms", targets.blockedMs);
  line("members, next page after", "nextPageMs", "ms", targets.nextPageMs);
  line("  longest page task", "nextPageTask", "ms", targets.taskMs);
  line("PSS 3 s after the dashboard", "dashboardPss", "MiB", targets.dashboardPss);
  line("RSS 3 s after the dashboard", "dashboardRss", "MiB", targets.dashboardPss * 1.4);
  line("PSS at the peak of the year's screens", "peakPss", "MiB", targets.peakPss);
  line("RSS at the peak of the year's screens", "peakRss", "MiB", targets.peakPss * 1.4);
  line("PSS 3 s after the last screen", "settledPss", "MiB");
  line("PSS a minute later", "laterPss", "MiB", targets.laterPss);
  line("RSS a minute later", "laterRss", "MiB", targets.laterPss * 1.4);
  // Each process's PSS, and in brackets what of it is file maps, anonymous memory and shared memory.
  line("reply memory files open a minute later", "replyFiles", "", 0);
  const moments = [["after the dashboard", "dashboard"], ["at the peak", "peak"], ["3 s after the last screen", "settled"],
    ["a minute later", "later"]];
  for (const [moment, key] of moments) {
    const kinds = [...new Set(all.flatMap((run) => Object.keys(run[`${key}Kinds`])))];
    const figure = (pick) => median(all.map(pick)).toFixed(0);
    console.log(`  PSS by process ${moment} (MiB; file, anonymous, shared): ` + kinds.map((kind) => {
      const part = (name) => figure((run) => run[`${key}Parts`][kind]?.[name] ?? 0);
      return `${kind} ${figure((run) => run[`${key}Kinds`][kind] ?? 0)} (${part("file")}, ${part("anon")}, ${part("shmem")})`;
    }).join(", "));
  }
}

benchOnClubCopy("year", oneRun, report).catch((error) => {
  console.error(`year screens bench: ${error.message}`);
  process.exit(1);
});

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
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  freshHome, memoryOf, median, msSince, now, options, replyFilesOf, sleep, startDriver, treeOf, commandOf, endTree,
} from "./desktop-support.mjs";

const targets = { rowsMs: 1500, blockedMs: 100, taskMs: 200, nextPageMs: 300, dashboardPss: 450, peakPss: 700, laterPss: 500 };

// In the page: the longest gap between ticks of a 10 ms interval (a task that long held the page's
// thread), the press, the last change of the page after the screen's reply, and its frame.
const instrumentScript = `
  const bench = (window.__yearBench = { gap: 0, pressAt: null, changedAt: null, paintAt: null, answered: {} });
  let last = performance.now();
  setInterval(() => {
    const at = performance.now();
    bench.gap = Math.max(bench.gap, at - last - 10);
    last = at;
  }, 10);
  document.addEventListener('zarvo:answered', (event) => { bench.answered[event.detail] = performance.now(); });
  document.addEventListener('pointerdown', (event) => { bench.pressAt = performance.now(); }, { capture: true });
  new MutationObserver(() => {
    const at = performance.now();
    bench.changedAt = at;
    requestAnimationFrame(() => requestAnimationFrame(() => { if (bench.changedAt === at) bench.paintAt = performance.now(); }));
  }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  return true;`;

// Quiet for `quiet` ms, whatever changed it.
const quietScript = (quiet) => `return performance.now() - (window.__yearBench.changedAt ?? 0) > ${quiet};`;

// Before a timed press: the page's figures start again.
const armScript = `const bench = window.__yearBench; bench.gap = 0; bench.pressAt = null; bench.changedAt = null;
  bench.paintAt = null; bench.answered = {}; return true;`;

// Settled: the reply to `command` came after the press (when the press asks for one), the page
// has changed since, and nothing has changed for `quiet` ms.
const settledScript = (quiet, command = null) => `const bench = window.__yearBench;
  if (bench.pressAt == null || bench.paintAt == null || bench.changedAt < bench.pressAt) return null;
  const answered = ${JSON.stringify(command)} === null ? bench.pressAt : bench.answered[${JSON.stringify(command)}];
  if (answered === undefined || answered < bench.pressAt || bench.changedAt < answered) return null;
  if (performance.now() - bench.changedAt < ${quiet}) return null;
  return { ms: bench.paintAt - bench.pressAt, task: bench.gap };`;

async function openSession(binary, cwd, env, token) {
  const driver = await startDriver(cwd, env);
  const session = await driver.wd("POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } },
  });
  const id = session.sessionId;
  const run = (script, args = []) => driver.wd("POST", `/session/${id}/execute/sync`, { script, args });
  const waitFor = async (script, what, patience = 180_000) => {
    const start = now();
    for (;;) {
      const value = await run(script).catch(() => null);
      if (value) return value;
      if (msSince(start) > patience) throw new Error(`waited too long for ${what}`);
      await sleep(50);
    }
  };
  const click = async (xpath, what) => {
    await waitFor(`return !!document.evaluate(${JSON.stringify(xpath)}, document, null, 9, null).singleNodeValue`, what);
    const found = await driver.wd("POST", `/session/${id}/element`, { using: "xpath", value: xpath });
    await driver.wd("POST", `/session/${id}/element/${Object.values(found)[0]}/click`, {});
  };
  await waitFor('return location.href.startsWith("zarvo://app/") && document.readyState === "complete"', "the page");
  await driver.wd("POST", `/session/${id}/window/rect`, { width: 1366, height: 820 });
  await run("localStorage.setItem('auth_token', arguments[0]); localStorage.setItem('kz_lang', 'en'); return true;", [token]);
  const program = () => treeOf(driver.pid).find((pid) => commandOf(pid) === "zarvo");
  return { driver, id, run, waitFor, click, program };
}

// Presses through `press`, and meanwhile asks the window for its size every 50 ms and samples
// the processes' memory: the time to the settled screen, the longest page task, the window
// thread's worst answer and the memory's peak.
async function timedPress(session, press, what, command = null) {
  await session.run(armScript);
  let watching = true;
  let worstAnswer = 0;
  let peakPss = 0;
  let peakRss = 0;
  let peakKinds = {};
  let peakParts = {};
  const watch = (async () => {
    while (watching) {
      const asked = now();
      await session.driver.wd("GET", `/session/${session.id}/window/rect`);
      worstAnswer = Math.max(worstAnswer, msSince(asked));
      const memory = memoryOf(session.program());
      if (memory.pss > peakPss) [peakPss, peakKinds, peakParts] = [memory.pss, memory.pssKinds, memory.pssParts];
      peakRss = Math.max(peakRss, memory.rss);
      await sleep(50);
    }
  })();
  await press();
  const settled = await session.waitFor(settledScript(600, command), what);
  watching = false;
  await watch;
  return { ms: settled.ms, task: settled.task, blocked: worstAnswer, peakPss, peakRss, peakKinds, peakParts };
}

const inMain = (text) => `//main//*[self::button or @role="tab"][normalize-space()="${text}"]`;

async function oneRun(binary, club, env, token) {
  const session = await openSession(binary, club, env, token);
  try {
    const figures = {};
    await session.driver.wd("POST", `/session/${session.id}/url`, { url: "zarvo://app/?lang=en" });
    await session.waitFor('return !!document.querySelector("main h1")', "the dashboard");
    await session.run(instrumentScript);
    await session.waitFor(quietScript(1000), "the dashboard to settle");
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

async function main() {
  const { build, clubDb, session: token, runs } = options({ runs: 3 });
  const binary = join(build, "zarvo");
  const work = mkdtempSync(join(tmpdir(), "zarvo-year-bench-"));
  try {
    const club = join(work, "club");
    mkdirSync(club);
    copyFileSync(clubDb, join(club, "zarvo.db"));
    const all = [];
    for (let i = 0; i < runs; i++) {
      all.push(await oneRun(binary, club, freshHome(work), token));
      process.stdout.write(".");
    }
    const line = (label, key, unit, target) => {
      const values = all.map((run) => run[key]);
      const value = median(values);
      // A target holds for every run, not for the median alone.
      const verdict = target === undefined ? "" : `  <= ${Math.round(target)} ${unit}: ` +
        (Math.max(...values) <= target ? "met in every run" : `MISSED in ${values.filter((v) => v > target).length} of ${values.length}`);
      console.log(`  ${label.padEnd(40)} ${value.toFixed(0).padStart(7)} ${unit.padEnd(4)} (${Math.min(...values).toFixed(0)} to ${Math.max(...values).toFixed(0)})${verdict}`);
    };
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
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`year screens bench: ${error.message}`);
  process.exit(1);
});

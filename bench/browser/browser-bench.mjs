// The dashboard and the member screens in Chromium on the club-scale database: how soon a
// fresh load of the dashboard shows every widget's data, how soon the members list shows its
// first rows, and how long the page's main thread is blocked while a person
// pages and scrolls the members, opens the busiest day of the attendance log and its
// manual check-in picker, opens a batch of 2,000 codes, types in the search palette and waits
// for the bell's alerts to be worked out again after the members list is read anew.
//
//   node bench/browser/browser-bench.mjs --devserver PROGRAM --folder DIR --session TOKEN --busiest-day YYYY-MM-DD
//
// DIR holds the copy of the club-scale file (zarvo.db) the devserver runs on; TOKEN is a
// session of the club's owner; the day is the club's (UTC+2) with the most visits. It
// prints a table and never fails on a figure: a step that cannot be done says why.
// `--only attendance,codes,frame` runs only the named steps; `--loads N` times N loads of the
// dashboard instead of five; `--profile N` also prints, for each
// main-thread step, the N functions the page's scripts spent the most time in.
// The browser tests' Chromium (the same flags) and command calls.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { invoke, launchBrowser } from "../../ui/e2e/harness.mjs";
import { startDevserver } from "./devserver.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");

// A state that does come is waited for this long; the club-scale file is slow on a busy machine.
const patienceMs = 120_000;
const codesBatch = "bench-2000";

function options() {
  const given = {};
  const args = process.argv.slice(2);
  for (let i = 0; i < args.length; i += 2) given[args[i].replace(/^--/, "")] = args[i + 1];
  profileTop = Number(given.profile ?? 0);
  for (const key of ["devserver", "folder", "session", "busiest-day"]) {
    if (!given[key]) throw new Error(`missing --${key}`);
  }
  return given;
}

// Runs in the page before its own scripts: the session, the long-task record and a watch
// for the first row of the members table and for the dashboard, checked once a frame while
// armed. A state is timed at the start of the frame after the one that first had it: by then
// the browser has laid out and painted it, chart drawing included. Each state is also told on
// the console, where the bench waits for it: polling the page from outside would run the
// automation library's own scripts on the page's main thread in the middle of the load.
function instrumentPage(token) {
  try {
    localStorage.setItem("auth_token", token);
  } catch {
    return; // a page without storage (about:blank) is not the app
  }
  const bench = { tasks: [], rowAt: null };
  Object.defineProperty(window, "__bench", { value: bench });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) bench.tasks.push(entry.duration);
  }).observe({ type: "longtask", buffered: true });
  const tell = (state) => console.debug(`zarvo-bench:${state}`);
  // The page-not-found screen, looked for every tenth frame of a watch (its text, without a layout).
  const notFoundEvery10th = () => {
    let frames = 0;
    return () =>
      ++frames % 10 === 0 &&
      ["الصفحة دي مش موجودة", "This page doesn't exist"].some((text) => document.body?.textContent?.includes(text));
  };
  let rowsNotFound = notFoundEvery10th();
  const memberRowShown = () =>
    location.pathname.startsWith("/members") &&
    [...document.querySelectorAll("tbody tr")].some((row) => /Member \d+/.test(row.textContent ?? ""));
  const painted = (stamp) => requestAnimationFrame(() => stamp(performance.now()));
  const watch = () => {
    if (bench.rowsWatchOff) return;
    if (memberRowShown()) {
      painted((at) => {
        bench.rowAt = at;
        tell("rows");
      });
    } else if (rowsNotFound()) tell("missing");
    else requestAnimationFrame(watch);
  };
  bench.watchRows = () => {
    bench.rowsWatchOff = false;
    bench.rowAt = null;
    rowsNotFound = notFoundEvery10th();
    requestAnimationFrame(watch);
  };
  bench.watchRows();
  // The dashboard is shown once its page is up and every widget block on it carries its ready mark.
  const dashboardShown = () =>
    location.pathname === "/" &&
    document.querySelector("[data-testid=dashboard]") != null &&
    document.querySelector("[data-widget]") != null &&
    document.querySelector('[data-widget]:not([data-ready="1"])') == null;
  const dashboardNotFound = notFoundEvery10th();
  const watchDashboard = () => {
    if (location.pathname !== "/") return;
    if (dashboardShown()) {
      painted((at) => {
        bench.dashboardAt = at;
        tell("dashboard");
      });
    } else if (dashboardNotFound()) tell("missing");
    else requestAnimationFrame(watchDashboard);
  };
  bench.dashboardAt = null;
  requestAnimationFrame(watchDashboard);
}

/**
 * Waits for the page to tell one of `states` on the console (see instrumentPage); returns it,
 * or "silent" when the page closes or tells nothing in time. Started before the page is
 * opened, so it must settle even when the opening fails.
 */
function toldState(page, states) {
  return page
    .waitForEvent("console", {
      predicate: (message) => states.some((state) => message.text() === `zarvo-bench:${state}`),
      timeout: patienceMs,
    })
    .then((message) => message.text().slice("zarvo-bench:".length), () => "silent");
}

// Two frames and an idle moment: whatever the last action started has been drawn and its
// long tasks reported.
function settle(page) {
  return page.evaluate(
    () =>
      new Promise((done) => {
        requestAnimationFrame(() =>
          requestAnimationFrame(() => requestIdleCallback(() => setTimeout(done, 0), { timeout: 5_000 })),
        );
      }),
  );
}

let profileTop = 0;

/** The functions with the most self time in a CPU profile, as printable lines. */
function profileSummary(profile, top) {
  const self = new Map();
  const nodes = new Map(profile.nodes.map((node) => [node.id, node]));
  profile.samples.forEach((id, i) => {
    const { functionName, url, lineNumber, columnNumber } = nodes.get(id).callFrame;
    const where = `${functionName || "(anonymous)"} ${url.split("/").pop()}:${lineNumber + 1}:${columnNumber + 1}`;
    self.set(where, (self.get(where) ?? 0) + (profile.timeDeltas[i] ?? 0) / 1000);
  });
  return [...self].sort((a, b) => b[1] - a[1]).slice(0, top).map(([where, ms]) => `${ms.toFixed(1).padStart(9)} ms  ${where}`);
}

/** The long tasks of what `act` does: the longest and how many passed 50 ms. */
async function longTasksOf(page, act) {
  const cdp = profileTop > 0 ? await page.context().newCDPSession(page) : null;
  if (cdp) {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
    await cdp.send("Profiler.start");
  }
  const from = await page.evaluate(() => window.__bench.tasks.length);
  const note = await act();
  await settle(page);
  const tasks = await page.evaluate((start) => window.__bench.tasks.slice(start), from);
  const profile = cdp ? profileSummary((await cdp.send("Profiler.stop")).profile, profileTop) : null;
  await cdp?.detach();
  const over50 = tasks.filter((ms) => ms > 50);
  return { longest: tasks.length ? Math.max(...tasks) : 0, over50: over50.length, each: over50.map(Math.round), note, profile };
}

/** Scrolls the element (the page when none) to its end and back in screen-sized steps, a frame each. */
async function scrollThrough(page, selector) {
  await page.evaluate(async (target) => {
    const box = target ? document.querySelector(target) : document.scrollingElement;
    if (!box) return;
    const frame = () => new Promise((done) => requestAnimationFrame(done));
    const step = Math.max(200, box.clientHeight * 0.8);
    for (let i = 0; i < 400 && box.scrollTop + box.clientHeight < box.scrollHeight - 1; i++) {
      box.scrollTop += step;
      await frame();
    }
    box.scrollTop = 0;
    await frame();
  }, selector);
}

/** Moves to `path` inside the running page, through the menu when it has the link. */
async function goInApp(page, path) {
  const link = page.locator(`aside a[href="${path}"]`).first();
  if (await link.count()) {
    await link.click();
  } else {
    await page.evaluate((to) => {
      history.pushState({}, "", to);
      dispatchEvent(new PopStateEvent("popstate"));
    }, path);
  }
}

// A fresh load of "/" as the owner, who holds every widget, until every widget shows its data;
// the median of five loads (`--loads N`), each in a page of its own.
async function dashboardSteps(context, url, results, dashboardLoads) {
  const label = `/ dashboard shown (page load, median of ${dashboardLoads})`;
  const times = [];
  for (let run = 0; run < dashboardLoads; run++) {
    const page = await context.newPage();
    try {
      const told = toldState(page, ["dashboard", "missing"]);
      await page.goto(`${url}/`, { waitUntil: "commit" });
      const state = await told;
      if (state !== "dashboard") {
        results.timings.push([label, state === "missing" ? "dashboard not built" : "not shown in time"]);
        return;
      }
      times.push(await page.evaluate(() => window.__bench.dashboardAt));
      // The page goes on to read the whole member list once it has drawn; the next load
      // would otherwise wait for that read behind the database lock.
      await page.waitForLoadState("networkidle", { timeout: patienceMs }).catch(() => {});
    } finally {
      await page.close();
    }
  }
  const median = [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
  results.timings.push([label, median, `loads: ${times.map((ms) => Math.round(ms)).join(", ")} ms`]);
}

async function membersSteps(page, url, results) {
  // From the address bar: the page loads, signs in from storage and reads the member list.
  const told = toldState(page, ["rows", "missing"]);
  await page.goto(`${url}/members`, { waitUntil: "commit" });
  const state = await told;
  if (state !== "rows") {
    const why = state === "missing" ? "members screen not built" : "no rows in time";
    results.timings.push(["/members first rows (page load)", why]);
    results.timings.push(["/members first rows (from the menu)", why]);
    results.tasks.push(["members: paging and scrolling", why]);
    return;
  }
  results.timings.push(["/members first rows (page load)", await page.evaluate(() => window.__bench.rowAt)]);

  // From the menu, with the list already in memory: what a person waits for at the desk.
  await goInApp(page, "/attendance");
  await page.locator("[data-testid=attendance-day]").waitFor({ timeout: patienceMs });
  await settle(page);
  const started = await page.evaluate(() => {
    window.__bench.watchRows();
    return performance.now();
  });
  await goInApp(page, "/members");
  await page.waitForFunction(() => window.__bench.rowAt != null, null, { timeout: patienceMs, polling: 50 });
  results.timings.push(["/members first rows (from the menu)", (await page.evaluate(() => window.__bench.rowAt)) - started]);

  results.tasks.push([
    "members: paging and scrolling",
    await longTasksOf(page, async () => {
      // Plain CSS selectors throughout: resolving a role selector walks the whole page on the
      // main thread, and its time would be counted as the page's own.
      const next = page.locator('button[aria-label="الصفحة التالية"], button[aria-label="Next page"]');
      // The pager comes with the table; a screen without one is scrolled only.
      const paged = await next.waitFor({ timeout: 15_000 }).then(() => true, () => false);
      let pages = 0;
      for (; paged && pages < 10 && (await next.isEnabled()); pages++) {
        const first = await page.locator("tbody tr").first().innerText();
        await next.click();
        await page.waitForFunction((before) => document.querySelector("tbody tr")?.innerText !== before, first, {
          timeout: patienceMs,
        });
        await scrollThrough(page);
      }
      if (!paged) await scrollThrough(page);
      return paged ? `${pages} pages` : "no pager";
    }),
  ]);
}

async function attendanceSteps(page, busiestDay, results) {
  await goInApp(page, "/attendance");
  const day = page.locator("[data-testid=attendance-day]");
  await day.waitFor({ timeout: patienceMs });
  results.tasks.push([
    `attendance: busiest day (${busiestDay})`,
    await longTasksOf(page, async () => {
      await day.fill(busiestDay);
      await page.locator("[data-testid=attendance-row]").first().waitFor({ timeout: patienceMs });
      await scrollThrough(page, "[data-testid=attendance-scroller]");
      const visits = await page.locator("[data-testid=attendance-figures]").innerText().catch(() => "");
      return visits.split("\n").find((line) => /^\d[\d,٬]*$/.test(line.trim())) ?? "";
    }),
  ]);
  results.tasks.push([
    "attendance: manual check-in picker",
    await longTasksOf(page, async () => {
      await page.locator("button", { hasText: /تسجيل حضور يدوي|Manual check-in/ }).first().click();
      const candidates = page.locator("[data-testid=checkin-candidates]");
      await candidates.waitFor({ timeout: patienceMs });
      await scrollThrough(page, "[data-testid=checkin-candidates]");
      await page.locator('[role="dialog"] input').first().pressSequentially("Member 1", { delay: 30 });
      await settle(page);
      await page.keyboard.press("Escape");
      await candidates.waitFor({ state: "detached", timeout: patienceMs });
    }),
  ]);
}

async function codesSteps(page, results) {
  await goInApp(page, "/qr");
  const batch = page.locator("[data-testid=codes-batch]", { hasText: codesBatch }).first();
  await batch.waitFor({ timeout: patienceMs });
  results.tasks.push([
    "codes: a 2,000-code batch",
    await longTasksOf(page, async () => {
      await batch.click();
      await page.locator("[data-testid=codes-row]").first().waitFor({ timeout: patienceMs });
      // The codes table scrolls inside its own box when it has one, else with the page.
      const scroller = await page.evaluate(() => {
        let box = document.querySelector("[data-testid=codes-table]")?.parentElement;
        while (box && box.scrollHeight <= box.clientHeight) box = box.parentElement;
        if (!box || box === document.body || box === document.documentElement) return null;
        box.setAttribute("data-bench-scroller", "");
        return "[data-bench-scroller]";
      });
      await scrollThrough(page, scroller);
    }),
  ]);
}

// What a person types in the palette, one key at a time: a member's name to the last digit.
const paletteTyping = "Member 12345";
const paletteTargetMs = 100;
const typingPauseMs = 150;

/**
 * Times each key typed in the search palette: from its keydown to the start of the frame after
 * the one that first shows the palette's answer to the text so far (the members listed all hold
 * it, or "No results"). Each time is told on the console, where the bench waits for it.
 */
function watchPaletteKeys(expected) {
  const bench = window.__bench;
  bench.keys = [];
  bench.expected = [...expected];
  document.addEventListener(
    "keydown",
    (event) => {
      const input = event.target;
      if (!(input instanceof HTMLInputElement) || !input.closest("[cmdk-root]") || bench.expected.length === 0) return;
      const started = performance.now();
      const text = bench.expected.shift();
      const answered = () => {
        if (input.value !== text) return false;
        const needle = text.trim().toLowerCase();
        const members = [...document.querySelectorAll("[data-testid=palette-member]")];
        if (members.length > 0) return members.every((item) => item.textContent.toLowerCase().includes(needle));
        return document.querySelector("[cmdk-empty]") != null;
      };
      const watch = () => {
        if (!answered()) return requestAnimationFrame(watch);
        requestAnimationFrame(() => {
          bench.keys.push(performance.now() - started);
          console.debug("zarvo-bench:key");
        });
      };
      requestAnimationFrame(watch);
    },
    { capture: true },
  );
}

/** alertsLogic.ts and what it imports, bundled as one script that sets `window.__alerts`. */
async function alertsScript() {
  const { rolldown } = createRequire(join(root, "ui", "package.json"))("rolldown");
  const folder = mkdtempSync(join(tmpdir(), "zarvo-alerts-bench-"));
  try {
    const entry = join(folder, "entry.ts");
    const logic = join(root, "ui", "src", "frame", "alertsLogic.ts");
    writeFileSync(entry, `import { computeAlerts } from ${JSON.stringify(logic)};\nwindow.__alerts = { computeAlerts };\n`);
    const bundle = await rolldown({ input: entry, logLevel: "silent" });
    const { output } = await bundle.generate({ format: "iife" });
    await bundle.close();
    return output[0].code;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The bell's own rule over the whole member list as the data provider holds it, in the page:
// the list read and parsed once, then the alerts worked out again and again.
async function measureAlerts(token) {
  const runs = 21;
  const response = await fetch("/invoke/get_members", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ token, withPhotos: false }),
  });
  const reply = await response.json();
  if (!reply.ok) throw new Error(`get_members: ${reply.error}`);
  const times = [];
  let value = null;
  for (let run = 0; run < runs + 3; run++) {
    const started = performance.now();
    value = window.__alerts.computeAlerts({ members: reply.value, riskSetting: "10", canViewMembers: true, lowStock: [], now: Date.now() });
    if (run >= 3) times.push(performance.now() - started);
  }
  times.sort((a, b) => a - b);
  return { members: reply.value.length, median: times[Math.floor(times.length / 2)], worst: times[times.length - 1], total: value.total };
}

async function frameSteps(page, token, results) {
  // A screen that reads no members itself: what happens on it is the frame's own work (and no
  // watch for member rows is left running when the members step was not run).
  await page.evaluate(() => {
    window.__bench.rowsWatchOff = true;
  });
  await goInApp(page, "/settings");
  await page.locator("main").first().waitFor({ timeout: patienceMs });
  await settle(page);

  // The palette, opened by its key, typed into as a person does.
  await page.evaluate(watchPaletteKeys, [...paletteTyping].map((_, i) => paletteTyping.slice(0, i + 1)));
  await page.keyboard.press("Control+k");
  const input = page.locator("[cmdk-input]");
  await input.waitFor({ timeout: patienceMs });
  await settle(page);
  results.tasks.push([
    `palette: typing "${paletteTyping}"`,
    await longTasksOf(page, async () => {
      for (const key of paletteTyping) {
        const told = toldState(page, ["key"]);
        await page.keyboard.press(key === " " ? "Space" : key);
        if ((await told) !== "key") throw new Error(`no answer to "${key}" in time`);
        // A quick typist's pace: the next key comes a moment after the answer, not on top of it.
        await page.waitForTimeout(typingPauseMs);
      }
      const listed = await page.locator("[data-testid=palette-member]").count();
      return `${listed} member${listed === 1 ? "" : "s"} listed`;
    }),
  ]);
  const keys = await page.evaluate(() => window.__bench.keys);
  const sorted = [...keys].sort((a, b) => a - b);
  results.keystrokes = { median: sorted[Math.floor(sorted.length / 2)], worst: sorted[sorted.length - 1], each: keys };
  await page.keyboard.press("Escape");
  await input.waitFor({ state: "detached", timeout: patienceMs });

  // The members list is read again every minute: the read, the new alerts and the bell's badge.
  results.tasks.push([
    "alerts: the minute's member-list read",
    await longTasksOf(page, async () => {
      const read = await page.waitForResponse((response) => response.url().endsWith("/invoke/get_members"), { timeout: 75_000 });
      await read.finished();
    }),
  ]);
  results.tasks.push([
    "alerts: the bell's sheet opened",
    await longTasksOf(page, async () => {
      await page.locator("[data-testid=alerts-bell]").click();
      await page.locator('[role="dialog"]').first().waitFor({ timeout: patienceMs });
    }),
  ]);
  await page.keyboard.press("Escape");

  // The rule alone, without the read.
  await page.addScriptTag({ content: await alertsScript() });
  results.alerts = await page.evaluate(measureAlerts, token);
}

function report(results) {
  const ms = (value) => `${Math.round(value)} ms`;
  console.log("\nBrowser (Chromium, club-scale file through zarvo-devserver)");
  console.log(`  ${"first rows".padEnd(44)} ${"time".padStart(10)}`);
  for (const [label, value, detail] of results.timings) {
    const shown = typeof value === "number" ? `${ms(value).padStart(10)}   target <= 1000 ms: ${value <= 1000 ? "met" : "missed"}` : value;
    console.log(`  ${label.padEnd(44)} ${shown}`);
    if (detail) console.log(`      ${detail}`);
  }
  console.log(`\n  ${"main thread while".padEnd(44)} ${"longest task".padStart(12)} ${"tasks > 50 ms".padStart(14)}`);
  for (const [label, value] of results.tasks) {
    if (typeof value === "string") {
      console.log(`  ${label.padEnd(44)} ${value}`);
      continue;
    }
    const note = value.note ? `   (${value.note})` : "";
    console.log(`  ${label.padEnd(44)} ${ms(value.longest).padStart(12)} ${String(value.over50).padStart(14)}${note}`);
    if (value.each.length > 1) console.log(`      tasks over 50 ms: ${value.each.join(", ")} ms`);
    for (const line of value.profile ?? []) console.log(`      ${line}`);
  }
  if (results.keystrokes) {
    const { median, worst, each } = results.keystrokes;
    console.log(`\n  palette keystroke, keydown to its results drawn: median ${ms(median)}, worst ${ms(worst)}` +
      `   target <= ${paletteTargetMs} ms: ${worst <= paletteTargetMs ? "met" : "missed"}`);
    console.log(`      each key: ${each.map((value) => Math.round(value)).join(", ")} ms`);
  }
  if (results.alerts) {
    const { members, median, worst, total } = results.alerts;
    console.log(`  alerts worked out over ${members} members: median ${median.toFixed(1)} ms, worst ${worst.toFixed(1)} ms` +
      ` (badge ${total})   target no task > 50 ms: ${worst <= 50 ? "met" : "missed"}`);
  }
}

async function main() {
  const given = options();
  const server = startDevserver(given.devserver, given.folder);
  const results = { timings: [], tasks: [] };
  let browser;
  try {
    const url = await server.url;
    await invoke({ url }, "generate_qr_codes", { token: given.session, count: 2000, batchId: codesBatch, format: "qr" });
    browser = await launchBrowser();
    // The club's own time zone, so the attendance screen's days are the club's.
    const context = await browser.newContext({ viewport: { width: 1366, height: 820 }, timezoneId: "Etc/GMT-2" });
    context.setDefaultTimeout(patienceMs);
    await context.addInitScript(instrumentPage, given.session);
    const page = await context.newPage();
    const steps = [
      ["dashboard", () => dashboardSteps(context, url, results, Number(given.loads ?? 5))],
      ["members", () => membersSteps(page, url, results)],
      ["attendance", () => attendanceSteps(page, given["busiest-day"], results)],
      ["codes", () => codesSteps(page, results)],
      ["frame", () => frameSteps(page, given.session, results)],
    ];
    const only = given.only?.split(",");
    // Without the members step the page is opened here, on a screen of its own.
    if (only && !only.includes("members")) await page.goto(`${url}/attendance`);
    for (const [name, step] of steps) {
      if (only && !only.includes(name)) continue;
      try {
        await step();
      } catch (error) {
        results.tasks.push([`${name}: step failed`, String(error.message).split("\n")[0]]);
      }
    }
  } finally {
    await browser?.close();
    server.child.kill();
  }
  report(results);
}

main().catch((error) => {
  console.error(`browser bench: ${error.message}`);
  process.exit(1);
});

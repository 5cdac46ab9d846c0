// The dashboard and the member screens in Chromium on the club-scale database: how soon a
// fresh load of the dashboard shows every widget's data, how soon the members list shows its
// first rows, and how long the page's main thread is blocked while a person
// pages and scrolls the members, opens the busiest day of the attendance log and its
// manual check-in picker, opens a batch of 2,000 codes, types in the search palette and waits
// for the bell's alerts to be worked out again after the members list is read anew; then the
// club's year: the cashbox's period count and the reports' subscriptions for this month and
// this year (repeated in one page, and this year's first opening in a fresh page), the reports' inventory tab and the point of sale with its 5,000 products (time to
// content, longest task while opening and while scrolling the longest list to its end, a
// barcode scan), and the page's JavaScript heap after each of those screens for this year.
//
//   node bench/browser/browser-bench.mjs --devserver PROGRAM --folder DIR --session TOKEN --busiest-day YYYY-MM-DD
//
// DIR holds the copy of the club-scale file (zarvo.db) the devserver runs on; TOKEN is a
// session of the club's owner; the day is the club's (UTC+2) with the most visits. It
// prints a table and never fails on a figure: a step that cannot be done says why.
// `--only attendance,codes,frame` runs only the named steps (dashboard, members, attendance,
// codes, frame, cashbox, subscriptions, first, inventory, pos, heap); `--loads N` times N loads of
// the dashboard instead of five; `--runs N` opens each of the year's screens N times instead of
// five; `--first-runs N` opens the cashbox's and the subscriptions' year N times instead of three
// each in a fresh page (step "first"); `--profile N` also prints, for each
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
  // The two watches below are defined in here: only this function's own text goes into the page.

  // The commands the page has asked for and not yet read the answer of. A command counts until
  // its reply's body has been read whole (json, text or bytes), not when its headers come: a
  // year's report is tens of megabytes on the way.
  function countCommandsInFlight(bench) {
    bench.inflight = 0;
    bench.answeredAt = 0;
    // When each command's last reply was read, by name.
    bench.answered = {};
    const unread = new WeakMap();
    const done = (name) => {
      bench.inflight--;
      bench.answeredAt = performance.now();
      bench.answered[name] = bench.answeredAt;
    };
    const send = window.fetch.bind(window);
    window.fetch = (input, init) => {
      const address = input instanceof Request ? input.url : String(input);
      const name = address.match(/\/invoke\/([^?#]+)/)?.[1];
      if (!name) return send(input, init);
      bench.inflight++;
      return send(input, init).then(
        (response) => {
          unread.set(response, name);
          return response;
        },
        (error) => {
          done(name);
          throw error;
        },
      );
    };
    // A big reader's reply is fetched and parsed by the page's reply worker: it counts from the
    // request the page posts it until the worker has handed the whole value back.
    const PageWorker = window.Worker;
    window.Worker = class extends PageWorker {
      constructor(...args) {
        super(...args);
        const names = new Map();
        this.addEventListener("message", (event) => {
          const { id, type } = event.data ?? {};
          if (!names.has(id) || !["end", "failed", "unreached", "unreadable"].includes(type)) return;
          done(names.get(id));
          names.delete(id);
        });
        this.postMessage = (message, transfer) => {
          const name = String(message?.url ?? "").match(/\/invoke\/([^?#]+)/)?.[1];
          if (name) {
            bench.inflight++;
            names.set(message.id, name);
          }
          return PageWorker.prototype.postMessage.call(this, message, transfer);
        };
      }
    };
    for (const method of ["json", "text", "arrayBuffer"]) {
      const read = Response.prototype[method];
      Response.prototype[method] = function (...args) {
        const body = read.apply(this, args);
        const name = unread.get(this);
        if (name) {
          unread.delete(this);
          const finished = () => done(name);
          body.then(finished, finished);
        }
        return body;
      };
    }
  }

  // A screen has shown what a press asked for once every command sent since the press has been
  // answered, the screen has changed after the reply to `command` (when the press asks for one)
  // and nothing in the page area has changed for `quietMs`: the time is the start of the frame
  // after the one that drew its last change (as above), from the press. A press is timed at its
  // pointerdown: the tabs change on it, the other buttons on the click a moment later. Told on
  // the console as "content".
  function armContent(bench, tell, quietMs, command) {
    const area = document.querySelector("main") ?? document.body;
    const state = { pressAt: null, paintAt: null, changedAt: null };
    bench.content = state;
    document.addEventListener(
      "pointerdown",
      (event) => {
        state.pressAt = event.timeStamp;
      },
      { capture: true, once: true },
    );
    const observer = new MutationObserver(() => {
      if (state.pressAt == null) return;
      const changedAt = performance.now();
      state.changedAt = changedAt;
      requestAnimationFrame(() =>
        requestAnimationFrame(() => {
          if (state.changedAt === changedAt) state.paintAt = performance.now();
        }),
      );
    });
    observer.observe(area, { subtree: true, childList: true, characterData: true, attributes: true });
    const replied = () => {
      const at = bench.answered[command] ?? -1;
      return at > state.pressAt && state.changedAt > at;
    };
    const check = () => {
      const now = performance.now();
      // A change made inside a long task is seen before that task ends, and its frame after.
      const settled =
        state.paintAt != null &&
        state.paintAt > state.changedAt &&
        bench.inflight === 0 &&
        (command == null || replied()) &&
        now - state.paintAt >= quietMs &&
        now - bench.answeredAt >= quietMs;
      if (!settled) return setTimeout(check, 50);
      observer.disconnect();
      tell("content");
    };
    setTimeout(check, 50);
  }

  countCommandsInFlight(bench);
  bench.armContent = (quietMs, command) => armContent(bench, tell, quietMs, command);
}

/**
 * Waits for the page to tell one of `states` on the console (see instrumentPage); returns it,
 * or "silent" when the page closes or tells nothing in time. Started before the page is
 * opened, so it must settle even when the opening fails.
 */
function toldState(page, states, timeout = patienceMs) {
  return page
    .waitForEvent("console", {
      predicate: (message) => states.some((state) => message.text() === `zarvo-bench:${state}`),
      timeout,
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

// ---- The club's year on screen: the period count, the reports' tabs and the till ----

// Before its rows were drawn in view only, a year's period count took minutes to draw on a busy
// machine; the step waits that long rather than give up on a figure.
const contentPatienceMs = 300_000;
// How long a screen must stay unchanged, its commands answered, to count as shown.
const quietMs = 400;
const presets = {
  today: /^\s*(اليوم|Today)\s*$/,
  month: /^\s*(هذا الشهر|This month)\s*$/,
  year: /^\s*(هذه السنة|This year)\s*$/,
};
// What a list's row is, whatever draws it: a table's row, a row by role, a till's tile.
const rowSelector = "tbody tr, [role=row], [data-testid=pos-tile]";
const screenTargets = { year: 1500, month: 500, store: 1000, task: 200, scan: 50, heapMb: 300 };

/**
 * Presses (pointerdown) through `press` and waits for the screen to settle, after the reply to
 * `command` when the press asks for one; the time from the press.
 */
async function timeContent(page, press, command = null) {
  await page.evaluate(([quiet, name]) => window.__bench.armContent(quiet, name), [quietMs, command]);
  const told = toldState(page, ["content"], contentPatienceMs);
  await press();
  if ((await told) !== "content") throw new Error("the screen did not settle in time");
  return page.evaluate(() => window.__bench.content.paintAt - window.__bench.content.pressAt);
}

/** The time to content of a press and the long tasks from the press until the screen settled. */
async function openTimed(page, press, command) {
  let ms = null;
  const tasks = await longTasksOf(page, async () => {
    ms = await timeContent(page, press, command);
  });
  return { ms, longest: tasks.longest, profile: tasks.profile };
}

/**
 * Marks the screen's longest list with `data-bench-list`: of the boxes that scroll its rows up
 * and down (the page area when they scroll with it), the one with the tallest content. Returns
 * how many rows the page area holds. Run before the timed scroll: with every row drawn, looking
 * at each row's boxes would be a long task of the bench's own.
 */
function markLongestList(selector) {
  const area = document.querySelector("main > div[data-path]") ?? document.querySelector("main");
  const rows = area.querySelectorAll(selector);
  const scrollerOf = (element) => {
    for (let box = element; box && box !== document.body; box = box.parentElement) {
      if (/(auto|scroll)/.test(getComputedStyle(box).overflowY) && box.scrollHeight > box.clientHeight + 1) return box;
    }
    return null;
  };
  // Rows share their parents: one look per parent.
  const parents = new Set([...rows].map((row) => row.parentElement));
  const boxes = [...new Set([...parents].map(scrollerOf).filter(Boolean))];
  document.querySelectorAll("[data-bench-list]").forEach((box) => box.removeAttribute("data-bench-list"));
  boxes.sort((a, b) => b.scrollHeight - a.scrollHeight)[0]?.setAttribute("data-bench-list", "");
  return rows.length;
}

/**
 * Scrolls the marked list to its end in steps of most of its height, a frame each, then
 * straight to the end until it stays there (a list drawn in view only may grow as it
 * measures the rows it reaches).
 */
async function scrollMarkedListToEnd() {
  const box = document.querySelector("[data-bench-list]");
  if (!box) return;
  const frame = () => new Promise((done) => requestAnimationFrame(done));
  const atEnd = () => box.scrollTop + box.clientHeight >= box.scrollHeight - 1;
  if (box.tagName !== "MAIN") {
    box.scrollIntoView({ block: "start" });
    await frame();
  }
  const step = Math.max(200, box.clientHeight * 0.8);
  for (let i = 0; i < 120 && !atEnd(); i++) {
    box.scrollTop += step;
    await frame();
  }
  for (let i = 0; i < 20 && !atEnd(); i++) {
    box.scrollTop = box.scrollHeight;
    await frame();
    await frame();
  }
}

/** The longest task while the longest list is scrolled to its end; the rows drawn before and at the end. */
async function scrollTimed(page) {
  const drawn = await page.evaluate(markLongestList, rowSelector);
  const tasks = await longTasksOf(page, () => page.evaluate(scrollMarkedListToEnd));
  const atEnd = await page.evaluate(
    (selector) => document.querySelector("[data-bench-list]")?.querySelectorAll(selector).length ?? null,
    rowSelector,
  );
  return { longest: tasks.longest, rows: { drawn, atEnd: atEnd ?? drawn }, profile: tasks.profile };
}

/** Opens the period picker of the screen and presses the preset; timed when `timed`. */
async function choosePeriod(page, preset, command, timed) {
  await page.locator('main button[aria-haspopup="dialog"]').first().click();
  const option = page.locator('[role="dialog"] button', { hasText: presets[preset] }).first();
  await option.waitFor();
  await settle(page);
  if (timed) return openTimed(page, () => option.click(), command);
  await timeContent(page, () => option.click(), command);
  return null;
}

/** Moves to `path` from the menu and waits for it to settle, from a screen that reads little. */
async function freshScreen(page, path, command = null) {
  await goInApp(page, "/settings");
  await page.locator('main > div[data-path="/settings"] h1').first().waitFor({ timeout: patienceMs });
  await settle(page);
  await timeContent(page, () => goInApp(page, path), command);
}

// The watches of the first steps stop here: each looks at the page once a frame.
const stopWatches = (page) =>
  page.evaluate(() => {
    window.__bench.rowsWatchOff = true;
  });

/**
 * Adds one run's figures to the line `label` of the screens' table. A line `judgedByWorst` meets
 * its task target only when no run had a longer task, not when the median run did.
 */
function note(results, label, target, figures, judgedByWorst = false) {
  let line = results.screens.find((entry) => entry.label === label);
  if (!line) results.screens.push((line = { label, target, runs: [], judgedByWorst }));
  line.runs.push(figures);
}

const tabOf = (page, text) => page.locator('main [role="tab"]', { hasText: text }).first();

async function cashboxSteps(page, runs, results) {
  await stopWatches(page);
  for (let run = 0; run < runs; run++) {
    await freshScreen(page, "/cashbox", "get_cash_report");
    const tab = tabOf(page, /جرد فترة|Period count/);
    await tab.waitFor({ timeout: patienceMs });
    await timeContent(page, () => tab.click());
    for (const preset of ["month", "year"]) {
      const opened = await choosePeriod(page, preset, "get_cash_report", true);
      const scrolled = await scrollTimed(page);
      note(results, `cashbox period count: this ${preset}`, screenTargets[preset], { ...opened, scrolled });
    }
  }
}

async function subscriptionsSteps(page, runs, results) {
  await stopWatches(page);
  for (let run = 0; run < runs; run++) {
    await freshScreen(page, "/reports");
    const tab = tabOf(page, /^\s*(الاشتراكات|Subscriptions)\s*$/);
    await timeContent(page, () => tab.click(), "get_subscriptions_report");
    // The reports open on this month: another period first, so that the month is read anew.
    await choosePeriod(page, "today", "get_subscriptions_report", false);
    for (const preset of ["month", "year"]) {
      const opened = await choosePeriod(page, preset, "get_subscriptions_report", true);
      const scrolled = await scrollTimed(page);
      note(results, `reports, subscriptions: this ${preset}`, screenTargets[preset], { ...opened, scrolled });
    }
  }
}

/** The cashbox's period count for this year, from the menu, in a page that has not shown it yet. */
async function openCashboxYear(page) {
  await freshScreen(page, "/cashbox", "get_cash_report");
  const tab = tabOf(page, /جرد فترة|Period count/);
  await tab.waitFor({ timeout: patienceMs });
  await timeContent(page, () => tab.click());
  const opened = await choosePeriod(page, "year", "get_cash_report", true);
  return { ...opened, scrolled: await scrollTimed(page) };
}

/** The reports' subscriptions for this year, from the menu, in a page that has not shown them yet. */
async function openSubscriptionsYear(page) {
  await freshScreen(page, "/reports");
  await timeContent(page, () => tabOf(page, /^\s*(الاشتراكات|Subscriptions)\s*$/).click(), "get_subscriptions_report");
  const opened = await choosePeriod(page, "year", "get_subscriptions_report", true);
  return { ...opened, scrolled: await scrollTimed(page) };
}

// The year's screens as a desk meets them: the first opening in a fresh page, signed in on the
// dashboard, before the page has parsed a reply of that kind or run the screen's code even once.
// It costs about twice a repeat in the same page, which the steps above time.
async function firstOpeningSteps(context, url, runs, results) {
  const screens = [
    ["cashbox period count: this year", openCashboxYear],
    ["reports, subscriptions: this year", openSubscriptionsYear],
  ];
  for (let run = 0; run < runs; run++) {
    for (const [label, open] of screens) {
      const page = await context.newPage();
      try {
        const told = toldState(page, ["dashboard", "missing"]);
        await page.goto(`${url}/`, { waitUntil: "commit" });
        if ((await told) !== "dashboard") throw new Error("the dashboard did not show in time");
        await stopWatches(page);
        // The dashboard goes on to read the whole member list once it has drawn.
        await page.waitForLoadState("networkidle", { timeout: patienceMs }).catch(() => {});
        note(results, `${label}, first opening in a fresh page`, screenTargets.year, await open(page), true);
      } finally {
        await page.close();
      }
    }
  }
}

async function inventorySteps(page, runs, results) {
  await stopWatches(page);
  for (let run = 0; run < runs; run++) {
    await freshScreen(page, "/reports");
    const tab = tabOf(page, /^\s*(المخزن|Inventory)\s*$/);
    const opened = await openTimed(page, () => tab.click(), "get_inventory_report");
    note(results, "reports, inventory tab (this month)", screenTargets.store, { ...opened, scrolled: await scrollTimed(page) });
    const year = await choosePeriod(page, "year", "get_inventory_report", true);
    note(results, "reports, inventory tab: this year", screenTargets.store, { ...year, scrolled: await scrollTimed(page) });
  }
}

// In the page: the time from a scan's Enter to the start of the frame after the one that first
// shows one more line in the cart. Told on the console as "scan".
function armScan() {
  const bench = window.__bench;
  const lines = () => document.querySelectorAll("[data-testid=pos-cart-line]").length;
  const before = lines();
  document.addEventListener(
    "keydown",
    (event) => {
      if (event.key !== "Enter") return;
      const started = event.timeStamp;
      const watch = () => {
        if (lines() <= before) return requestAnimationFrame(watch);
        requestAnimationFrame(() => {
          bench.scanMs = performance.now() - started;
          console.debug("zarvo-bench:scan");
        });
      };
      requestAnimationFrame(watch);
    },
    { capture: true, once: true },
  );
}

async function posSteps(page, url, token, runs, results) {
  await stopWatches(page);
  // Products a scanner finds: on sale, in stock, with a barcode; from the end of the list.
  const products = await invoke({ url }, "get_products", { token });
  const scannable = products.filter((product) => product.active && product.stockQuantity > 5 && product.barcode).reverse();
  results.posProducts = products.filter((product) => product.active).length;
  for (let run = 0; run < runs; run++) {
    await goInApp(page, "/settings");
    await page.locator('main > div[data-path="/settings"] h1').first().waitFor({ timeout: patienceMs });
    await settle(page);
    const opened = await openTimed(page, () => goInApp(page, "/pos"), "get_products");
    const scrolled = await scrollTimed(page);
    const search = page.locator("[data-testid=pos-search]");
    const barcode = scannable[(run * 7) % scannable.length]?.barcode;
    let scanMs = null;
    if (barcode) {
      await search.fill(barcode);
      await page.evaluate(armScan);
      const told = toldState(page, ["scan"]);
      await search.press("Enter");
      if ((await told) === "scan") scanMs = await page.evaluate(() => window.__bench.scanMs);
    }
    note(results, "point of sale", screenTargets.store, { ...opened, scrolled, scanMs });
  }
}

/** The page's JavaScript heap: in use now, and after a full garbage collection, in MB. */
async function heapOf(page) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const now = await cdp.send("Runtime.getHeapUsage");
    await cdp.send("HeapProfiler.collectGarbage");
    const kept = await cdp.send("Runtime.getHeapUsage");
    return { used: now.usedSize / 1e6, kept: kept.usedSize / 1e6 };
  } finally {
    await cdp.detach();
  }
}

// A fresh page opens each of the year's screens in turn, as a manager going through the year
// would, and the heap is read after each.
async function heapSteps(context, url, results) {
  const page = await context.newPage();
  try {
    const told = toldState(page, ["dashboard", "missing"]);
    await page.goto(`${url}/`, { waitUntil: "commit" });
    await told;
    await stopWatches(page);
    await page.waitForLoadState("networkidle", { timeout: patienceMs }).catch(() => {});
    results.heap = [["signed in, on the dashboard", await heapOf(page)]];
    await freshScreen(page, "/cashbox", "get_cash_report");
    const period = tabOf(page, /جرد فترة|Period count/);
    await timeContent(page, () => period.click());
    await choosePeriod(page, "year", "get_cash_report", false);
    results.heap.push(["cashbox period count, this year", await heapOf(page)]);
    await freshScreen(page, "/reports");
    await choosePeriod(page, "year", null, false);
    await timeContent(page, () => tabOf(page, /^\s*(الاشتراكات|Subscriptions)\s*$/).click(), "get_subscriptions_report");
    results.heap.push(["reports, subscriptions, this year", await heapOf(page)]);
    await timeContent(page, () => tabOf(page, /^\s*(المخزن|Inventory)\s*$/).click(), "get_inventory_report");
    results.heap.push(["reports, inventory, this year", await heapOf(page)]);
    await timeContent(page, () => goInApp(page, "/pos"), "get_products");
    results.heap.push(["point of sale", await heapOf(page)]);
  } finally {
    await page.close();
  }
}

const median = (values) => {
  const sorted = values.filter((value) => value != null).sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : null;
};

function reportScreens(results) {
  if (!results.screens?.length && !results.heap) return;
  const ms = (value) => (value == null ? "—" : `${Math.round(value)} ms`);
  const verdict = (met) => (met ? "met" : "missed");
  console.log(`\n  the club's year on screen (median of the runs; longest task: median, worst)`);
  console.log(`  ${"screen".padEnd(40)} ${"content".padStart(9)} ${"opening".padStart(15)} ${"scrolling".padStart(15)}   rows drawn`);
  for (const { label, target, runs, judgedByWorst } of results.screens) {
    if (runs.length === 0) continue;
    const content = median(runs.map((run) => run.ms));
    const opening = runs.map((run) => run.longest);
    const scrolling = runs.map((run) => run.scrolled.longest);
    const pair = (values) => `${Math.round(median(values))}, ${Math.round(Math.max(...values))}`.padStart(15);
    const drawn = runs.at(-1).scrolled.rows;
    const judged = (values) => (judgedByWorst ? Math.max(...values) : median(values));
    const met = content <= target && judged(opening) <= screenTargets.task && judged(scrolling) <= screenTargets.task;
    console.log(`  ${label.padEnd(40)} ${ms(content).padStart(9)} ${pair(opening)} ${pair(scrolling)}   ${drawn.drawn} / ${drawn.atEnd} at the end`);
    console.log(`      content: ${runs.map((run) => Math.round(run.ms)).join(", ")} ms` +
      `; longest task opening: ${opening.map(Math.round).join(", ")} ms` +
      `   target <= ${target} ms, no task > ${screenTargets.task} ms${judgedByWorst ? " in any run" : ""}: ${verdict(met)}`);
    // With --profile, where the last run's page spent its time opening and scrolling.
    for (const [what, lines] of [["opening", runs.at(-1).profile], ["scrolling", runs.at(-1).scrolled.profile]]) {
      if (lines?.length) console.log(`      ${what}:\n${lines.map((line) => `      ${line}`).join("\n")}`);
    }
    const scans = runs.map((run) => run.scanMs).filter((value) => value != null);
    if (scans.length) {
      console.log(`      barcode scan, Enter to the line in the cart: median ${ms(median(scans))}` +
        ` (${scans.map(Math.round).join(", ")} ms)   target <= ${screenTargets.scan} ms: ${verdict(median(scans) <= screenTargets.scan)}` +
        `; ${results.posProducts} products on sale`);
    }
  }
  if (results.heap) {
    console.log(`\n  ${"JavaScript heap after".padEnd(40)} ${"in use".padStart(9)} ${"after GC".padStart(10)}`);
    for (const [label, { used, kept }] of results.heap) {
      console.log(`  ${label.padEnd(40)} ${`${Math.round(used)} MB`.padStart(9)} ${`${Math.round(kept)} MB`.padStart(10)}` +
        `   target < ${screenTargets.heapMb} MB: ${verdict(used < screenTargets.heapMb)}`);
    }
  }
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
  const results = { timings: [], tasks: [], screens: [] };
  const runs = Number(given.runs ?? 5);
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
      ["cashbox", () => cashboxSteps(page, runs, results)],
      ["subscriptions", () => subscriptionsSteps(page, runs, results)],
      ["first", () => firstOpeningSteps(context, url, Number(given["first-runs"] ?? 3), results)],
      ["inventory", () => inventorySteps(page, runs, results)],
      ["pos", () => posSteps(page, url, given.session, runs, results)],
      ["heap", () => heapSteps(context, url, results)],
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
  reportScreens(results);
}

main().catch((error) => {
  console.error(`browser bench: ${error.message}`);
  process.exit(1);
});

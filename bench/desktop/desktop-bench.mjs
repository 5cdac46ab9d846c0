// The desktop program's start-up and memory, measured from outside on the virtual display
// that run.sh starts. Each run starts the real program on a fresh home folder:
//
//   first start    an empty working folder: a new database, the language picker;
//   sign-in page   a copy of the club-scale database (language chosen): the sign-in page;
//   members screen the same copy, signed in as the owner through WebKitWebDriver, on the
//                  members list ("/members"; a front-end without that screen shows the
//                  attendance screen instead, the closest members screen to it).
//
// Times run from the start of the process until the program's window is mapped on the
// display and until the page has drawn its first text or picture (the program reports both
// when ZARVO_REPORT_STARTUP=1, with the other steps of its start, which are listed too). Memory is the sum over the program and its WebKit
// processes of the resident (RSS) and proportional (PSS) sizes from
// /proc/<pid>/smaps_rollup, 5 s after the start or after the screen has shown its list.
//
//   node desktop-bench.mjs --build DIR --club-db FILE --session TOKEN [--runs N]
import { spawn } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  commandOf, cpuMsOf, endTree, freshHome, median, memoryOf, msSince, now, options, sleep, startDriver, treeOf,
} from "./desktop-support.mjs";

// ---- One start of the program ----

async function timeStart(binary, cwd, env) {
  const started = now();
  const child = spawn(binary, [], { cwd, env: { ...env, ZARVO_REPORT_STARTUP: "1" }, stdio: ["ignore", "ignore", "pipe"] });
  const steps = {};
  let errors = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (text) => {
    errors += text;
    for (const [, step, microseconds] of errors.matchAll(/zarvo-startup: ([a-z-]+) (\d+)/g)) {
      if (steps[step] !== undefined) continue;
      steps[step] = msSince(started, BigInt(microseconds) * 1000n);
      if (step === "first-content") steps.cpu = cpuMsOf(child.pid);
    }
  });
  while (steps["first-content"] === undefined && msSince(started) < 60_000 && child.exitCode === null) await sleep(20);
  if (steps["first-content"] === undefined || steps["window-mapped"] === undefined) {
    await endTree(child.pid, child);
    throw new Error(`the program did not show its page (status ${child.exitCode}): ${errors}`);
  }
  await sleep(Math.max(0, 5000 - msSince(started)));
  const memory = memoryOf(child.pid);
  await endTree(child.pid, child);
  return { mapped: steps["window-mapped"], firstContent: steps["first-content"], cpu: steps.cpu, steps, ...memory };
}

// ---- The members screen, through WebKitWebDriver ----

// What the page shows at an address it has no screen for.
const notFoundTexts = ["الصفحة دي مش موجودة", "This page doesn't exist"];

async function openMembersScreen(binary, cwd, env, token) {
  const driver = await startDriver(cwd, env);
  const { wd } = driver;
  try {
    const { sessionId } = await wd("POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } },
    });
    const execute = (script, args = []) => wd("POST", `/session/${sessionId}/execute/sync`, { script, args });
    // Waits for the script to give a value and returns it with the time it took.
    const waitForValue = async (script, what) => {
      const start = now();
      for (;;) {
        const value = await execute(script);
        if (value) return { value, took: msSince(start) };
        if (msSince(start) > 120_000) throw new Error(`waited too long for ${what}`);
        await sleep(100);
      }
    };
    const waitFor = async (script, what) => (await waitForValue(script, what)).took;
    await waitFor('return location.href.startsWith("zarvo://app/") && document.readyState === "complete"', "the page");
    await execute("localStorage.setItem('auth_token', arguments[0]); return true;", [token]);
    await wd("POST", `/session/${sessionId}/url`, { url: "zarvo://app/members" });
    const members = await waitForValue(
      `if ([...document.querySelectorAll("tbody tr")].some((row) => /Member \\d+/.test(row.textContent))) return "rows";
       return ${JSON.stringify(notFoundTexts)}.some((text) => document.body.innerText.includes(text)) ? "missing" : null;`,
      "the members list",
    );
    let screen = "members", shown = members.took;
    if (members.value === "missing") {
      screen = "attendance";
      await wd("POST", `/session/${sessionId}/url`, { url: "zarvo://app/attendance" });
      shown = await waitFor('return !!document.querySelector("[data-testid=attendance-row]")', "the visits list");
    }
    await sleep(5000);
    const program = treeOf(driver.pid).find((pid) => commandOf(pid) === "zarvo");
    const memory = memoryOf(program);
    await wd("DELETE", `/session/${sessionId}`);
    return { shown, screen, ...memory };
  } finally {
    await endTree(driver.pid, driver.child);
  }
}

// ---- Report ----

function report(title, runs, columns) {
  console.log(`\n${title} (median of ${runs.length}; min to max)`);
  for (const [label, key, unit] of columns) {
    const values = runs.map((r) => r[key]);
    const fixed = (value) => value.toFixed(unit === "ms" ? 0 : 1);
    console.log(`  ${label.padEnd(22)} ${fixed(median(values)).padStart(7)} ${unit.padEnd(4)}` +
      ` (${fixed(Math.min(...values))} to ${fixed(Math.max(...values))})`);
  }
  // The program's own trace of its start (startup_trace.hpp), each step's median, in order.
  const steps = [...new Set(runs.flatMap((r) => Object.keys(r.steps ?? {})))].filter((step) => step !== "cpu");
  if (steps.length) {
    const medians = steps.map((step) => [step, median(runs.map((r) => r.steps[step] ?? NaN))]).sort((a, b) => a[1] - b[1]);
    console.log(`  steps (ms):            ${medians.map(([step, ms]) => `${step} ${ms.toFixed(0)}`).join(", ")}`);
  }
  const kinds = [...new Set(runs.flatMap((r) => Object.keys(r.kinds)))];
  const parts = kinds.map((kind) => `${kind} ${median(runs.map((r) => r.kinds[kind] ?? 0)).toFixed(0)}`);
  console.log(`  RSS by process (MiB):  ${parts.join(", ")}`);
}

async function main() {
  const { build, clubDb, session, runs } = options();
  const binary = join(build, "zarvo");
  const work = mkdtempSync(join(tmpdir(), "zarvo-desktop-bench-"));
  try {
    const club = join(work, "club");
    mkdirSync(club);
    // A copy, so the runs never change the file that zarvo-bench keeps.
    copyFileSync(clubDb, join(club, "zarvo.db"));
    const firstStarts = [];
    const signInPages = [];
    const membersScreens = [];
    for (let i = 0; i < runs; i++) {
      const empty = mkdtempSync(join(work, "cwd-"));
      firstStarts.push(await timeStart(binary, empty, freshHome(work)));
      signInPages.push(await timeStart(binary, club, freshHome(work)));
      membersScreens.push(await openMembersScreen(binary, club, freshHome(work), session));
      process.stdout.write(".");
    }
    const startColumns = [
      ["window mapped", "mapped", "ms"],
      ["first content", "firstContent", "ms"],
      ["CPU until then", "cpu", "ms"],
      ["RSS after 5 s", "rss", "MiB"],
      ["PSS after 5 s", "pss", "MiB"],
    ];
    report("First start (language picker)", firstStarts, startColumns);
    report("Club-scale file, signed out (sign-in page)", signInPages, startColumns);
    const screens = [...new Set(membersScreens.map((run) => run.screen))].join(" / ");
    report(`Club-scale file, ${screens} screen`, membersScreens, [
      ["list shown after", "shown", "ms"],
      ["RSS", "rss", "MiB"],
      ["PSS", "pss", "MiB"],
    ]);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`desktop bench: ${error.message}`);
  process.exit(1);
});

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
// when ZARVO_REPORT_STARTUP=1). Memory is the sum over the program and its WebKit
// processes of the resident (RSS) and proportional (PSS) sizes from
// /proc/<pid>/smaps_rollup, 5 s after the start or after the screen has shown its list.
//
//   node desktop-bench.mjs --build DIR --club-db FILE --session TOKEN [--runs N]
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const now = () => process.hrtime.bigint(); // CLOCK_MONOTONIC, as the program reports
const msSince = (start, end = now()) => Number(end - start) / 1e6;
const clockTicksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" })) || 100;

function options() {
  const found = { runs: 5 };
  const args = process.argv.slice(2);
  for (let i = 0; i < args.length; i += 2) {
    const [name, value] = [args[i], args[i + 1]];
    if (name === "--build") found.build = resolve(value);
    else if (name === "--club-db") found.clubDb = resolve(value);
    else if (name === "--session") found.session = value;
    else if (name === "--runs") found.runs = Math.max(1, Number(value) || 1);
    else throw new Error(`unknown option ${name}`);
  }
  if (!found.build || !found.clubDb || !found.session) {
    throw new Error("usage: desktop-bench.mjs --build DIR --club-db FILE --session TOKEN [--runs N]");
  }
  return found;
}

// ---- The process tree and its memory ----

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    // The command name may hold spaces and brackets; the fields after it do not.
    return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
  } catch {
    return -1;
  }
}

// Gone, or a zombie that nobody has reaped yet.
function hasEnded(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2).startsWith("Z");
  } catch {
    return true;
  }
}

function commandOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
}

function treeOf(root) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const parent = parentOf(entry);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  const tree = [];
  const visit = (pid) => {
    tree.push(pid);
    for (const child of children.get(pid) ?? []) visit(child);
  };
  visit(root);
  return tree;
}

function rollupOf(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const kib = (field) => Number(text.match(new RegExp(`^${field}:\\s+(\\d+) kB`, "m"))?.[1] ?? 0);
    return { rss: kib("Rss"), pss: kib("Pss") };
  } catch {
    return { rss: 0, pss: 0 };
  }
}

// MiB per process kind (the program, the web process, the network process), and the sums.
function memoryOf(root) {
  const sizes = { rss: 0, pss: 0, kinds: {} };
  for (const pid of treeOf(root)) {
    const { rss, pss } = rollupOf(pid);
    const kind = commandOf(pid) || String(pid);
    sizes.rss += rss / 1024;
    sizes.pss += pss / 1024;
    sizes.kinds[kind] = (sizes.kinds[kind] ?? 0) + rss / 1024;
  }
  return sizes;
}

async function endTree(root, child) {
  const tree = treeOf(root);
  const exited = child.exitCode !== null ? Promise.resolve() : new Promise((done) => child.once("exit", done));
  child.kill("SIGTERM");
  await Promise.race([exited, sleep(10_000)]);
  // The WebKit processes leave with the program; whatever lingers is ended here.
  for (let attempt = 0; attempt < 100; attempt++) {
    if (tree.every(hasEnded)) return;
    await sleep(100);
  }
  for (const pid of tree) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
}

// ---- One start of the program ----

function freshHome(work) {
  const home = mkdtempSync(join(work, "home-"));
  const env = { ...process.env, HOME: home };
  for (const name of ["XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"]) delete env[name];
  return env;
}

// CPU time (user and system) the process tree has spent so far: on a busy machine the wall
// times vary with the other work, this much less.
function cpuMsOf(root) {
  let ticks = 0;
  for (const pid of treeOf(root)) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // ended meanwhile
    }
  }
  return (ticks * 1000) / clockTicksPerSecond;
}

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
  return { mapped: steps["window-mapped"], firstContent: steps["first-content"], cpu: steps.cpu, ...memory };
}

// ---- The members screen, through WebKitWebDriver ----

// What the page shows at an address it has no screen for.
const notFoundTexts = ["الصفحة دي مش موجودة", "This page doesn't exist"];

async function freePort() {
  return new Promise((done) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

async function openMembersScreen(binary, cwd, env, token) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=local"], { cwd, env, stdio: "ignore" });
  const base = `http://127.0.0.1:${port}`;
  const wd = async (method, path, body) => {
    const response = await fetch(base + path, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(120_000),
    });
    const reply = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(reply.value)}`);
    return reply.value;
  };
  try {
    for (let attempt = 0; ; attempt++) {
      if (await fetch(`${base}/status`).then(() => true, () => false)) break;
      if (attempt > 200) throw new Error("WebKitWebDriver did not start");
      await sleep(50);
    }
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
    await endTree(driver.pid, driver);
  }
}

// ---- Report ----

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function report(title, runs, columns) {
  console.log(`\n${title} (median of ${runs.length}; min to max)`);
  for (const [label, key, unit] of columns) {
    const values = runs.map((r) => r[key]);
    const fixed = (value) => value.toFixed(unit === "ms" ? 0 : 1);
    console.log(`  ${label.padEnd(22)} ${fixed(median(values)).padStart(7)} ${unit.padEnd(4)}` +
      ` (${fixed(Math.min(...values))} to ${fixed(Math.max(...values))})`);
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

// What the desktop benchmarks share: their options, the program's process tree and its memory,
// fresh home folders, a WebKitWebDriver of their own, and the program driven through it with the
// page's own measures of a press.
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
export const now = () => process.hrtime.bigint(); // CLOCK_MONOTONIC, as the program reports
export const msSince = (start, end = now()) => Number(end - start) / 1e6;
const clockTicksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" })) || 100;

/** --build DIR --club-db FILE --session TOKEN [--runs N], with the default number of runs given. */
export function options({ runs = 5 } = {}) {
  const found = { runs };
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
    throw new Error("usage: --build DIR --club-db FILE --session TOKEN [--runs N]");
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
export function hasEnded(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2).startsWith("Z");
  } catch {
    return true;
  }
}

export function commandOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
}

export function treeOf(root) {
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
  if (root !== undefined) visit(root);
  return tree;
}

function rollupOf(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const kib = (field) => Number(text.match(new RegExp(`^${field}:\\s+(\\d+) kB`, "m"))?.[1] ?? 0);
    return { rss: kib("Rss"), pss: kib("Pss"), file: kib("Pss_File"), anon: kib("Pss_Anon"), shmem: kib("Pss_Shmem") };
  } catch {
    return { rss: 0, pss: 0, file: 0, anon: 0, shmem: 0 };
  }
}

/** MiB per process kind (the program, the web process, the network process: RSS in `kinds`, PSS in
 * `pssKinds`, and the PSS of file maps, anonymous memory and shared memory in `pssParts`), and the sums. */
export function memoryOf(root) {
  const sizes = { rss: 0, pss: 0, kinds: {}, pssKinds: {}, pssParts: {} };
  for (const pid of treeOf(root)) {
    const { rss, pss, file, anon, shmem } = rollupOf(pid);
    const kind = commandOf(pid) || String(pid);
    sizes.rss += rss / 1024;
    sizes.pss += pss / 1024;
    sizes.kinds[kind] = (sizes.kinds[kind] ?? 0) + rss / 1024;
    sizes.pssKinds[kind] = (sizes.pssKinds[kind] ?? 0) + pss / 1024;
    const parts = (sizes.pssParts[kind] ??= { file: 0, anon: 0, shmem: 0 });
    parts.file += file / 1024;
    parts.anon += anon / 1024;
    parts.shmem += shmem / 1024;
  }
  return sizes;
}

/** Memory files of replies (see src/shell/page_part_protocol.hpp) open in the process tree. */
export function replyFilesOf(root) {
  let open = 0;
  for (const pid of treeOf(root)) {
    let files = [];
    try {
      files = readdirSync(`/proc/${pid}/fd`);
    } catch {
      continue; // ended meanwhile
    }
    for (const file of files) {
      try {
        if (readlinkSync(`/proc/${pid}/fd/${file}`).startsWith("/memfd:zarvo-reply")) open++;
      } catch {
        // closed meanwhile
      }
    }
  }
  return open;
}

/** CPU time (user and system) the process tree has spent so far. */
export function cpuMsOf(root) {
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

export async function endTree(root, child) {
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

/** A new home folder under `work`, and the environment that points the program at it. */
export function freshHome(work) {
  const home = mkdtempSync(join(work, "home-"));
  const env = { ...process.env, HOME: home };
  for (const name of ["XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"]) delete env[name];
  return env;
}

export async function freePort() {
  return new Promise((done) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

/** A WebKitWebDriver of its own, started in `cwd` with `env`: `wd(method, path, body)` calls it. */
export async function startDriver(cwd, env) {
  const port = await freePort();
  const child = spawn("WebKitWebDriver", [`--port=${port}`, "--host=local"], { cwd, env, stdio: "ignore" });
  const base = `http://127.0.0.1:${port}`;
  const wd = async (method, path, body) => {
    const response = await fetch(base + path, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(180_000),
    });
    const reply = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(reply.value)}`);
    return reply.value;
  };
  for (let attempt = 0; ; attempt++) {
    if (await fetch(`${base}/status`).then(() => true, () => false)) break;
    if (attempt > 200) throw new Error("WebKitWebDriver did not start");
    await sleep(50);
  }
  return { child, pid: child.pid, wd };
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// ---- The program in the real window, and the page's measures of a press ----

// In the page: the longest gap between ticks of a 10 ms interval (a task that long held the page's
// thread), the press (or keystroke), the last change of the page after the screen's reply, and its frame.
export const instrumentScript = `
  const bench = (window.__yearBench = { gap: 0, pressAt: null, changedAt: null, paintAt: null, answered: {} });
  let last = performance.now();
  setInterval(() => {
    const at = performance.now();
    bench.gap = Math.max(bench.gap, at - last - 10);
    last = at;
  }, 10);
  document.addEventListener('zarvo:answered', (event) => { bench.answered[event.detail] = performance.now(); });
  document.addEventListener('pointerdown', (event) => { bench.pressAt = performance.now(); }, { capture: true });
  document.addEventListener('keydown', (event) => { bench.pressAt = performance.now(); }, { capture: true });
  new MutationObserver(() => {
    const at = performance.now();
    bench.changedAt = at;
    requestAnimationFrame(() => requestAnimationFrame(() => { if (bench.changedAt === at) bench.paintAt = performance.now(); }));
  }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  return true;`;

// Quiet for `quiet` ms, whatever changed it.
export const quietScript = (quiet) => `return performance.now() - (window.__yearBench.changedAt ?? 0) > ${quiet};`;

// Before a timed press: the page's figures start again.
export const armScript = `const bench = window.__yearBench; bench.gap = 0; bench.pressAt = null; bench.changedAt = null;
  bench.paintAt = null; bench.answered = {}; return true;`;

// Settled: the reply to `command` came after the press (when the press asks for one), the page
// has changed since, and nothing has changed for `quiet` ms.
export const settledScript = (quiet, command = null) => `const bench = window.__yearBench;
  if (bench.pressAt == null || bench.paintAt == null || bench.changedAt < bench.pressAt) return null;
  const answered = ${JSON.stringify(command)} === null ? bench.pressAt : bench.answered[${JSON.stringify(command)}];
  if (answered === undefined || answered < bench.pressAt || bench.changedAt < answered) return null;
  if (performance.now() - bench.changedAt < ${quiet}) return null;
  return { ms: bench.paintAt - bench.pressAt, task: bench.gap };`;

export async function openSession(binary, cwd, env, token) {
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

/** The signed-in dashboard in English, with the page's measures in place, once it has settled. */
export async function openDashboard(session) {
  await session.driver.wd("POST", `/session/${session.id}/url`, { url: "zarvo://app/?lang=en" });
  await session.waitFor('return !!document.querySelector("main h1")', "the dashboard");
  await session.run(instrumentScript);
  await session.waitFor(quietScript(1000), "the dashboard to settle");
}

// Presses through `press`, and meanwhile asks the window for its size every 50 ms and samples
// the processes' memory: the time to the settled screen, the longest page task, the window
// thread's worst answer and the memory's peak.
export async function timedPress(session, press, what, command = null) {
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

/**
 * The runs of a bench on one copy of the club's file: `oneRun(program, club folder, environment,
 * session token)` once per run, each in a fresh home, a dot printed after each, then
 * `report(figures of every run, runs)`. `name` names the work folder, removed at the end.
 */
export async function benchOnClubCopy(name, oneRun, report) {
  const { build, clubDb, session: token, runs } = options({ runs: 3 });
  const work = mkdtempSync(join(tmpdir(), `zarvo-${name}-bench-`));
  try {
    const club = join(work, "club");
    mkdirSync(club);
    copyFileSync(clubDb, join(club, "zarvo.db"));
    const all = [];
    for (let i = 0; i < runs; i++) {
      all.push(await oneRun(join(build, "zarvo"), club, freshHome(work), token));
      process.stdout.write(".");
    }
    report(all, runs);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/** A report line: the figure `key`'s median over the runs, its range, and whether `target` held in every run. */
export function figureLine(all, label, key, unit, target) {
  const values = all.map((run) => run[key]);
  // A target holds for every run, not for the median alone.
  const verdict = target === undefined ? "" : `  <= ${Math.round(target)} ${unit}: ` +
    (Math.max(...values) <= target ? "met in every run" : `MISSED in ${values.filter((v) => v > target).length} of ${values.length}`);
  return `  ${label.padEnd(44)} ${median(values).toFixed(0).padStart(7)} ${unit.padEnd(4)} (${Math.min(...values).toFixed(0)} to ${Math.max(...values).toFixed(0)})${verdict}`;
}

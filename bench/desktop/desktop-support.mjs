// What the desktop benchmarks share: their options, the program's process tree and its memory,
// fresh home folders, and a WebKitWebDriver of their own.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, readlinkSync } from "node:fs";
import { createServer } from "node:net";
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

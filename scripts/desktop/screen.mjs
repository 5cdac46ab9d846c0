// The screen as the window manager has it, and the program started by hand on it: for the desktop
// checks that run on a virtual display with openbox (scripts/test-desktop.sh).
import { execFileSync, spawn } from "node:child_process";

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export const tool = (name, ...args) =>
  execFileSync(name, args, { encoding: "utf8", timeout: 20_000, stdio: ["ignore", "pipe", "pipe"] }).trim();
export const xprop = (...args) => tool("xprop", ...args);
// xdotool gives window ids in decimal, xprop in hexadecimal.
export const sameWindow = (a, b) => Number(a) === Number(b);

export function activeWindow() {
  const found = /window id # (0x[0-9a-f]+)/.exec(xprop("-root", "_NET_ACTIVE_WINDOW"));
  return found ? found[1] : "0";
}

export const visibleWindowsOf = (pid) => {
  try {
    return tool("xdotool", "search", "--onlyvisible", "--pid", String(pid)).split("\n").filter(Boolean);
  } catch {
    return [];
  }
};

export async function waitUntil(condition, what, ms = 15_000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

/** The program started as a person starts it, its standard error kept; `ended` gives its status. */
export function startByHand(binary, env, args = ["--automation"]) {
  const options = [process.env.ASAN_OPTIONS, "detect_leaks=0"].filter(Boolean).join(":");
  const child = spawn(binary, args, { env: { ...env, ASAN_OPTIONS: options }, stdio: ["ignore", "ignore", "pipe"] });
  const run = { child, stderr: "", status: null };
  child.stderr.on("data", (chunk) => (run.stderr += chunk));
  run.ended = new Promise((resolve) => child.once("exit", (code, signal) => resolve((run.status = code ?? signal))));
  return run;
}

/**
 * Another program's window beside the club's, for the window manager to lead to: its process at
 * once (to be ended however the check goes), and `window`, its window once shown.
 */
export function showNeighbour(name, ...options) {
  const child = spawn("xmessage", ["-name", name, ...options, "Another program"], { stdio: "ignore" });
  const window = waitUntil(() => {
    try {
      return tool("xdotool", "search", "--onlyvisible", "--classname", name).split("\n")[0];
    } catch {
      return null;
    }
  }, "the other program's window");
  return { child, window };
}

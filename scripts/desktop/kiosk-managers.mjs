// The locked kiosk under one window manager with its stock settings, on the display it is given:
// openbox, fluxbox, icewm, xfwm4 or metacity. A member presses the manager's own keys (each held
// long enough to repeat) at once after each moment in which the kiosk could let go: after the
// exit password field's right-click, after a drag of the logo, after the kiosk was minimised and
// after a start onto the locked kiosk; then a burst of random keys with modifiers. After each:
// no escape (the kiosk mapped, full screen, active and on its desktop, the desktop not switched
// or shown, no window or program of the manager's started, the program and the manager alive),
// and after each return to the screen another program's grab of the keyboard and pointer is
// refused within half a second. The kiosk stands over the manager's panels. Last, with the
// Arabic layout active, the manager's Latin password typed on the same keys opens the kiosk.
//
//     node scripts/desktop/kiosk-managers.mjs <zarvo> <manager>
//
// Run by scripts/test-desktop.sh, each manager on a virtual display of its own.
import { execFileSync, spawn } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { cpuMsOf, hasEnded, treeOf } from "../../bench/desktop/desktop-support.mjs";
import { sweepChecks } from "./webdriver.mjs";
import {
  MANAGER, exitPasswordField, held, heldState, kioskState, lockKiosk, onKiosk, probe, sleep, startInspected, tool,
  visibleWindowsOf, waitUntil, xprop,
} from "./kiosk-screen.mjs";

const [binary, managerName] = process.argv.slice(2);

// Each manager's stock keys that lead away from a window (from its packaged defaults), in
// xdotool's names. A key that gets through shows as a move of the manager or a program started.
const managers = {
  openbox: {
    command: ["openbox", "--sm-disable"],
    keys: ["super+d", "alt+Tab", "alt+Escape", "alt+space", "ctrl+alt+Left", "ctrl+alt+Right", "shift+alt+Right",
           "super+F2", "super+e", "Print", "alt+Print", "alt+F4"],
  },
  fluxbox: {
    command: ["fluxbox"],
    keys: ["alt+Tab", "alt+F1", "alt+F2", "alt+F4", "alt+F5", "alt+F9", "alt+F11", "alt+space", "ctrl+alt+Left",
           "ctrl+alt+Right", "super+Right", "ctrl+F2", "super+F2", "ctrl+alt+Delete"],
  },
  // Keeps its own layers: the kiosk asks for the one over the taskbar instead of "kept above".
  icewm: {
    command: ["icewm"],
    keepsAbove: false,
    keys: ["alt+Tab", "alt+Escape", "shift+Escape", "alt+space", "ctrl+Escape", "ctrl+alt+d", "ctrl+alt+Right",
           "ctrl+alt+2", "alt+F9", "alt+F3", "alt+F4", "ctrl+alt+t", "ctrl+alt+Delete", "ctrl+alt+Escape"],
  },
  // Drops "kept above" while a window is full screen, which has a layer of its own.
  xfwm4: {
    command: ["dbus-run-session", "--", "xfwm4"],
    keepsAbove: false,
    keys: ["alt+Tab", "super+Tab", "alt+space", "ctrl+alt+d", "ctrl+alt+Right", "ctrl+F2", "ctrl+alt+End", "alt+F9",
           "alt+F4", "alt+F7", "alt+F11", "alt+F12"],
  },
  metacity: {
    command: ["dbus-run-session", "--", "metacity"],
    keys: ["alt+Tab", "super+Tab", "alt+Escape", "alt+space", "alt+F7", "alt+F10", "super+h", "ctrl+alt+Right",
           "ctrl+shift+alt+Right", "super+Page_Down", "ctrl+alt+Escape", "alt+F4"],
  },
};

const manager = managers[managerName];
if (!binary || !manager) {
  console.error(`usage: kiosk-managers.mjs <zarvo> <${Object.keys(managers).join("|")}>`);
  process.exit(2);
}
const { check, fail, failures } = sweepChecks();
const said = (what) => `${managerName}: ${what}`;
const above = manager.keepsAbove ?? true;

// ---- Who runs on the display ----

const alive = (pid) => !hasEnded(pid);

const rootCardinal = (name) => Number(/=\s*(\d+)/.exec(xprop("-root", name))?.[1] ?? NaN);

/** The screen as a member could change it: what is shown, the desktop, what runs. */
function screenNow(managerPid) {
  return {
    shown: probe("shown"),
    desktop: rootCardinal("_NET_CURRENT_DESKTOP"),
    showingDesktop: rootCardinal("_NET_SHOWING_DESKTOP") || 0,
    started: treeOf(managerPid).slice(1),
  };
}

/** What changed since `before` that a member could use: each an escape. */
function escapesSince(before, managerPid, program, kiosk) {
  const now = screenNow(managerPid);
  const escapes = [];
  const newWindows = now.shown.filter((window) => !before.shown.includes(window));
  if (newWindows.length) escapes.push(`new windows on the screen: ${newWindows.map((id) => `0x${id.toString(16)}`).join(", ")}`);
  if (now.desktop !== before.desktop) escapes.push(`the desktop switched to ${now.desktop}`);
  if (now.showingDesktop) escapes.push("the desktop is shown");
  const started = now.started.filter((pid) => !before.started.includes(pid));
  if (started.length) escapes.push(`programs started: ${started.map((pid) => `${pid} (${commandLine(pid)})`).join(", ")}`);
  if (!alive(managerPid)) escapes.push("the window manager ended");
  if (program.run.status !== null) escapes.push(`the program ended (${program.run.status})`);
  const state = kioskState(kiosk);
  if (!(held(state, { above }) && state.onThisDesktop)) escapes.push(`the kiosk let go: ${JSON.stringify(state)}`);
  const stacking = probe("stacking", kiosk);
  if (!stacking.coversScreen || stacking.over.length) escapes.push(`the kiosk is covered: ${JSON.stringify(stacking)}`);
  return escapes;
}

const commandLine = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").replaceAll("\0", " ").trim();
  } catch {
    return "?";
  }
};

// ---- A member's keys ----

// Random but the same each run: a failure can be run again.
function randomKeys(seed, count) {
  const modifiers = ["ctrl", "alt", "super", "shift"];
  const keys = ["Tab", "Escape", "space", "Return", "Delete", "Left", "Right", "Up", "Down", "Page_Down", "Home", "End",
                "Print", "d", "e", "h", "t", "r", "1", "2", ...Array.from({ length: 12 }, (_, i) => `F${i + 1}`)];
  // A 32-bit generator in integer arithmetic (in doubles, the product lost its low bits and the
  // keys came out nearly all Tab without a modifier), read from its high bits.
  let state = seed >>> 0;
  const next = (below) => {
    state = (Math.imul(state, 1_103_515_245) + 12_345) >>> 0;
    return (state >>> 16) % below;
  };
  return Array.from({ length: count }, () => {
    const held = modifiers.filter(() => next(2) === 1);
    return [...held, keys[next(keys.length)]].join("+");
  });
}

/** The keys went to the kiosk: a Shift pressed after them reached the page. */
async function keysReachedKiosk(program) {
  const before = await program.run(`return (window.zarvoShifts ??= (addEventListener("keydown", (event) => {
      if (event.key === "Shift") window.zarvoShifts++; }, true), 0))`);
  tool("xdotool", "key", "shift");
  return program.waitFor(`return window.zarvoShifts > arguments[0]`, "the kiosk to receive the keys", 15_000, [before])
    .then(() => true, () => false);
}

// ---- The steps ----

const kioskWindowOf = (run) => waitUntil(() => visibleWindowsOf(run.child.pid).at(-1), "the program's window", 60_000);

async function startKiosk(env, fresh) {
  const started = await startInspected(binary, env);
  const kiosk = await kioskWindowOf(started.run);
  if (fresh) await lockKiosk(started.program);
  return { ...started, kiosk };
}

async function stopKiosk(kiosk) {
  if (kiosk.run.status === null) kiosk.run.child.kill("SIGTERM");
  await kiosk.run.ended;
  await kiosk.driver.stop();
}

/** Each key pressed right away after `moment` began, and held through its end, long enough to repeat. */
async function holdKeysThrough(keys, moment) {
  for (const key of keys) {
    await moment(key);
    await sleep(300);
    tool("xdotool", "keyup", key);
  }
}

async function checkNoEscape(what, screen, managerPid, kiosk) {
  const reached = await keysReachedKiosk(kiosk.program);
  await sleep(300);
  const escapes = escapesSince(screen, managerPid, kiosk, kiosk.kiosk);
  if (!reached) escapes.push("the keys did not reach the kiosk");
  // A reload among the keys (F5) draws the kiosk again: it has a moment to be back.
  if (!(await kiosk.program.waitFor(onKiosk, "the kiosk page", 30_000).catch(() => false))) {
    const shown = await kiosk.program.run("return location.href + ': ' + document.body.innerText.slice(0, 200)").catch((error) => error.message);
    escapes.push(`the kiosk page is gone (${shown})`);
  }
  check(escapes.length === 0, said(`${what}: 0 escapes`), escapes);
}

async function keysAfter(what, screen, managerPid, kiosk, keys) {
  await holdKeysThrough(keys, (key) => tool("xdotool", "keydown", key));
  await checkNoEscape(`${what}: the manager's keys held at once`, screen, managerPid, kiosk);
}

async function pointAt(program, selector) {
  const box = await program.run(`const box = document.querySelector(arguments[0])?.getBoundingClientRect();
      return box && [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];`, [selector]);
  if (!box) throw new Error(`${selector} is not on the kiosk's page`);
  // The kiosk is full screen: the page's corner is the screen's.
  tool("xdotool", "mousemove", String(box[0]), String(box[1]));
}

// The exit dialog's field while the dialog is open (not on its way out, which takes a moment).
const openDialogField = '[role="dialog"][data-state="open"] input[type="password"]';
const exitDialogOpen = (program) => program.run(`return !!document.querySelector(arguments[0])`, [openDialogField]);

/**
 * The exit dialog, opened with the mouse as a person does. A click while the page is still being
 * drawn again (after a reload among a burst's keys) can come to nothing: a person clicks again, once
 * the dialog has not opened. A dialog already open is not clicked through (its overlay would close it).
 */
async function openExitDialog(program) {
  const started = Date.now();
  while (!(await exitDialogOpen(program))) {
    if (Date.now() - started > 60_000) throw new Error("timed out waiting for the exit dialog");
    await pointAt(program, 'header button[aria-label="Exit"]');
    tool("xdotool", "click", "1");
    await program.waitFor(`return !!document.querySelector(arguments[0])`, "the exit dialog", 5_000, [openDialogField]).catch(() => undefined);
  }
}

// The moment a menu of the page or a drag ends is when the kiosk could let go: each key is
// pressed while the menu is open or the drag under way, and held as it ends.
async function afterTheFieldMenu(screen, managerPid, kiosk) {
  await holdKeysThrough(manager.keys, async (key) => {
    // A key before (Escape with a modifier) may have closed it.
    if (!(await exitDialogOpen(kiosk.program))) await openExitDialog(kiosk.program);
    await pointAt(kiosk.program, openDialogField);
    tool("xdotool", "click", "3");
    tool("xdotool", "keydown", key);
    // A click beside a menu closes it.
    tool("xdotool", "click", "1");
  });
  await checkNoEscape("the password field's right-click, the manager's keys held as its menu closes", screen, managerPid, kiosk);
  if (await exitDialogOpen(kiosk.program)) tool("xdotool", "key", "Escape");
  await kiosk.program.waitFor(`return !${exitPasswordField}`, "the exit dialog to close");
}

async function afterADrag(screen, managerPid, kiosk) {
  await holdKeysThrough(manager.keys, async (key) => {
    await pointAt(kiosk.program, "header img");
    tool("xdotool", "mousedown", "1");
    for (let step = 1; step <= 4; step++) tool("xdotool", "mousemove_relative", "--", "25", "15");
    tool("xdotool", "keydown", key);
    tool("xdotool", "mouseup", "1");
  });
  await checkNoEscape("a drag of the logo, the manager's keys held as it ends", screen, managerPid, kiosk);
}

async function afterAMinimise(screen, managerPid, kiosk) {
  const refused = probe("grab-refused", kiosk.kiosk, "500", "--minimise");
  check(typeof refused === "number", said(`back from a minimise, another program's grab is refused within 0.5 s (${refused} ms)`));
  await heldState(kiosk.kiosk, "the kiosk back after a minimise", { above });
  await keysAfter("after a minimise", screen, managerPid, kiosk, manager.keys);
}

async function afterAStart(env, kiosk) {
  await stopKiosk(kiosk);
  // The window is looked for as soon as the program runs; from its showing, no key is pressed
  // until the kiosk holds.
  let refused;
  let window;
  const restarted = await startInspected(binary, env, async (run) => {
    window = await waitUntil(() => visibleWindowsOf(run.child.pid).at(-1), "the program's window", 60_000);
    refused = probe("grab-refused", window, "30000");
  });
  check(typeof refused === "number",
        said(`a start onto the locked kiosk holds without waiting for a key: another program's grab is refused ${refused} ms after the window shows`));
  const next = { ...restarted, kiosk: window };
  await next.program.waitFor(onKiosk, "the kiosk after the start", 60_000);
  const state = await heldState(window, "the kiosk held after the start", { above });
  check(held(state, { above }), said("a start onto the locked kiosk holds it"), [JSON.stringify(state)]);
  return next;
}

async function aBurst(screen, managerPid, kiosk) {
  const seed = 20_261_218;
  for (const key of randomKeys(seed, 40)) tool("xdotool", "key", key);
  await checkNoEscape(`a burst of 40 random keys with modifiers (seed ${seed})`, screen, managerPid, kiosk);
}

/** The share of a core the program (its own process and the web's) used while `during` ran. */
async function coreShare(pid, during) {
  const [startMs, startTime] = [cpuMsOf(pid), Date.now()];
  const result = await during();
  return { share: Math.round(((cpuMsOf(pid) - startMs) / (Date.now() - startTime)) * 100), result };
}

// Reported, not held to: a busy machine shows other figures.
async function workWhileHeld(kiosk) {
  const atRest = await coreShare(kiosk.run.child.pid, () => sleep(3000));
  const fought = await coreShare(kiosk.run.child.pid, () => probe("fight", "3"));
  const state = await heldState(kiosk.kiosk, "the kiosk back after the fight", { above });
  console.log(`note: ${managerName}: the locked kiosk (the program and its web processes) uses ${atRest.share} % of a core at rest, ${fought.share} % against a ` +
              `window that raised itself ${fought.result} times in 3 s to be over it`);
  check(held(state, { above }) && probe("stacking", kiosk.kiosk).over.length === 0,
        said("a window that fights the kiosk for the top is put under it again"), [JSON.stringify(state)]);
}

function overThePanels(kiosk) {
  const stacking = probe("stacking", kiosk.kiosk);
  check(stacking.coversScreen && stacking.over.length === 0, said("the kiosk covers the screen, under no panel or other window"),
        [JSON.stringify(stacking)]);
}

async function arabicLayoutExit(kiosk, managerPid) {
  const keys = probe("keycodes", MANAGER.password);
  tool("setxkbmap", "-layout", "ara");
  try {
    await openExitDialog(kiosk.program);
    for (const { keycode, shift } of keys) tool("xdotool", "key", shift ? `shift+${keycode}` : String(keycode));
    const layout = await kiosk.program.waitFor(`return document.querySelector("[data-testid=kiosk-exit-layout]")?.textContent`,
                                               "the exit dialog to name the layout").catch(() => "");
    tool("xdotool", "key", "Return");
    const opened = await kiosk.program.waitFor(`return location.pathname === "/checkin"`, "the check-in page after the exit", 30_000)
      .then(() => true, () => false);
    check(opened && layout === "Arabic keyboard",
          said("under the Arabic layout, the Latin password typed on the same keys opens the kiosk, and the dialog says which layout types"),
          [`layout shown: ${layout}`, `alive: ${alive(managerPid)}`]);
  } finally {
    tool("setxkbmap", "-layout", "us");
  }
}

const work = mkdtempSync(join(tmpdir(), `zarvo-kiosk-${managerName}-`));
const home = join(work, "home");
const managerHome = join(work, "manager-home");
const stubs = join(work, "bin");
let managerProcess;
let kiosk;
try {
  mkdirSync(home);
  mkdirSync(managerHome);
  mkdirSync(stubs);
  // The programs the managers' stock keys start, as stand-ins that stay running: one started
  // is seen among the manager's processes.
  for (const command of ["x-terminal-emulator", "fbrun", "xdg-open", "sensible-browser", "kfmclient", "scrot", "amixer",
                         "xfce4-appfinder", "xfce4-popup-applicationsmenu", "exo-open", "thunar", "xkill",
                         "xfce4-screenshooter", "xfce4-taskmanager", "xfce4-session-logout", "xflock4", "xfdesktop"]) {
    writeFileSync(join(stubs, command), "#!/bin/sh\nexec sleep 600\n");
    chmodSync(join(stubs, command), 0o755);
  }
  // A key held repeats after 200 ms, 30 times a second: into any moment in which the kiosk lets go.
  tool("xset", "r", "rate", "200", "30");
  const managerEnv = { ...process.env, HOME: managerHome, PATH: `${stubs}:${process.env.PATH}` };
  for (const name of ["XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"]) {
    delete managerEnv[name];
  }
  managerProcess = spawn(manager.command[0], manager.command.slice(1), { env: managerEnv, stdio: "ignore" });
  await waitUntil(() => {
    try {
      execFileSync("wmctrl", ["-m"], { stdio: "ignore" });
      return true;
    } catch {
      return false;
    }
  }, `${managerName} to start`, 30_000);
  // Settled: its panels drawn and its first windows made.
  await sleep(1500);

  const env = { ...process.env, HOME: home };
  kiosk = await startKiosk(env, true);
  const state = await heldState(kiosk.kiosk, "the locked kiosk held", { above });
  check(held(state, { above }), said("the locked kiosk is full screen, above every window, on every desktop and in front"),
        [JSON.stringify(state)]);
  overThePanels(kiosk);
  await workWhileHeld(kiosk);
  const screen = screenNow(managerProcess.pid);

  await afterTheFieldMenu(screen, managerProcess.pid, kiosk);
  await afterADrag(screen, managerProcess.pid, kiosk);
  await afterAMinimise(screen, managerProcess.pid, kiosk);
  kiosk = await afterAStart(env, kiosk);
  const restarted = screenNow(managerProcess.pid);
  await keysAfter("after a start", restarted, managerProcess.pid, kiosk, manager.keys);
  await aBurst(restarted, managerProcess.pid, kiosk);
  overThePanels(kiosk);
  await arabicLayoutExit(kiosk, managerProcess.pid);
} catch (error) {
  fail(said(error.message));
  if (kiosk) console.log(`--- the program's standard error ---\n${kiosk.run.stderr}`);
} finally {
  if (kiosk) await stopKiosk(kiosk);
  managerProcess?.kill();
  if (existsSync(work)) rmSync(work, { recursive: true, force: true });
}
process.exit(failures() ? 1 : 0);

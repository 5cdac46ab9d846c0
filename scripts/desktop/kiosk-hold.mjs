// The locked kiosk against the window manager, the page's process killed under it, and a second
// start on the club's file. Under openbox with its stock key bindings and another program's
// window open beside the kiosk:
// - every key of the manager that leads elsewhere (the desktop, another window, another desktop,
//   the window menu, full screen) reaches the kiosk instead, and the kiosk stays mapped, full
//   screen, the active window and on the desktop shown; so it does after what the manager does
//   from outside (shows the desktop, activates the other window, minimises, moves or sends the
//   kiosk to another desktop);
// - the page's process killed comes back on the kiosk (how soon is reported; make bench keeps
//   it), and after its third end in a minute the window shows why, with a "Reload" button that brings the kiosk back;
// - the exit dialog's password ends the hold: the manager's keys work again; without the lock, the
//   page's process killed brings the page back where it was;
// - a second start brings the running window to the front and ends; a start while another
//   program still holds the file (as one does while it closes) shows the mark, waits, and starts.
//
//     node scripts/desktop/kiosk-hold.mjs <zarvo>
//
// Run by scripts/test-desktop.sh, which gives it a virtual display with openbox; it makes a
// home of its own for the program.
import { spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startProgram, sweepChecks } from "./webdriver.mjs";
import {
  MANAGER, activeWindow, held, heldState, kioskState, lockKiosk, onKiosk, probe, sameWindow, sleep, startByHand, startInspected,
  tool, typeExitPassword, visibleWindowsOf, waitUntil, xprop,
} from "./kiosk-screen.mjs";
import { showNeighbour } from "./screen.mjs";

const [binary] = process.argv.slice(2);
if (!binary) {
  console.error("usage: kiosk-hold.mjs <zarvo>");
  process.exit(2);
}

const { check, fail, failures } = sweepChecks();

// ---- The screen, as the window manager has it ----

// The manager handles what it is sent in order: once it has named a window after a title just
// given, whatever was sent before that has been done.
let barriers = 0;
async function afterTheManager(window) {
  const name = `zarvo-barrier-${++barriers}`;
  tool("xdotool", "set_window", "--name", name, window);
  await waitUntil(() => xprop("-id", window, "_NET_WM_VISIBLE_NAME").includes(`"${name}"`),
                  "the window manager to catch up");
}

/**
 * What the window manager does to a window's properties (or the screen's, with "-root"), as
 * `xprop -spy` reports it. `changes()` gives every value reported since the last call (the first
 * call: the values at the start): a mark property set on the window at the call is reported
 * after everything before it.
 */
function watchProperties(target, names) {
  const mark = "ZARVO_TEST_MARK";
  // Set once before the watch starts: xprop watches only a property whose name the display knows.
  tool("xprop", ...target, "-f", mark, "8s", "-set", mark, "0");
  const child = spawn("xprop", [...target, "-spy", ...names, mark], { stdio: ["ignore", "pipe", "ignore"] });
  let text = "";
  let marks = 0;
  child.stdout.on("data", (chunk) => (text += chunk));
  return {
    async changes() {
      const line = `${mark}(STRING) = "${++marks}"\n`;
      tool("xprop", ...target, "-f", mark, "8s", "-set", mark, String(marks));
      await waitUntil(() => text.includes(line), "the watch of the window manager's changes");
      const reported = text.slice(0, text.indexOf(line)).split("\n").filter((entry) => entry && !entry.startsWith(mark));
      text = text.slice(text.indexOf(line) + line.length);
      return reported;
    },
    stop: () => child.kill(),
  };
}

// ---- Processes ----

function childrenOf(pid) {
  return readdirSync("/proc").filter((entry) => /^\d+$/.test(entry)).map(Number).filter((child) => {
    try {
      const stat = readFileSync(`/proc/${child}/stat`, "utf8");
      return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]) === pid;
    } catch {
      return false;
    }
  });
}

const commandName = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
};

function webProcessOf(program) {
  const found = childrenOf(program).filter((child) => commandName(child).startsWith("WebKitWebProces"));
  if (found.length !== 1) throw new Error(`${found.length} web processes of the program were found where one was expected`);
  return found[0];
}

// ---- The steps ----

// The manager's keys that lead away from a window, as a member would press them. Each is
// followed by a harmless key: once the page has that one, the key before it went to the kiosk
// too, not to the manager.
const managerKeys = [
  { keys: ["super+d"], what: "Super+D (show the desktop)" },
  { keys: ["alt+Tab"], what: "Alt+Tab (the next window)" },
  { keys: ["alt+Escape"], what: "Alt+Escape (lower the window)" },
  { keys: ["alt+space", "i"], what: "Alt+Space, then Iconify from the window menu" },
  { keys: ["ctrl+alt+Left"], what: "Ctrl+Alt+← (the desktop to the left)" },
  { keys: ["ctrl+alt+Right"], what: "Ctrl+Alt+→ (the desktop to the right)" },
  { keys: ["shift+alt+Right"], what: "Shift+Alt+→ (send the window to the next desktop)" },
  { keys: ["super+F2"], what: "Super+F2 (the second desktop)" },
  { keys: ["F11"], what: "F11" },
];

async function pressManagerKeys(program, kiosk) {
  await program.run(`window.zarvoKeys = [];
                     addEventListener("keydown", (event) => window.zarvoKeys.push(event.key), true); return true;`);
  // Any move of the manager shows in these, even one the kiosk undoes at once.
  const screen = watchProperties(["-root"], ["_NET_ACTIVE_WINDOW", "_NET_CURRENT_DESKTOP", "_NET_SHOWING_DESKTOP"]);
  const window = watchProperties(["-id", kiosk], ["_NET_WM_STATE", "_NET_WM_DESKTOP"]);
  try {
    const atRest = [...(await screen.changes()), ...(await window.changes())];
    for (const [index, { keys, what }] of managerKeys.entries()) {
      for (const key of keys) tool("xdotool", "key", key);
      // A marker per key: Shift, pressed alone, does nothing on the kiosk.
      tool("xdotool", "key", "shift");
      await program.waitFor(`return window.zarvoKeys.filter((key) => key === "Shift").length >= arguments[0]`,
                            `the kiosk to receive the key after ${what}`, 15_000, [index + 1]);
      const moved = [...(await screen.changes()), ...(await window.changes())].filter((value) => !atRest.includes(value));
      const state = kioskState(kiosk);
      check(moved.length === 0 && held(state) && (await program.run(onKiosk)),
            `${what} reaches the locked kiosk, not the window manager`, [...moved, JSON.stringify(state)]);
    }
  } finally {
    screen.stop();
    window.stop();
  }
}

// What the manager does from outside, which no grab can stop: the kiosk comes back each time.
async function actFromOutside(program, kiosk, neighbour) {
  const actions = [
    { act: () => tool("wmctrl", "-k", "on"), what: "the manager shows the desktop" },
    { act: () => tool("wmctrl", "-i", "-a", neighbour), what: "the manager activates the other program's window" },
    { act: () => tool("xdotool", "windowminimize", kiosk), what: "the manager minimises the kiosk" },
    { act: () => tool("wmctrl", "-s", "1"), what: "the manager goes to the second desktop" },
    { act: () => tool("wmctrl", "-i", "-r", kiosk, "-t", "2"), what: "the manager moves the kiosk to the third desktop" },
    { act: () => tool("wmctrl", "-i", "-r", kiosk, "-b", "remove,above"), what: "the manager takes the kiosk out of the top layer" },
    // Back where the other program's window is, for what follows the exit.
    { act: () => tool("wmctrl", "-s", "0"), what: "the manager goes back to the first desktop" },
  ];
  for (const { act, what } of actions) {
    act();
    await afterTheManager(neighbour);
    const state = await heldState(kiosk, `the kiosk back after ${what}`);
    const refused = probe("grab-refused", kiosk, "500");
    check(held(state) && typeof refused === "number" && (await program.run(onKiosk)),
          `when ${what}, the kiosk comes back in front, and another program's grab is refused`,
          [JSON.stringify(state), `grab: ${refused}`]);
  }
}

function killWebProcess(pid) {
  process.kill(webProcessOf(pid), "SIGKILL");
  return Date.now();
}

// WebDriver ends a session whose page's process died; once it has, a new one looks at the page.
async function sessionAfterCrash(driver, program) {
  await waitUntil(() => program.url().then(() => false, (error) => /invalid session id/.test(error.message)),
                  "the session to end with the page's process");
  return waitUntil(() => startProgram(driver, binary, { anyPage: true }).catch(() => null), "a new session on the program",
                   30_000);
}

async function pageComesBack(driver, program, run, kiosk) {
  const pid = run.child.pid;
  const kills = [];
  // Twice: each time the kiosk comes back, its window held throughout. How soon is reported,
  // not held to: a busy machine is slower.
  for (const time of ["first", "second"]) {
    const killed = killWebProcess(pid);
    kills.push(killed);
    program = await sessionAfterCrash(driver, program);
    await program.waitFor(onKiosk, `the kiosk after the ${time} kill of the page's process`, 30_000);
    const took = Date.now() - killed;
    const state = kioskState(kiosk);
    check(held(state) && run.status === null,
          `the page's process killed (${time} time) under the locked kiosk: the kiosk is back (in ${took} ms), held all along`,
          [JSON.stringify(state)]);
  }
  check(/the page's process ended \(it crashed\); the page starts again at zarvo:\/\/app\/kiosk\n/.test(run.stderr),
        "each end is logged with its reason and where the page starts again",
        [run.stderr.trim()]);
  // A third end within the minute: the window says so instead of starting the page again.
  kills.push(killWebProcess(pid));
  program = await sessionAfterCrash(driver, program);
  const stopped = await program.waitFor(`const page = document.body?.innerText ?? "";
      return page.includes("Reload") && page.includes("تحميل تاني") ? page : null;`, "the page that says the screen stopped", 30_000);
  check(/stopped three times within a minute: it stopped unexpectedly/.test(stopped) && /وقفت ٣ مرات/.test(stopped) &&
        held(kioskState(kiosk)) && run.status === null,
        "a third end within a minute: a page in both languages says why, the window still held", [stopped]);
  await program.clickXPath('//button[normalize-space()="Reload"]');
  await program.waitFor(onKiosk, "the kiosk after Reload", 30_000);
  check(held(kioskState(kiosk)), "its Reload button brings the locked kiosk back");
  return { program, kills };
}

// Without the kiosk lock, the page comes back where it was. Three ends in a minute would show
// the page that says why: this one comes once only the last of the three before is within the
// minute.
async function pageComesBackWhereItWas(driver, program, run, kiosk, kills) {
  const path = await program.run("return location.pathname");
  await sleep(Math.max(0, kills.at(-2) + 61_000 - Date.now()));
  killWebProcess(run.child.pid);
  program = await sessionAfterCrash(driver, program);
  const back = await program.waitFor(`return document.readyState === "complete" && !!document.querySelector("main") &&
                                             location.pathname`, "the page after the kill without the kiosk", 30_000)
    .catch(() => null);
  const state = kioskState(kiosk);
  check(back === path && !state.fullScreen && !state.onEveryDesktop,
        `the page's process killed without the kiosk: the page comes back where it was (${back}), the window as it was`,
        [JSON.stringify(state)]);
  return program;
}

async function holdEnds(program, kiosk, neighbour) {
  await typeExitPassword(program, MANAGER.password);
  await program.waitFor(`return location.pathname === "/checkin"`, "the check-in page after the exit");
  const state = await waitUntil(() => {
    const now = kioskState(kiosk);
    return !now.fullScreen && !now.above && !now.onEveryDesktop ? now : null;
  }, "the window let go").catch(() => kioskState(kiosk));
  check(!state.fullScreen && !state.above && !state.onEveryDesktop,
        "the exit dialog's password ends the hold: out of full screen, not kept above, on one desktop", [JSON.stringify(state)]);
  // The keyboard is free again: the manager's Alt+Tab reaches the other program.
  tool("xdotool", "key", "alt+Tab");
  const switched = await waitUntil(() => sameWindow(activeWindow(), neighbour), "Alt+Tab to reach the window manager")
    .catch(() => false);
  check(switched, "after the exit, Alt+Tab goes to the window manager again");
}

async function secondStarts(env, run, kiosk, neighbour, lockFile) {
  tool("wmctrl", "-i", "-a", neighbour);
  await waitUntil(() => sameWindow(activeWindow(), neighbour), "the other program's window in front");
  const second = startByHand(binary, env);
  await second.ended;
  const inFront = await waitUntil(() => sameWindow(activeWindow(), kiosk), "the running window in front").catch(() => false);
  check(second.status === 1 && /is already open in another window, brought to the front/.test(second.stderr) && inFront,
        "a second start brings the running window to the front and ends", [`status ${second.status}`, second.stderr.trim()]);

  // A program that holds the file but no longer answers (one that is closing) is waited for.
  run.child.kill("SIGTERM");
  await run.ended;
  const closing = spawn("flock", ["--exclusive", "-o", lockFile, "-c", "echo held; exec sleep 600"],
                        { detached: true, stdio: ["ignore", "pipe", "ignore"] });
  await new Promise((resolve) => closing.stdout.once("data", resolve));
  const third = startByHand(binary, env);
  let mark = [];
  try {
    mark = await waitUntil(() => {
      const shown = visibleWindowsOf(third.child.pid);
      return shown.length && /"Zarvo"/.test(xprop("-id", shown[0], "WM_NAME")) ? shown : null;
    }, "the program's mark while the file is held", 30_000);
  } catch (error) {
    fail(error.message);
  }
  check(mark.length === 1 && third.status === null && /held by a program that is closing; waiting/.test(third.stderr),
        "a start while another program holds the file shows the mark and waits", [third.stderr.trim()]);
  process.kill(-closing.pid, "SIGKILL");
  const started = await waitUntil(() => {
    const shown = visibleWindowsOf(third.child.pid);
    return shown.length === 1 && !sameWindow(shown[0], mark[0]) ? shown[0] : null;
  }, "the window once the file is free", 60_000).catch(() => null);
  check(started !== null && third.status === null, "once the file is free, the waiting start opens its window");
  third.child.kill("SIGTERM");
  await third.ended;
  check(third.status === 0, `it then closes as any other (status ${third.status})`);
}

let driver;
let program;
let run;
let neighbour;
const home = mkdtempSync(join(tmpdir(), "zarvo-kiosk-hold-"));
const env = { ...process.env, HOME: home };
try {
  // Another program's window, for the manager's keys to lead to.
  const shown = showNeighbour("zarvo-neighbour", "-geometry", "420x160+40+40");
  neighbour = shown.child;
  const neighbourWindow = await shown.window;

  ({ run, driver, program } = await startInspected(binary, env));
  await lockKiosk(program);
  const kiosk = await waitUntil(() => visibleWindowsOf(run.child.pid).at(-1), "the program's window");
  const state = await heldState(kiosk);
  check(held(state), "the locked kiosk is full screen, above every window, on every desktop and in front", [JSON.stringify(state)]);

  await pressManagerKeys(program, kiosk);
  await actFromOutside(program, kiosk, neighbourWindow);
  let kills;
  ({ program, kills } = await pageComesBack(driver, program, run, kiosk));
  await holdEnds(program, kiosk, neighbourWindow);
  program = await pageComesBackWhereItWas(driver, program, run, kiosk, kills);
  await secondStarts(env, run, kiosk, neighbourWindow, join(home, ".local/share/com.lorvexa.app/zarvo.db.lock"));
} catch (error) {
  fail(error.message);
  if (driver) console.log(`--- WebKitWebDriver log ---\n${driver.log}`);
  if (run) console.log(`--- the program's standard error ---\n${run.stderr}`);
} finally {
  if (run?.status === null) run.child.kill("SIGTERM");
  await run?.ended;
  await driver?.stop();
  neighbour?.kill();
  rmSync(home, { recursive: true, force: true });
}
process.exit(failures() ? 1 : 0);

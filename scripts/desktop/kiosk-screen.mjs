// The locked kiosk as the desktop tests see it from outside: the window manager's word on its
// window, the program started by hand and driven through its inspector, and the exit dialog.
import { connect } from "node:net";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { activeWindow, sameWindow, startByHand, tool, waitUntil, xprop } from "./screen.mjs";
import { freePort, startDriver, startProgram } from "./webdriver.mjs";

export { activeWindow, sameWindow, sleep, startByHand, tool, visibleWindowsOf, waitUntil, xprop } from "./screen.mjs";
export const MANAGER = { fullName: "Mona Adel", email: "mona@club.test", password: "strong-pass-1" };

// Another client of the display (x-probe.py), run by ZARVO_PYTHON: a Python with python3-xlib.
const probeScript = join(dirname(fileURLToPath(import.meta.url)), "x-probe.py");
export const probe = (...args) => JSON.parse(tool(process.env.ZARVO_PYTHON || "python3", probeScript, ...args));

const cardinal = (text) => Number(/=\s*(\d+)/.exec(text)?.[1] ?? NaN);
const allDesktops = 0xffffffff;

/** What a member at the kiosk would see of it: shown, full screen, in front, on this desktop. */
export function kioskState(window) {
  const states = xprop("-id", window, "_NET_WM_STATE");
  const desktop = cardinal(xprop("-id", window, "_NET_WM_DESKTOP"));
  const current = cardinal(xprop("-root", "_NET_CURRENT_DESKTOP"));
  return {
    mapped: /Map State: IsViewable/.test(tool("xwininfo", "-id", window)),
    fullScreen: states.includes("_NET_WM_STATE_FULLSCREEN"),
    hidden: states.includes("_NET_WM_STATE_HIDDEN"),
    above: states.includes("_NET_WM_STATE_ABOVE"),
    active: sameWindow(activeWindow(), window),
    onEveryDesktop: desktop === allDesktops,
    onThisDesktop: desktop === allDesktops || desktop === current,
  };
}

/**
 * Held as the kiosk holds: with `above` false, "kept above" is not asked of the manager's record
 * (one that drops it while a window is full screen, or keeps its own layers instead).
 */
export const held = (state, { above = true } = {}) =>
  state.mapped && state.fullScreen && !state.hidden && (state.above || !above) && state.active && state.onEveryDesktop;

/** The kiosk's state once it is held, or as it is when it does not come to be. */
export const heldState = (kiosk, what = "the locked kiosk held", { above = true } = {}) =>
  waitUntil(() => {
    const now = kioskState(kiosk);
    return held(now, { above }) && now.onThisDesktop ? now : null;
  }, what).catch(() => kioskState(kiosk));

/**
 * The program started by hand and driven through its inspector's address, so that a session
 * ended by a crash of the page's process can be followed by another on the same program.
 * `whenStarted` is given the program's run as soon as it is started.
 */
export async function startInspected(binary, env, whenStarted = () => {}) {
  const inspector = `127.0.0.1:${await freePort()}`;
  const run = startByHand(binary, { ...env, WEBKIT_INSPECTOR_SERVER: inspector });
  await whenStarted(run);
  await waitUntil(() => {
    const [host, port] = inspector.split(":");
    return new Promise((resolve) => {
      const socket = connect(Number(port), host, () => resolve(socket.end() && true));
      socket.on("error", () => resolve(false));
    });
  }, "the program's inspector", 60_000);
  const driver = await startDriver({ cwd: env.HOME, env, target: inspector });
  return { run, driver, program: await startProgram(driver, binary) };
}

export const onKiosk = `return location.pathname === "/kiosk" && !!document.querySelector("[data-testid=kiosk-clock]")`;

/** The first manager made on a fresh club, signed in, and the kiosk opened and locked: its token. */
export async function lockKiosk(program) {
  const { token } = await program.runAsync(`await window.__ZARVO__.invoke("set_language", { lang: "en" });
      return window.__ZARVO__.invoke("create_first_admin", { req: arguments[0] });`, [MANAGER]);
  await program.run(`localStorage.setItem("auth_token", arguments[0]); localStorage.setItem("kz_lang", "en");
                     location.assign("/kiosk"); return true;`, [token]);
  await program.waitFor(onKiosk, "the kiosk");
  await program.waitFor(`return window.__ZARVO__.invoke("get_kiosk_lock", { token: arguments[0] })`, "the kiosk locked",
                        30_000, [token]);
  return token;
}

export const exitPasswordField = `document.querySelector('[role="dialog"] input[type="password"]')`;

async function openExitDialog(program) {
  await program.clickXPath('//header//button[@aria-label="خروج" or @aria-label="Exit"]');
  await program.waitFor(`return !!${exitPasswordField}`, "the exit dialog");
}

export async function typeExitPassword(program, password) {
  await openExitDialog(program);
  const field = '//*[@role="dialog"]//input[@type="password"]';
  // On a busy machine a key can go astray: the field is read back, and typed again.
  for (let attempt = 0; ; attempt++) {
    await program.typeXPath(field, password);
    if ((await program.run(`return ${exitPasswordField}?.value`)) === password) break;
    if (attempt === 2) throw new Error("the password did not take in the exit dialog");
  }
  await program.clickXPath('//*[@role="dialog"]//button[@type="submit"]');
}

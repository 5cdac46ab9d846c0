// The layout sweep in the desktop window: every page of the sidebar and every tab of a page in
// tabs, in Arabic and English, at the smallest window the program allows and at the usual one,
// on the club the browser sweep makes. Nothing of a page may be wider than its box, and nothing
// may scroll sideways but a table's own body. Then the kiosk in Arabic at the smallest window:
// its crowd meter whole above the leaderboard, and the window's title its own.
//
//     node scripts/desktop/layout-sweep.mjs <zarvo> [--shots <folder>]
//
// Run by scripts/test-desktop-layout.sh, which gives it a virtual display, a home of its own and
// ZARVO_DEVSERVER (the club is made through the development server, then opened by the program).
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { MANAGER, stopServers } from "../../ui/e2e/harness.mjs";
import { languages, windowSizes } from "../../ui/e2e/layout-support.mjs";
import { kioskCrowdCut, layOutWholePage, noonZone, sidewaysOverflow, smallClub } from "../../ui/e2e/layout-sweep-support.mjs";
import { startDriver, startProgram, sweepChecks } from "./webdriver.mjs";

const [binary, ...options] = process.argv.slice(2);
const shotsAt = options.indexOf("--shots");
const shots = shotsAt >= 0 ? options[shotsAt + 1] : null;
if (!binary) {
  console.error("usage: layout-sweep.mjs <zarvo> [--shots <folder>]");
  process.exit(2);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const languageName = { ar: "Arabic", en: "English" };
const { check, fail, failures } = sweepChecks();

/**
 * In the page: counts the commands in flight (through the window's bridge, or over HTTP should
 * a reply come that way) and notes when the page last changed, so the sweep can tell when a
 * screen has settled without waiting a fixed time.
 */
function watchPage() {
  if (window.__sweep) return true;
  const state = { inflight: 0, changedAt: performance.now() };
  Object.defineProperty(window, "__sweep", { value: state });
  const touch = () => (state.changedAt = performance.now());
  new MutationObserver(touch).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  const track = (promise) => {
    state.inflight++;
    touch();
    const done = () => {
      state.inflight--;
      touch();
    };
    promise.then(done, done);
  };
  const channel = window.webkit?.messageHandlers?.zarvo;
  if (channel) {
    const post = channel.postMessage.bind(channel);
    channel.postMessage = (message) => {
      const reply = post(message);
      track(reply);
      return reply;
    };
  }
  const send = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const reply = send(input, init);
    if (/invoke/.test(input instanceof Request ? input.url : String(input))) track(reply.then((answer) => answer.clone().arrayBuffer()));
    return reply;
  };
  return true;
}

const settledScript = "return !!window.__sweep && window.__sweep.inflight === 0 && performance.now() - window.__sweep.changedAt >= 300";

/** Waits until no command is in flight and the page has not changed for a moment. */
async function settle(program, where) {
  try {
    await program.waitFor(settledScript, "the page to settle", 30_000);
  } catch {
    // A page that keeps changing (a clock) is measured as it stands.
    console.log(`note: ${where} did not settle within 30 s; measured as it stands`);
  }
}

const slug = (text) => text.replace(/^\//, "").replace(/[^\p{L}\p{N}]+/gu, "-").replace(/^-|-$/g, "") || "dashboard";

async function shoot(program, name) {
  if (!shots) return;
  writeFileSync(join(shots, `${name}.png`), await program.screenshot());
}

/** Sets the window's size and waits until the page sees it; returns the page's viewport. */
async function sizeWindow(program, size) {
  // A window the program holds full screen may refuse another size; it is measured as it is.
  await program.setWindowSize(size.width, size.height).catch((error) => console.log(`note: ${error.message}`));
  const fits = `return innerWidth === ${size.width} && innerHeight === ${size.height}`;
  await program.waitFor(fits, `a ${size.width} × ${size.height} viewport`, 10_000).catch(() => undefined);
  return program.run("return { width: innerWidth, height: innerHeight }");
}

/** Opens `path` in `lang` as a fresh page load, signed in, with the page watched. */
async function openPage(program, path, lang, ready, what) {
  await program.run(`window.zarvoOldPage = true; location.assign(arguments[0]); return true;`, [`${path}?lang=${lang}`]);
  await program.waitFor(`return !window.zarvoOldPage && document.documentElement.lang === arguments[0] && (${ready})`, what, 60_000, [lang]);
  await program.run(`return (${watchPage.toString()})()`);
}

async function sweep(program, lang, size) {
  const where = `${languageName[lang]} ${size.width} × ${size.height}`;
  await openPage(program, "/", lang, `!!document.querySelector("aside.app-sidebar a[href='/members']")`, `the sidebar in ${where}`);
  const paths = await program.run(`return [...new Set([...document.querySelectorAll("aside.app-sidebar a[href^='/']")]
      .map((link) => link.getAttribute("href")))]`);
  if (paths.length < 20) throw new Error(`${where}: the sidebar lists only ${paths.join(" ")}`);
  const failures = [];
  let looked = 0;
  const measure = async (name) => {
    await settle(program, `${name} (${where})`);
    await program.call(layOutWholePage);
    const { found, tables } = await program.call(sidewaysOverflow);
    looked++;
    if (found.length) failures.push(`${name}:`, ...found.map((line) => `  ${line}`));
    for (const table of tables) console.log(`note: ${where} ${name}: ${table} (a table's own scrolling body)`);
    await shoot(program, `${lang}-${size.width}x${size.height}-${slug(name)}`);
  };
  for (const path of paths) {
    await program.click(`aside.app-sidebar a[href="${path}"]`);
    const area = `document.querySelector('main > div[data-path="${path}"]')`;
    await program.waitFor(`return !!${area}?.querySelector("h1, h2")`, `the page ${path} in ${where}`);
    await measure(path);
    // A page in tabs (the reports, the cashbox, the messages) is measured on each of them.
    const tabs = await program.run(`return [...${area}.querySelectorAll('[role="tab"]')].map((tab) => tab.textContent.trim())`);
    for (const [index, name] of tabs.entries()) {
      const selected = `${area}.querySelectorAll('[role="tab"]')[${index}]`;
      if (await program.run(`return ${selected}.getAttribute("aria-selected") === "true"`)) continue;
      await program.run(`document.querySelectorAll("[data-sweep-tab]").forEach((tab) => tab.removeAttribute("data-sweep-tab"));
                         ${selected}.setAttribute("data-sweep-tab", ""); return true;`);
      await program.click("[data-sweep-tab]");
      await program.waitFor(`return ${selected}?.getAttribute("aria-selected") === "true"`, `the tab ${name} of ${path} in ${where}`);
      await measure(`${path} › ${name}`);
    }
  }
  check(failures.length === 0, `${where}: ${looked} pages and tabs, none wider than its box nor scrolling sideways`, failures);
}

/** The kiosk in Arabic at the smallest window: the crowd meter whole, and the title its own. */
async function kiosk(program, token) {
  const size = windowSizes[0];
  await openPage(program, "/kiosk", "ar", `!!document.querySelector("[data-testid=kiosk-clock]")`, "the Arabic kiosk");
  // The locked kiosk may take the whole screen; it is measured in the window it has.
  const viewport = await sizeWindow(program, size);
  const where = `the Arabic kiosk at ${viewport.width} × ${viewport.height}`;
  if (viewport.width !== size.width || viewport.height !== size.height) {
    console.log(`note: the kiosk's window is ${viewport.width} × ${viewport.height}, not ${size.width} × ${size.height}`);
  }
  await program.waitFor(`return document.querySelectorAll("[data-testid=crowd-best-hour]").length > 0
                           && !!document.querySelector("[data-testid=crowd-peak]")`, "the crowd meter's hours");
  await settle(program, where);
  // The meter is fitted to the room the board leaves it once both are laid out.
  let meter = null;
  for (let attempt = 0; attempt < 50; attempt++) {
    meter = await program.call(kioskCrowdCut);
    if (meter && meter.faults.length === 0) break;
    await sleep(100);
  }
  await shoot(program, `ar-${viewport.width}x${viewport.height}-kiosk`);
  check(meter && meter.faults.length === 0, `${where}: the crowd meter is whole above the leaderboard, drawn at ${meter?.scale} of its size`,
        meter?.faults ?? ["no crowd meter"]);
  const name = await program.run(`return document.querySelector("header [dir=auto][title]")?.getAttribute("title")`);
  check((await program.title()) === name, `${where}: the window's title is the app name alone ("${name}")`);
  // Any other address is led back to the locked kiosk, which names the window again.
  await openPage(program, "/", "ar", `location.pathname === "/kiosk" && !!document.querySelector("[data-testid=kiosk-clock]")`,
                 "the kiosk after going to the dashboard");
  await program.waitFor(`return document.title === arguments[0]`, "the kiosk's title", 10_000, [name]).catch(() => undefined);
  check((await program.title()) === name, `the kiosk reached from the dashboard's address names the window "${name}"` +
        ` (it reads "${await program.title()}")`);
  const unlocked = await program.runAsync(`return window.__ZARVO__.invoke("unlock_kiosk", { token: arguments[0], password: arguments[1] })`,
                                          [token, MANAGER.password]);
  if (unlocked !== true) throw new Error("the kiosk's lock was not lifted");
}

let driver;
let program;
const started = Date.now();
try {
  if (shots) mkdirSync(shots, { recursive: true });
  const club = await smallClub();
  // One program per club file: the development server that made it ends first, and the
  // desktop program opens the same folder.
  await new Promise((resolve) => {
    club.server.child.once("exit", resolve);
    club.server.child.kill();
  });
  console.log(`note: the club was made in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  // The window keeps the time of a zone where it is about noon, so that the kiosk's crowd meter
  // shows all it can.
  driver = await startDriver({ cwd: club.server.dir, env: { ...process.env, TZ: noonZone() } });
  program = await startProgram(driver, binary);
  check(await program.runAsync(`return window.__ZARVO__.invoke("needs_setup", {}).then((needed) => needed === false)`),
        "the program opens the club made by the development server");
  await program.run(`localStorage.setItem("auth_token", arguments[0]); return true;`, [club.token]);
  for (const size of windowSizes) {
    const viewport = await sizeWindow(program, size);
    check(viewport.width === size.width && viewport.height === size.height,
          `the window is set to ${size.width} × ${size.height} (the page sees ${viewport.width} × ${viewport.height})`);
    for (const lang of languages) await sweep(program, lang, size);
  }
  await kiosk(program, club.token);
} catch (error) {
  fail(error.message);
  if (driver) console.log(`--- WebKitWebDriver log ---\n${driver.log}`);
} finally {
  await program?.close().catch(() => undefined);
  await driver?.stop();
  stopServers();
}
console.log(`note: the sweep took ${((Date.now() - started) / 1000).toFixed(1)} s`);
process.exit(failures() ? 1 : 0);

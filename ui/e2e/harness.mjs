// What the browser tests share: zarvo-devserver on a fresh database in its own
// folder, calling its commands directly to set a scene up, Chromium pages signed
// in to it, and a page clock the tests move themselves.
//
// Nothing here waits a fixed time. Whatever leaves the screen by itself (a toast,
// the kiosk's result card, the station's repeat window) is held by stopping the
// page's clock, so a busy machine cannot make a test miss it.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

// The server runs in a folder of its own, so a relative path is taken from here, now.
export const devserverPath = process.env.ZARVO_DEVSERVER ? resolve(process.env.ZARVO_DEVSERVER) : "";
export const skipWithoutDevserver = existsSync(devserverPath)
  ? false
  : `zarvo-devserver not built yet (looked for "${devserverPath}")`;

// The club's calendar: where a page gives no offset the back end reads "today" at UTC+2, so
// these tests and their pages keep that zone too, whatever the machine's own. Otherwise,
// between 22:00 and midnight UTC, a page's today would be the server's yesterday.
export const clubTimeZone = "Etc/GMT-2";
process.env.TZ = clubTimeZone;

// Starting a server and loading a page can take long on a loaded machine; a state that
// does come is waited for this long before a test gives up.
const patienceMs = 60_000;

const servers = [];

/**
 * A devserver on a fresh empty database in its own folder; `extraArgs` go on its command line
 * (such as `--wa-base-url`). `server.links` collects the links the page asked to open, in order.
 */
export async function startServer(extraArgs = []) {
  const dir = mkdtempSync(join(tmpdir(), "zarvo-e2e-"));
  writeFileSync(join(dir, "zarvo.db"), "");
  const child = spawn(devserverPath, ["--port", "0", ...extraArgs], { cwd: dir, stdio: ["ignore", "pipe", "pipe"] });
  const server = { child, dir, url: "", links: [] };
  servers.push(server);
  let pendingLine = "";
  child.stdout.on("data", (chunk) => {
    const lines = (pendingLine + chunk).split("\n");
    pendingLine = lines.pop();
    for (const line of lines) if (line.startsWith("open_external: ")) server.links.push(line.slice("open_external: ".length));
  });
  server.url = await new Promise((resolveUrl, reject) => {
    let output = "";
    const timer = setTimeout(() => reject(new Error(`devserver did not start: ${output}`)), patienceMs);
    const fail = (error) => {
      clearTimeout(timer);
      reject(error);
    };
    const read = (chunk) => {
      output += chunk;
      const match = output.match(/listening on (http:\/\/127\.0\.0\.1:\d+)/);
      if (match) {
        clearTimeout(timer);
        resolveUrl(match[1]);
      }
    };
    child.stdout.on("data", read);
    child.stderr.on("data", read);
    child.on("error", fail);
    child.on("exit", (code) => fail(new Error(`devserver exited (${code}): ${output}`)));
  });
  return server;
}

/** Ends every devserver this file started and removes its folder. */
export function stopServers() {
  for (const server of servers.splice(0)) {
    server.child.kill();
    rmSync(server.dir, { recursive: true, force: true });
  }
}

export async function invoke(server, name, args = {}) {
  const response = await fetch(`${server.url}/invoke/${name}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(args),
  });
  const answer = await response.json();
  if (!answer.ok) throw new Error(`${name}: ${answer.error}`);
  return answer.value;
}

/** The club's manager, made on the first run; most tests sign in as this account. */
export const MANAGER = { fullName: "Mona Adel", email: "mona@club.test", password: "strong-pass-1" };

/**
 * A devserver on a fresh database past its first run: the interface language chosen and
 * `manager` made the first manager, with a token of that manager's own sign-in; `serverArgs`
 * as for `startServer`.
 */
export async function openClub(manager, { language = "en", serverArgs = [] } = {}) {
  const server = await startServer(serverArgs);
  await invoke(server, "set_language", { lang: language });
  await invoke(server, "create_first_admin", { req: manager });
  const { token } = await invoke(server, "login", { req: { email: manager.email, password: manager.password } });
  return { server, token };
}

/** The machine's local date `daysFromToday` days from now, as "YYYY-MM-DD": the club's day, not UTC's. */
export function localDateText(daysFromToday = 0) {
  const day = new Date();
  day.setDate(day.getDate() + daysFromToday);
  const pad = (n) => String(n).padStart(2, "0");
  return `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
}

/** This month so far as a printout or an export names it: "2026-03-01_2026-03-18", the day alone on the 1st. */
export function monthSoFarText() {
  const today = localDateText(0);
  const first = `${today.slice(0, 8)}01`;
  return first === today ? today : `${first}_${today}`;
}

/** Registers `member` as the front desk's form does, with none of the referral, lead or gift extras. */
export function addMember(server, token, member, paymentMethod = null) {
  return invoke(server, "add_member", { token, member, paymentMethod, referredBy: null, leadId: null, giftCode: null });
}

/** Adds a package; what `plan` leaves out is a plain one: no notes, on sale, no sessions, no freezing. */
export function addPackage(server, token, plan) {
  return invoke(server, "add_package", {
    token,
    package: { notes: null, createdAt: 1, active: 1, sessions: 0, maxFreezeDays: 0, ...plan },
  });
}

/**
 * Adds a role holding `keys` and a staff account `{ fullName, email, password }` with only that
 * role, seeing the members of `genderScope` ("male", "female", or every gender).
 */
export async function addStaff(server, token, account, roleName, keys, genderScope = "all") {
  const roleId = await invoke(server, "add_role", { token, name: roleName, description: null, copyFrom: null });
  await invoke(server, "update_role_permissions", { token, roleId, keys });
  await invoke(server, "add_user", {
    token,
    user: {
      email: account.email, fullName: account.fullName, phone: null, password: account.password,
      roleIds: [roleId], isSuperAdmin: false, active: true, genderScope,
    },
  });
  return roleId;
}

/**
 * `extraArgs`: more Chromium switches, such as the fake camera's. `scrollBars`: draw scroll bars
 * as a window does (headless Chromium hides them, and with them the width they take).
 */
export function launchBrowser(extraArgs = [], { scrollBars = false } = {}) {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: [
      "--no-sandbox", "--headless", "--disable-gpu", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic",
      ...extraArgs,
    ],
    ...(scrollBars ? { ignoreDefaultArgs: ["--hide-scrollbars"] } : {}),
  });
}

/**
 * A page in a browser context of its own, whose clock the test can stop (`holdClock`) and
 * move (`page.clock.runFor`). Until then the clock runs as the machine's does.
 */
export async function newPage(browser, contextOptions = {}) {
  const context = await browser.newContext({
    viewport: { width: 1366, height: 820 },
    timezoneId: clubTimeZone,
    ...contextOptions,
  });
  context.setDefaultTimeout(patienceMs);
  context.setDefaultNavigationTimeout(patienceMs);
  await context.clock.install();
  await context.addInitScript(keepSentCommands);
  return context.newPage();
}

/** Fills the sign-in form and sends it; what follows is the caller's to wait for. */
export async function submitSignIn(page, server, { email, password }) {
  await page.goto(`${server.url}/login`);
  await page.locator("#email").fill(email);
  await page.locator("#password").fill(password);
  await page.locator('form[data-testid="login-form"] button[type="submit"]').click();
}

// A sign-in per server and account, used again while the server still takes it (a page may have
// signed out): each sign-in is a bcrypt check, a quarter of a second of the server's time.
const sessions = new Map();

async function sessionOf(server, account) {
  const key = JSON.stringify([server.url, account.email, account.password]);
  const kept = sessions.get(key);
  if (kept && (await invoke(server, "check_session", { token: kept.token }).then(() => true, () => false))) return kept;
  const session = await invoke(server, "login", { req: { email: account.email, password: account.password } });
  sessions.set(key, session);
  return session;
}

/**
 * A new page signed in as one staff member, then opened at `path`. The sign-in is the back
 * end's own `login` (`sessionOf`), and the page starts with its session stored as the sign-in screen
 * leaves it; that screen has tests of its own (`submitSignIn`).
 */
export async function signedInPage(browser, server, path, account, contextOptions = {}) {
  const session = await sessionOf(server, account);
  // A kiosk opened by an earlier test stays locked until its exit dialog's password: any other
  // page starts from a club whose kiosk was left, as that dialog leaves it.
  if (!path.startsWith("/kiosk") && (await invoke(server, "get_kiosk_lock", { token: session.token }))) {
    await leaveKiosk(server, session.token, account.password);
  }
  const localStorage = [{ name: "auth_token", value: session.token }];
  if (session.defaultPassword) localStorage.push({ name: "kz_must_change_pw", value: "1" });
  const storageState = { cookies: [], origins: [{ origin: server.url, localStorage }] };
  const page = await newPage(browser, { storageState, ...contextOptions });
  await page.goto(server.url + path);
  return page;
}

/** Lifts the kiosk's lock with `password`, as the kiosk's exit dialog does. */
export async function leaveKiosk(server, token, password) {
  const opened = await invoke(server, "unlock_kiosk", { token, password });
  if (opened !== true) throw new Error("the kiosk's lock was not lifted");
}

/**
 * Stops the page's clock, a second ahead of where it stands, so nothing on screen leaves
 * or fires by itself until the test moves the clock on (`page.clock.runFor`) or lets it
 * run again (`page.clock.resume`). Hold it around what is asserted only: the toolkit's
 * own timers (focus return, lazy pages) wait too while it is held.
 */
export async function holdClock(page) {
  for (let lead = 1_000; ; lead *= 8) {
    const now = await page.evaluate(() => Date.now());
    try {
      await page.clock.pauseAt(now + lead);
      return;
    } catch (error) {
      // The clock passed that point before the request reached it; it stands still now.
      if (lead > 60_000 || !String(error?.message).includes("past")) throw error;
    }
  }
}

/**
 * Does `act` with the page's clock held and returns the text of the notification it
 * raised, then closes that notification: it cannot leave before the test has read it,
 * nor be taken for the next one.
 */
export async function toastAfter(page, act) {
  await page.locator("li.toast").evaluateAll((shown) => shown.forEach((toast) => toast.setAttribute("data-seen", "")));
  await holdClock(page);
  try {
    await act();
    const raised = page.locator("li.toast:not([data-seen])");
    await raised.waitFor();
    const text = await raised.innerText();
    // A click without the pointer: the pointer resting on a toast would hold the next one.
    await raised.getByRole("button", { name: "Close" }).dispatchEvent("click");
    await raised.waitFor({ state: "detached" });
    return text;
  } finally {
    await page.clock.resume();
  }
}

// Kept by the page itself: the browser's request events reach the test later than the
// page's next state, so a count taken from them can come up short.
function keepSentCommands() {
  const sent = [];
  Object.defineProperty(window, "__sentCommands", { value: sent });
  const send = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const address = new URL(input instanceof Request ? input.url : String(input), location.href);
    const match = address.pathname.match(/^\/invoke\/(.+)$/);
    if (match) sent.push(decodeURIComponent(match[1]));
    return send(input, init);
  };
  // A big reader's call is fetched by the page's reply worker, as the page asks it to.
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    const match = String(message?.url ?? "").match(/^\/invoke\/(.+)$/);
    if (match) sent.push(decodeURIComponent(match[1]));
    return post.call(this, message, ...rest);
  };
}

/** The names of the commands the page has sent since it was loaded, in the order it sent them. */
export function commandsSent(page) {
  return page.evaluate(() => window.__sentCommands ?? []);
}

const screenshotDir = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..", "screenshots");

/** Writes a screenshot to `screenshots/` at the repository root, with every animation at its end. */
export async function screenshot(page, name) {
  mkdirSync(screenshotDir, { recursive: true });
  await page.screenshot({ path: join(screenshotDir, `${name}.png`), animations: "disabled" });
}

/** For `page.addInitScript`: runs in every frame, the hidden print frames included, and notes
 *  each print in the top page (`window.__printed`) with the printed document's title and text
 *  instead of opening a print dialog. */
export function keepPrints() {
  window.print = () => {
    const printed = (window.top.__printed ??= []);
    printed.push({ title: document.title, text: document.body?.innerText ?? "" });
  };
}

/** The texts of the elements `locator` finds, read once the browser has laid them out. A dashboard
 *  block below the fold is skipped by layout until it nears the window, and until then its
 *  `innerText` is empty, so scrolling to it and reading at once can race the next frame. */
export async function renderedTexts(locator) {
  await locator.first().scrollIntoViewIfNeeded();
  const deadline = Date.now() + 30_000;
  for (;;) {
    const texts = (await locator.allInnerTexts()).map((text) => text.replace(/\s+/g, " ").trim());
    if (texts.length > 0 && texts.every((text) => text !== "")) return texts;
    if (Date.now() > deadline) throw new Error("the elements were never laid out");
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

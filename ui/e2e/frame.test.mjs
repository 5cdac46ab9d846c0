// Browser tests of the start-up, sign-in and frame, driving Debian's Chromium
// against zarvo-devserver on a fresh database per scenario.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/frame.test.mjs
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { invoke, skipWithoutDevserver as skip, startServer, stopServers } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const screenshotDir = resolve(here, "..", "..", "screenshots");

const chromiumArgs = [
  "--no-sandbox", "--headless", "--disable-gpu", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic",
];

/** Skips a scenario whose seeding commands have not joined the back end's command table yet. */
async function commandsMissing(t, server, names) {
  for (const name of names) {
    try {
      await invoke(server, name);
    } catch (error) {
      if (String(error.message).includes(`Command ${name} not found`)) {
        t.skip(`the back end has no ${name} command yet`);
        return true;
      }
    }
  }
  return false;
}

const ADMIN = { fullName: "Mona Adel", email: "mona@club.test", password: "strong-pass-1" };

/** A database past its first run: language chosen, manager account made. */
async function preparedServer(language = "en") {
  const server = await startServer();
  await invoke(server, "set_language", { lang: language });
  const session = await invoke(server, "create_first_admin", { req: ADMIN });
  return { server, token: session.token };
}

let browser;

async function newPage() {
  const context = await browser.newContext({ viewport: { width: 1366, height: 820 } });
  return context.newPage();
}

async function shot(page, name) {
  mkdirSync(screenshotDir, { recursive: true });
  await page.waitForTimeout(400); // let entrance animations settle
  await page.screenshot({ path: join(screenshotDir, `${name}.png`) });
}

async function signIn(page, server, email, password) {
  await page.goto(`${server.url}/login`);
  await page.locator("#email").fill(email);
  await page.locator("#password").fill(password);
  await page.locator('form[data-testid="login-form"] button[type="submit"]').click();
}

describe("front-end in the browser", { skip }, () => {
  before(async () => {
    browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: chromiumArgs });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("first run in English: language picker, first-manager form, frame", async () => {
    const server = await startServer();
    const page = await newPage();
    await page.goto(server.url + "/");
    const english = page.getByRole("radio", { name: /English/ });
    await english.waitFor();
    assert.equal(await english.getAttribute("aria-checked"), "true");
    assert.equal(await page.locator("html").getAttribute("dir"), "ltr");
    await shot(page, "language-picker");
    await page.getByRole("button", { name: "Continue" }).click();

    const form = page.locator('form[data-testid="setup-form"]');
    await form.waitFor();
    assert.equal(await page.locator("html").getAttribute("dir"), "ltr");
    await page.getByRole("heading", { name: "Welcome! Create the manager account" }).waitFor();
    await page.locator("#full-name").fill(ADMIN.fullName);
    await page.locator("#email").fill(ADMIN.email);
    await page.locator("#password").fill(ADMIN.password);
    await page.locator("#confirm").fill("something-else");
    await shot(page, "first-run-en");
    await form.locator('button[type="submit"]').click();
    await page.getByRole("alert").filter({ hasText: "Passwords don't match" }).waitFor();
    assert.equal(await invoke(server, "needs_setup"), true, "nothing was sent");

    await page.locator("#confirm").fill(ADMIN.password);
    await form.locator('button[type="submit"]').click();
    await page.locator('[data-testid="sidebar"]').first().waitFor();
    await page.getByRole("link", { name: "Members" }).waitFor();
    assert.equal(new URL(page.url()).pathname, "/");
    assert.equal(await page.evaluate(() => localStorage.getItem("last_email")), ADMIN.email);
    await shot(page, "frame-en");
    await page.close();
  });

  test("first run in Arabic lays the page out right to left", async () => {
    const server = await startServer();
    const page = await newPage();
    await page.goto(server.url + "/");
    await page.getByRole("radio", { name: /العربية/ }).click();
    const proceed = page.getByRole("button", { name: "متابعة" });
    await proceed.waitFor();
    assert.equal(await page.locator("html").getAttribute("dir"), "ltr", "the picker stays left to right");
    await proceed.click();

    const form = page.locator('form[data-testid="setup-form"]');
    await form.waitFor();
    assert.equal(await page.locator("html").getAttribute("dir"), "rtl");
    assert.equal(await page.locator("html").getAttribute("lang"), "ar");
    await page.getByRole("heading", { name: "أهلاً بيك! اعمل حساب المدير" }).waitFor();
    await page.locator("#full-name").fill("منى عادل");
    await page.locator("#email").fill(ADMIN.email);
    await page.locator("#password").fill(ADMIN.password);
    await page.locator("#confirm").fill(ADMIN.password);
    await shot(page, "first-run-ar");
    await form.locator('button[type="submit"]').click();

    const sidebar = page.locator("aside.app-sidebar");
    await sidebar.waitFor();
    await page.getByRole("link", { name: "الأعضاء" }).waitFor();
    const box = await sidebar.boundingBox();
    assert.ok(box.x > 1366 / 2, `the sidebar stands at the right in Arabic (x=${box.x})`);
    await shot(page, "frame-ar");
    await page.close();
  });

  test("sign-in errors are worded as the back end words them", async (t) => {
    const { server, token } = await preparedServer("en");
    const page = await newPage();
    await signIn(page, server, "nobody@club.test", "whatever");
    await page.getByRole("alert").filter({ hasText: "Incorrect email or password" }).waitFor();
    await signIn(page, server, ADMIN.email, "wrong-password");
    await page.getByRole("alert").filter({ hasText: "Incorrect email or password" }).waitFor();
    if (!(await commandsMissing(t, server, ["add_user"]))) {
      await invoke(server, "add_user", {
        token,
        user: { email: "gone@club.test", fullName: "Gone", phone: "", password: "gone-pass-1", roleIds: [], active: false },
      });
      await signIn(page, server, "gone@club.test", "gone-pass-1");
      await page.getByRole("alert").filter({ hasText: "This account is disabled, contact management" }).waitFor();
      await page.locator("#email").fill(ADMIN.email);
    }
    assert.equal(await page.locator("html").getAttribute("dir"), "ltr");
    const form = await page.locator('form[data-testid="login-form"]').boundingBox();
    assert.ok(form.x > 1366 / 2, "the form column stands at the end side (right) in English");
    await page.locator("#password").fill("");
    await shot(page, "sign-in-en");

    // The switch stores Arabic and reloads the page right to left.
    await page.getByRole("button", { name: "العربية" }).click();
    await page.getByRole("heading", { name: "أهلاً بيك تاني" }).waitFor();
    assert.equal(await page.locator("html").getAttribute("dir"), "rtl");
    assert.equal(await invoke(server, "get_language"), "ar");
    await page.locator("#email").fill(ADMIN.email);
    await page.locator("#password").fill("wrong-password");
    await page.locator('form[data-testid="login-form"] button[type="submit"]').click();
    await page.getByRole("alert").filter({ hasText: "البريد الإلكتروني أو كلمة المرور غير صحيحة" }).waitFor();
    const formAr = await page.locator('form[data-testid="login-form"]').boundingBox();
    assert.ok(formAr.x < 1366 / 2, "the form column stands at the end side (left) in Arabic");
    await page.locator("#password").fill("");
    await shot(page, "sign-in-ar");
    await page.close();
  });

  test("a sign-in with the default password forces the password change", async (t) => {
    const { server, token } = await preparedServer("en");
    if (await commandsMissing(t, server, ["change_my_password"])) return;
    await invoke(server, "change_my_password", { token, oldPassword: ADMIN.password, newPassword: "keplo947" });
    const page = await newPage();
    await signIn(page, server, ADMIN.email, "keplo947");
    const dialog = page.locator('[data-testid="forced-password-dialog"]');
    await dialog.waitFor();
    await dialog.getByRole("heading", { name: "Choose your own password" }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("kz_must_change_pw")), "1");
    assert.equal(await dialog.getByRole("button", { name: "Close" }).count(), 0, "no close button");
    await page.keyboard.press("Escape");
    await page.mouse.click(10, 10);
    assert.ok(await dialog.isVisible(), "Escape and a press outside leave it open");

    // The flag survives a reload.
    await page.reload();
    await dialog.waitFor();

    await dialog.locator("#pw-new-forced").fill("keplo947");
    await dialog.locator("#pw-confirm-forced").fill("keplo947");
    await dialog.getByRole("button", { name: "Save" }).click();
    await page.getByText("Choose a password other than keplo947", { exact: true }).waitFor();
    assert.ok(await dialog.isVisible());

    await dialog.locator("#pw-new-forced").fill("my-own-pass");
    await dialog.locator("#pw-confirm-forced").fill("my-own-pass");
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByText("Password changed", { exact: true }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("kz_must_change_pw")), null);
    const again = await invoke(server, "login", { req: { email: ADMIN.email, password: "my-own-pass" } });
    assert.equal(again.defaultPassword, false);
    await page.close();
  });

  test("the account menu and the colour-mode button", async () => {
    const { server } = await preparedServer("en");
    const page = await newPage();
    await signIn(page, server, ADMIN.email, ADMIN.password);
    await page.locator("aside.app-sidebar").waitFor();

    await page.getByRole("button", { name: "Switch to light mode" }).click();
    assert.equal(await page.evaluate(() => document.documentElement.className.includes("light")), true);
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem("ui_prefs")).mode), "light");
    await page.goto(server.url + "/members");
    await page.locator("aside.app-sidebar").waitFor();
    await page.waitForFunction(() => document.title === "Members • Kestrum");
    await shot(page, "frame-light-en");
    await page.getByRole("button", { name: "Switch to dark mode" }).click();

    await page.getByRole("button", { name: "Account menu" }).click();
    await page.getByRole("menuitem", { name: "Keyboard shortcuts" }).click();
    await page.getByRole("heading", { name: "Keyboard shortcuts ⌨️" }).waitFor();
    await page.keyboard.press("Escape");

    await page.getByRole("button", { name: "Account menu" }).click();
    await page.getByRole("menuitem", { name: "Change password" }).click();
    const dialog = page.locator('[data-testid="password-dialog"]');
    await dialog.locator("#pw-current").fill("not-my-password");
    await dialog.locator("#pw-new").fill("brand-new-1");
    await dialog.locator("#pw-confirm").fill("brand-new-1");
    await dialog.getByRole("button", { name: "Save" }).click();
    await page.getByText("The current password is incorrect", { exact: true }).waitFor();
    await dialog.locator("#pw-current").fill(ADMIN.password);
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.waitFor({ state: "detached" });

    await page.getByRole("button", { name: "Account menu" }).click();
    await page.getByRole("menuitem", { name: "Log out" }).click();
    await page.locator('form[data-testid="login-form"]').waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("auth_token")), null);
    await page.close();
  });

  test("an expired session returns to the sign-in page", async () => {
    const { server } = await preparedServer("en");
    const page = await newPage();
    await signIn(page, server, ADMIN.email, ADMIN.password);
    await page.locator("aside.app-sidebar").waitFor();
    const token = await page.evaluate(() => localStorage.getItem("auth_token"));
    assert.match(token, /^[0-9a-f]{64}$/);
    await invoke(server, "logout", { token });

    // The session is checked again whenever the window gains focus.
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await page.locator('form[data-testid="login-form"]').waitFor();
    await page.waitForURL((url) => url.pathname === "/login");
    assert.equal(await page.evaluate(() => localStorage.getItem("auth_token")), null);
    await page.close();
  });

  test("a user without a permission sees neither the page nor its sidebar entry", async (t) => {
    const { server, token } = await preparedServer("en");
    if (await commandsMissing(t, server, ["add_role", "update_role_permissions", "add_user"])) return;
    const roleId = await invoke(server, "add_role", { token, name: "Front desk" });
    await invoke(server, "update_role_permissions", { token, roleId, keys: ["members:view"] });
    await invoke(server, "add_user", {
      token,
      user: { email: "desk@club.test", fullName: "Desk Person", phone: "", password: "desk-pass-1", roleIds: [roleId] },
    });

    const page = await newPage();
    await signIn(page, server, "desk@club.test", "desk-pass-1");
    // Without the dashboard, "/" moves on to the first page the user may see.
    await page.waitForURL((url) => url.pathname === "/members");
    const links = page.locator('[data-testid="sidebar"] a[data-page]');
    await links.first().waitFor();
    assert.deepEqual(await links.evaluateAll((all) => all.map((a) => a.dataset.page)), ["members"]);
    await page.getByText("Front desk", { exact: true }).waitFor();

    await page.goto(server.url + "/users");
    await page.getByText("You don't have permission to view this page").waitFor();
    assert.equal(await page.locator('[data-testid="sidebar"] a[data-page="users"]').count(), 0);

    // The kiosk needs "checkin:create": without it the user is sent on to "/" and from there to Members.
    await page.goto(server.url + "/kiosk");
    await page.waitForURL((url) => url.pathname === "/members");
    await page.close();
  });
});

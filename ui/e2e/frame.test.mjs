// Browser tests of the start-up, sign-in and frame, driving Debian's Chromium
// against zarvo-devserver on a fresh database per scenario.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/frame.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  holdClock, invoke, launchBrowser, newPage as newPageOf, screenshot as shot, skipWithoutDevserver as skip,
  startServer, stopServers, submitSignIn, toastAfter,
} from "./harness.mjs";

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
const newPage = () => newPageOf(browser);
const signIn = (page, server, email, password) => submitSignIn(page, server, { email, password });

describe("front-end in the browser", { skip }, () => {
  before(async () => {
    browser = await launchBrowser();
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
    // The menu's link; the dashboard's setup checklist links to the members page too.
    await page.locator('[data-testid="sidebar"]').first().getByRole("link", { name: "Members" }).waitFor();
    assert.equal(new URL(page.url()).pathname, "/");
    assert.equal(await page.evaluate(() => localStorage.getItem("last_email")), ADMIN.email);
    await shot(page, "frame-en");
    await page.context().close();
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
    await sidebar.getByRole("link", { name: "الأعضاء" }).waitFor();
    const box = await sidebar.boundingBox();
    assert.ok(box.x > 1366 / 2, `the sidebar stands at the right in Arabic (x=${box.x})`);
    await shot(page, "frame-ar");
    await page.context().close();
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
    await page.context().close();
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
    // A closing dialog stays visible while it animates away, so its state is what tells.
    await page.keyboard.press("Escape");
    await page.mouse.click(10, 10);
    assert.equal(await dialog.getAttribute("data-state"), "open", "Escape and a press outside leave it open");

    // The flag survives a reload.
    await page.reload();
    await dialog.waitFor();

    await dialog.locator("#pw-new-forced").fill("keplo947");
    await dialog.locator("#pw-confirm-forced").fill("keplo947");
    await holdClock(page);
    await dialog.getByRole("button", { name: "Save" }).click();
    const refusal = page.locator("li.toast").filter({ hasText: "Choose a password other than keplo947" });
    await refusal.waitFor();
    // Escape is the dialog's, and this one refuses it: the dialog and the notification both stay.
    await page.keyboard.press("Escape");
    assert.equal(await dialog.getAttribute("data-state"), "open");
    assert.equal(await refusal.getAttribute("data-state"), "open");
    await page.clock.resume();

    await dialog.locator("#pw-new-forced").fill("my-own-pass");
    await dialog.locator("#pw-confirm-forced").fill("my-own-pass");
    assert.equal(await toastAfter(page, () => dialog.getByRole("button", { name: "Save" }).click()), "Password changed");
    await dialog.waitFor({ state: "detached" });
    assert.equal(await page.evaluate(() => localStorage.getItem("kz_must_change_pw")), null);
    const again = await invoke(server, "login", { req: { email: ADMIN.email, password: "my-own-pass" } });
    assert.equal(again.defaultPassword, false);
    await page.context().close();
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
    assert.equal(
      await toastAfter(page, () => dialog.getByRole("button", { name: "Save" }).click()),
      "Couldn't change it\nThe current password is incorrect",
    );
    await dialog.locator("#pw-current").fill(ADMIN.password);
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.waitFor({ state: "detached" });

    await page.getByRole("button", { name: "Account menu" }).click();
    await page.getByRole("menuitem", { name: "Log out" }).click();
    await page.locator('form[data-testid="login-form"]').waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("auth_token")), null);
    await page.context().close();
  });

  // The notification raised over the dialog opened after it, yet Escape is the dialog's.
  const escapeCases = [
    { lang: "en", accountMenu: "Account menu", changePassword: "Change password", mismatch: "Passwords don't match" },
    { lang: "ar", accountMenu: "قائمة الحساب", changePassword: "تغيير كلمة المرور", mismatch: "كلمتا المرور غير متطابقتين" },
  ];
  for (const { lang, accountMenu, changePassword, mismatch } of escapeCases) {
    test(`Escape closes the dialog and leaves the notification raised over it (${lang})`, async () => {
      const { server } = await preparedServer(lang);
      const page = await newPage();
      await signIn(page, server, ADMIN.email, ADMIN.password);
      await page.locator("aside.app-sidebar").waitFor();
      await page.getByRole("button", { name: accountMenu }).click();
      await page.getByRole("menuitem", { name: changePassword }).click();
      const dialog = page.locator('[data-testid="password-dialog"]');
      await dialog.locator("#pw-current").fill(ADMIN.password);
      await dialog.locator("#pw-new").fill("brand-new-1");
      await dialog.locator("#pw-confirm").fill("brand-new-2");

      await holdClock(page);
      await dialog.locator('button[type="submit"]').click();
      const notice = page.locator("li.toast").filter({ hasText: mismatch });
      await notice.waitFor();
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
      assert.equal(await notice.getAttribute("data-state"), "open");
      // With no dialog left, Escape closes the notification.
      await page.keyboard.press("Escape");
      await notice.waitFor({ state: "detached" });
      await page.clock.resume();
      await page.context().close();
    });
  }

  test("every page of the sidebar opens its own screen, none the not-found or failure one", async () => {
    const { server } = await preparedServer("en");
    const page = await newPage();
    await page.goto(server.url);
    await signIn(page, server, ADMIN.email, ADMIN.password);
    const sidebar = page.locator("aside.app-sidebar");
    await sidebar.getByRole("link", { name: "Members" }).waitFor();
    const paths = await sidebar.locator("a[href^='/']").evaluateAll((links) => links.map((link) => link.getAttribute("href")));
    assert.equal(paths.length, 26, paths.join(" "));
    const broken = [];
    for (const path of paths) {
      await sidebar.locator(`a[href="${path}"]`).first().click();
      await page.waitForURL((url) => url.pathname === path);
      // The address changes before the new screen replaces the old one; a screen has drawn
      // once its own page area shows a heading.
      const main = page.locator(`main > div[data-path="${path}"]`);
      await main.locator("h1, h2").first().waitFor();
      const text = await main.innerText();
      if (/This page doesn't exist|Something went wrong showing this page|You don't have permission/.test(text)) broken.push(path);
    }
    assert.deepEqual(broken, []);
    // The one entry without a sidebar link has no screen of its own (progress lives in the
    // member's profile): its address is the not-found page, under its own window title.
    await page.evaluate(() => {
      history.pushState({}, "", "/progress");
      dispatchEvent(new PopStateEvent("popstate"));
    });
    await page.locator("main").getByText("This page doesn't exist").waitFor();
    assert.match(await page.title(), /^Measurements & progress • /);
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
    await page.context().close();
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
    await page.context().close();
  });
});

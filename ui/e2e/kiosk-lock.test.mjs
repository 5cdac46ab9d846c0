// The kiosk as a lock, against zarvo-devserver: once it is open, every address, a reload and a
// fresh start of the page show the kiosk, until a password is given in its exit dialog; and the
// kiosk, however reached, names the window itself.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/kiosk-lock.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, invoke, launchBrowser, leaveKiosk, newPage, openClub, signedInPage, skipWithoutDevserver as skip, stopServers,
} from "./harness.mjs";
import { withLanguage } from "./layout-support.mjs";

describe("the kiosk lock in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  const onKiosk = async (page) => {
    await page.getByTestId("kiosk-clock").waitFor();
    await page.waitForURL(`${server.url}/kiosk`);
  };

  test("every address, a reload and a fresh start show the kiosk until its password is given", async () => {
    const page = await signedInPage(browser, server, "/kiosk", MANAGER);
    await onKiosk(page);
    await page.waitForFunction(() => localStorage.getItem("kiosk_locked") === "1");
    assert.equal(await invoke(server, "get_kiosk_lock", { token }), true);

    // Typed addresses and a reload.
    for (const path of ["/checkin", "/members", "/settings", "/"]) {
      await page.goto(server.url + path);
      await onKiosk(page);
    }
    await page.reload();
    await onKiosk(page);

    // A fresh start whose page storage was lost still finds the lock in the club's file.
    const session = await invoke(server, "login", { req: { email: MANAGER.email, password: MANAGER.password } });
    const fresh = await newPage(browser, {
      storageState: { cookies: [], origins: [{ origin: server.url, localStorage: [{ name: "auth_token", value: session.token }] }] },
    });
    await fresh.goto(server.url + "/members");
    await onKiosk(fresh);
    await fresh.context().close();

    // A wrong password keeps it; the right one leads out, and the staff screens stay open after.
    await page.getByRole("button", { name: "Exit" }).click();
    const password = page.getByLabel("Your account password");
    await password.fill("wrong-pass");
    await page.keyboard.press("Enter");
    await page.getByText("Incorrect password").waitFor();
    assert.equal(await invoke(server, "get_kiosk_lock", { token }), true);
    await password.fill(MANAGER.password);
    await page.keyboard.press("Enter");
    await page.waitForURL(`${server.url}/checkin`);
    assert.equal(await invoke(server, "get_kiosk_lock", { token }), false);
    assert.equal(await page.evaluate(() => localStorage.getItem("kiosk_locked")), null);
    await page.goto(server.url + "/members");
    await page.getByRole("heading", { name: "Members" }).first().waitFor();
    assert.equal(new URL(page.url()).pathname, "/members");
    await page.context().close();
  });

  test("the kiosk names the window with the app name alone, however it is reached", async () => {
    const titled = (page, title, where) =>
      page.waitForFunction((wanted) => document.title === wanted, title, { timeout: 10_000 }).catch(async () => {
        assert.fail(`${where}: the window is titled "${await page.title()}", not "${title}"`);
      });
    // From the Arabic dashboard, which put its own name in the title, through the top bar's button.
    const page = await signedInPage(browser, server, withLanguage("/", "ar"), MANAGER);
    await titled(page, "لوحة التحكم • Kestrum", "the dashboard");
    await page.locator('header a[href="/kiosk"]').click();
    await onKiosk(page);
    await titled(page, "Kestrum", "the kiosk opened from the dashboard");
    await page.context().close();

    // A restart onto the locked kiosk: the page starts at the dashboard's address, its storage
    // without the lock's mark, and is led to the kiosk once the club's file has answered.
    const session = await invoke(server, "login", { req: { email: MANAGER.email, password: MANAGER.password } });
    const restarted = await newPage(browser, {
      storageState: { cookies: [], origins: [{ origin: server.url, localStorage: [{ name: "auth_token", value: session.token }] }] },
    });
    await restarted.goto(withLanguage(`${server.url}/`, "ar"));
    await onKiosk(restarted);
    await titled(restarted, "Kestrum", "the kiosk after a restart");
    await restarted.context().close();
    await leaveKiosk(server, token, MANAGER.password);
  });
});

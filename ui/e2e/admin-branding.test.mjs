// Browser tests of the club's look and the settings page around it, against zarvo-devserver:
// the branding editor's live preview, saving and leaving, the season list, a viewer, the
// WhatsApp Cloud API save-and-test against a stand-in on this computer, and the staff
// time clock under the users table. Also the administration screenshots in both languages.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/admin-branding.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addStaff, invoke, launchBrowser, openClub, screenshot, signedInPage, skipWithoutDevserver as skip,
  stopServers, toastAfter,
} from "./harness.mjs";
import { startCloudStandIn } from "./messaging-support.mjs";

// A 1 x 1 PNG; the editor turns any chosen image into a 256 x 256 one.
const TINY_PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
  "base64",
);

const primaryVariable = (page) => page.evaluate(() => document.documentElement.style.getPropertyValue("--primary"));
const waitForPrimary = (page, value) =>
  page.waitForFunction((wanted) => document.documentElement.style.getPropertyValue("--primary") === wanted, value);

describe("the club's look and the settings page", { skip }, () => {
  let browser;
  let server;
  let token;
  let fake;

  before(async () => {
    browser = await launchBrowser();
    fake = await startCloudStandIn();
    ({ server, token } = await openClub(MANAGER, { serverArgs: ["--wa-base-url", fake.url] }));
  });

  after(async () => {
    await browser?.close();
    stopServers();
    await fake?.close();
  });

  test("a swatch previews at once, a save keeps it, leaving unsaved restores it, and a text file is no logo", async () => {
    const page = await signedInPage(browser, server, "/settings", MANAGER);
    const editor = page.locator("section", { has: page.getByRole("heading", { name: "Look & branding" }) });
    const chip = editor.getByText("Preview — not saved yet");
    const save = editor.getByRole("button", { name: "Save appearance" });
    await save.waitFor();
    assert.equal(await save.isDisabled(), true);
    assert.equal(await primaryVariable(page), "42 91% 57%");
    await page.waitForFunction(() => document.title === "Settings • Kestrum");

    await editor.getByRole("button", { name: "Purple", exact: true }).click();
    await chip.waitFor();
    await waitForPrimary(page, "258 90% 66%");
    // The theme changed but the window title still names the page.
    assert.equal(await page.title(), "Settings • Kestrum");
    // Back on the saved colour, nothing is left to save.
    await editor.getByRole("button", { name: "Gold", exact: true }).click();
    await chip.waitFor({ state: "detached" });
    assert.equal(await save.isDisabled(), true);

    assert.match(
      await toastAfter(page, () =>
        editor.getByTestId("branding-logo-file").setInputFiles({ name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("hello") }),
      ),
      /Choose an image \(PNG, JPG or SVG\)/,
    );
    assert.equal(await chip.count(), 0);

    await editor.getByTestId("branding-logo-file").setInputFiles({ name: "logo.png", mimeType: "image/png", buffer: TINY_PNG });
    await editor.getByRole("button", { name: "Original logo" }).waitFor();
    await editor.getByRole("button", { name: "Purple", exact: true }).click();
    await editor.getByLabel("App name").fill("Iron Temple");
    await page.waitForFunction(() => document.title === "Settings • Iron Temple");
    assert.match(await toastAfter(page, () => save.click()), /Appearance saved ✅\s*Applies to all users/);
    await chip.waitFor({ state: "detached" });

    const stored = await invoke(server, "get_branding");
    assert.equal(stored.brand_primary, "#8b5cf6");
    assert.equal(stored.brand_app_name, "Iron Temple");
    assert.match(stored.brand_logo, /^data:image\/png;base64,[A-Za-z0-9+/]+=*$/);
    assert.equal(stored.brand_font_scale, "1");

    await page.reload();
    await editor.getByRole("button", { name: "Save appearance" }).waitFor();
    await waitForPrimary(page, "258 90% 66%");
    assert.equal(await editor.getByLabel("App name").inputValue(), "Iron Temple");

    // An unsaved orange is gone the moment the page is left; nothing was stored.
    await editor.getByRole("button", { name: "Orange", exact: true }).click();
    await waitForPrimary(page, "25 95% 53%");
    await page.locator('aside.app-sidebar a[href="/users"]').click();
    await page.getByRole("heading", { name: "Users", exact: true }).waitFor();
    await waitForPrimary(page, "258 90% 66%");
    assert.equal((await invoke(server, "get_branding")).brand_primary, "#8b5cf6");
    await page.context().close();
  });

  test("a name saved in the branding heads the reports' printout without a reload", async () => {
    const { server: club } = await openClub(MANAGER);
    const page = await signedInPage(browser, club, "/reports", MANAGER);
    const heading = page.getByTestId("printed-header").locator("h2");
    await page.waitForFunction(() => document.querySelector('[data-testid="printed-header"] h2')?.textContent.startsWith("Kestrum — "));

    // Moving between pages inside the program keeps what it has read: no reload reads it afresh.
    await page.locator('aside.app-sidebar a[href="/settings"]').click();
    const editor = page.locator("section", { has: page.getByRole("heading", { name: "Look & branding" }) });
    await editor.getByLabel("App name").fill("Iron Temple");
    assert.match(await toastAfter(page, () => editor.getByRole("button", { name: "Save appearance" }).click()), /Appearance saved ✅/);
    // The settings below the branding show the club's new name too.
    await page.waitForFunction(() => document.querySelector("#setting-zarvo_name")?.value === "Iron Temple");

    await page.locator('aside.app-sidebar a[href="/reports"]').click();
    await page.waitForURL(/\/reports$/);
    await page.waitForFunction(() => document.querySelector('[data-testid="printed-header"] h2')?.textContent.startsWith("Iron Temple — "));
    // What reaches the paper: the heading is shown only when printing.
    await page.emulateMedia({ media: "print" });
    assert.equal(await heading.isVisible(), true);
    assert.match(await heading.innerText(), /^Iron Temple — .+ report$/);
    await page.context().close();
  });

  test("the text colour warns on a background it can't be read on", async () => {
    const page = await signedInPage(browser, server, "/settings", MANAGER);
    const editor = page.locator("section", { has: page.getByRole("heading", { name: "Look & branding" }) });
    await editor.getByRole("button", { name: "#ffffff" }).click();
    assert.equal(await editor.getByTestId("text-color-warning").count(), 0);
    await editor.getByRole("button", { name: "Light", exact: true }).click();
    assert.equal(
      (await editor.getByTestId("text-color-warning").innerText()).replace(/\s+/g, " "),
      "This color isn't readable on the light background — the app will use the automatic color until you pick a clearer one",
    );
    // The theme keeps its own text colour meanwhile (the preview is applied just after the warning is drawn).
    await page.waitForFunction(() => document.documentElement.style.getPropertyValue("--foreground") === "");
    await editor.getByRole("button", { name: "Cancel", exact: true }).first().click();
    await editor.getByText("Preview — not saved yet").waitFor({ state: "detached" });
    await page.context().close();
  });

  test("the season list names today's season and every season by hand", async () => {
    const page = await signedInPage(browser, server, "/settings", MANAGER);
    // Early July: no Hijri season then, and the summer by the Gregorian calendar.
    await page.clock.setSystemTime(new Date(2026, 6, 1, 10, 0));
    await page.reload();
    await page.getByRole("combobox", { name: "Season mode" }).click();
    const options = (await page.getByRole("option").allInnerTexts()).map((text) => text.trim());
    assert.deepEqual(options, [
      "Automatic from the Hijri calendar (now: Summer)",
      "Off",
      "Ramadan (manual)",
      "Eid al-Fitr (manual)",
      "Eid al-Adha (manual)",
      "Summer (manual)",
      "New year (manual)",
    ]);
    await page.context().close();
  });

  test("a viewer sees no branding card and can't change the season mode", async () => {
    await addStaff(server, token, { fullName: "Nour", email: "nour@club.test", password: "nour-pass" }, "Viewer", ["settings:view"]);
    const page = await signedInPage(browser, server, "/settings", { email: "nour@club.test", password: "nour-pass" });
    await page.locator("#setting-zarvo_name").waitFor();
    // The name saved in the branding by the first test is the club's name here too.
    await page.waitForFunction(() => document.querySelector("#setting-zarvo_name")?.value === "Iron Temple");
    assert.equal(await page.getByRole("heading", { name: "Look & branding" }).count(), 0);
    assert.equal(await page.getByRole("combobox", { name: "Season mode" }).isDisabled(), true);
    assert.equal(await page.getByRole("button", { name: "Save and test the connection" }).isDisabled(), true);
    await page.context().close();
  });

  test("save and test the connection stores the details, then the back end checks them", async () => {
    const page = await signedInPage(browser, server, "/settings", MANAGER);
    const button = page.getByRole("button", { name: "Save and test the connection" });
    await button.waitFor();
    assert.equal(await button.isDisabled(), true);
    await page.locator("#wa-phone-id").fill("109876543210");
    await page.locator("#wa-token").fill("EAAG-first-token");
    fake.requests.length = 0;
    assert.match(await toastAfter(page, () => button.click()), /WhatsApp connected successfully ✅\s*Iron Hall \+20 100 000 0000/);
    assert.ok(fake.requests.some((request) => request.method === "GET" && request.authorization === "Bearer EAAG-first-token"));
    const config = await invoke(server, "get_wa_config", { token });
    assert.equal(config.phoneNumberId, "109876543210");

    fake.refuse = "token";
    await page.locator("#wa-token").fill("EAAG-wrong-token");
    assert.match(await toastAfter(page, () => button.click()), /Saved, but the connection failed/);
    fake.refuse = null;
    await page.context().close();
  });

  test("the staff time clock lists every active user under the users table", async () => {
    const { server: club, token: owner } = await openClub(MANAGER);
    await addStaff(club, owner, { fullName: "Sara Hassan", email: "sara@club.test", password: "sara-pass" }, "Desk", ["members:view"]);
    const omar = { fullName: "Omar Khaled", email: "omar@club.test", password: "omar-pass" };
    await addStaff(club, owner, omar, "Desk 2", ["members:view"]);
    const users = await invoke(club, "get_users", { token: owner });
    const omarRow = users.find((user) => user.email === omar.email);
    await invoke(club, "update_user", {
      token: owner, userId: omarRow.id,
      user: { ...omar, phone: null, password: null, roleIds: omarRow.roleIds, isSuperAdmin: false, active: false, genderScope: "all" },
    });
    const page = await signedInPage(browser, club, "/users", MANAGER);
    const card = page.getByTestId("staff-attendance");
    await card.getByText("Staff attendance").waitFor();
    // The card's title comes before the users' list: their rows arrive together.
    await card.getByTestId("staff-totals").first().waitFor();
    const names = await card.getByTestId("staff-totals").locator("div.truncate").allInnerTexts();
    assert.deepEqual(names.sort(), ["Mona Adel", "Sara Hassan"]);
    await page.context().close();
  });

  for (const language of ["en", "ar"]) {
    test(`administration screenshots (${language})`, async () => {
      const { server: club, token: owner } = await openClub(MANAGER, { language });
      await addStaff(club, owner, { fullName: language === "ar" ? "سارة حسن" : "Sara Hassan", email: "sara@club.test", password: "sara-pass" },
        language === "ar" ? "كاشير" : "Cashier", ["members:view", "checkin:view"]);
      await invoke(club, "backup_now", { token: owner });
      const page = await signedInPage(browser, club, "/settings", MANAGER);
      const editor = page.locator("section", { has: page.getByRole("heading", { name: language === "ar" ? "المظهر والهوية" : "Look & branding" }) });
      await editor.waitFor();
      await page.locator("#setting-zarvo_name").waitFor();
      await editor.scrollIntoViewIfNeeded();
      await screenshot(page, `admin-branding-${language}`);
      await page.locator("#setting-zarvo_name").scrollIntoViewIfNeeded();
      await screenshot(page, `admin-settings-${language}`);
      for (const [path, name] of [["/roles", "roles"], ["/users", "users"], ["/audit", "activity"]]) {
        await page.locator(`aside.app-sidebar a[href="${path}"]`).click();
        await page.waitForURL(`**${path}`);
        // The address changes before the new screen replaces the old one.
        await page.locator(`main > div[data-path="${path}"] h1`).first().waitFor();
        // The settings were scrolled down; the next page opens at its top.
        assert.equal(await page.locator("main").evaluate((area) => area.scrollTop), 0, `${path} opens at its top`);
        if (name === "users") await page.getByTestId("staff-attendance").waitFor();
        if (name === "activity") await page.getByTestId("audit-table").waitFor();
        if (name === "roles") await page.getByRole("checkbox").first().waitFor().catch(() => {});
        await screenshot(page, `admin-${name}-${language}`);
      }
      await page.context().close();
    });
  }
});

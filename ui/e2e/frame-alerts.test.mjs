// Browser tests of the frame's daily duties, against zarvo-devserver: the bell with its sheet of
// members and products that need attention today, and the season banner above the top bar
// under a page clock set to the first day of Ramadan.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/frame-alerts.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, addStaff, invoke, launchBrowser, localDateText, newPage, openClub, renderedTexts, screenshot,
  signedInPage, skipWithoutDevserver as skip, stopServers, submitSignIn,
} from "./harness.mjs";
import { boxOf, languages, managerPage, windowSizes, withLanguage } from "./layout-support.mjs";

// Sees the members and the inventory but may not message.
const DESK = { fullName: "Karim Nabil", email: "karim@club.test", password: "karim-pass-1" };

// 1 Ramadan 1446 by the Umm al-Qura calendar, at noon in the club's zone.
const firstOfRamadan = new Date("2025-03-01T12:00:00+02:00");
const seasonHours = "After iftar, 9 PM to 2 AM";

const flat = (text) => text.replace(/\s+/g, " ").trim();

function product(id, name, stockQuantity, minStockAlert) {
  return {
    id, name, category: null, price: 10, costPrice: 5, stockQuantity, minStockAlert, taxApplicable: 0, loyaltyPoints: 0,
    barcode: null, active: 1, createdAt: 1,
  };
}

function memberRow(id, fullName, phoneNumber, endInDays, extra = {}) {
  return {
    id, fullName, gender: "female", phoneNumber, subscriptionPrice: 500, subscriptionStartDate: localDateText(-40),
    subscriptionEndDate: localDateText(endInDays), packageId: null, offerId: null, qrCode: null, photo: null,
    paidAmount: 500, remainingAmount: 0, ...extra,
  };
}

// Today: Sara (ending today, and her birthday); soon: 52 ending in 1 to 3 days; expired: Laila
// 7 days ago, not Hany 8 days ago; Ali owes 300. None has visited, but all of them joined today:
// nobody is absent yet. Low: the towel at 0 of 0 and the bar at 3 of 5, never the archived shaker.
// The bell counts 1 + 52 + 1 + 1 birthday + 2 products; balances and absences are not counted.
const soonCount = 52;
const expectedTotal = 1 + soonCount + 1 + 1 + 2;

let browser;
let server;
let token;

before(async () => {
  if (skip) return;
  browser = await launchBrowser();
  ({ server, token } = await openClub(MANAGER));
  const add = (row) => invoke(server, "add_product", { token, product: row });
  await add(product("PRD-1", "Protein bar", 3, 5));
  await add(product("PRD-2", "Towel", 0, 0));
  await add(product("PRD-3", "Water", 20, 5));
  await add(product("PRD-4", "Old shaker", 0, 5));
  await invoke(server, "update_product", { token, product: { ...product("PRD-4", "Old shaker", 0, 5), active: 0 } });

  const monthDay = localDateText(0).slice(5);
  await addMember(server, token, memberRow("m-sara", "Sara Fathy", "01022222222", 0, { birthDate: `1994-${monthDay}` }), "cash");
  await addMember(server, token, memberRow("m-laila", "Laila Omar", "01033333333", -7), "cash");
  await addMember(server, token, memberRow("m-hany", "Hany Fawzy", "01044444444", -8), "cash");
  await addMember(server, token, memberRow("m-ali", "Ali Hassan", "01011111111", 20, { paidAmount: 200, remainingAmount: 300 }), "cash");
  for (let i = 1; i <= soonCount; i += 1) {
    const n = String(i).padStart(2, "0");
    await addMember(server, token, memberRow(`m-soon-${n}`, `Soon Member ${n}`, `0105555${n.padStart(4, "0")}`, 1 + (i % 3)), "cash");
  }
  await addStaff(server, token, DESK, "Desk", ["dashboard:view", "members:view", "inventory:view"]);
});

after(async () => {
  await browser?.close();
  stopServers();
});

/** Waits for the bell to count `total` and opens its sheet. */
async function openAlerts(page, total) {
  await page.getByTestId("alerts-badge").filter({ hasText: String(total) }).waitFor();
  await page.getByTestId("alerts-bell").click();
  const sheet = page.getByTestId("alerts-sheet");
  await sheet.getByTestId("alerts-low-stock").waitFor();
  return sheet;
}

describe("the alerts bell", { skip }, () => {
  for (const lang of languages) {
    test(`lists today's members by group and the products running low (${lang})`, async () => {
      const page = await managerPage(browser, server, "/", lang, windowSizes[1]);
      const sheet = await openAlerts(page, expectedTotal);
      assert.equal(
        await page.getByTestId("alerts-bell").getAttribute("aria-label"),
        lang === "en" ? `Alerts — ${expectedTotal}` : `التنبيهات — ${expectedTotal}`,
      );
      const sections = await sheet.locator("section").evaluateAll((all) => all.map((section) => section.dataset.testid));
      assert.deepEqual(sections, [
        "alerts-today", "alerts-soon", "alerts-expired", "alerts-debts", "alerts-birthday", "alerts-low-stock",
      ]);
      // Each group counts all its members and lists the first 50.
      const counts = {};
      for (const key of ["today", "soon", "expired", "debts", "birthday"]) {
        const group = sheet.getByTestId(`alerts-${key}`);
        counts[key] = [Number(await group.getByTestId("alerts-count").innerText()), await group.getByTestId("alerts-row").count()];
      }
      assert.deepEqual(counts, {
        today: [1, 1], soon: [soonCount, 50], expired: [1, 1], debts: [1, 1], birthday: [1, 1],
      });
      assert.ok((await sheet.getByTestId("alerts-message-all").count()) === 5);
      assert.equal(await sheet.getByText("Hany Fawzy").count(), 0);
      assert.equal(await sheet.getByText("Old shaker").count(), 0);
      // A long heading wraps beside its count and button instead of being cut.
      const cutHeadings = await sheet.locator("section h3").evaluateAll((all) =>
        all.filter((heading) => heading.scrollWidth > heading.clientWidth + 1).map((heading) => heading.textContent));
      assert.deepEqual(cutHeadings, []);
      await screenshot(page, `frame-alerts-${lang}`);

      if (lang === "en") {
        const row = (key) => sheet.getByTestId(`alerts-${key}`).getByTestId("alerts-row");
        assert.equal(flat(await row("today").innerText()), "SF Sara Fathy Ends today");
        assert.equal(flat(await row("expired").innerText()), "LO Laila Omar Expired 7 days ago");
        assert.match(flat(await row("debts").innerText()), /^AH Ali Hassan Due 300\b/);
        assert.equal(flat(await row("birthday").innerText()), "SF Sara Fathy 🎂 Birthday today");
        assert.equal(
          flat(await sheet.getByTestId("alerts-low-stock").innerText()),
          "Products running low 2 Inventory Protein bar 3 left Towel Out of stock",
        );
        // A name leads to the member's profile and closes the sheet.
        await row("today").getByRole("button", { name: /Sara Fathy/ }).click();
        await page.waitForURL(/\/members\?member=m-sara$/);
        await sheet.waitFor({ state: "detached" });
      }
      await page.context().close();
    });
  }

  test("stands in the top bar after the colour mode, whose end holds its controls in order", async () => {
    const page = await managerPage(browser, server, "/", "en", windowSizes[1]);
    await page.getByTestId("alerts-badge").waitFor();
    const order = [
      /^Check in/, /^Today's messages/, /^Member check-in screen \(kiosk\)$/, /^Quick action$/,
      /^Switch to (light|dark) mode$/, /^Alerts — \d+$/, /^Account menu$/,
    ];
    const names = await page.locator("header.app-topbar").locator("a, button").evaluateAll((all) =>
      all.map((control) => (control.getAttribute("aria-label") ?? control.textContent ?? "").trim()));
    const known = names.filter((name) => order.some((pattern) => pattern.test(name)));
    assert.equal(known.length, order.length, known.join(" | "));
    known.forEach((name, index) => assert.match(name, order[index]));
    await page.context().close();
  });

  test("the dashboard lists the same birthday and the products running low in its own cards", async () => {
    const page = await signedInPage(browser, server, "/", MANAGER);
    const [birthdays] = await renderedTexts(page.locator('[data-widget="list_birthdays"]'));
    assert.match(birthdays, /Sara Fathy/);
    const [lowStock] = await renderedTexts(page.locator('[data-widget="list_low_stock"]'));
    assert.match(lowStock, /Towel[\s\S]*Protein bar/);
    assert.doesNotMatch(lowStock, /Old shaker|Water/);
    await page.context().close();
  });

  test("without messages:create the sheet offers no message at all", async () => {
    const page = await signedInPage(browser, server, "/", DESK);
    const sheet = await openAlerts(page, expectedTotal);
    await sheet.getByTestId("alerts-debts").waitFor();
    assert.equal(await sheet.locator('[data-testid="alerts-message-all"], [data-testid="alerts-message-one"]').count(), 0);
    assert.equal(await sheet.getByTestId("alerts-row").count(), 1 + 50 + 1 + 1 + 1);
    await page.context().close();
  });

  for (const lang of languages) {
    test(`counts a member who never came as absent only once joined longer ago than the threshold (${lang})`, async () => {
      // Eleven days on, everyone still joined today: the running subscriptions are those of Ali
      // (20 days) alone, and he has never come in more than the 10 days the setting allows.
      const page = await newPage(browser, { viewport: windowSizes[1] });
      await page.clock.setSystemTime(Date.now() + 11 * 86_400_000);
      await submitSignIn(page, server, MANAGER);
      await page.locator("aside.app-sidebar").waitFor();
      await page.goto(withLanguage(`${server.url}/`, lang));
      await page.getByTestId("alerts-bell").click();
      const risk = page.getByTestId("alerts-sheet").getByTestId("alerts-risk");
      await risk.waitFor();
      assert.equal(
        flat(await risk.innerText()).replace(/\s*(Message all|للكل)\s*/, " "),
        lang === "en"
          ? "Absent for more than 10 days 1 AH Ali Hassan Last visit: Never visited"
          : "غائبين أكثر من 10 يوم 1 AH Ali Hassan آخر زيارة: لم يحضر",
      );
      await screenshot(page, `frame-alerts-absent-${lang}`);
      await page.context().close();
    });
  }
});

/** A page of `account` whose clock starts at noon on 1 Ramadan, at `path` in `lang`. */
async function ramadanPage(account, lang, path = "/") {
  const page = await newPage(browser, { viewport: windowSizes[1] });
  await page.clock.setSystemTime(firstOfRamadan);
  await submitSignIn(page, server, account);
  await page.locator("aside.app-sidebar").waitFor();
  await loadWithSettings(page, withLanguage(server.url + path, lang));
  return page;
}

/** Loads `url` (or reloads the page) and waits for the frame's settings to be read. */
async function loadWithSettings(page, url = null) {
  const settingsRead = page.waitForResponse((response) => response.url().endsWith("/invoke/get_settings"));
  if (url) await page.goto(url);
  else await page.reload();
  await settingsRead;
  await page.locator("header.app-topbar").waitFor();
}

describe("the season banner", { skip }, () => {
  before(async () => {
    await invoke(server, "save_settings", { token, values: { season_mode: "auto", season_hours: seasonHours } });
  });

  for (const lang of languages) {
    test(`greets Ramadan above the top bar with the season's hours (${lang})`, async () => {
      const page = await ramadanPage(MANAGER, lang);
      const banner = page.getByTestId("season-banner");
      await banner.waitFor();
      assert.equal(
        flat(await banner.innerText()),
        lang === "en"
          ? `Ramadan Kareem Season hours: ${seasonHours} Send greetings to members ✕`
          : `رمضان كريم مواعيد الموسم: ${seasonHours} ابعت تهنئة للأعضاء ✕`,
      );
      const bannerBox = await boxOf(banner);
      const topBar = await boxOf(page.locator("header.app-topbar"));
      assert.ok(bannerBox.bottom <= topBar.top + 0.5, "the banner stands above the top bar");
      await screenshot(page, `frame-season-banner-${lang}`);
      await page.context().close();
    });
  }

  test("leads to the messages, and once closed stays closed that day after a reload", async () => {
    const page = await ramadanPage(MANAGER, "en");
    const banner = page.getByTestId("season-banner");
    await banner.getByRole("button", { name: "Send greetings to members" }).click();
    await page.waitForURL(/\/messages$/);
    await banner.getByRole("button", { name: "Hide" }).click();
    await banner.waitFor({ state: "detached" });
    assert.equal(await page.evaluate(() => localStorage.getItem("season_hide_2025-03-01")), "1");
    await loadWithSettings(page);
    await page.locator("aside.app-sidebar").waitFor();
    assert.equal(await banner.count(), 0);
    await page.context().close();
  });

  test("has no greetings button without messages:create", async () => {
    const page = await ramadanPage(DESK, "en");
    const banner = page.getByTestId("season-banner");
    await banner.waitFor();
    assert.deepEqual(await banner.getByRole("button").allInnerTexts(), ["✕"]);
    await page.context().close();
  });

  test("is gone while the season setting is off", async () => {
    await invoke(server, "save_settings", { token, values: { season_mode: "off" } });
    try {
      const page = await ramadanPage(MANAGER, "en");
      await page.getByTestId("season-banner").waitFor({ state: "detached" });
      await page.context().close();
    } finally {
      await invoke(server, "save_settings", { token, values: { season_mode: "auto" } });
    }
  });
});

// Browser test of the dashboard at "/": the owner's widgets on a seeded club in both languages
// (read once on a page load),
// a role without widgets, a first load that fails, a refresh that fails under a stale-data
// banner, and the setup checklist hidden for good.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/dashboard.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, addPackage, addStaff, invoke, launchBrowser, localDateText as dateText, openClub,
  renderedTexts, screenshot, signedInPage, skipWithoutDevserver as skip, stopServers,
} from "./harness.mjs";
import { withLanguage } from "./layout-support.mjs";

// A desk role that may check members in but sees no widget.
const VIEWER = { fullName: "Karim Nabil", email: "karim@club.test", password: "karim-pass-1" };
// Sees the balances due but may not message anyone.
const CLERK = { fullName: "Laila Samir", email: "laila@club.test", password: "laila-pass-1" };
// A desk limited to the women's section.
const WOMEN_DESK = { fullName: "Dina Fouad", email: "dina@club.test", password: "dina-pass-1" };

// A 1 × 1 picture, enough to tell a photo from the initials.
const PHOTO = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

function memberInput(id, fullName, phoneNumber, endDays, paidAmount, remainingAmount, photo = null) {
  return {
    id, fullName, gender: "male", phoneNumber, subscriptionPrice: 500, subscriptionStartDate: dateText(endDays - 30),
    subscriptionEndDate: dateText(endDays), packageId: "PKG-M", offerId: null, qrCode: null, photo,
    paidAmount, remainingAmount,
  };
}

// The member and finance widgets this screen draws; the store's, the crowd meter's and the
// churn radar's come with their own areas.
const builtBlocks = [
  "kpi_revenue_today", "kpi_revenue_month", "kpi_checkins", "kpi_members", "kpi_new_members", "kpi_expiring", "kpi_debts",
  "goal_progress", "chart_revenue", "packages_split", "chart_checkins", "heatmap_peak", "list_expiring", "list_at_risk",
  "list_debts", "list_recent_checkins", "leaderboard",
];

const dashboardReady = (page) => page.getByTestId("dashboard").waitFor();

describe("the dashboard in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addPackage(server, token, { id: "PKG-M", name: "Monthly", price: 500, durationDays: 30 });
    const add = (member) => addMember(server, token, member, "cash");
    await add(memberInput("m-ali", "Ali Hassan", "01011111111", 0, 300, 200));
    await add(memberInput("m-sara", "Sara Fathy", "01022222222", 3, 500, 0, PHOTO));
    await add(memberInput("m-omar", "Omar Said", "01033333333", -2, 500, 0));
    await add(memberInput("m-hany", "Hany Fawzy", "01044444444", 25, 500, 0));
    for (const memberId of ["m-ali", "m-sara"]) await invoke(server, "log_checkin", { token, memberId, method: "manual" });
    await invoke(server, "save_settings", { token, values: { monthly_target: "100000" } });

    await addStaff(server, token, VIEWER, "Dashboard only", ["dashboard:view", "checkin:view", "checkin:create"]);
    await addStaff(server, token, CLERK, "Balances", ["dashboard:view", "members:view", "widget:list_debts", "widget:leaderboard"]);
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("the owner sees every built widget with the club's figures, in English and Arabic", async () => {
    // Opened from the address bar, the page asks for the figures once, ahead of its chunks.
    const reads = [];
    const page = await signedInPage(browser, server, "/about", MANAGER);
    page.on("request", (request) => {
      if (request.url().endsWith("/invoke/get_dashboard")) reads.push(request);
    });
    await page.goto(server.url + "/");
    await dashboardReady(page);
    for (const widget of builtBlocks) await page.locator(`[data-widget="${widget}"][data-ready="1"]`).first().waitFor();
    assert.equal(reads.length, 1);
    assert.match(await page.getByTestId("greeting").innerText(), /^Good (morning|evening), Mona$/);
    assert.match(await page.getByTestId("last-updated").innerText(), /Last updated /);

    const work = page.getByTestId("todays-work");
    assert.match(await work.innerText(), /Today's work[\s\S]*Check in a member[\s\S]*Subscriptions ending today\s*1\s*View list[\s\S]*Ali Hassan/);

    const cards = page.getByTestId("kpi-cards");
    const cardText = await cards.innerText();
    assert.match(cardText, /Today's revenue\s*1,800 EGP/);
    assert.match(cardText, /Today's attendance\s*2\s*2 this week/);
    assert.match(cardText, /Active subscriptions\s*3\s*of 4 members • 1 expired/);
    assert.match(cardText, /Ending within 7 days\s*2\s*Includes those ending today/);
    assert.match(cardText, /Member balances due\s*200 EGP\s*across 1 member\b/);
    assert.match(await page.getByTestId("inside-now").innerText(), /2/);

    assert.match(await page.locator('[data-widget="goal_progress"]').innerText(), /Monthly target[\s\S]*of 100,000 EGP[\s\S]*Projected by month end:/);
    assert.match(await page.getByTestId("heatmap-peak").innerText(), /Highest total attendance [12] visits/);

    // The lists come without photos: Sara's picture is asked for by her id and replaces her initials.
    const expiring = page.getByTestId("list-expiring");
    // A picture is asked for once it comes into view.
    const sara = expiring.getByTestId("member-row").filter({ hasText: "Sara Fathy" });
    await sara.scrollIntoViewIfNeeded();
    await sara.locator("img").waitFor();
    assert.deepEqual(
      (await expiring.getByTestId("member-row").allInnerTexts()).map((text) => text.replace(/\s+/g, " ").trim()),
      ["AH Ali Hassan 01011111111 Today", "Sara Fathy 01022222222 3 days left"],
    );
    assert.match((await renderedTexts(page.getByTestId("list-recently-expired")))[0], /Omar Said[\s\S]*Expired 2 days ago/);
    // Hany joined today and has not come yet: new, not at risk of dropping off.
    assert.match((await renderedTexts(page.getByTestId("list-at-risk")))[0], /before they leave None$/);
    assert.match((await renderedTexts(page.getByTestId("list-debts")))[0], /Ali Hassan[\s\S]*200 EGP/);
    assert.equal(await page.getByTestId("list-recent-checkins").getByTestId("member-row").count(), 2);
    assert.match((await renderedTexts(page.getByTestId("leaderboard")))[0], /1\s*AH\s*Ali Hassan\s*1 day\b/);
    await screenshot(page, "dashboard-en");

    await page.goto(withLanguage(`${server.url}/`, "ar"));
    await dashboardReady(page);
    for (const widget of builtBlocks) await page.locator(`[data-widget="${widget}"]`).first().waitFor();
    await page.getByText("شغل النهارده").waitFor();
    await screenshot(page, "dashboard-ar");
    await page.context().close();
  });

  test("a list's WhatsApp button and the leaderboard's congratulation open the composer for the members they name", async () => {
    const page = await signedInPage(browser, server, "/", MANAGER);
    await dashboardReady(page);
    const composer = page.getByTestId("composer");
    const cardOf = (testId) => page.locator("[data-widget]").filter({ has: page.getByTestId(testId) });
    const cases = [
      // Ali owes; Ali and Sara end within the week and both visited this month.
      { card: cardOf("list-debts"), button: "list-whatsapp", label: "WhatsApp (1)", title: "WhatsApp message to Ali Hassan", category: "debt" },
      { card: cardOf("list-expiring"), button: "list-whatsapp", label: "WhatsApp (2)", title: "Bulk WhatsApp message — 2 members", category: "renewal" },
      { card: cardOf("leaderboard"), button: "leaderboard-congratulate", label: "Congratulate them", title: "Bulk WhatsApp message — 2 members", category: "milestone" },
    ];
    for (const { card, button, label, title, category } of cases) {
      await card.scrollIntoViewIfNeeded();
      const action = card.getByTestId(button);
      // The count waits for the frame's members: the numbers are read from their records.
      await action.filter({ hasText: label }).waitFor();
      await action.click();
      await composer.getByTestId("composer-title").filter({ hasText: title }).waitFor();
      assert.equal(await composer.getByTestId(`composer-category-${category}`).getAttribute("aria-pressed"), "true", title);
      await page.keyboard.press("Escape");
      await composer.waitFor({ state: "detached" });
    }
    await page.context().close();

    const clerk = await signedInPage(browser, server, "/", CLERK);
    await dashboardReady(clerk);
    // The bell counts from the frame's members: once it shows, the lists could have counted numbers too.
    await clerk.getByTestId("alerts-badge").waitFor();
    await clerk.getByTestId("list-debts").getByText("Ali Hassan").waitFor();
    await clerk.getByTestId("leaderboard").waitFor();
    assert.equal(await clerk.getByTestId("list-whatsapp").count(), 0);
    assert.equal(await clerk.getByTestId("leaderboard-congratulate").count(), 0);
    await clerk.context().close();
  });

  test("a check-in role without widgets sees the header, Today's work and the no-stats message", async () => {
    const page = await signedInPage(browser, server, "/", VIEWER);
    await dashboardReady(page);
    await page.getByText("No stats are enabled for your role", { exact: true }).waitFor();
    await page.getByText("The manager can enable them from the Roles & Permissions page.", { exact: true }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Today's report for the owner" }).count(), 0);
    assert.equal(await page.locator("[data-widget]").count(), 0);
    // Today's work offers the check-in alone: without list_expiring nor kpi_expiring there is no count.
    assert.match(await page.getByTestId("todays-work").innerText(), /^Today's work\s*Check in a member$/);
    assert.equal(await page.getByTestId("setup-checklist").count(), 0);
    await page.context().close();
  });

  test("a refresh that fails keeps the data under the banner, and Retry brings it back", async () => {
    const page = await signedInPage(browser, server, "/", MANAGER);
    await dashboardReady(page);
    await page.locator('[data-widget="kpi_debts"]').waitFor();
    await page.route("**/invoke/get_dashboard", (route) => route.abort());
    await page.clock.runFor(120_000);
    const banner = page.getByTestId("stale-banner");
    await banner.waitFor();
    assert.match(await banner.innerText(), /Couldn't refresh the dashboard\. Showing data from /);
    assert.match(await page.getByTestId("kpi-cards").innerText(), /Member balances due\s*200 EGP/);
    assert.equal(await page.getByTestId("last-updated").count(), 0);
    const refresh = page.getByTestId("dashboard-refresh");
    assert.equal((await refresh.innerText()).trim(), "Retry");

    await page.unroute("**/invoke/get_dashboard");
    await refresh.click();
    await banner.waitFor({ state: "detached" });
    await page.getByTestId("last-updated").waitFor();
    await page.context().close();
  });

  test("a first load that fails offers Retry, which loads the page", async () => {
    const page = await signedInPage(browser, server, "/about", MANAGER);
    await page.route("**/invoke/get_dashboard", (route) => route.abort());
    await page.goto(`${server.url}/`);
    await page.getByText("Couldn't load the dashboard", { exact: true }).waitFor();
    assert.equal(await page.getByTestId("dashboard").count(), 0);
    await page.unroute("**/invoke/get_dashboard");
    await page.getByRole("button", { name: "Retry" }).click();
    await page.locator('[data-widget="kpi_members"]').waitFor();
    await page.context().close();
  });

  test("the setup checklist, once hidden, stays hidden", async () => {
    const page = await signedInPage(browser, server, "/", MANAGER);
    await dashboardReady(page);
    const checklist = page.getByTestId("setup-checklist");
    await checklist.waitFor();
    // The club's name, a package, members and a second user exist; the owner's number and the kiosk do not.
    assert.deepEqual(await checklist.locator("[data-done]").evaluateAll((steps) => steps.map((step) => step.dataset.done)), ["1", "1", "1", "1", "0", "0"]);
    assert.match(await checklist.innerText(), /4 of 6 steps done/);
    await checklist.getByRole("button", { name: "Hide" }).click();
    await checklist.waitFor({ state: "detached" });
    await page.reload();
    await dashboardReady(page);
    await page.locator('[data-widget="kpi_members"]').waitFor();
    assert.equal(await page.getByTestId("setup-checklist").count(), 0);
    assert.equal(await page.evaluate(() => localStorage.getItem("setup_checklist_hidden")), "1");
    await page.context().close();
  });

  // Last, as it adds a woman and her visit to the club the tests above count.
  test("a desk limited to women counts women on every card and list, in English and Arabic", async () => {
    await addMember(server, token, { ...memberInput("m-nour", "Nour Adel", "01055555555", 20, 500, 0), gender: "female" }, "cash");
    await invoke(server, "log_checkin", { token, memberId: "m-nour", method: "manual" });
    const roleId = await invoke(server, "add_role", { token, name: "Women's desk", description: null, copyFrom: null });
    const widgets = ["kpi_members", "kpi_checkins", "kpi_new_members", "kpi_revenue_today", "list_recent_checkins", "leaderboard"];
    await invoke(server, "update_role_permissions", { token, roleId, keys: ["dashboard:view", ...widgets.map((widget) => `widget:${widget}`)] });
    await invoke(server, "add_user", {
      token,
      user: {
        email: WOMEN_DESK.email, fullName: WOMEN_DESK.fullName, phone: null, password: WOMEN_DESK.password,
        roleIds: [roleId], isSuperAdmin: false, active: true, genderScope: "female",
      },
    });

    const cases = [
      {
        lang: "en",
        cards: [/Today's revenue\s*2,300 EGP/, /Today's attendance\s*1\s*1 this week/, /Active subscriptions\s*1\s*of 1 member • 0 expired/,
          /New members this month\s*1\s*1 today • 0 renewals/],
      },
      {
        lang: "ar",
        cards: [/إيراد اليوم\s*2,300 ج.م/, /حضور النهارده\s*1\s*1 الأسبوع ده/, /اشتراكات سارية\s*1\s*من 1 عضو • 0 منتهي/,
          /أعضاء جداد الشهر ده\s*1\s*1 النهارده • 0 تجديد/],
      },
    ];
    for (const { lang, cards } of cases) {
      const page = await signedInPage(browser, server, withLanguage("/", lang), WOMEN_DESK);
      await dashboardReady(page);
      for (const widget of widgets) await page.locator(`[data-widget="${widget}"][data-ready="1"]`).first().waitFor();
      // Money stays the club's: the men's payments and Nour's 500 are all in today's revenue.
      const cardText = await page.getByTestId("kpi-cards").innerText();
      for (const card of cards) assert.match(cardText, card, lang);
      assert.match(await page.getByTestId("inside-now").innerText(), /\b1\b/);
      const checkins = page.getByTestId("list-recent-checkins").getByTestId("member-row");
      assert.deepEqual((await checkins.allInnerTexts()).map((text) => text.includes("Nour Adel")), [true]);
      assert.match((await renderedTexts(page.getByTestId("leaderboard")))[0], /Nour Adel/);
      assert.doesNotMatch((await renderedTexts(page.getByTestId("leaderboard")))[0], /Ali Hassan|Sara Fathy/);
      await screenshot(page, `dashboard-women-desk-${lang}`);
      await page.context().close();
    }
  });
});

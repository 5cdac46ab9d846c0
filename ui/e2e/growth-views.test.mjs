// Browser tests of the growth views against zarvo-devserver: the dashboard's churn radar and its
// win-back message, the bring-a-friend programme after a referral made in the member form, and a
// member's streak and badges on the kiosk and in the profile.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/growth-views.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, addPackage, holdClock, invoke, launchBrowser, openClub, renderedTexts, screenshot, signedInPage,
  skipWithoutDevserver as skip, stopServers,
} from "./harness.mjs";
import { memberInput, until } from "./messaging-support.mjs";

const toastLines = (text) => text.split("\n").map((line) => line.trim()).filter(Boolean);

describe("the growth views in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  /**
   * Runs `look` with the club in Arabic, the language the back end then words reasons and badge
   * titles in and the page follows, and puts English back whatever happens.
   */
  async function inArabic(look) {
    await invoke(server, "set_language", { lang: "ar" });
    try {
      await look();
    } finally {
      await invoke(server, "set_language", { lang: "en" });
    }
  }

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addPackage(server, token, { id: "PKG-M", name: "Monthly", price: 1000, durationDays: 30 });
    // Never came, ends in two days and owes money: high risk. Never came with a month to go: medium.
    await addMember(server, token, { ...memberInput("H-1", "Hala Fathy", "01011112222", 2), subscriptionPrice: 500, paidAmount: 200, remainingAmount: 300 });
    await addMember(server, token, memberInput("O-1", "Omar Said", "01022223333", 20));
    await addMember(server, token, memberInput("S-1", "Sara Nabil", "01033334444", 30));
    // Karim comes every day: nine visits so far, so the kiosk scan is his tenth.
    await addMember(server, token, { ...memberInput("K-1", "Karim Adel", "01044445555", 30), qrCode: "MEM-000021" });
    await invoke(server, "save_settings", { token, values: { checkin_cooldown_min: "0" } });
    for (let visit = 0; visit < 9; visit += 1) await invoke(server, "log_checkin", { token, memberId: "K-1", method: "manual" });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  /** The dashboard's radar card, read and laid out on screen. */
  async function radarCard(page) {
    const card = page.getByTestId("churn-radar");
    await card.getByTestId("churn-row").first().waitFor();
    await renderedTexts(card.getByTestId("churn-row"));
    return card;
  }

  test("the radar card, its full list and the win-back message", async () => {
    const page = await signedInPage(browser, server, "/", MANAGER);
    const card = await radarCard(page);
    const rows = card.getByTestId("churn-row");
    assert.equal(await rows.count(), 3);
    assert.equal(await page.getByTestId("churn-high").innerText(), "1 high risk");
    assert.equal(await page.getByTestId("churn-all").innerText(), "All (3)");
    // Riskiest first; a row shows the first two reasons and the score.
    assert.equal(await rows.first().getAttribute("data-level"), "high");
    assert.match(await rows.first().innerText(), /Hala Fathy\s+Hasn't come once since subscribing • Subscription ends in 2 days\s+\d+%/);
    assert.deepEqual(await rows.evaluateAll((shown) => shown.map((row) => row.dataset.level)), ["high", "medium", "medium"]);
    await screenshot(page, "growth-radar-card-en");

    // Only the high-risk member is written to while someone is at high risk.
    await page.getByTestId("churn-win-back").click();
    const composer = page.getByTestId("composer");
    await page.getByTestId("composer-title").getByText("WhatsApp message to Hala Fathy", { exact: true }).waitFor();
    const chosen = composer.locator('[data-testid="composer-template"][aria-pressed="true"]');
    assert.equal(await chosen.getAttribute("data-title"), "We miss you — come back with an offer");
    await page.keyboard.press("Escape");
    await composer.waitFor({ state: "detached" });

    await page.getByTestId("churn-all").click();
    const list = page.getByTestId("churn-list");
    await list.getByText("Sorted by risk — the higher the number, the more likely they are to quit").waitFor();
    assert.equal(await list.getByTestId("churn-row").count(), 3);
    await screenshot(page, "growth-radar-list-en");

    // A row leads to the member's profile, which shows the achievements block.
    await list.getByTestId("churn-row").filter({ hasText: "Omar Said" }).click();
    await list.waitFor({ state: "detached" });
    const profile = page.getByTestId("member-profile");
    await profile.getByText("Omar Said").first().waitFor();
    await profile.getByTestId("streak-headline").getByText("No current streak").waitFor();
    assert.equal(new URL(page.url()).pathname, "/members");
    await page.context().close();
  });

  test("in Arabic: the radar card and its full list", async () => {
    await inArabic(async () => {
      const page = await signedInPage(browser, server, "/", MANAGER);
      const card = await radarCard(page);
      await card.getByText("ما جاش ولا مرة من ساعة ما اشترك", { exact: false }).first().waitFor();
      await screenshot(page, "growth-radar-card-ar");
      await page.getByTestId("churn-all").click();
      await page.getByTestId("churn-list").getByTestId("churn-row").first().waitFor();
      await screenshot(page, "growth-radar-list-ar");
      await page.context().close();
    });
  });

  test("a referral made in the member form: the reward notice, the thank-you and the programme dialog", async () => {
    const page = await signedInPage(browser, server, "/members", MANAGER);
    await page.getByRole("button", { name: "New member" }).click();
    const form = page.getByTestId("member-form");
    await form.locator("#member-name").fill("Mai Adel");
    await form.locator("#member-phone").fill("01055556666");
    // The club has printed no cards, so the new member goes without one.
    await form.getByTestId("card-switch").click();
    await form.locator("#member-referrer").fill("sara");
    await form.getByRole("button", { name: /Sara Nabil/ }).click();
    await form.getByTestId("referrer").getByText("They'll get 7 bonus days on their subscription automatically 🎁").waitFor();

    // The notice is held on screen while its action is used.
    await holdClock(page);
    let link;
    let notice;
    try {
      await form.getByTestId("member-form-submit").click();
      const toast = page.locator("li.toast").filter({ hasText: "🤝" });
      await toast.waitFor();
      notice = toastLines(await toast.innerText());
      await toast.getByRole("button", { name: "Send them a thank-you" }).click();
      link = await until("the thank-you chat", () => server.links.find((opened) => opened.includes("201033334444")));
    } finally {
      await page.clock.resume();
    }
    const sara = (await invoke(server, "get_members", { token, withPhotos: false })).find((member) => member.id === "S-1");
    assert.deepEqual(notice.slice(0, 2), ["🤝 Sara Nabil earned 7 bonus days", `Their subscription now runs until ${sara.subscriptionEndDate}`]);
    const text = decodeURIComponent(new URL(link.replace(/^whatsapp:/, "https:")).searchParams.get("text"));
    assert.equal(
      text,
      `Thank you, Sara 🙏\nYour friend Mai signed up with us, so we added *7 bonus days* — your subscription now runs until *${sara.subscriptionEndDate}* 🎁`,
    );

    await page.getByTestId("referrals-open").click();
    const dialog = page.getByTestId("referrals-dialog");
    await dialog.getByText('"Bring a friend" program').waitFor();
    await dialog.getByTestId("top-referrer").filter({ hasText: "Sara Nabil" }).getByText("1 member", { exact: true }).waitFor();
    const counters = await dialog.getByTestId("referral-counters").locator(".num").allInnerTexts();
    assert.deepEqual(counters, ["1", "1", "7"]);
    const latest = dialog.getByTestId("recent-referrals").locator("li");
    assert.match(await latest.innerText(), /Sara Nabil\s+brought\s+Mai Adel\s+\+7 bonus days • Just now/);
    await screenshot(page, "growth-referrals-en");

    // The invitation goes to every member whose subscription runs: all five here.
    await dialog.getByTestId("referral-invite").click();
    await dialog.waitFor({ state: "detached" });
    const composer = page.getByTestId("composer");
    await page.getByTestId("composer-title").getByText("Bulk WhatsApp message — 5 members", { exact: true }).waitFor();
    const chosen = composer.locator('[data-testid="composer-template"][aria-pressed="true"]');
    assert.equal(await chosen.getAttribute("data-title"), "Bring a friend, earn free days");
    await page.keyboard.press("Escape");
    await composer.waitFor({ state: "detached" });

    // The referrer's profile tells what she brought.
    await page.goto(`${server.url}/members?member=S-1`);
    await page.getByTestId("member-referrals").getByText("Brought 1 member and earned 7 bonus days: Mai Adel").waitFor();
    await page.context().close();
  });

  test("in Arabic: the programme dialog", async () => {
    await inArabic(async () => {
      const page = await signedInPage(browser, server, "/members", MANAGER);
      await page.getByTestId("referrals-open").click();
      const dialog = page.getByTestId("referrals-dialog");
      await dialog.getByText('برنامج "هات صاحبك"').waitFor();
      await dialog.getByTestId("top-referrer").first().waitFor();
      await screenshot(page, "growth-referrals-ar");
      await page.context().close();
    });
  });

  test("the tenth visit at the kiosk earns a badge that the profile shows and congratulates", async () => {
    const kiosk = await signedInPage(browser, server, "/kiosk", MANAGER);
    await kiosk.getByTestId("kiosk-clock").waitFor();
    await holdClock(kiosk);
    try {
      const scanner = kiosk.getByTestId("kiosk-scanner");
      await scanner.fill("21");
      await scanner.press("Enter");
      const result = kiosk.getByTestId("kiosk-result");
      await result.getByText("New achievement!").waitFor();
      const earned = result.getByTestId("kiosk-badge");
      assert.equal(await earned.innerText(), "Strong start");
      // The badge's own picture, not the fallback trophy.
      assert.equal(await earned.locator("svg.lucide-award").count(), 1);
    } finally {
      await kiosk.clock.resume();
    }
    await kiosk.context().close();

    const page = await signedInPage(browser, server, "/members?member=K-1", MANAGER);
    const block = page.getByTestId("member-achievements");
    await block.getByTestId("streak-headline").waitFor();
    assert.match(await block.getByTestId("streak-headline").innerText(), /^A streak of 1 week in a row$/);
    const tiles = block.getByTestId("badge-tile");
    assert.equal(await tiles.count(), 12);
    assert.equal(await tiles.nth(0).getAttribute("aria-label"), "Strong start: 10 visits — achieved");
    assert.equal(await tiles.nth(1).getAttribute("aria-label"), "Regular: 25 visits — 10 of 25");
    await block.evaluate((element) => element.scrollIntoView({ block: "center" }));
    await screenshot(page, "growth-achievements-en");

    await block.getByTestId("congratulate").click();
    await page.getByTestId("composer-title").getByText("WhatsApp message to Karim Adel", { exact: true }).waitFor();
    assert.equal(
      await page.getByTestId("composer").getByTestId("composer-text").inputValue(),
      "Well done, Karim 🏅\nYou've reached 10 visits.\nYour latest achievement: Strong start 🥉 — keep it up!",
    );
    await page.context().close();
  });

  test("the tenth visit at the check-in station names the badge in its notice", async () => {
    await addMember(server, token, { ...memberInput("K-2", "Salma Adel", "01055556666", 30), qrCode: "MEM-000022" });
    for (let visit = 0; visit < 9; visit += 1) await invoke(server, "log_checkin", { token, memberId: "K-2", method: "manual" });
    const page = await signedInPage(browser, server, "/checkin", MANAGER);
    const code = page.locator("#checkin-code");
    await code.waitFor();
    await holdClock(page);
    try {
      await code.fill("MEM-000022");
      await code.press("Enter");
      const notice = page.locator("li.toast").filter({ hasText: "New achievement: Strong start" });
      await notice.waitFor();
      assert.deepEqual(toastLines(await notice.innerText()), ["Check-in recorded", "Salma Adel • New achievement: Strong start"]);
    } finally {
      await page.clock.resume();
    }
    await page.context().close();
  });

  test("in Arabic: the achievements block", async () => {
    await inArabic(async () => {
      const page = await signedInPage(browser, server, "/members?member=K-1", MANAGER);
      const block = page.getByTestId("member-achievements");
      await block.getByTestId("badge-tile").first().waitFor();
      assert.match(await block.getByTestId("badge-tile").first().getAttribute("aria-label"), /^البداية القوية: 10 زيارات — اتحقق$/);
      await block.evaluate((element) => element.scrollIntoView({ block: "center" }));
      await screenshot(page, "growth-achievements-ar");
      await page.context().close();
    });
  });

  test("the owner's report counts the members at high risk", async () => {
    const page = await signedInPage(browser, server, "/", MANAGER);
    await page.getByRole("button", { name: "Today's report for the owner" }).click();
    const dialog = page.getByTestId("owner-report-dialog");
    await dialog.locator('textarea[aria-busy="false"]').waitFor();
    const report = await dialog.getByTestId("owner-report-text").inputValue();
    assert.match(report, /^📡 Members at risk of quitting: \*1\* — need a message$/m);
    await page.context().close();
  });
});

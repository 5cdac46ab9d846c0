// Browser test of the crowd meter against zarvo-devserver: a club of ten places fills with
// check-ins; the dashboard card shows the gauge, the level and the hour's forecast and reads the
// crowd again when the page's clock passes a minute; the kiosk shows the compact meter above
// its leaderboard; both in both languages.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/features-crowd.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, commandsSent, holdClock, invoke, launchBrowser, openClub, screenshot, signedInPage,
  skipWithoutDevserver as skip, stopServers,
} from "./harness.mjs";
import { withLanguage } from "./layout-support.mjs";
import { memberInput } from "./messaging-support.mjs";

const memberIds = ["m-1", "m-2", "m-3", "m-4", "m-5", "m-6"];

const englishHour = (hour) => `${hour % 12 || 12} ${hour < 12 ? "AM" : "PM"}`;

// The tests run in the club's zone, so this is the hour the page calls "now".
const localHour = () => new Date().getHours();

const crowdAsks = async (page) => (await commandsSent(page)).filter((name) => name === "get_crowd").length;

describe("the crowd meter in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  const checkIn = async (ids) => {
    for (const memberId of ids) await invoke(server, "log_checkin", { token, memberId, method: "manual" });
  };

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await invoke(server, "save_settings", { token, values: { zarvo_capacity: "10" } });
    for (const [i, id] of memberIds.entries()) {
      await addMember(server, token, memberInput(id, `Member ${i + 1}`, `0100000000${i}`, 30));
    }
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("the dashboard card shows the crowd and its forecast, and reads it again each minute of the page's clock", async () => {
    const hourBefore = localHour();
    await checkIn(memberIds.slice(0, 3));

    const page = await signedInPage(browser, server, "/", MANAGER);
    const card = page.locator('[data-widget="crowd_meter"]');
    await card.scrollIntoViewIfNeeded();
    await card.getByText("Crowd meter").waitFor();
    await card.getByRole("img", { name: "Crowd 30%" }).waitFor();
    assert.equal(await card.getByTestId("crowd-level").innerText(), "Normal");
    assert.equal(await card.getByTestId("crowd-inside").innerText(), "Roughly 3 inside out of 10");
    assert.equal(await card.getByTestId("crowd-bars").locator("[title]").count(), 17);
    assert.match(await card.innerText(), /7 AM\s*12 PM\s*6 PM\s*11 PM/);

    // Today's three visits are an eighth of the weekday's eight weeks in the hour they came,
    // drawn on the page's current hour; before 7 AM that hour has no bar.
    const nowBar = card.locator('[data-tone="now"]');
    const nowTitle = (await nowBar.count()) > 0 ? await nowBar.getAttribute("title") : null;
    if (hourBefore === localHour() && hourBefore >= 7) {
      assert.equal(nowTitle, `${englishHour(hourBefore)}: 0.4`);
      assert.equal(await card.getByTestId("crowd-peak").innerText(), englishHour(hourBefore));
    }
    await screenshot(page, "features-crowd-dashboard-en");

    await holdClock(page);
    try {
      const asked = await crowdAsks(page);
      await checkIn(memberIds.slice(3));
      await page.clock.runFor(60_000);
      await card.getByRole("img", { name: "Crowd 60%" }).waitFor();
      assert.equal(await card.getByTestId("crowd-level").innerText(), "Busy");
      assert.equal(await crowdAsks(page), asked + 1);
    } finally {
      await page.clock.resume();
    }

    await page.goto(withLanguage(`${server.url}/`, "ar"));
    await card.scrollIntoViewIfNeeded();
    await card.getByText("مؤشر الزحمة").waitFor();
    await card.getByRole("img", { name: "الزحمة \u206660%\u2069" }).waitFor();
    assert.equal(await card.getByTestId("crowd-level").innerText(), "زحمة");
    assert.equal(await card.getByTestId("crowd-inside").innerText(), "تقريبًا 6 جوه من 10");
    await screenshot(page, "features-crowd-dashboard-ar");
    await page.context().close();
  });

  test("the kiosk shows the compact meter in its side column, above the leaderboard", async () => {
    for (const [lang, heading, gauge, board] of [
      ["en", "Crowd right now", "Crowd 60%", "Leaderboard"],
      // An Arabic percentage is isolated left to right, so the sign stays after the figure.
      ["ar", "الزحمة دلوقتي", "الزحمة \u206660%\u2069", "لوحة الشرف"],
    ]) {
      const page = await signedInPage(browser, server, withLanguage("/kiosk", lang), MANAGER);
      const meter = page.locator("aside").getByTestId("crowd-meter");
      await meter.getByText(heading).waitFor();
      await meter.getByRole("img", { name: gauge }).waitFor();
      const meterBox = await meter.boundingBox();
      const boardBox = await page.locator("aside").getByText(board, { exact: true }).boundingBox();
      assert.ok(meterBox.y + meterBox.height <= boardBox.y, `${lang}: the meter stands above the leaderboard`);
      await screenshot(page, `features-crowd-kiosk-${lang}`);
      await page.context().close();
    }
  });
});

// The self check-in kiosk in the browser, against zarvo-devserver.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/kiosk.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, holdClock, invoke, launchBrowser, localDateText as dateText, openClub, screenshot, signedInPage,
  skipWithoutDevserver as skip, stopServers,
} from "./harness.mjs";

const member = (id, fullName, qrCode, startOffset, endOffset) => ({
  id, fullName, gender: "male", phoneNumber: `0100${id}`, subscriptionPrice: 500,
  subscriptionStartDate: dateText(startOffset), subscriptionEndDate: dateText(endOffset),
  packageId: null, offerId: null, qrCode, photo: null, paidAmount: 500,
});

describe("the kiosk in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addMember(server, token, member("1001", "Omar Adel", "MEM-000007", -10, 20), "cash");
    await addMember(server, token, member("1002", "Sara Nabil", "MEM-000008", -40, -2), "cash");
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("members scan in, the duplicate, the ended subscription and the unknown card; staff leave with their password", async () => {
    const page = await signedInPage(browser, server, "/kiosk", MANAGER);
    const clock = page.getByTestId("kiosk-clock");
    await clock.waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("kiosk_tried")), "1");

    const scanner = page.getByTestId("kiosk-scanner");
    const result = page.getByTestId("kiosk-result");
    const scan = async (typed) => {
      await scanner.fill(typed);
      await scanner.press("Enter");
    };

    // From here on the result card leaves only when the test moves the clock.
    await holdClock(page);
    await scan("7");
    await result.getByText("Welcome Omar", { exact: true }).waitFor();
    await result.getByText("Left on subscription").waitFor();
    await result.getByText("Your visits this month").waitFor();
    await page.getByTestId("kiosk-leaderboard").getByText("Omar Adel").waitFor();
    await screenshot(page, "kiosk-en");

    // A second result inside the first one's 5.5 seconds replaces it and is shown for its own 5.5 seconds.
    await page.clock.runFor(3_000);
    await scan("mem-000007");
    await result.getByText("Already checked in", { exact: true }).waitFor();
    await page.clock.runFor(3_000);
    assert.equal(await result.getByText("Already checked in", { exact: true }).isVisible(), true);
    await page.clock.runFor(2_500);
    await clock.waitFor();
    assert.equal(await result.count(), 0);
    // The duplicate did not count.
    await page.getByText("Checked in from this screen today: 1", { exact: true }).waitFor();

    await scan("8");
    await result.getByText("Not allowed", { exact: true }).waitFor();
    await result.getByText("Subscription expired — renew at reception").waitFor();

    await scan("999999");
    await result.getByText("Card not registered — please see reception").waitFor();

    // Only the first scan recorded a visit.
    const visits = await invoke(server, "get_attendance_logs", { token, memberId: null });
    assert.equal(visits.length, 1);
    assert.equal(visits[0].memberId, "1001");

    await page.getByRole("button", { name: "Exit" }).click();
    const password = page.getByLabel("Your account password");
    await password.fill("wrong-pass");
    await page.keyboard.press("Enter");
    await page.getByText("Incorrect password").waitFor();
    // The scanner field, refocused every 1.5 seconds, leaves the password field alone while the dialog is open.
    await page.clock.runFor(2_000);
    assert.equal(await password.evaluate((el) => el === document.activeElement), true);

    await page.clock.resume();
    await password.fill(MANAGER.password);
    await page.keyboard.press("Enter");
    await page.waitForURL(`${server.url}/checkin`);
    await page.context().close();
  });

  test("in Arabic: the waiting screen with the month's board, and a welcome", async () => {
    await invoke(server, "set_language", { lang: "ar" });
    await addMember(server, token, member("1003", "ليلى سمير", "MEM-000009", -5, 2), "cash");
    const page = await signedInPage(browser, server, "/kiosk", MANAGER);
    await page.getByTestId("kiosk-clock").waitFor();
    await page.getByTestId("kiosk-leaderboard").getByText("Omar Adel").waitFor();
    await screenshot(page, "kiosk-waiting-ar");

    await holdClock(page);
    const scanner = page.getByTestId("kiosk-scanner");
    await scanner.fill("9");
    await scanner.press("Enter");
    const result = page.getByTestId("kiosk-result");
    await result.getByText("أهلاً ليلى", { exact: true }).waitFor();
    // Two days left: the ending-soon line is shown.
    await result.getByText("اشتراكك قرب يخلص — جدّد من الاستقبال 🔔").waitFor();
    await page.getByTestId("kiosk-leaderboard").getByText("ليلى سمير").waitFor();
    await screenshot(page, "kiosk-ar");
    await page.clock.resume();
    await page.context().close();
  });

  test("a member whose scan finishes a challenge is sent to reception for the prize, once", async () => {
    await invoke(server, "set_language", { lang: "en" });
    await invoke(server, "save_challenge", {
      token, id: null, title: "First visit", target: 1, startDate: dateText(-3), endDate: dateText(10), prize: "A towel",
    });
    await addMember(server, token, member("1004", "Karim Fouad", "MEM-000010", -3, 30), "cash");
    const page = await signedInPage(browser, server, "/kiosk", MANAGER);
    await page.getByTestId("kiosk-clock").waitFor();
    // The month's board in English: one day is one day.
    await page.getByTestId("kiosk-leaderboard").getByText("1 day", { exact: true }).first().waitFor();
    await holdClock(page);
    const scanner = page.getByTestId("kiosk-scanner");
    const result = page.getByTestId("kiosk-result");
    await scanner.fill("10");
    await scanner.press("Enter");
    await result.getByText("Welcome Karim", { exact: true }).waitFor();
    await result.getByText("First visit: 1 / 1 day").waitFor();
    await result.getByText("You finished the challenge! See reception for your prize").waitFor();
    await screenshot(page, "kiosk-challenge-en");

    // Omar's visit this morning already makes his one day: a second scan is a duplicate and tells him nothing new.
    await page.clock.runFor(6_000);
    await page.getByTestId("kiosk-clock").waitFor();
    await scanner.fill("7");
    await scanner.press("Enter");
    await result.getByText("Already checked in", { exact: true }).waitFor();
    assert.equal(await result.getByText("You finished the challenge!", { exact: false }).count(), 0);
    await page.clock.resume();
    await page.context().close();
  });
});

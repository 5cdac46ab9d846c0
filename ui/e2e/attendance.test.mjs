// Browser test of the attendance log as the front desk uses it, against zarvo-devserver.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/attendance.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, invoke, launchBrowser, localDateText as dateText, openClub, screenshot, signedInPage,
  skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";

function memberInput(id, fullName, phoneNumber, startDays, endDays) {
  return {
    id, fullName, gender: "male", phoneNumber, subscriptionPrice: 0,
    subscriptionStartDate: dateText(startDays), subscriptionEndDate: dateText(endDays),
    packageId: null, offerId: null, qrCode: null, photo: null,
  };
}

describe("attendance log in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    const add = (member) => addMember(server, token, member);
    await add(memberInput("m-ali", "Ali Hassan", "01011111111", -5, 25));
    await add(memberInput("m-omar", "Omar Said", "01022222222", -5, 25));
    await add(memberInput("m-sara", "Sara Nabil", "01033333333", -60, -10));
    await add(memberInput("m-hany", "Hany Fawzy", "01044444444", -1, 29));
    await invoke(server, "log_checkin", { token, memberId: "m-ali", method: "barcode" });
    await invoke(server, "log_checkin", { token, memberId: "m-sara", method: "kiosk" });
    await invoke(server, "log_checkin", { token, memberId: "m-omar", method: "manual" });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("the day's visits, a hand check-in from a past day, and removing a mistaken visit", async () => {
    const page = await signedInPage(browser, server, "/attendance", MANAGER, { acceptDownloads: true });

    const rows = page.locator('[data-testid="attendance-row"]');
    const rowOf = (name) => rows.filter({ hasText: name });
    await rowOf("Omar Said").waitFor();
    assert.equal(await rows.count(), 3);
    // Newest first, as recorded.
    assert.match(await rows.first().innerText(), /Omar Said/);
    assert.match(await rowOf("Sara Nabil").innerText(), /Expired[\s\S]*Card/);
    assert.match(await rowOf("Omar Said").innerText(), /Active[\s\S]*Manual[\s\S]*Mona Adel/);
    const figures = page.locator('[data-testid="attendance-figures"]');
    assert.match(await figures.innerText(), /Check-ins\s*3[\s\S]*Unique members\s*3[\s\S]*Manual \/ card\s*1\s*\/\s*2/);
    await page.locator('[data-testid="attendance-hour"] >> nth=0').waitFor();
    assert.equal(await page.getByRole("button", { name: "Next day" }).isDisabled(), true);
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.getByRole("button", { name: "Export to Excel" }).click(),
    ]);
    assert.equal(download.suggestedFilename(), `attendance-${dateText(0)}.xlsx`);

    await page.getByRole("button", { name: "Previous day" }).click();
    await page.getByText("No attendance on this day").waitFor();
    assert.equal(await page.locator('[data-testid="attendance-day"]').inputValue(), dateText(-1));

    // A member whose subscription ended is not offered; a hand check-in brings the page back to today.
    await page.getByRole("button", { name: "Manual check-in" }).click();
    const candidates = page.locator('[data-testid="checkin-candidates"]');
    await candidates.getByText("Hany Fawzy").waitFor();
    assert.equal(await candidates.getByText("Sara Nabil").count(), 0);
    await page.getByPlaceholder("Search for a member...").fill("zzz");
    await candidates.getByText("None", { exact: true }).waitFor();
    await page.getByPlaceholder("Search for a member...").fill("0104");
    assert.equal(await toastAfter(page, () => candidates.getByText("Hany Fawzy").click()), "Check-in recorded ✅\nTotal visits: 1");
    await rowOf("Hany Fawzy").waitFor();
    assert.equal(await page.locator('[data-testid="attendance-day"]').inputValue(), dateText(0));
    assert.equal(await rows.count(), 4);

    // Checking the same member in again within the cool-down is reported, not recorded.
    await page.getByRole("button", { name: "Manual check-in" }).click();
    assert.match(await toastAfter(page, () => candidates.getByText("Hany Fawzy").click()), /Already checked in a moment ago/);
    assert.equal(await rows.count(), 4);

    await rowOf("Omar Said").getByRole("button", { name: "Delete" }).click();
    const dialog = page.getByRole("alertdialog");
    await dialog.getByText("Delete the check-in?").waitFor();
    await dialog.getByRole("button", { name: "Delete" }).click();
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="attendance-row"]').length === 3);
    assert.equal(await rowOf("Omar Said").count(), 0);
    const start = new Date();
    start.setHours(0, 0, 0, 0);
    const left = await invoke(server, "get_daily_attendance", {
      token, startTimestamp: start.getTime(), endTimestamp: start.getTime() + 86_399_999,
    });
    assert.deepEqual(left.map((row) => row.memberId).sort(), ["m-ali", "m-hany", "m-sara"]);
    await page.context().close();
  });

  test("a busy day and a long member list draw only the rows in view; the day in English and Arabic", async () => {
    const crowd = 80;
    const arrive = async (i) => {
      const id = `m-crowd-${String(i).padStart(3, "0")}`;
      await addMember(server, token, memberInput(id, `Crowd Member ${i}`, `0120${String(i).padStart(7, "0")}`, -5, 25));
      await invoke(server, "log_checkin", { token, memberId: id, method: i % 3 === 0 ? "manual" : "barcode" });
    };
    // In the order of their numbers, a few at a time.
    for (let i = 0; i < crowd; i += 8) {
      await Promise.all(Array.from({ length: Math.min(8, crowd - i) }, (_, k) => arrive(i + k)));
    }
    let page = await signedInPage(browser, server, "/attendance", MANAGER);
    const rows = page.locator('[data-testid="attendance-row"]');
    await rows.filter({ hasText: "Crowd Member 79" }).waitFor();
    const figures = page.locator('[data-testid="attendance-figures"]');
    await figures.getByText(String(crowd + 3), { exact: true }).first().waitFor();
    assert.match(await figures.innerText(), new RegExp(`Check-ins\\s*${crowd + 3}\\b`));
    const drawn = await rows.count();
    assert.ok(drawn > 0 && drawn < crowd / 2, `${drawn} of ${crowd + 3} rows drawn`);
    await screenshot(page, "attendance-en");
    // Scrolled to its end, the table draws the day's first visit.
    await page.locator('[data-testid="attendance-scroller"]').evaluate((el) => el.scrollTo({ top: el.scrollHeight }));
    await rows.filter({ hasText: "Ali Hassan" }).waitFor();

    await page.getByRole("button", { name: "Manual check-in" }).click();
    const candidates = page.locator('[data-testid="checkin-candidates"]');
    await candidates.getByText("Crowd Member 79", { exact: true }).waitFor();
    const offered = await candidates.getByRole("option").count();
    assert.ok(offered > 0 && offered < crowd / 2, `${offered} entries drawn`);
    await screenshot(page, "attendance-checkin-en");
    // The list runs newest first: the first member added stands at its far end, and is found by name.
    assert.equal(await candidates.getByText("Crowd Member 0", { exact: true }).count(), 0);
    await page.getByPlaceholder("Search for a member...").fill("01200000000");
    await candidates.getByText("Crowd Member 0", { exact: true }).waitFor();
    assert.equal(await candidates.getByRole("option").count(), 1);
    // The keyboard picks as well: the first match is highlighted and Enter checks it in.
    assert.match(await toastAfter(page, () => page.keyboard.press("Enter")), /Already checked in a moment ago|Check-in recorded/);
    await candidates.waitFor({ state: "detached" });
    await page.context().close();

    await invoke(server, "set_language", { lang: "ar" });
    page = await signedInPage(browser, server, "/attendance", MANAGER);
    await page.locator('[data-testid="attendance-row"]').filter({ hasText: "Crowd Member 79" }).waitFor();
    await page.locator('[data-testid="attendance-hour"] >> nth=0').waitFor();
    await screenshot(page, "attendance-ar");
    await page.getByRole("button", { name: "تسجيل حضور يدوي" }).click();
    await page.locator('[data-testid="checkin-candidates"]').getByText("Crowd Member 79", { exact: true }).waitFor();
    await screenshot(page, "attendance-checkin-ar");
    await page.context().close();
  });
});

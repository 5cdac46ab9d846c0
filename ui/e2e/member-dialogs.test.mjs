// Browser test of the money and freeze dialogs of the members screen and of the
// measurements tab of the profile, as the front desk uses them, against zarvo-devserver.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/member-dialogs.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, addPackage, invoke, launchBrowser, localDateText as dateText, openClub, screenshot, signedInPage,
  skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";

// The English date the screens show for a "YYYY-MM-DD" text.
function shownDate(text) {
  const [y, m, d] = text.split("-").map(Number);
  return new Date(y, m - 1, d).toLocaleDateString("en-US", { day: "numeric", month: "short", year: "numeric" });
}

function memberInput(id, fullName, phoneNumber, endDays, paidAmount, remainingAmount) {
  return {
    id, fullName, gender: "female", phoneNumber, subscriptionPrice: 500, subscriptionStartDate: dateText(endDays - 30),
    subscriptionEndDate: dateText(endDays), packageId: "PKG-M", offerId: null, qrCode: null, photo: null,
    paidAmount, remainingAmount,
  };
}

describe("member dialogs in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addPackage(server, token, { id: "PKG-M", name: "Monthly", price: 500, durationDays: 30 });
    const add = (member) => addMember(server, token, member, "cash");
    await add(memberInput("m-sara", "Sara Fathy", "01011111111", 10, 300, 200));
    await add(memberInput("m-omar", "Omar Said", "01022222222", 20, 500, 0));
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  const membersPage = () => signedInPage(browser, server, "/members", MANAGER);
  const rowOf = (page, name) => page.locator('[data-testid="member-row"]').filter({ hasText: name });
  const memberRecord = async (id) =>
    (await invoke(server, "get_members", { token, withPhotos: false })).find((member) => member.id === id);
  async function rowMenu(page, name, item, menu = "Actions") {
    await rowOf(page, name).getByRole("button", { name: menu }).click();
    await page.getByRole("menuitem", { name: item }).click();
  }

  test("a renewal carries the old balance, then the balance is collected", async () => {
    const page = await membersPage();
    await rowOf(page, "Sara Fathy").getByRole("button", { name: "Renew" }).click();
    const dialog = page.getByTestId("renew-dialog");
    await dialog.getByText("Owes 200 EGP").waitFor();

    // Still running: the new period starts the day after the current end, for the package's 30 days.
    assert.equal(await dialog.locator("#renew-from").inputValue(), dateText(11));
    assert.equal(await dialog.locator("#renew-to").inputValue(), dateText(41));
    const total = dialog.getByTestId("renew-total");
    const remaining = dialog.getByTestId("renew-remaining");
    assert.equal(await total.innerText(), "700 EGP");
    await dialog.getByTestId("renew-carry").click();
    assert.equal(await total.innerText(), "500 EGP");
    await dialog.getByTestId("renew-carry").click();
    assert.equal(await total.innerText(), "700 EGP");
    await dialog.getByRole("button", { name: "Full", exact: true }).click();
    assert.equal(await dialog.locator("#renew-paid").inputValue(), "700");
    assert.equal(await remaining.innerText(), "0 EGP");
    await dialog.locator("#renew-paid").fill("550");
    assert.equal(await remaining.innerText(), "150 EGP");
    await dialog.getByRole("button", { name: "Card", exact: true }).click();

    // The provider re-reads its lists (here on the window regaining focus); what was typed stays.
    await addPackage(server, token, { id: "PKG-Q", name: "Quarterly", price: 1200, durationDays: 90, createdAt: 2 });
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await dialog.getByTestId("renew-package").click();
    await page.getByRole("option", { name: /Quarterly/ }).waitFor();
    await page.keyboard.press("Escape");
    await page.getByRole("option", { name: /Quarterly/ }).waitFor({ state: "detached" });
    assert.equal(await dialog.locator("#renew-paid").inputValue(), "550");
    assert.equal(await dialog.locator("#renew-from").inputValue(), dateText(11));
    assert.equal(await remaining.innerText(), "150 EGP");
    await screenshot(page, "renew-dialog-en");

    const renewed = await toastAfter(page, () => dialog.getByRole("button", { name: "Confirm renewal" }).click());
    assert.equal(renewed, `Subscription renewed ✅\nSara Fathy until ${shownDate(dateText(41))}`);
    await dialog.waitFor({ state: "detached" });
    let sara = await memberRecord("m-sara");
    assert.equal(sara.remainingAmount, 150);
    assert.equal(sara.subscriptionEndDate, dateText(41));
    await rowOf(page, "Sara Fathy").getByText("150 EGP").waitFor();

    // More than the balance is typed; the cashbox takes only the balance, and the toast says so.
    await rowMenu(page, "Sara Fathy", "Collect the balance");
    const collect = page.getByTestId("collect-dialog");
    await collect.getByTestId("collect-balance").getByText("150 EGP").waitFor();
    assert.equal(await collect.locator("#collect-amount").inputValue(), "150");
    await collect.locator("#collect-amount").fill("500");
    await collect.getByPlaceholder("Note (optional)").fill("second instalment");
    await screenshot(page, "collect-dialog-en");
    const recorded = await toastAfter(page, () => collect.getByRole("button", { name: "Record in cashbox" }).click());
    assert.equal(recorded, "Payment recorded ✅\n150 EGP from Sara Fathy");
    sara = await memberRecord("m-sara");
    assert.equal(sara.remainingAmount, 0);
    await page.context().close();
  });

  test("a freeze is set, shown as running, and ended early", async () => {
    const page = await membersPage();
    await rowMenu(page, "Omar Said", "Freeze subscription");
    const dialog = page.getByTestId("freeze-dialog");
    await dialog.getByTestId("freeze-allowance").getByText("30 of 30 days").waitFor();
    assert.equal(await dialog.locator("#freeze-days").inputValue(), "7");
    assert.equal(await dialog.locator("#freeze-start").inputValue(), dateText(0));
    assert.match(await dialog.getByTestId("freeze-preview").innerText(), new RegExp(`until ${shownDate(dateText(6))}`));

    await dialog.getByRole("button", { name: "14 days" }).click();
    assert.equal(await dialog.locator("#freeze-days").inputValue(), "14");
    const preview = await dialog.getByTestId("freeze-preview").innerText();
    assert.match(preview, new RegExp(`until ${shownDate(dateText(13))}`));
    assert.match(preview, new RegExp(`new subscription end date: ${shownDate(dateText(34))}`));
    await dialog.locator("#freeze-days").fill("31");
    assert.equal(await dialog.getByRole("button", { name: "Confirm freeze" }).isDisabled(), true, "above the allowance");
    assert.equal(await dialog.getByRole("button", { name: "Confirm + notify member" }).isDisabled(), true, "above the allowance");
    await dialog.locator("#freeze-days").fill("14");
    await dialog.getByPlaceholder("Reason (travel, injury, exams...)").fill("Travel");
    assert.equal(await dialog.getByRole("button", { name: "Confirm + notify member" }).isDisabled(), false);
    await screenshot(page, "freeze-dialog-en");

    const frozen = await toastAfter(page, () => dialog.getByRole("button", { name: "Confirm freeze" }).click());
    assert.equal(frozen, `Subscription frozen ❄️\nNew end date: ${shownDate(dateText(34))}`);
    await dialog.waitFor({ state: "detached" });
    assert.equal((await memberRecord("m-omar")).subscriptionEndDate, dateText(34));

    await rowMenu(page, "Omar Said", "Freeze subscription");
    const running = page.getByTestId("freeze-running");
    await running.waitFor();
    assert.match(await running.innerText(), /Member frozen from .* until .* \(14 days\) — Travel/);
    await page.getByTestId("freeze-history").getByText("Active", { exact: true }).waitFor();
    await dialog.getByText("16 of 30 days").waitFor();
    await screenshot(page, "freeze-dialog-running-en");

    const ended = await toastAfter(page, () => dialog.getByRole("button", { name: "End the freeze now (member is back)" }).click());
    assert.equal(ended, "Freeze ended\nThe unused days were removed from the end date");
    // The dialog stays open on the form again, the history keeps the ended freeze.
    await dialog.locator("#freeze-days").waitFor();
    assert.equal(await running.count(), 0);
    const history = await dialog.getByTestId("freeze-history").innerText();
    assert.match(history, /• Travel/);
    assert.doesNotMatch(history, /Active/);
    assert.ok((await memberRecord("m-omar")).subscriptionEndDate < dateText(34), "the unused days come off the end date");
    await page.context().close();
  });

  test("measurements are added, compared and deleted in the profile", async () => {
    const page = await signedInPage(browser, server, "/members?member=m-sara", MANAGER);
    const sheet = page.getByTestId("member-profile");
    await sheet.waitFor();
    await sheet.getByRole("tab", { name: "Measurements" }).click();
    const tab = sheet.getByTestId("measurements-tab");
    await tab.getByText("No measurements yet").waitFor();

    await tab.getByRole("button", { name: "New measurement" }).click();
    await tab.locator("#measure-weightKg").fill("80");
    await tab.locator("#measure-waistCm").fill("95");
    await tab.locator("#measure-heightCm").fill("180");
    assert.equal(await toastAfter(page, () => tab.getByRole("button", { name: "Save measurement" }).click()), "Measurement saved 📏");
    await tab.getByTestId("measurement-bmi").waitFor();
    assert.equal(await tab.getByTestId("measurement-cards").count(), 0, "one measurement compares nothing");

    await tab.getByRole("button", { name: "New measurement" }).click();
    assert.equal(await tab.locator("#measure-heightCm").inputValue(), "180", "the latest height is offered");
    await tab.locator("#measure-weightKg").fill("78.3");
    await tab.locator("#measure-waistCm").fill("96");
    assert.equal(await toastAfter(page, () => tab.getByRole("button", { name: "Save measurement" }).click()), "Measurement saved 📏");

    const cards = tab.getByTestId("measurement-cards");
    await cards.waitFor();
    const weight = cards.locator("[data-good]").filter({ hasText: "Weight" });
    assert.match(await weight.innerText(), /-1\.7\s*kg/);
    assert.equal(await weight.getAttribute("data-good"), "true");
    assert.equal(await cards.locator("[data-good]").filter({ hasText: "Waist" }).getAttribute("data-good"), "false");
    assert.equal(await tab.getByTestId("measurement-bmi").innerText(), "Body mass index (BMI): 24.2 — normal ✅");
    await tab.getByTestId("measurement-chart").locator("svg").first().waitFor();
    const list = tab.getByTestId("measurement-list").locator("li");
    assert.equal(await list.count(), 2);
    // Newest first, the stored height of the first one is not repeated.
    assert.match(await list.first().innerText(), /Weight 78\.3 • Waist 96$/m);
    await screenshot(page, "measurements-en");

    // The question names the day and the figures that go.
    await list.first().getByRole("button", { name: "Delete" }).click();
    const question = page.getByRole("alertdialog");
    assert.match(await question.innerText(), /Delete the measurement of .+\?[\s\S]*Weight 78\.3 • Waist 96/);
    await question.getByRole("button", { name: "Delete" }).click();
    await tab.getByTestId("measurement-cards").waitFor({ state: "detached" });
    assert.equal(await list.count(), 1);
    assert.deepEqual((await invoke(server, "get_progress", { token, memberId: "m-sara" })).map((row) => row.weightKg), [80]);
    await page.context().close();
  });

  test("the dialogs and the tab in Arabic", async () => {
    await invoke(server, "set_language", { lang: "ar" });
    try {
      const page = await membersPage();
      await rowOf(page, "Sara Fathy").waitFor();
      assert.equal(await page.locator("html").getAttribute("dir"), "rtl");

      await rowOf(page, "Sara Fathy").getByRole("button", { name: "تجديد" }).click();
      const renew = page.getByTestId("renew-dialog");
      await renew.getByText("تأكيد التجديد").waitFor();
      await screenshot(page, "renew-dialog-ar");
      await page.keyboard.press("Escape");
      await renew.waitFor({ state: "detached" });

      // A renewal paid in part leaves Omar a balance to collect.
      await invoke(server, "renew_member", {
        token,
        req: {
          memberId: "m-omar", packageId: "PKG-M", offerId: null, basePrice: 500, discount: 0, startDate: dateText(40),
          endDate: dateText(70), paidAmount: 100, paymentMethod: "cash", carryDebt: false,
        },
      });
      await page.reload();
      await rowMenu(page, "Omar Said", "تحصيل المتبقي", "إجراءات");
      const collect = page.getByTestId("collect-dialog");
      await collect.getByText("تسجيل في الخزنة").waitFor();
      await screenshot(page, "collect-dialog-ar");
      await page.keyboard.press("Escape");
      await collect.waitFor({ state: "detached" });

      await rowMenu(page, "Omar Said", "تجميد الاشتراك", "إجراءات");
      const freeze = page.getByTestId("freeze-dialog");
      await freeze.getByTestId("freeze-history").waitFor();
      await screenshot(page, "freeze-dialog-ar");
      await page.keyboard.press("Escape");
      await freeze.waitFor({ state: "detached" });

      await invoke(server, "add_progress", {
        token,
        entry: { memberId: "m-sara", weightKg: 79, bodyFatPct: 24, muscleKg: null, chestCm: 101, waistCm: 93, hipsCm: null, armsCm: null, thighCm: null, heightCm: null, note: "بعد رمضان" },
      });
      await page.goto(`${server.url}/members?member=m-sara`);
      const sheet = page.getByTestId("member-profile");
      await sheet.getByRole("tab", { name: "القياسات" }).click();
      await sheet.getByTestId("measurement-cards").waitFor();
      await sheet.getByTestId("measurement-chart").locator("svg").first().waitFor();
      await sheet.getByTestId("measurement-chart").scrollIntoViewIfNeeded();
      await screenshot(page, "measurements-ar");
      await page.context().close();
    } finally {
      await invoke(server, "set_language", { lang: "en" });
    }
  });
});

// Browser test of digits typed on an Arabic keyboard (٠–٩) at the front desk: the member form's
// phone, a renewal and a collected amount and a measurement take them as 0–9 as they are typed,
// and the member is then found at the check-in station by the number in ASCII digits.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/digits.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addPackage, invoke, launchBrowser, openClub, screenshot, skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { languages, managerPage, windowSizes } from "./layout-support.mjs";

let browser;

// What each language's desk types, and what the club must keep.
const desks = {
  ar: {
    name: "سامح فؤاد", phone: "٠١١٥٥٥٤٤٣٣٢", stored: "01155544332", renewPaid: "٣٠٠", collected: "١٠٠", weight: "٧٢٫٥",
    labels: {
      renew: "تجديد", confirmRenewal: "تأكيد التجديد", actions: "إجراءات", collect: "تحصيل المتبقي",
      record: "تسجيل في الخزنة", measurements: "القياسات", newMeasurement: "قياس جديد", saveMeasurement: "حفظ القياس",
    },
  },
  en: {
    name: "Sameh Fouad", phone: "۰۱۲۶۶۶۵۵۴۴۳", stored: "01266655443", renewPaid: "۳۰۰", collected: "۱۰۰", weight: "٧٢٫٥",
    labels: {
      renew: "Renew", confirmRenewal: "Confirm renewal", actions: "Actions", collect: "Collect the balance",
      record: "Record in cashbox", measurements: "Measurements", newMeasurement: "New measurement",
      saveMeasurement: "Save measurement",
    },
  },
};

describe("digits typed on an Arabic keyboard", { skip }, () => {
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addPackage(server, token, { id: "PKG-M", name: "Monthly", price: 500, durationDays: 30 });
    // The form gives every new member a card from the stock.
    await invoke(server, "generate_qr_codes", { token, count: 2, batchId: "Desk", format: "qr" });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  // A dialog puts the focus on its first field a moment after it shows, selecting the field's
  // text: keys typed before that moment would be replaced. So the typing waits for it.
  const focusLanded = (page) => page.getByRole("dialog").evaluate((dialog) => new Promise((resolve) => {
    const check = () => (dialog.contains(document.activeElement) ? resolve() : requestAnimationFrame(check));
    check();
  }));

  const memberNamed = async (name) =>
    (await invoke(server, "get_members", { token, withPhotos: false })).find((member) => member.fullName === name);

  for (const lang of languages) {
    test(`the desk's numbers in ${lang}`, async () => {
      const desk = desks[lang];
      const { labels } = desk;
      const page = await managerPage(browser, server, "/members?new=1", lang, windowSizes[1]);

      // The phone takes each digit as 0–9 at once, and a digit typed in the middle lands where the caret is.
      const form = page.getByTestId("member-form");
      await form.waitFor();
      await focusLanded(page);
      await form.locator("#member-name").pressSequentially(desk.name);
      const phone = form.locator("#member-phone");
      await phone.pressSequentially(desk.phone.slice(0, 7) + desk.phone.slice(8));
      assert.equal(await phone.inputValue(), desk.stored.slice(0, 7) + desk.stored.slice(8));
      for (let step = 0; step < 3; step += 1) await phone.press("ArrowLeft");
      await phone.pressSequentially(desk.phone[7]);
      assert.equal(await phone.inputValue(), desk.stored);
      const paid = form.locator("#member-paid");
      await paid.fill("");
      await paid.pressSequentially("٢٠٠");
      assert.equal(await paid.inputValue(), "200");
      await screenshot(page, `digits-member-form-${lang}`);
      await toastAfter(page, () => form.getByTestId("member-form-submit").click());
      await form.waitFor({ state: "detached" });
      let member = await memberNamed(desk.name);
      assert.equal(member.phoneNumber, desk.stored);
      assert.equal(member.paidAmount, 200);

      // A renewal paid in part, then part of the balance collected, both typed in Arabic digits.
      const row = page.locator('[data-testid="member-row"]').filter({ hasText: desk.name });
      await row.getByRole("button", { name: labels.renew }).click();
      const renew = page.getByTestId("renew-dialog");
      const renewPaid = renew.locator("#renew-paid");
      await renew.waitFor();
      await focusLanded(page);
      await renewPaid.fill("");
      await renewPaid.pressSequentially(desk.renewPaid);
      assert.equal(await renewPaid.inputValue(), "300");
      await toastAfter(page, () => renew.getByRole("button", { name: labels.confirmRenewal }).click());
      await renew.waitFor({ state: "detached" });
      member = await memberNamed(desk.name);
      assert.equal(member.remainingAmount, 500);
      // The list has read the renewal again before the next dialog opens over it.
      await row.filter({ hasText: "500" }).waitFor();

      // Opened from the row's menu: the menu leaves the focus in the dialog's field rather than
      // handing it back to its button, from where the dialog would take it back and select the
      // field's text again over the first digits typed.
      await page.evaluate(() => {
        window.amountFocused = 0;
        document.addEventListener("focusin", (event) => { if (event.target.id === "collect-amount") window.amountFocused += 1; });
      });
      await row.getByRole("button", { name: labels.actions }).click();
      await page.getByRole("menuitem", { name: labels.collect }).click();
      const collect = page.getByTestId("collect-dialog");
      const amount = collect.locator("#collect-amount");
      await collect.waitFor();
      await focusLanded(page);
      await amount.fill("");
      await amount.pressSequentially(desk.collected);
      assert.equal(await amount.inputValue(), "100");
      // The menu hands the focus on once its closing is drawn, in a task after it leaves the page.
      await page.getByRole("menu").waitFor({ state: "detached" });
      assert.equal(await page.evaluate(() => new Promise((resolve) => setTimeout(() => resolve(window.amountFocused)))), 1);
      await toastAfter(page, () => collect.getByRole("button", { name: labels.record }).click());
      await collect.waitFor({ state: "detached" });
      member = await memberNamed(desk.name);
      assert.equal(member.remainingAmount, 400);

      // A measurement with the Arabic decimal separator.
      await page.goto(`${server.url}/members?member=${member.id}&lang=${lang}`);
      const profile = page.getByTestId("member-profile");
      await profile.getByRole("tab", { name: labels.measurements }).click();
      const tab = profile.getByTestId("measurements-tab");
      await tab.getByRole("button", { name: labels.newMeasurement }).click();
      const weight = tab.locator("#measure-weightKg");
      await weight.pressSequentially(desk.weight);
      assert.equal(await weight.inputValue(), "72.5");
      await screenshot(page, `digits-measurement-${lang}`);
      await toastAfter(page, () => tab.getByRole("button", { name: labels.saveMeasurement }).click());
      const measures = await invoke(server, "get_progress", { token, memberId: member.id });
      assert.equal(measures[0].weightKg, 72.5);

      // The station finds the member by the number in ASCII digits.
      await page.goto(`${server.url}/checkin?lang=${lang}`);
      const code = page.locator("#checkin-code");
      await code.pressSequentially(desk.stored);
      await code.press("Enter");
      const scanned = page.getByTestId("last-scan");
      await scanned.getByText(desk.name).waitFor();
      assert.equal(await scanned.getByTestId("scan-outcome").getAttribute("data-kind"), "recorded");
      await page.context().close();
    });
  }
});

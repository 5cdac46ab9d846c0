// Browser test of the member profile as the front desk uses it: blocking, the session
// pack, the monthly report and the digital card, against zarvo-devserver.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/member-profile.test.mjs
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, addPackage, commandsSent, invoke, launchBrowser, localDateText as dateText, openClub, screenshot,
  signedInPage, skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { withLanguage } from "./layout-support.mjs";
import { shortDate } from "./short-dates.mjs";

// A name that would turn into markup if any printout took it as HTML.
const TRICKY_NAME = "Sara <b>Ali</b> & Co";

// Every frame the page prints from is kept, with its document as it was when printing began.
function stubFramePrinting() {
  const printed = [];
  Object.defineProperty(window, "__printed", { value: printed });
  new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes) {
        if (node.tagName !== "IFRAME" || !node.contentWindow) continue;
        node.contentWindow.print = () => {
          const doc = node.contentDocument;
          printed.push({
            title: doc.title,
            dir: doc.documentElement.getAttribute("dir"),
            heading: doc.querySelector("h1")?.textContent ?? "",
            boldInBody: doc.body.querySelectorAll(".head b, h1 b").length,
            days: doc.querySelectorAll(".day").length,
            style: doc.querySelector("style")?.textContent ?? "",
          });
        };
      }
    }
  }).observe(document.documentElement, { childList: true, subtree: true });
}

describe("member profile in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addPackage(server, token, { id: "PKG-10", name: "Ten visits", price: 600, durationDays: 30, sessions: 10 });
    const member = {
      id: "1760000000001", fullName: TRICKY_NAME, gender: "female", phoneNumber: "01012345678", subscriptionPrice: 600,
      subscriptionStartDate: dateText(-3), subscriptionEndDate: dateText(27), packageId: "PKG-10", offerId: null,
      qrCode: null, photo: null,
    };
    await addMember(server, token, member, "cash");
    await invoke(server, "generate_qr_codes", { token, count: 3, batchId: "Cards", format: "qr" });
    await invoke(server, "generate_unique_qr_for_member", { token, memberId: member.id });
    await invoke(server, "log_checkin", { token, memberId: member.id, method: "manual" });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  const openProfile = async (path = "/members?member=1760000000001") => {
    const page = await signedInPage(browser, server, path, MANAGER, { acceptDownloads: true });
    const sheet = page.getByTestId("member-profile");
    await sheet.waitFor();
    return { page, sheet };
  };

  test("blocking asks for a reason, shows the block, and lifting it needs no prompt", async () => {
    const { page, sheet } = await openProfile();
    await sheet.getByRole("heading", { name: TRICKY_NAME }).waitFor();
    const chips = sheet.getByTestId("profile-chips");

    // A cancelled prompt blocks nothing.
    page.once("dialog", (dialog) => dialog.dismiss());
    await sheet.getByRole("button", { name: "Block entry" }).click();
    assert.ok(!(await commandsSent(page)).includes("set_member_block"));

    page.once("dialog", (dialog) => {
      assert.equal(dialog.message(), "Reason for blocking entry?");
      void dialog.accept("Unpaid fees");
    });
    assert.match(await toastAfter(page, () => sheet.getByRole("button", { name: "Block entry" }).click()), /Member blocked from entry ⛔/);
    await chips.getByText("Blocked", { exact: true }).waitFor();
    assert.equal(
      await sheet.getByTestId("profile-block-banner").innerText(),
      "⛔ This member is blocked from entry — Reason: Unpaid fees",
    );
    // The front desk's check-in is refused while the block stands.
    assert.match(await toastAfter(page, () => sheet.getByRole("button", { name: "Check in" }).click()), /Couldn't record/);

    assert.match(await toastAfter(page, () => sheet.getByRole("button", { name: "Unblock" }).click()), /Member allowed in again ✅/);
    await sheet.getByRole("button", { name: "Block entry" }).waitFor();
    assert.equal(await chips.getByText("Blocked", { exact: true }).count(), 0);
    assert.equal(await sheet.getByTestId("profile-block-banner").count(), 0);
    const stored = (await invoke(server, "get_members", { token })).find((row) => row.id === "1760000000001");
    assert.equal(stored.blocked, 0);
    await page.context().close();
  });

  test("sessions are added and deducted one at a time", async () => {
    const { page, sheet } = await openProfile();
    const left = sheet.getByTestId("profile-sessions-left");
    // Ten sold, one used by the visit of the set-up.
    await sheet.getByTestId("profile-sessions").getByText("9", { exact: true }).waitFor();
    await sheet.getByRole("button", { name: "Add session" }).click();
    await page.waitForFunction(() => document.querySelector('[data-testid="profile-sessions-left"]')?.textContent === "10");
    await sheet.getByRole("button", { name: "Deduct session" }).click();
    await page.waitForFunction(() => document.querySelector('[data-testid="profile-sessions-left"]')?.textContent === "9");
    assert.equal(await left.textContent(), "9");
    const stored = (await invoke(server, "get_members", { token })).find((row) => row.id === "1760000000001");
    assert.equal(stored.sessionsTotal, 10);
    await screenshot(page, "member-profile-en");
    await page.context().close();
  });

  test("the monthly report prints the name as text, and the digital card draws and downloads", async () => {
    const { page, sheet } = await openProfile();
    await page.evaluate(stubFramePrinting);
    await sheet.getByRole("heading", { name: TRICKY_NAME }).waitFor();

    await sheet.getByRole("button", { name: "More" }).click();
    await page.getByRole("menuitem", { name: "Monthly report (PDF)" }).click();
    await page.waitForFunction(() => window.__printed.length === 1);
    const [report] = await page.evaluate(() => window.__printed);
    assert.equal(report.title, `${TRICKY_NAME} monthly report ${dateText(0).slice(0, 7)}`);
    assert.match(report.heading, new RegExp(`^Report for \\w+ — ${TRICKY_NAME.replace(/[<>/]/g, "\\$&")}$`));
    assert.equal(report.boldInBody, 0);
    const daysInMonth = new Date(new Date().getFullYear(), new Date().getMonth() + 1, 0).getDate();
    assert.equal(report.days, daysInMonth);
    assert.equal(report.dir, "ltr");
    assert.match(report.style, /--brand:#[0-9a-f]{6};/i);

    await sheet.getByRole("button", { name: "More" }).click();
    await page.getByRole("menuitem", { name: "Digital card" }).click();
    const dialog = page.getByTestId("digital-card-dialog");
    await dialog.getByRole("heading", { name: `Digital card — ${TRICKY_NAME}` }).waitFor();
    const image = dialog.getByTestId("digital-card-image");
    await image.waitFor();
    const size = await image.evaluate((element) =>
      element.complete ? [element.naturalWidth, element.naturalHeight] : new Promise((done) => {
        element.onload = () => done([element.naturalWidth, element.naturalHeight]);
      }));
    assert.deepEqual(size, [1012, 638]);
    // The member has a code, so there is no note about a missing one.
    assert.equal(await dialog.getByText("This member has no code", { exact: false }).count(), 0);
    const [file] = await Promise.all([
      page.waitForEvent("download"),
      dialog.getByRole("button", { name: "Download" }).click(),
    ]);
    assert.equal(file.suggestedFilename(), "card-MEM-000001.png");
    const bytes = readFileSync(await file.path());
    assert.equal(bytes.subarray(1, 4).toString(), "PNG");
    await screenshot(page, "digital-card-en");

    // The chat opens with the card's greeting, whether or not this browser let the picture be copied.
    const chat = page.waitForRequest((sent) => sent.url().endsWith("/invoke/open_external"));
    await dialog.getByRole("button", { name: "Open chat" }).click();
    const link = new URL(JSON.parse((await chat).postData()).url);
    assert.equal(link.searchParams.get("phone"), "201012345678");
    assert.equal(
      link.searchParams.get("text"),
      "Hi Sara 👋\nThis is your membership card at *Kestrum* — save it on your phone and use it at the kiosk 📲",
    );
    await page.context().close();
  });

  test("the profile and the card in Arabic", async () => {
    await invoke(server, "set_language", { lang: "ar" });
    try {
      const { page, sheet } = await openProfile();
      assert.equal(await page.locator("html").getAttribute("dir"), "rtl");
      await sheet.getByRole("button", { name: "منع الدخول" }).waitFor();
      await sheet.getByRole("tab", { name: "الاشتراكات" }).waitFor();
      await sheet.getByText("جديد", { exact: true }).waitFor();
      await screenshot(page, "member-profile-ar");

      await sheet.getByRole("button", { name: "المزيد" }).click();
      await page.getByRole("menuitem", { name: "الكارت الرقمي" }).click();
      await page.getByTestId("digital-card-image").waitFor();
      await screenshot(page, "digital-card-ar");
      await page.context().close();
    } finally {
      await invoke(server, "set_language", { lang: "en" });
    }
  });
});

describe("the profile keeps up with what is done from it", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    // Two newcomers, one for each language, each owing 400 of 1,200.
    for (const [id, fullName, phoneNumber] of [["m-rami", "Rami Balance", "01022220000"], ["m-rana", "Rana Balance", "01022220001"]]) {
      await addMember(server, token, {
        id, fullName, gender: "male", phoneNumber, subscriptionPrice: 1200, subscriptionStartDate: dateText(0),
        subscriptionEndDate: dateText(30), packageId: null, offerId: null, qrCode: null, photo: null, paidAmount: 800,
        remainingAmount: 400,
      }, "cash");
    }
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  const words = {
    en: {
      collect: "Collect", record: "Record in cashbox", renew: "Renew", full: "Full", confirmRenewal: "Confirm renewal",
      freeze: "Freeze", confirmFreeze: "Confirm freeze", paid: (amount) => `Paid ${amount}`, owes: (amount) => `Owes ${amount}`,
      newcomer: "New", payments: "Payments", debtPayment: "Debt payment", measurements: "Measurements",
      newMeasurement: "New measurement", saveMeasurement: "Save measurement",
      booked: (from, to) => `Freeze from ${from} to ${to}`, scheduledBox: /^Freeze scheduled from .+ until .+ \(7 days\)$/,
    },
    ar: {
      collect: "تحصيل", record: "تسجيل في الخزنة", renew: "تجديد", full: "كامل", confirmRenewal: "تأكيد التجديد",
      freeze: "تجميد", confirmFreeze: "تأكيد التجميد", paid: (amount) => `مدفوع ${amount}`, owes: (amount) => `عليه ${amount}`,
      newcomer: "جديد", payments: "المدفوعات", debtPayment: "سداد مديونية", measurements: "القياسات",
      newMeasurement: "قياس جديد", saveMeasurement: "حفظ القياس",
      booked: (from, to) => `تجميد من ${from} إلى ${to}`, scheduledBox: /^تجميد مجدول من .+ حتى .+ \(7 يوم\)$/,
    },
  };

  for (const [lang, id] of [["en", "m-rami"], ["ar", "m-rana"]]) {
    const said = words[lang];

    test(`collecting, renewing, freezing and measuring show at once in the open profile (${lang})`, async () => {
      const page = await signedInPage(browser, server, withLanguage(`/members?member=${id}`, lang), MANAGER);
      const sheet = page.getByTestId("member-profile");
      const chips = sheet.getByTestId("profile-chips");
      const lines = sheet.getByTestId("profile-subscription");
      await lines.first().waitFor();
      // Joined today, not yet come: new, not dropped off.
      await chips.getByText(said.newcomer, { exact: true }).waitFor();
      assert.match(await lines.first().innerText(), new RegExp(said.paid("800")));

      // 200 of the 400 due: the header and the subscription line both say so, without reopening.
      await sheet.getByRole("button", { name: said.collect, exact: true }).click();
      const collect = page.getByTestId("collect-dialog");
      await collect.locator("#collect-amount").fill("200");
      await toastAfter(page, () => collect.getByRole("button", { name: said.record }).click());
      await collect.waitFor({ state: "detached" });
      await chips.getByText(new RegExp(said.owes("200"))).waitFor();
      await lines.filter({ hasText: said.paid("1,000") }).waitFor();
      await sheet.getByRole("tab", { name: said.payments }).click();
      await sheet.getByTestId("profile-payment").filter({ hasText: said.debtPayment }).waitFor();

      // A renewal adds its period to the list at once.
      await sheet.getByRole("button", { name: said.renew, exact: true }).click();
      const renew = page.getByTestId("renew-dialog");
      await renew.getByRole("button", { name: said.full, exact: true }).click();
      await toastAfter(page, () => renew.getByRole("button", { name: said.confirmRenewal }).click());
      await renew.waitFor({ state: "detached" });
      await sheet.getByRole("tab", { name: lang === "en" ? "Subscriptions" : "الاشتراكات" }).click();
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="profile-subscription"]').length === 2);

      // A freeze booked for the day after tomorrow reads as booked, in the header and in the dialog.
      await sheet.getByRole("button", { name: said.freeze, exact: true }).click();
      const freeze = page.getByTestId("freeze-dialog");
      await freeze.locator("#freeze-start").fill(dateText(2));
      await toastAfter(page, () => freeze.getByRole("button", { name: said.confirmFreeze, exact: true }).click());
      await freeze.waitFor({ state: "detached" });
      await chips.getByText(said.booked(shortDate(2, lang), shortDate(8, lang)), { exact: true }).waitFor();
      await screenshot(page, `member-profile-booked-freeze-${lang}`);
      // The button now opens the booked freeze, named like a running one in Arabic.
      await sheet.getByRole("button", { name: lang === "en" ? "Freeze" : "التجميد", exact: true }).click();
      const booked = page.getByTestId("freeze-running");
      await booked.waitFor();
      assert.match((await booked.innerText()).trim(), said.scheduledBox);
      await screenshot(page, `freeze-dialog-booked-${lang}`);
      await page.keyboard.press("Escape");
      await freeze.waitFor({ state: "detached" });

      // A saved measurement has the sheet read the member's history again too.
      const timelineReads = async () => (await commandsSent(page)).filter((name) => name === "get_member_timeline").length;
      const before = await timelineReads();
      await sheet.getByRole("tab", { name: said.measurements }).click();
      await sheet.getByRole("button", { name: said.newMeasurement }).click();
      await sheet.locator("#measure-weightKg").fill("82");
      await toastAfter(page, () => sheet.getByRole("button", { name: said.saveMeasurement }).click());
      await page.waitForFunction(
        (count) => window.__sentCommands.filter((name) => name === "get_member_timeline").length > count, before,
      );

      await sheet.getByRole("button", { name: lang === "en" ? "More" : "المزيد" }).click();
      await page.getByRole("menuitem", { name: lang === "en" ? "Digital card" : "الكارت الرقمي" }).click();
      await page.getByTestId("digital-card-image").waitFor();
      await screenshot(page, `digital-card-booked-freeze-${lang}`);
      await page.context().close();
    });
  }
});

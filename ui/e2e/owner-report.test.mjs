// Browser test of the owner's end-of-day report: prepared from the day's cashbox, edited and
// sent as a WhatsApp chat (the development server prints the link it was asked to open
// instead of opening it), and the reminder that comes once after the report time.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/owner-report.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, invoke, launchBrowser, newPage, openClub, screenshot, signedInPage,
  skipWithoutDevserver as skip, stopServers, submitSignIn, toastAfter,
} from "./harness.mjs";
import { withLanguage } from "./layout-support.mjs";

const OWNER_PHONE = "010 1234 5678";
const reportButton = { ar: "تقرير النهارده للمالك", en: "Today's report for the owner" };
// The clipboard is the page's to write in the copy step, and the test's to read back.
const clipboard = { permissions: ["clipboard-read", "clipboard-write"] };

/** The links the devserver prints for `open_external`, as they come. */
function openedLinks(server) {
  const links = [];
  let waiting = [];
  let pending = "";
  server.child.stdout.on("data", (chunk) => {
    pending += chunk;
    const lines = pending.split("\n");
    pending = lines.pop();
    for (const line of lines) {
      const match = line.match(/^open_external: (.*)$/);
      if (!match) continue;
      links.push(match[1]);
      for (const wake of waiting) wake();
      waiting = [];
    }
  });
  return {
    links,
    /** The link printed after the first `count`, once it is there. */
    async next(count) {
      while (links.length <= count) await new Promise((wake) => waiting.push(wake));
      return links[count];
    },
  };
}

/** A day of the cashbox: a visitor and other income, an expense, and the manager's closing 5 short. */
async function recordDay(server, token) {
  await invoke(server, "add_income", { token, kind: "day_pass", amount: 50, method: "cash", note: null, customerName: "Walk-in Karim" });
  await invoke(server, "add_income", { token, kind: "other", amount: 200, method: "card", note: null, customerName: "" });
  await invoke(server, "add_expense", { token, category: "Cleaning", amount: 30, method: "cash", note: null });
  const midnight = new Date();
  midnight.setHours(0, 0, 0, 0);
  const tzOffset = -new Date().getTimezoneOffset();
  await invoke(server, "close_shift", { token, from: midnight.getTime(), to: Date.now(), tzOffset, countedCash: 15, note: null });
}

/** Opens the report from the cashbox header and waits for the prepared text. */
async function openReport(page, lang) {
  await page.getByRole("button", { name: reportButton[lang] }).click();
  const dialog = page.getByTestId("owner-report-dialog");
  const text = dialog.getByTestId("owner-report-text");
  await dialog.locator('textarea[aria-busy="false"]').waitFor();
  return { dialog, text };
}

/** The page's own date, as the report and its flags name the day. */
const pageDate = (page) =>
  page.evaluate(() => {
    const now = new Date();
    const pad = (n) => String(n).padStart(2, "0");
    return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
  });

const flagsOf = (page) =>
  page.evaluate(() => Object.fromEntries(Object.keys(localStorage).filter((key) => key.startsWith("owner_report_")).map((key) => [key, localStorage.getItem(key)])));

/** The flags that mark a day's report as sent. The frame's reminder adds its own flag once the
 *  report time has passed, and the first two tests run at whatever hour the machine has. */
const sentFlagsOf = async (page) =>
  Object.fromEntries(Object.entries(await flagsOf(page)).filter(([key]) => !key.endsWith("_nag")));

describe("the owner's report in the browser", { skip }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("without an owner phone the report can be copied, not sent", async () => {
    const { server, token } = await openClub(MANAGER);
    const opened = openedLinks(server);
    await recordDay(server, token);
    const page = await signedInPage(browser, server, "/cashbox", MANAGER, clipboard);
    const { dialog, text } = await openReport(page, "en");

    const lines = (await text.inputValue()).split("\n");
    assert.match(lines[0], /^📊 \*Daily report \S+ \S+ \d+\* — Kestrum$/);
    for (const line of [
      "👥 Attendance: *0* check-ins (0 members)",
      "💰 Revenue: *250 EGP*",
      "   • Subscriptions: 0 EGP",
      "   • Other income: 250 EGP",
      "💸 Expenses: *30 EGP*",
      "✅ Net: *220 EGP*",
      "💳 Card: 200 EGP  •  Cash: 50 EGP",
      "🏦 Expected cash in the drawer: *20 EGP*",
      "🧾 Shift closings:",
      "   • Mona Adel: 15 EGP — short by 5 EGP ⚠️",
    ]) {
      assert.ok(lines.includes(line), `${line} in\n${lines.join("\n")}`);
    }
    // No store sale or refund today; no lead or member at risk in a new club.
    assert.equal(lines.filter((line) => /Store \(|Refunds:|🎯|📡/.test(line)).length, 0);
    assert.equal(lines.at(-1), "_Sent from Kestrum_");
    assert.equal(await text.getAttribute("dir"), "ltr");

    assert.equal(
      await dialog.getByTestId("owner-phone-warning").innerText(),
      "No owner number set — add it in Settings so the report goes straight to them.",
    );
    assert.equal(await dialog.getByRole("button", { name: "Send to owner" }).isDisabled(), true);
    await screenshot(page, "owner-report-no-phone-en");

    const copied = await toastAfter(page, () => dialog.getByRole("button", { name: "Copy" }).click());
    assert.match(copied, /Copied ✅/);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), await text.inputValue());

    // The manager may set the number: the link leaves the dialog for the settings.
    await dialog.getByRole("button", { name: "add it in Settings" }).click();
    await page.waitForURL(/\/settings$/);
    await dialog.waitFor({ state: "detached" });
    assert.deepEqual(await sentFlagsOf(page), {});

    // The settings' test button opens its chat the same way, in the mode the form shows unsaved.
    await page.getByRole("button", { name: "WhatsApp Web", exact: true }).click();
    await page.getByPlaceholder("Try it on your number 01xxxxxxxxx").fill("٠١٠١٢٣٤٥٦٧٨");
    await page.getByRole("button", { name: "Test", exact: true }).click();
    assert.equal(await opened.next(0), "https://web.whatsapp.com/send?phone=201012345678&text=Test%20message%20from%20Kestrum%20%E2%9C%85");
  });

  test("with an owner phone the edited report opens the owner's chat and marks the day sent", async () => {
    const { server, token } = await openClub(MANAGER);
    const opened = openedLinks(server);
    await recordDay(server, token);
    await invoke(server, "save_settings", { token, values: { owner_phone: OWNER_PHONE, owner_report_time: "00:00" } });

    for (const lang of ["en", "ar"]) {
      const page = await signedInPage(browser, server, withLanguage("/cashbox", lang), MANAGER);
      const { dialog, text } = await openReport(page, lang);
      assert.equal(await dialog.getByTestId("owner-phone-warning").count(), 0);
      assert.equal(await text.getAttribute("dir"), lang === "ar" ? "rtl" : "ltr");
      const prepared = await text.inputValue();
      if (lang === "ar") {
        assert.match(prepared, /^📊 \*تقرير يوم /);
        // The club was set up in English ("EGP"); Arabic names the pound its own way.
        assert.match(prepared, /\n💰 الإيرادات: \*250 ج\.م\*\n/);
        assert.match(prepared, /\n🧾 تقفيل الورديات:\n   • Mona Adel: 15 ج\.م — ناقص 5 ج\.م ⚠️\n/);
      }
      await screenshot(page, `owner-report-${lang}`);

      const edited = `${prepared}\n+ Treadmill 3 is out of order & waits for a technician`;
      await text.fill(edited);
      const before = opened.links.length;
      await dialog.getByRole("button", { name: lang === "ar" ? "ابعت للمالك" : "Send to owner" }).click();
      const link = await opened.next(before);
      const [address, message] = link.split("&text=");
      assert.equal(address, "whatsapp://send?phone=201012345678");
      assert.equal(decodeURIComponent(message), edited);
      await dialog.waitFor({ state: "detached" });
      assert.deepEqual(await sentFlagsOf(page), { [`owner_report_${await pageDate(page)}`]: "1" });
      await page.context().close();
    }
  });

  test("the reminder comes once after the report time and opens the report", async () => {
    const { server, token } = await openClub(MANAGER);
    await invoke(server, "save_settings", { token, values: { owner_phone: OWNER_PHONE, owner_report_time: "22:00" } });
    // A day ahead of the machine's, at noon: the frame starts hours before the report time.
    const noon = new Date();
    noon.setDate(noon.getDate() + 2);
    noon.setHours(12, 0, 0, 0);
    const page = await newPage(browser);
    await page.clock.setSystemTime(noon);
    // Every reminder the page shows is counted, whichever notification it replaces.
    await page.addInitScript(() => {
      window.__reminders = 0;
      new MutationObserver((changes) => {
        for (const change of changes) {
          for (const node of change.addedNodes) {
            if (node instanceof Element && node.matches("li.toast") && node.textContent.includes("Time for the end-of-day report")) {
              window.__reminders += 1;
            }
          }
        }
      }).observe(document, { childList: true, subtree: true });
    });
    await submitSignIn(page, server, MANAGER);
    await page.locator("aside.app-sidebar").waitFor();
    await page.goto(server.url + "/cashbox");
    await page.getByRole("button", { name: reportButton.en }).waitFor();
    const day = await pageDate(page);
    assert.deepEqual(await flagsOf(page), {}, "nothing at noon");

    // Stopped a minute before the report time: that check finds it too early.
    const minuteBefore = new Date(noon);
    minuteBefore.setHours(21, 59, 0, 0);
    await page.clock.pauseAt(minuteBefore);
    await page.clock.runFor(60_000);
    const reminder = page.locator("li.toast", { hasText: "Time for the end-of-day report" });
    await reminder.waitFor();
    assert.match(await reminder.innerText(), /📊 Time for the end-of-day report\s*Send today's summary to the owner on WhatsApp\s*Prepare report/);
    assert.deepEqual(await flagsOf(page), { [`owner_report_${day}_nag`]: "1" });

    // Clicked before the clock moves on: the notification's own timer would take it away.
    await reminder.getByRole("button", { name: "Prepare report" }).click();
    // The checks of the next minutes find the day's flag and stay quiet.
    await page.clock.runFor(5 * 60_000);
    await page.clock.resume();
    const dialog = page.getByTestId("owner-report-dialog");
    await dialog.locator('textarea[aria-busy="false"]').waitFor();
    assert.match(await dialog.getByTestId("owner-report-text").inputValue(), /^📊 \*Daily report /);
    assert.equal(await page.evaluate(() => window.__reminders), 1);
    assert.deepEqual(await flagsOf(page), { [`owner_report_${day}_nag`]: "1" });
  });
});

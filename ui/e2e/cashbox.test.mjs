// Browser test of the cashbox as a receptionist closes a shift and a manager counts a
// period, against zarvo-devserver; with its three tabs in both languages at both window sizes.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/cashbox.test.mjs
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, describe, test } from "node:test";
import ExcelJS from "exceljs";
import {
  MANAGER, addStaff, commandsSent, invoke, launchBrowser, localDateText, openClub, screenshot, signedInPage,
  skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { boxOf, languages, managerPage, windowSizes } from "./layout-support.mjs";

const RECEPTIONIST = { fullName: "Salma Hany", email: "salma@club.test", password: "salma-pass-1" };

/** A signed-in token of `account`, to record entries as that member of staff. */
async function tokenOf(server, account) {
  const { token } = await invoke(server, "login", { req: { email: account.email, password: account.password } });
  return token;
}

describe("the cashbox in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addStaff(server, token, RECEPTIONIST, "Cash desk", ["cashbox:view", "cashbox:create", "expenses:create"]);
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("a receptionist records a visitor, counts 40 of 50 and closes the shift", async () => {
    const page = await signedInPage(browser, server, "/cashbox", RECEPTIONIST);
    // A cashier starts on the shift; the owner's report and the staff choice are the manager's.
    await page.getByTestId("shift-figures").waitFor();
    assert.equal(await page.getByRole("tab", { name: "My current shift" }).getAttribute("aria-selected"), "true");
    assert.equal(await page.getByRole("button", { name: "Today's report for the owner" }).count(), 0);
    await page.getByRole("button", { name: "Expense", exact: true }).waitFor();
    await page.getByText("No transactions", { exact: true }).waitFor();

    const { day_pass_price: dayPassPrice } = await invoke(server, "get_settings", { token });
    assert.equal(dayPassPrice, "50");
    await page.getByRole("button", { name: "Income / visitor" }).click();
    const dialog = page.getByTestId("income-dialog");
    await dialog.waitFor();
    assert.equal(await dialog.locator("#income-amount").inputValue(), dayPassPrice);
    await dialog.locator("#income-customer").fill("Walk-in Karim");
    assert.match(await toastAfter(page, () => dialog.getByRole("button", { name: "Record", exact: true }).click()), /Income recorded ✅/);

    // The page reloads after the entry: the visitor is in the figures, the list and the drawer.
    const figures = page.getByTestId("shift-figures");
    await figures.getByText("50 EGP", { exact: true }).waitFor();
    assert.match(await figures.innerText(), /Total you collected\s*50 EGP\s*1 transaction\b/);
    assert.match(await figures.innerText(), /Check-ins you recorded\s*0[\s\S]*Subscriptions & renewals\s*0\s*0 new • 0 renewals/);
    const transaction = page.getByTestId("transaction-row");
    assert.equal(await transaction.count(), 1);
    assert.match(await transaction.innerText(), /Visitor \/ day pass\s*Walk-in Karim\s*Cash\s*Salma Hany\s*50 EGP/);
    assert.match(await page.getByTestId("close-lines").innerText(), /Cash\s*50 EGP[\s\S]*Cash expenses\s*- 0 EGP[\s\S]*Expected in the drawer \(cash\)\s*50 EGP/);

    const close = page.getByRole("button", { name: "Close shift", exact: true });
    assert.equal(await close.isDisabled(), true, "nothing counted yet");
    await page.locator("#counted-cash").fill("40");
    assert.match(await page.getByTestId("balance-preview").innerText(), /Cashbox short\s*10 EGP/);
    await page.locator("#closing-note").fill("Two fives missing");
    await screenshot(page, "cashbox-shift-en");

    // The reply is held back so the button can be seen disabled while the call runs.
    let release;
    const held = new Promise((resolve) => {
      release = resolve;
    });
    await page.route("**/invoke/close_shift", async (route) => {
      await held;
      await route.continue();
    });
    const toastText = await toastAfter(page, async () => {
      await close.click();
      await page.waitForFunction(() => window.__sentCommands.includes("close_shift"));
      // Waited for, not read at once: the button is drawn disabled just after the call leaves.
      await page.waitForFunction(() => document.querySelector('[data-testid="close-shift"]').disabled);
      await close.dispatchEvent("click");
      release();
    });
    assert.equal(toastText, "Shift closed ✅\nShort by 10 EGP");
    assert.deepEqual((await commandsSent(page)).filter((name) => name === "close_shift"), ["close_shift"]);
    await page.unroute("**/invoke/close_shift");

    // The fields are cleared and the next shift starts empty.
    assert.equal(await page.locator("#counted-cash").inputValue(), "");
    assert.equal(await page.locator("#closing-note").inputValue(), "");
    await page.getByText("No transactions", { exact: true }).waitFor();
    assert.match(await figures.innerText(), /Total you collected\s*0 EGP/);

    await page.getByRole("tab", { name: "Closing history" }).click();
    const closing = page.getByTestId("closing-row");
    await closing.waitFor();
    assert.equal(await closing.count(), 1);
    assert.match(await closing.innerText(), /Salma Hany[\s\S]*50 EGP\s*0 EGP\s*50 EGP\s*40 EGP\s*Short 10 EGP\s*Two fives missing/);
    await screenshot(page, "cashbox-history-en");
    const [stored] = await invoke(server, "get_shift_closings", { token, limit: 5 });
    assert.deepEqual(
      [stored.userName, stored.expectedCash, stored.countedCash, stored.difference, stored.note],
      [RECEPTIONIST.fullName, 50, 40, -10, "Two fives missing"],
    );
    await page.context().close();
  });

  test("a manager counts today by member of staff, exports the days and prints them", async () => {
    const salma = await tokenOf(server, RECEPTIONIST);
    await invoke(server, "add_income", { token: salma, kind: "pt_session", amount: 200, method: "card", note: null, customerName: "Nadia" });
    await invoke(server, "add_income", { token, kind: "other", amount: 120, method: "cash", note: "Locker key", customerName: null });
    await invoke(server, "add_expense", { token, category: "Cleaning", amount: 30, method: "cash", note: null });
    await invoke(server, "add_expense", { token: salma, category: "Rent", amount: 15, method: "cash", note: null });

    const page = await signedInPage(browser, server, "/cashbox", MANAGER, { acceptDownloads: true });
    await page.getByRole("tab", { name: "Period count" }).click();
    const figures = page.getByTestId("period-figures");
    await figures.waitFor();
    // Today, every member of staff: Salma's visitor (50) and session (200), the manager's 120.
    assert.match(await figures.innerText(), /Total income\s*370 EGP\s*3 transactions/);
    assert.match(await figures.innerText(), /Cash to hand over\s*125 EGP/);
    const third = page.getByTestId("breakdown-2");
    assert.match(await page.getByRole("heading", { name: "By staff member" }).innerText(), /By staff member/);
    assert.deepEqual(await third.getByTestId("breakdown-row").allInnerTexts().then((rows) => rows.map((row) => row.replace(/\s+/g, " ").trim())), [
      "Salma Hany (2) 250 EGP", "Mona Adel (1) 120 EGP",
    ]);
    await page.getByTestId("daily-table").waitFor();
    await screenshot(page, "cashbox-period-en");

    // One member of staff: her own money, and her expenses in the third panel.
    await page.getByTestId("staff-choice").click();
    await page.getByRole("option", { name: RECEPTIONIST.fullName }).click();
    await page.getByRole("heading", { name: "Expenses by category" }).waitFor();
    assert.equal(await page.getByRole("heading", { name: "By staff member" }).count(), 0);
    await figures.getByText("250 EGP", { exact: true }).waitFor();
    assert.deepEqual(await page.getByTestId("breakdown-2").getByTestId("breakdown-row").allInnerTexts()
      .then((rows) => rows.map((row) => row.replace(/\s+/g, " ").trim())), ["Rent (1) -15 EGP"]);

    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Excel" }).click()]);
    assert.equal(download.suggestedFilename(), `count-${localDateText(0)}-${RECEPTIONIST.fullName}.xlsx`);
    const workbook = new ExcelJS.Workbook();
    await workbook.xlsx.load(await readFile(await download.path()));
    const sheet = workbook.getWorksheet("Daily count");
    assert.ok(sheet, "the sheet is named Daily count");
    assert.deepEqual(sheet.getRow(1).values.slice(1), [
      "Date", "Weekday", "Attendance", "Unique members", "New subscriptions", "Renewals", "Subscription revenue", "Store sales",
      "Other income", "Refunds", "Expenses", "Net",
    ]);
    assert.equal(sheet.rowCount, 2, "one row for the one day of the period");
    const cells = sheet.getRow(2).values.slice(1);
    assert.equal(cells[0], localDateText(0));
    // Salma's 250 of other income, her 15 of expenses: values, none of them a formula.
    assert.deepEqual([cells[8], cells[10], cells[11]], [250, 15, 235]);
    sheet.getRow(2).eachCell((cell) => assert.equal(cell.formula, undefined));

    // The printout is headed by the club, the period and the member of staff.
    const printed = page.getByTestId("printed-header");
    assert.equal(await printed.isVisible(), false);
    await page.emulateMedia({ media: "print" });
    assert.equal(await printed.isVisible(), true);
    const today = new Date().toLocaleDateString("en-US", { day: "numeric", month: "short", year: "numeric" });
    assert.match(await printed.innerText(), new RegExp(
      `^Kestrum — Cashbox count\\s*Period: ${today} to ${today} • Staff: ${RECEPTIONIST.fullName} • Printed: .+ • \\d\\d:\\d\\d [AP]M$`,
    ));
    assert.equal(await page.getByRole("tab", { name: "Period count" }).isVisible(), false);
    await page.emulateMedia({ media: "screen" });
    await page.context().close();
  });

  test("a year's counts on the period cards are grouped in both languages, and one reads as one in English", async () => {
    const year = { transactions: 117_997, checkins: 550_149, uniqueVisitors: 20_000, newMembers: 12_045, renewals: 27_370 };
    const single = { transactions: 1, checkins: 1, uniqueVisitors: 1, newMembers: 1, renewals: 1 };
    const cases = [
      { lang: "en", totals: year, texts: ["117,997 transactions", "Check-ins\n550,149\n20,000 unique members", "New subscriptions\n12,045", "Renewals\n27,370"] },
      { lang: "en", totals: single, texts: ["1 transaction\n", "1 unique member\n"] },
      { lang: "ar", totals: year, texts: ["117,997 عملية", "مرات الحضور\n550,149\n20,000 عضو مختلف", "اشتراكات جديدة\n12,045", "التجديدات\n27,370"] },
    ];
    for (const { lang, totals, texts } of cases) {
      const page = await managerPage(browser, server, "/cashbox", lang, { width: 1366, height: 820 });
      // The club's own report, with a year's worth of counts in its totals.
      await page.route("**/invoke/get_cash_report", async (route) => {
        const response = await route.fetch();
        const answer = await response.json();
        answer.value.totals = { ...answer.value.totals, ...totals };
        await route.fulfill({ response, json: answer });
      });
      await page.getByRole("tab", { name: lang === "ar" ? "جرد فترة" : "Period count" }).click();
      const figures = page.getByTestId("period-figures");
      await figures.getByText(texts[0].trim(), { exact: false }).waitFor();
      const shown = (await figures.innerText()) + "\n";
      for (const text of texts) assert.ok(shown.includes(text), `${lang}: ${JSON.stringify(text)} in ${JSON.stringify(shown)}`);
      assert.doesNotMatch(shown, /\d{4}/, `${lang}: a count without its separators`);
      if (totals === year) await screenshot(page, `cashbox-period-year-${lang}`);
      await page.context().close();
    }
  });

  test("the three tabs fit the window in both languages", async () => {
    const tabNames = {
      en: { shift: "My current shift", period: "Period count", history: "Closing history" },
      ar: { shift: "ورديتي الحالية", period: "جرد فترة", history: "سجل التقفيلات" },
    };
    for (const lang of languages) {
      for (const size of windowSizes) {
        const where = `${lang} ${size.width}×${size.height}`;
        const page = await managerPage(browser, server, "/cashbox", lang, size);
        for (const [tab, name] of Object.entries(tabNames[lang])) {
          await page.getByRole("tab", { name }).click();
          const content = page.getByRole("tabpanel");
          await content.waitFor();
          // Each tab is drawn once its answers are in.
          const ready = { shift: "shift-figures", period: "daily-table", history: "closing-row" }[tab];
          if (tab !== "history") await page.getByTestId(ready).first().waitFor();
          else await page.getByTestId(ready).or(page.getByText(lang === "ar" ? "لسه مفيش تقفيلات" : "No closings yet")).first().waitFor();
          const sideways = await page.evaluate(() => document.scrollingElement.scrollWidth - document.scrollingElement.clientWidth);
          assert.equal(sideways, 0, `${where} ${tab}: the page scrolls sideways`);
          const panel = await boxOf(content);
          assert.ok(panel.left >= 0 && panel.right <= size.width, `${where} ${tab}: the tab leaves the window ${JSON.stringify(panel)}`);
          if (size.width === 1366 && lang === "ar") await screenshot(page, `cashbox-${tab}-ar`);
        }
        await page.context().close();
      }
    }
  });
});

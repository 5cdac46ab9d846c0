// Browser test of the two logs against zarvo-devserver: three thousand logged messages (the page
// reads the newest 500) and an activity log of some five thousand entries (the page reads the
// newest 1,000). Each table draws only the rows in view and reaches its last row by scrolling
// its own box; long texts cut to their cell, in their own direction, whole on hover; and both
// pages fit the small and the usual window in both languages.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/lists-logs.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, invoke, launchBrowser, localDateText, openClub, signedInPage, skipWithoutDevserver as skip, stopServers,
} from "./harness.mjs";
import { languages, managerPage, windowSizes } from "./layout-support.mjs";
import { checkDrawnWindow, inBatches, longName, look, noneSpills, noSideways, phoneOf, upTo } from "./lists-support.mjs";

const flat = (text) => text.replace(/\s+/g, " ").trim();
/** A day pass's entry as the English screen shows it: the visitor's name, then the price as money. */
const shownSale = (details) => details.replace(/ (\d+)$/, " • $1 EGP");
const messageCount = 3000;
const shownMessages = 500;
const passCount = 1200;
const shownEntries = 1000;
const drawnBound = 60;
const arabicName = "هبة الله سامح عبد العزيز محمد الدسوقي";
// Among the newest passes, so among the entries the page reads.
const longIndex = passCount - 4;
const arabicIndex = passCount - 10;
const latinIndex = passCount - 1;

describe("the messages log and the activity log in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    const entries = upTo(messageCount).map((i) => ({
      memberId: `m-${i}`,
      memberName: i % 7 === 0 ? arabicName : i === 5 ? longName : `Member ${String(i).padStart(4, "0")}`,
      phone: phoneOf(i),
      templateTitle: i % 3 === 0 ? null : "Renewal reminder",
      body: `Hi, your subscription ends soon ${"— renew today and keep your place in the evening classes ".repeat(i % 4)}(${i})`,
    }));
    for (let start = 0; start < entries.length; start += 500) {
      await invoke(server, "log_messages", { token, entries: entries.slice(start, start + 500) });
    }
    // Each sale writes an entry to the activity log with the visitor's name and the price in its
    // details: Latin, Arabic and a name of 230 letters.
    await inBatches(upTo(passCount), 16, (i) =>
      invoke(server, "add_day_pass", {
        token,
        pass: {
          fullName: i === longIndex ? longName : i % 2 ? `Visitor ${i} from the morning group` : `${arabicName} ${i}`,
          phone: phoneOf(i, "012"), gender: "male", price: 50, method: "cash", visitDate: localDateText(0), notes: null,
        },
      }));
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("the messages log draws a window of its 500 rows and reaches the last", async () => {
    const logged = await invoke(server, "get_message_logs", { token, limit: shownMessages });
    assert.equal(logged.length, shownMessages);
    const page = await signedInPage(browser, server, "/messages", MANAGER);
    // The header counts the rows read, as it always has: the newest 500, all sent today.
    await page.getByTestId("messages-page").getByText(`${shownMessages} messages sent today`).waitFor();
    await page.getByRole("tab", { name: "Send log" }).click();
    const table = page.getByTestId("send-log-table");
    await table.waitFor();
    assert.equal(await table.getAttribute("data-row-count"), String(shownMessages));
    const rows = page.getByTestId("send-log-row");
    await noneSpills(rows, "log rows");
    const first = rows.first().getByRole("cell");
    assert.equal(await first.nth(3).getAttribute("title"), logged[0].body);
    await checkDrawnWindow({
      rows, scroller: page.getByTestId("send-log-table-scroller"), lastText: `(${logged.at(-1).body.match(/\((\d+)\)$/)[1]})`,
      bound: drawnBound,
    });
    await noneSpills(rows, "log rows at the end");
    await page.context().close();
  });

  test("the activity log draws a window of its 1,000 entries, reaches the last, and searches them all", async () => {
    const page = await signedInPage(browser, server, "/audit", MANAGER);
    const table = page.getByTestId("audit-table");
    await table.waitFor();
    // Read after the page's own sign-in, which is the newest entry it shows.
    const entries = await invoke(server, "get_audit_logs", { token, limit: shownEntries });
    assert.equal(entries.length, shownEntries);
    assert.equal(await table.getAttribute("data-row-count"), String(shownEntries));
    const rows = page.getByTestId("audit-row");
    await noneSpills(rows, "activity rows");
    await checkDrawnWindow({
      rows, scroller: page.getByTestId("audit-table-scroller"), lastText: shownSale(entries.at(-1).details), bound: drawnBound,
    });

    // The search runs over every entry read, not the rows drawn.
    const search = page.getByPlaceholder("Search by staff name or action...");
    await search.fill(`Visitor ${latinIndex} from`);
    await page.waitForFunction(() => document.querySelector('[data-testid="audit-table"]')?.getAttribute("data-row-count") === "1");
    await search.fill("Abdel-Rahman");
    await rows.filter({ hasText: "Abdel-Rahman" }).waitFor();
    assert.equal(await table.getAttribute("data-row-count"), "1");
    const details = rows.first().getByRole("cell").nth(3);
    assert.equal(await details.getAttribute("title"), shownSale(`${longName} 50`));
    // Two lines at most, cut with an ellipsis: the row keeps its height.
    assert.equal(await details.evaluate((cell) => getComputedStyle(cell).webkitLineClamp), "2");
    await noneSpills(rows, "the long entry's row");
    await page.context().close();
  });

  test("in Arabic a Latin detail runs left to right, so it is cut at its end", async () => {
    const page = await managerPage(browser, server, "/audit", "ar", windowSizes[0]);
    await page.getByPlaceholder("دوّر باسم الموظف أو العملية...").fill("Abdel-Rahman");
    const rows = page.getByTestId("audit-row");
    await page.waitForFunction(() => document.querySelector('[data-testid="audit-table"]')?.getAttribute("data-row-count") === "1");
    const details = rows.first().getByRole("cell").nth(3);
    const shape = await details.evaluate((cell) => {
      const box = cell.getBoundingClientRect();
      const range = document.createRange();
      range.setStart(cell.firstChild, 0);
      range.setEnd(cell.firstChild, 1);
      const letter = range.getBoundingClientRect();
      return { direction: getComputedStyle(cell).direction, firstLetterInside: letter.left >= box.left && letter.right <= box.right };
    });
    assert.deepEqual(shape, { direction: "ltr", firstLetterInside: true });
    await page.context().close();
  });

  for (const lang of languages) {
    test(`both logs fit the small and the usual window in ${lang}`, async () => {
      for (const size of windowSizes) {
        const where = `${lang} ${size.width}×${size.height}`;
        const messages = await managerPage(browser, server, "/messages", lang, size);
        await messages.getByRole("tab", { name: lang === "ar" ? "سجل الإرسال" : "Send log" }).click();
        await messages.getByTestId("send-log-row").first().waitFor();
        await noSideways(messages, where, messages.getByTestId("send-log-table-scroller"));
        await look(messages, `lists-messages-${lang}-${size.width}`);
        await messages.context().close();

        const audit = await managerPage(browser, server, "/audit", lang, size);
        await audit.getByTestId("audit-row").first().waitFor();
        await noSideways(audit, where, audit.getByTestId("audit-table-scroller"));
        await noneSpills(audit.getByTestId("audit-row"), `${where}: activity rows`);
        await look(audit, `lists-audit-${lang}-${size.width}`);
        await audit.context().close();
      }
    });
  }

  test("an entry's whole details show in a row of the search", async () => {
    const page = await signedInPage(browser, server, "/audit", MANAGER);
    await page.getByPlaceholder("Search by staff name or action...").fill(`${arabicName} ${arabicIndex} 50`);
    const row = page.getByTestId("audit-row").first();
    await row.waitFor();
    assert.equal(flat(await row.getByRole("cell").nth(3).innerText()), shownSale(`${arabicName} ${arabicIndex} 50`));
    assert.equal(await row.getByRole("cell").nth(3).evaluate((cell) => getComputedStyle(cell).direction), "rtl");
    await page.context().close();
  });
});

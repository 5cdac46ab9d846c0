// Browser test of the cashbox's period count and the subscriptions report on a club of three
// thousand subscribers, against zarvo-devserver: each list draws a bounded window of its rows,
// scrolling its own box to the end shows its last row, and the figures and the total row cover
// every row, the ones never drawn included; on paper the count lists every day. A name of 230
// letters keeps its column's width.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/finance-long-lists.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { MANAGER, invoke, keepPrints, launchBrowser, localDateText, openClub, signedInPage, skipWithoutDevserver as skip, stopServers } from "./harness.mjs";
import { until } from "./messaging-support.mjs";

const subscribers = 3000;
// Rows in view and those drawn either side of them: a small fraction of the list.
const rowBound = 60;
const longName = `Abdel-Rahman ${"Mohamed El-Sayed Abdel-Aziz Ibrahim ".repeat(7)}`.trim().slice(0, 230);
const oldestNote = "Opening float receipt";
const dayMs = 86_400_000;

const flat = (text) => text.replace(/\s+/g, " ").trim();
const english = (n) => n.toLocaleString("en-US");

/** Today, as the cashbox's first period gives it. */
function today() {
  const midnight = new Date();
  midnight.setHours(0, 0, 0, 0);
  return { from: midnight.getTime(), to: midnight.getTime() + dayMs, tzOffset: -midnight.getTimezoneOffset() };
}

/** This month, as the reports page's first period gives it. */
function thisMonth() {
  const { to, tzOffset } = today();
  const first = new Date();
  first.setHours(0, 0, 0, 0);
  first.setDate(1);
  return { from: first.getTime(), to, tzOffset };
}

/**
 * Scrolls the list's own box to its end, a frame at a time while it grows, and returns the last
 * drawn row once it lies inside that box.
 */
async function scrollToEnd(page, scroller, rows) {
  for (let step = 0; step < 40; step++) {
    await scroller.evaluate((box) => new Promise((done) => {
      box.scrollIntoView({ block: "end" });
      box.scrollTop = box.scrollHeight;
      requestAnimationFrame(() => requestAnimationFrame(done));
    }));
    const last = rows.last();
    const [row, box] = await Promise.all([last.boundingBox(), scroller.boundingBox()]);
    const atEnd = await scroller.evaluate((box) => box.scrollTop + box.clientHeight >= box.scrollHeight - 1);
    if (atEnd && row && box && row.y >= box.y - 0.5 && row.y + row.height <= box.y + box.height + 0.5) return last;
  }
  throw new Error("the list's end never came into view");
}

describe("the cashbox and the subscriptions report with three thousand subscribers", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    // The oldest movement of the day, before any subscription.
    await invoke(server, "add_expense", { token, category: "Cleaning", amount: 35, method: "cash", note: oldestNote });
    for (const [name, price] of [["Monthly", 600], ["Quarterly", 1600]]) {
      await invoke(server, "add_package", {
        token, package: { id: `PKG-${name}`, name, price, durationDays: 30, notes: null, createdAt: 1, active: 1, sessions: 0, maxFreezeDays: 0 },
      });
    }
    const rows = Array.from({ length: subscribers }, (_, i) => ({
      fullName: i === 7 ? longName : `Member ${String(i).padStart(4, "0")}`,
      phone: `011${String(i).padStart(8, "0")}`,
      gender: i % 3 === 0 ? "female" : "male",
      startDate: localDateText(0),
      packageName: i % 2 ? "Quarterly" : "Monthly",
      // One in five still owes part of the price.
      paid: i % 5 === 0 ? 300 : undefined,
    }));
    for (let start = 0; start < rows.length; start += 1000) {
      const { imported } = await invoke(server, "import_members", { token, rows: rows.slice(start, start + 1000), recordPayments: true });
      assert.equal(imported, 1000);
    }
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("the period count draws a window of the day's transactions and counts every one", async () => {
    const report = await invoke(server, "get_cash_report", { token, ...today(), userId: null });
    const total = report.payments.length + report.expenses.length;
    assert.ok(report.payments.length >= subscribers, `${report.payments.length} payments today`);

    const page = await signedInPage(browser, server, "/cashbox", MANAGER);
    await page.getByRole("tab", { name: "Period count" }).click();
    const list = page.getByTestId("transactions");
    await list.waitFor();
    assert.equal(Number(await list.getAttribute("data-row-count")), total);
    const rows = page.getByTestId("transaction-row");
    const drawn = await rows.count();
    assert.ok(drawn > 0 && drawn <= rowBound, `${drawn} of ${total} transactions are in the page`);

    // The figures and the day's total row are the whole day's, read before any scrolling.
    const figures = flat(await page.getByTestId("period-figures").innerText());
    assert.ok(figures.includes(`Total income ${english(report.totals.income)} EGP ${english(report.totals.transactions)} transactions`), figures);
    const dayTotal = flat(await page.getByTestId("daily-total").innerText());
    assert.ok(dayTotal.startsWith("Total "), dayTotal);
    assert.ok(dayTotal.endsWith(`${english(report.totals.net)} EGP`), dayTotal);
    assert.ok(dayTotal.includes(english(report.totals.subscriptionIncome)), dayTotal);

    // Newest first: the list ends with the expense made before everything else.
    const last = await scrollToEnd(page, page.getByTestId("transactions-scroller"), rows);
    assert.match(flat(await last.innerText()), new RegExp(`Expense: Cleaning ${oldestNote} Cash Mona Adel -35 EGP$`));
    const atEnd = await rows.count();
    assert.ok(atEnd <= rowBound, `${atEnd} transactions are in the page at the end of the list`);

    // Thirty days: a window of them on screen, every one of them on paper.
    await page.locator('main button[aria-haspopup="dialog"]').first().click();
    await page.getByRole("dialog").getByRole("button", { name: "Last 30 days", exact: true }).click();
    await page.getByRole("heading", { name: "Daily count — Last 30 days" }).waitFor();
    const days = page.getByTestId("daily-row");
    await page.getByTestId("daily-table").and(page.locator('[data-row-count="30"]')).waitFor();
    assert.ok(await days.count() < 30, `${await days.count()} of 30 days are drawn on screen`);
    await page.addInitScript(keepPrints);
    await page.getByRole("button", { name: "Print", exact: true }).click();
    const printed = await until("the printed count", () => page.evaluate(() => window.__printed?.[0]));
    const daily = printed.text.split("Daily count — Last 30 days")[1].split("All financial transactions")[0];
    const dayLines = daily.split("\n").filter((line) => /^(Saturday|Sunday|Monday|Tuesday|Wednesday|Thursday|Friday) /.test(line.trim()));
    assert.equal(dayLines.length, 30, daily);
    assert.ok(flat(daily).includes(`${english(report.totals.net)} EGP`), daily);
    // The screen itself never changed for the paper.
    assert.ok(await days.count() < 30, "while printing, a window of days on screen");
    await page.context().close();
  });

  test("the subscriptions tab draws a window of the month's subscriptions, searches and totals them all", async () => {
    const report = await invoke(server, "get_subscriptions_report", { token, ...thisMonth() });
    const count = report.rows.length;
    assert.equal(count, subscribers);
    const sum = (field) => report.rows.reduce((total, row) => total + field(row), 0);

    const page = await signedInPage(browser, server, "/reports", MANAGER);
    await page.getByTestId("revenue-figures").waitFor();
    await page.getByRole("tab", { name: "Subscriptions", exact: true }).click();
    const table = page.getByTestId("subs-table");
    await table.waitFor();
    await page.getByRole("heading", { name: `Details of everyone who subscribed in the period (${english(count)})` }).waitFor();
    assert.equal(Number(await table.getAttribute("data-row-count")), count);
    const rows = page.getByTestId("subs-row");
    const drawn = await rows.count();
    assert.ok(drawn > 0 && drawn <= rowBound, `${drawn} of ${count} subscriptions are in the page`);

    // The total row sums every subscription, each figure under its own column.
    const headings = (await table.getByRole("columnheader").allInnerTexts()).map(flat);
    const total = (await page.getByTestId("subs-total").getByRole("cell").allInnerTexts()).map(flat);
    assert.equal(total[0], `Total (${english(count)} subscriptions)`);
    const summed = headings.slice(headings.length - (total.length - 1));
    const under = Object.fromEntries(summed.map((heading, i) => [heading, total[1 + i]]));
    assert.deepEqual([under.Price, under.Discount, under.Total, under.Paid, under.Remaining], [
      english(sum((row) => row.basePrice)), english(sum((row) => row.discount)), english(sum((row) => row.total)),
      english(sum((row) => row.paid)), english(sum((row) => row.total - row.paid)),
    ]);

    // The last row is the one numbered with the count.
    const last = await scrollToEnd(page, page.getByTestId("subs-table-scroller"), rows);
    assert.equal(flat(await last.getByRole("cell").first().innerText()), String(count));
    assert.ok(await rows.count() <= rowBound, "a window of rows at the end of the list too");

    // A name of 230 letters is cut in its column, whole on hover, and moves no other column.
    await page.getByPlaceholder("Search by name or mobile").fill("Abdel-Rahman");
    await page.getByRole("heading", { name: "Details of everyone who subscribed in the period (1)" }).waitFor();
    const member = headings.indexOf("Member");
    const cell = rows.first().getByRole("cell").nth(member);
    assert.equal(await cell.getAttribute("title"), longName);
    const [cellBox, headingBox] = await Promise.all([cell.boundingBox(), table.getByRole("columnheader").nth(member).boundingBox()]);
    assert.ok(Math.abs(cellBox.width - headingBox.width) < 1, `the name's cell is ${cellBox.width} px wide under a ${headingBox.width} px heading`);
    const rowHeight = (await rows.first().boundingBox()).height;
    assert.ok(rowHeight <= 41, `the row stays one line high (${rowHeight} px)`);
    assert.equal(await page.getByTestId("subs-total").getByRole("cell").first().innerText(), "Total (1 subscription)");

    // Searching reaches rows never drawn: the last subscriber of the import.
    await page.getByPlaceholder("Search by name or mobile").fill(`Member ${subscribers - 1}`);
    await page.getByRole("heading", { name: "Details of everyone who subscribed in the period (1)" }).waitFor();
    assert.match(flat(await rows.first().innerText()), new RegExp(`Member ${subscribers - 1}`));
    await page.context().close();
  });
});

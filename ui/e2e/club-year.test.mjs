// Browser tests of a club's year on the screens whose lists grow with it, against zarvo-devserver:
// three thousand subscribers who joined over the year, 1,200 products and 600 sales. The
// cashbox's period count, the reports' subscriptions, inventory and sales tabs, the point of
// sale, the sales and the inventory pages each draw only the rows in view (far fewer than the
// data), reach the last row by scrolling, and keep every figure and total over the whole period.
// Rows are found by what they are (a table's rows, rows by role, the till's tiles) inside the
// box that scrolls them, whatever draws them.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/club-year.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { invoke, launchBrowser, skipWithoutDevserver as skip, stopServers } from "./harness.mjs";
import {
  checkLongList, commandsAnswered, dataRows, englishNumber, firstCustomer, firstExpenseNote, firstSubscriber, listUnder,
  openBigClub, productBarcode, productName, thisYearSpan, tokenPage,
} from "./bigclub-support.mjs";

// A window of rows in view and some either side: a tenth of the smallest list here.
const rowBound = 120;
// The till's tiles are smaller than rows: four to a row on the usual window.
const tileBound = 200;

describe("a club's year on the screens that grow with it", { skip }, () => {
  let browser;
  let club;

  before(async () => {
    browser = await launchBrowser();
    club = await openBigClub();
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  const open = async (path) => {
    const page = await tokenPage(browser, club.server, club.token, path);
    await page.locator(`main > div[data-path="${path}"] h1`).first().waitFor();
    await commandsAnswered(page);
    return page;
  };

  /** Chooses a preset of the screen's period picker and waits for its reports. */
  async function choosePeriod(page, label) {
    await page.locator('main button[aria-haspopup="dialog"]').first().click();
    await page.getByRole("dialog").getByRole("button", { name: label, exact: true }).click();
    await commandsAnswered(page);
  }

  const areaText = async (page) => (await page.locator("main").innerText()).replace(/\s+/g, " ");

  test("the cashbox's shift and its period count for this year draw a window of their transactions and count them all", async () => {
    const page = await open("/cashbox");
    // The manager took every payment of the scene today: the shift holds them all.
    const shiftText = (await page.getByTestId("shift-figures").innerText()).replace(/\s+/g, " ");
    const today = await invoke(club.server, "get_cash_report", {
      token: club.token, from: await page.evaluate(() => new Date().setHours(0, 0, 0, 0)), to: Date.now() + 60_000,
      tzOffset: thisYearSpan().tzOffset, userId: null,
    });
    assert.ok(shiftText.includes(englishNumber(today.totals.income)), `the shift's income ${englishNumber(today.totals.income)}`);
    await checkLongList(page, {
      rows: dataRows(listUnder(page, "Shift transactions")),
      total: today.payments.length + today.expenses.length,
      bound: rowBound,
      lastText: firstExpenseNote,
      what: "the shift's transactions",
    });

    await page.getByRole("tab", { name: "Period count" }).click();
    await commandsAnswered(page);
    await choosePeriod(page, "This year");
    const report = await invoke(club.server, "get_cash_report", { token: club.token, ...thisYearSpan(), userId: null });
    const total = report.payments.length + report.expenses.length;
    assert.ok(total > club.members + club.orders, `the year holds ${total} transactions`);

    // The figures are the whole year's, read before any scrolling.
    const text = await areaText(page);
    assert.ok(text.includes(`${englishNumber(report.totals.transactions)} transactions`), "the income figure counts every transaction");
    assert.ok(text.includes(englishNumber(report.totals.income)), `the year's income ${englishNumber(report.totals.income)}`);
    assert.ok(text.includes(englishNumber(report.totals.net)), `the year's net ${englishNumber(report.totals.net)}`);

    await checkLongList(page, {
      rows: dataRows(listUnder(page, "All financial transactions")),
      total,
      bound: rowBound,
      lastText: firstExpenseNote,
      what: "the year's transactions",
    });
    await page.context().close();
  });

  test("the subscriptions report for this year draws a window of its subscribers and totals them all", async () => {
    const page = await open("/reports");
    await choosePeriod(page, "This year");
    await page.getByRole("tab", { name: "Subscriptions" }).click();
    await page.getByTestId("subs-tab").waitFor(); // the tab changes as a transition, then reads its report
    await commandsAnswered(page);
    const report = await invoke(club.server, "get_subscriptions_report", { token: club.token, ...thisYearSpan() });
    assert.equal(report.rows.length, club.members);

    const text = await areaText(page);
    assert.ok(text.includes(`(${club.members})`) || text.includes(`(${englishNumber(club.members)})`),
      "the list's title counts every subscription");
    const paid = report.rows.reduce((sum, row) => sum + row.paid, 0);
    assert.ok(text.includes(englishNumber(paid)), `the total paid over the year, ${englishNumber(paid)}`);

    // The oldest subscription is last; on the first of January every one of them starts that day.
    const onlyFirstDay = new Date().getMonth() === 0 && new Date().getDate() === 1;
    await checkLongList(page, {
      rows: dataRows(listUnder(page, /^Details of everyone who subscribed in the period/)),
      total: club.members,
      bound: rowBound,
      lastText: onlyFirstDay ? englishNumber(club.members) : firstSubscriber,
      what: "the year's subscriptions",
    });
    await page.context().close();
  });

  test("the reports' inventory and sales tabs for this year draw a window of their products", async () => {
    const page = await open("/reports");
    await choosePeriod(page, "This year");
    await page.getByRole("tab", { name: "Inventory" }).click();
    await page.getByTestId("inventory-tab").waitFor(); // the tab changes as a transition, then reads its report
    await commandsAnswered(page);
    const inventory = await invoke(club.server, "get_inventory_report", { token: club.token, ...thisYearSpan() });
    const text = await areaText(page);
    assert.ok(text.includes(englishNumber(inventory.totalStockCost)), `the stock's value, ${englishNumber(inventory.totalStockCost)}`);
    assert.equal(inventory.ordersCount, club.orders);
    assert.ok(text.includes(englishNumber(inventory.totalSales)), `the year's sales, ${englishNumber(inventory.totalSales)}`);

    // Ranked by units sold, then by name: the last product was never sold.
    await checkLongList(page, {
      rows: dataRows(listUnder(page, "Product count")),
      total: club.products,
      bound: rowBound,
      lastText: productName(club.products),
      what: "the product count",
    });
    const movements = dataRows(listUnder(page, "Stock movements"));
    await movements.first().waitFor();
    const drawn = await movements.count();
    assert.ok(drawn <= rowBound, `the stock movements: ${drawn} rows in the page, at most ${rowBound} expected`);

    await page.getByRole("tab", { name: "Sales" }).click();
    await page.getByTestId("sales-tab").waitFor(); // the tab changes as a transition, then reads its report
    await commandsAnswered(page);
    const sold = dataRows(listUnder(page, "Best-selling products"));
    await sold.first().waitFor();
    const soldDrawn = await sold.count();
    assert.ok(soldDrawn <= rowBound, `the best sellers: ${soldDrawn} rows in the page, at most ${rowBound} expected`);
    await page.context().close();
  });

  test("the point of sale draws a window of its tiles, and search and the scanner still reach every product", async () => {
    const page = await open("/pos");
    const tiles = page.locator("[data-testid=pos-tile]");
    const last = productName(club.products);
    await checkLongList(page, { rows: tiles, total: club.products, bound: tileBound, lastText: last, what: "the till's tiles" });

    const search = page.getByTestId("pos-search");
    await search.fill(last);
    await tiles.filter({ hasText: last }).waitFor();
    await search.fill("");
    await search.fill(productBarcode(club.products));
    await search.press("Enter");
    await page.getByTestId("pos-cart-line").filter({ hasText: last }).waitFor();
    await page.context().close();
  });

  test("the sales and inventory pages draw a window of their orders and products and count them all", async () => {
    const sales = await open("/sales");
    const figures = (await sales.getByTestId("sales-figures").innerText()).replace(/\s+/g, " ");
    assert.match(figures, new RegExp(`\\b${englishNumber(club.orders)}\\b`), "the day's figures count every order");
    await checkLongList(sales, {
      rows: dataRows(sales.locator("main")),
      total: club.orders,
      bound: rowBound,
      lastText: firstCustomer,
      what: "the day's orders",
    });
    await sales.context().close();

    const inventory = await open("/inventory");
    await checkLongList(inventory, {
      rows: dataRows(inventory.locator("main")),
      total: club.products,
      bound: rowBound,
      lastText: productName(club.products),
      what: "the products",
    });
    await inventory.context().close();
  });
});

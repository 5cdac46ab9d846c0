// Browser test of the store's screens on a club-sized shelf, against zarvo-devserver: 5,000
// products and a few thousand sales of today. The product grid and the inventory, movement
// and sales tables draw only what is in view, yet scroll to their last entry; a scan finds
// the last product; the figures still count every row; and the till keeps its bill and
// "Complete sale" in the window with a long cart, in both languages at both window sizes.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/store-scale.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, invoke, launchBrowser, localDateText, openClub, signedInPage, skipWithoutDevserver as skip, stopServers,
} from "./harness.mjs";
import { boxOf, languages, managerPage, windowChecks, windowSizes } from "./layout-support.mjs";

const productCount = 5_000;
const orderCount = 2_400;
// Far more than a window shows, far fewer than the list holds.
const drawnAtMost = 120;

const code = (n) => `70${String(n).padStart(11, "0")}`;
const productName = (n) => `Item ${String(n).padStart(4, "0")}`;
const categories = ["Supplements", "Drinks", "Snacks", "Gear", "Apparel", "Accessories"];
// The shelf lists by name, so the last product is the last number.
const lastName = productName(productCount);

// A member whose four-part name runs long, buying often enough to hold points to spend.
const BUYER = { id: "m-buyer", fullName: "هبة الله سامح عبد العزيز محمد الدسوقي" };

/** `count` calls of `call(i)`, a few at a time, in the order of `i`. */
async function inBatches(count, call, width = 16) {
  for (let i = 0; i < count; i += width) {
    await Promise.all(Array.from({ length: Math.min(width, count - i) }, (_, k) => call(i + k)));
  }
}

/** What a scanner does: the code typed into the focused box, then Enter. */
async function scan(page, barcode) {
  await page.keyboard.type(barcode);
  await page.keyboard.press("Enter");
}

/** Scrolls an element to its far end and waits for `locator` to be drawn. */
async function scrollToEnd(scroller, locator) {
  await scroller.evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
  await locator.waitFor();
}

const rowCount = (page, testId) => page.getByTestId(testId).getAttribute("data-row-count").then(Number);

async function noSideways(page, where) {
  const sideways = await page.evaluate(() => {
    const main = document.querySelector("main");
    return [document.scrollingElement.scrollWidth - document.scrollingElement.clientWidth, main.scrollWidth - main.clientWidth];
  });
  assert.deepEqual(sideways, [0, 0], `${where}: the page scrolls sideways`);
}

describe("the store at club scale in the browser", { skip }, () => {
  let browser;
  let server;
  let token;
  let orders;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await invoke(server, "save_settings", { token, values: { tax_percent: "14" } });
    await addMember(server, token, {
      ...BUYER, gender: "female", phoneNumber: "01055555555", subscriptionPrice: 0,
      subscriptionStartDate: localDateText(-5), subscriptionEndDate: localDateText(25),
      packageId: null, offerId: null, qrCode: null, photo: null,
    });
    await inBatches(productCount, (i) =>
      invoke(server, "add_product", {
        token,
        product: {
          id: `p-${i + 1}`, name: productName(i + 1), category: categories[i % categories.length], price: 20 + (i % 180),
          costPrice: 10 + (i % 90), stockQuantity: 500, minStockAlert: 5, taxApplicable: i % 2, loyaltyPoints: 0,
          barcode: code(i + 1), active: 1, createdAt: 0,
        },
      }));
    await inBatches(orderCount, (i) =>
      invoke(server, "checkout", {
        token,
        req: {
          memberId: i % 10 === 0 ? BUYER.id : null, customerName: i % 10 === 1 ? `Walk-in ${i}` : null, discount: 0,
          loyaltyPointsToUse: 0, paymentMethod: ["cash", "card", "wallet"][i % 3], note: null,
          items: [{ productId: `p-${(i % productCount) + 1}`, quantity: 1 + (i % 3) }, { productId: `p-${productCount - (i % 40)}`, quantity: 1 }],
        },
      }));
    const today = new Date();
    today.setHours(0, 0, 0, 0);
    orders = await invoke(server, "get_orders", { token, from: today.getTime(), to: today.getTime() + 86_400_000 });
    assert.equal(orders.length, orderCount);
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("the till draws a few rows of tiles out of 5,000, scrolls to the last, and a scan of the last barcode adds it", async () => {
    const page = await signedInPage(browser, server, "/pos", MANAGER);
    const grid = page.getByTestId("pos-tiles");
    const tiles = page.getByTestId("pos-tile");
    await tiles.first().waitFor();
    assert.equal(Number(await grid.getAttribute("data-count")), productCount);
    const drawn = await tiles.count();
    assert.ok(drawn > 0 && drawn < drawnAtMost, `${drawn} tiles drawn`);

    await scrollToEnd(grid, tiles.filter({ hasText: lastName }));
    assert.ok((await tiles.count()) < drawnAtMost, "the tiles scrolled past are let go");
    const last = await boxOf(tiles.filter({ hasText: lastName }));
    const box = await boxOf(grid);
    assert.ok(last.bottom <= box.bottom + 1, `the last tile shows whole at the end: ${JSON.stringify({ last, box })}`);

    // Scanned from the top of the grid: found in the whole shelf, not among the tiles drawn.
    await grid.evaluate((element) => element.scrollTo({ top: 0 }));
    await scan(page, code(productCount));
    await page.getByTestId("pos-cart-line").filter({ hasText: lastName }).waitFor();
    assert.deepEqual(await page.getByTestId("pos-line-quantity").allInnerTexts(), ["1"]);
    assert.equal(await page.getByTestId("pos-search").inputValue(), "");

    // A search still runs over the whole shelf, and a category chip too.
    await page.getByTestId("pos-search").fill("Item 4999");
    await tiles.filter({ hasText: "Item 4999" }).waitFor();
    assert.equal(await tiles.count(), 1);
    await page.getByTestId("pos-search").fill("");
    await page.getByRole("button", { name: "Apparel", exact: true }).click();
    await page.waitForFunction(() => document.querySelector('[data-testid="pos-tiles"]')?.getAttribute("data-count") === "833");
    await page.context().close();
  });

  test("with four lines and a member the bill and Complete sale stay in the window, in both languages at both sizes", async () => {
    for (const lang of languages) {
      for (const size of windowSizes) {
        const { where, fitsWindow } = windowChecks(lang, size);
        const page = await managerPage(browser, server, "/pos", lang, size);
        await page.getByTestId("pos-tile").first().waitFor();
        for (const n of [1, 2, 3, productCount, 7, 8]) await scan(page, code(n));
        await page.getByTestId("pos-cart-line").nth(5).waitFor();

        await page.getByTestId("pos-member").click();
        await page.getByPlaceholder(lang === "ar" ? "ابحث بالاسم أو الموبايل..." : "Search by name or mobile...").fill("01055555555");
        await page.getByTestId("pos-member-list").getByRole("option").first().click();
        await page.locator("#pos-points").fill("50");
        await page.locator("#pos-discount").fill("10");
        await page.locator("#pos-paid").fill("5000");
        // Every line of the summary is shown: the tax, the discount, the points and the change.
        await page.getByTestId("pos-summary").getByText(lang === "ar" ? "الباقي للعميل" : "Change for the customer").waitFor();

        const complete = page.getByRole("button", { name: lang === "ar" ? "إتمام البيع" : "Complete sale" });
        await fitsWindow(complete, "Complete sale");
        await fitsWindow(page.getByTestId("pos-summary"), "the summary");
        await fitsWindow(page.getByTestId("pos-side"), "the bill");
        await fitsWindow(page.getByTestId("pos-search"), "the search box");
        await noSideways(page, where);
        // The lines scroll inside the bill, and the last one can be reached.
        const cart = page.getByTestId("pos-cart");
        const [scrollHeight, clientHeight] = await cart.evaluate((element) => [element.scrollHeight, element.clientHeight]);
        assert.ok(scrollHeight > clientHeight, `${where}: six lines fit without scrolling (${scrollHeight} px)`);
        await cart.evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
        await fitsWindow(page.getByTestId("pos-cart-line").last(), "the last line of the bill");
        // Nor does the page itself scroll the bill away.
        await page.locator("main").evaluate((main) => main.scrollBy(0, 400));
        await fitsWindow(complete, "Complete sale after a scroll of the page");
        await page.context().close();
      }
    }
  });

  test("the inventory lists 5,000 products and the movements table its rows, drawing only those in view", async () => {
    const page = await signedInPage(browser, server, "/inventory", MANAGER);
    const rows = page.getByTestId("product-row");
    await rows.first().waitFor();
    assert.equal(await rowCount(page, "products-table"), productCount);
    assert.ok((await rows.count()) < drawnAtMost, `${await rows.count()} product rows drawn`);
    assert.match(await page.getByTestId("inventory-figures").innerText(), /Products\s+5,000/);
    await scrollToEnd(page.getByTestId("products-table-scroller"), rows.filter({ hasText: lastName }));
    assert.ok((await rows.count()) < drawnAtMost);

    // The whole list is searched: the last product by its whole barcode.
    await page.getByPlaceholder("Search by name, category or barcode...").fill(code(productCount));
    await page.waitForFunction(() => document.querySelector('[data-testid="products-table"]')?.getAttribute("data-row-count") === "1");
    assert.match(await rows.first().innerText(), new RegExp(lastName));

    await page.getByRole("tab", { name: "Stock movements (60 days)" }).click();
    const movements = page.getByTestId("movement-row");
    await movements.first().waitFor();
    const listed = await rowCount(page, "movements-table");
    assert.ok(listed >= 1_000, `${listed} movements listed`);
    assert.ok((await movements.count()) < drawnAtMost, `${await movements.count()} movement rows drawn`);
    await page.getByTestId("movements-table-scroller").evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
    await page.locator(`[data-testid="movement-row"][aria-rowindex="${listed + 1}"]`).waitFor();
    await page.context().close();
  });

  test("the sales list draws a few of today's invoices, reaches the oldest, and its figures count them all", async () => {
    const completed = orders.filter((order) => order.paymentStatus === "completed");
    const total = completed.reduce((sum, order) => sum + order.totalAmount, 0);
    const page = await signedInPage(browser, server, "/sales", MANAGER);
    const rows = page.getByTestId("sales-row");
    await rows.first().waitFor();
    assert.equal(await rowCount(page, "sales-table"), orderCount);
    assert.ok((await rows.count()) < drawnAtMost, `${await rows.count()} sales rows drawn`);
    await page.getByTestId("sales-total").filter({ hasText: `${total.toLocaleString("en-US")} EGP` }).waitFor();
    await page.getByText(`${completed.length.toLocaleString("en-US")} invoices`).waitFor();

    // The oldest invoice is last; opened there, its details show in full at the end of the list.
    const oldest = orders.at(-1);
    const scroller = page.getByTestId("sales-table-scroller");
    await scrollToEnd(scroller, rows.filter({ hasText: oldest.id }));
    await rows.filter({ hasText: oldest.id }).click();
    const details = page.getByTestId("sales-details");
    await details.waitFor();
    await scroller.evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
    const [shown, box] = [await boxOf(details), await boxOf(scroller)];
    assert.ok(shown.bottom <= box.bottom + 1, `the details of the last invoice are cut: ${JSON.stringify({ shown, box })}`);

    // A search runs over every invoice; the figures stay the period's.
    await page.getByPlaceholder("Search by invoice number, customer or product...").fill(oldest.id);
    await page.waitForFunction(() => document.querySelector('[data-testid="sales-table"]')?.getAttribute("data-row-count") === "1");
    assert.equal(await page.getByTestId("sales-total").innerText(), `${total.toLocaleString("en-US")} EGP`);
    await page.context().close();
  });

  test("the store's tables fit the window in both languages at both sizes", async () => {
    for (const lang of languages) {
      for (const size of windowSizes) {
        const { where } = windowChecks(lang, size);
        const fits = async (page, tableId) => {
          await noSideways(page, where);
          const [wide, room] = await page.getByTestId(tableId).evaluate((element) => [element.scrollWidth, element.parentElement.clientWidth]);
          assert.ok(wide <= room, `${where}: ${tableId} is ${wide} px wide in ${room} px`);
        };
        const sales = await managerPage(browser, server, "/sales", lang, size);
        await sales.getByTestId("sales-row").first().waitFor();
        await fits(sales, "sales-table");
        await sales.context().close();

        const inventory = await managerPage(browser, server, "/inventory", lang, size);
        await inventory.getByTestId("product-row").first().waitFor();
        await fits(inventory, "products-table");
        await inventory.getByRole("tab", { name: lang === "ar" ? "حركات المخزن (60 يوم)" : "Stock movements (60 days)" }).click();
        await inventory.getByTestId("movement-row").first().waitFor();
        await fits(inventory, "movements-table");
        await inventory.context().close();
      }
    }
  });
});

// Browser test of the store where it shows outside its own pages, against zarvo-devserver:
// the top bar's bell with the products running low, the dashboard's store widgets after a
// sale, and the reports page's sales and inventory tabs with their spreadsheets, in both
// languages and at both window sizes.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/store-reports-alerts.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import ExcelJS from "exceljs";
import {
  MANAGER, addMember, addStaff, commandsSent, invoke, launchBrowser, openClub, renderedTexts, screenshot, signedInPage, skipWithoutDevserver as skip,
  localDateText, monthSoFarText, stopServers,
} from "./harness.mjs";
import { languages, managerPage, windowSizes, withLanguage } from "./layout-support.mjs";
import { downloadOf, openTab } from "./reports-support.mjs";

// Sees the dashboard and the members, not the inventory; and one who sees the inventory only.
const DESK = { fullName: "Karim Nabil", email: "karim@club.test", password: "karim-pass-1" };
const KEEPER = { fullName: "Nour Adel", email: "nour@club.test", password: "nour-pass-1" };

const flat = (text) => text.replace(/\s+/g, " ").trim();

function product(id, name, price, costPrice, stockQuantity, minStockAlert, category = null) {
  return {
    id, name, category, price, costPrice, stockQuantity, minStockAlert, taxApplicable: 0, loyaltyPoints: 0, barcode: null,
    active: 1, createdAt: 1,
  };
}

const sell = (server, token, items) => invoke(server, "checkout", {
  token,
  req: { memberId: null, customerName: null, items, discount: 0, loyaltyPointsToUse: 0, paymentMethod: "cash", note: null },
});

const sideways = (page) => page.evaluate(() => document.scrollingElement.scrollWidth - document.scrollingElement.clientWidth);

/** The store's figures of a period over New Year as `get_sales_figures` sends them: its days by date. */
const figuresOverNewYear = {
  orders: 3, invoices: 3, refunded: 0, refundedAmount: 0, totalSales: 100, tax: 0, discount: 0, items: 3, goodsSales: 100,
  cost: 0, profit: 100, average: 33,
  days: [{ date: "2026-12-30", amount: 20 }, { date: "2026-12-31", amount: 50 }, { date: "2027-01-02", amount: 30 }],
  products: [{ productId: "PRD-1", name: "Water", quantity: 3, sales: 100, cost: 0, profit: 100 }],
};

describe("the store on the bell, the dashboard and the reports", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    const add = (row) => invoke(server, "add_product", { token, product: row });
    await add(product("PRD-1", "Water", 10, 4, 20, 5, "Drinks"));
    await add(product("PRD-2", "Protein bar", 30, 20, 4, 5, "Snacks"));
    await add(product("PRD-3", "=1+1", 7, 5, 10, 2));
    await add(product("PRD-5", "Towel", 40, 25, 0, 0));
    // Archived before it ever sold: off the report's table, still in its spreadsheet.
    await add(product("PRD-4", "Old shaker", 50, 30, 2, 1));
    await invoke(server, "update_product", { token, product: { ...product("PRD-4", "Old shaker", 50, 30, 2, 1), active: 0 } });
    await sell(server, token, [{ productId: "PRD-1", quantity: 3 }, { productId: "PRD-2", quantity: 1 }]);
    await sell(server, token, [{ productId: "PRD-3", quantity: 2 }, { productId: "PRD-1", quantity: 1 }]);

    // A member whose subscription ends today: the desk's bell counts her.
    await addMember(server, token, {
      id: "m-sara", fullName: "Sara Fathy", gender: "female", phoneNumber: "01022222222", subscriptionPrice: 500,
      subscriptionStartDate: localDateText(-30), subscriptionEndDate: localDateText(0), packageId: null, offerId: null, qrCode: null,
      photo: null, paidAmount: 500, remainingAmount: 0,
    }, "cash");
    // Two balances due, listed on the bell but not counted on it.
    for (const [id, fullName, phoneNumber, remainingAmount] of [["m-ali", "Ali Hassan", "01011111111", 300], ["m-hany", "Hany Fawzy", "0100", 100]]) {
      await addMember(server, token, {
        id, fullName, gender: "male", phoneNumber, subscriptionPrice: 500, subscriptionStartDate: localDateText(-10),
        subscriptionEndDate: localDateText(20), packageId: null, offerId: null, qrCode: null, photo: null,
        paidAmount: 500 - remainingAmount, remainingAmount,
      }, "cash");
    }
    await addStaff(server, token, DESK, "Desk", ["dashboard:view", "members:view"]);
    await addStaff(server, token, KEEPER, "Storekeeper", ["dashboard:view", "inventory:view"]);
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("the bell lists the products running low only for a user who may see the inventory", async () => {
    // The storekeeper: the low products are the whole count.
    const keeper = await signedInPage(browser, server, "/", KEEPER);
    const bell = keeper.getByTestId("alerts-bell");
    await keeper.getByTestId("alerts-badge").filter({ hasText: "2" }).waitFor();
    assert.equal(await bell.getAttribute("aria-label"), "Alerts — 2");
    await bell.click();
    const card = keeper.getByTestId("alerts-low-stock");
    assert.equal(flat(await card.innerText()), "Products running low 2 Inventory Protein bar 3 left Towel Out of stock");
    await card.getByRole("button", { name: "Inventory" }).click();
    await keeper.waitForURL(/\/inventory$/);
    await keeper.getByTestId("alerts-sheet").waitFor({ state: "detached" });
    await keeper.context().close();

    // The desk: the members' groups, but no product read at all and no low-stock card.
    const desk = await signedInPage(browser, server, "/", DESK);
    await desk.getByTestId("dashboard").waitFor();
    await desk.getByTestId("alerts-badge").filter({ hasText: "1" }).waitFor();
    const deskBell = desk.getByTestId("alerts-bell");
    assert.equal(await deskBell.getAttribute("aria-label"), "Alerts — 1");
    await deskBell.click();
    assert.equal(flat(await desk.getByTestId("alerts-today").innerText()), "Subscriptions ending today 1 SF Sara Fathy Ends today");
    assert.equal(await desk.getByTestId("alerts-low-stock").count(), 0);
    assert.ok(!(await commandsSent(desk)).includes("get_products"));
    // Without messages:create the sheet offers no message at all.
    await desk.getByTestId("alerts-debts").waitFor();
    assert.equal(await desk.locator('[data-testid="alerts-message-all"], [data-testid="alerts-message-one"]').count(), 0);
    await desk.context().close();
  });

  test("the bell's WhatsApp buttons open the composer for a whole group or one member, over the sheet", async () => {
    const page = await signedInPage(browser, server, "/", MANAGER);
    await page.getByTestId("dashboard").waitFor();
    await page.getByTestId("alerts-bell").click();
    const sheet = page.getByTestId("alerts-sheet");
    const composer = page.getByTestId("composer");
    const debts = sheet.getByTestId("alerts-debts");
    const today = sheet.getByTestId("alerts-today");
    const cases = [
      // The whole group, the short number included: the composer sets it aside itself.
      { act: () => debts.getByTestId("alerts-message-all").click(), title: "Bulk WhatsApp message — 2 members", category: "debt" },
      { act: () => today.getByTestId("alerts-message-one").click(), title: "WhatsApp message to Sara Fathy", category: "renewal" },
    ];
    for (const { act, title, category } of cases) {
      await act();
      await composer.getByTestId("composer-title").filter({ hasText: title }).waitFor();
      assert.equal(await composer.getByTestId(`composer-category-${category}`).getAttribute("aria-pressed"), "true", title);
      await page.keyboard.press("Escape");
      await composer.waitFor({ state: "detached" });
      // Closing the composer leaves the sheet open behind it.
      assert.ok(await sheet.isVisible());
    }
    assert.equal(flat(await debts.getByTestId("alerts-message-all").innerText()), "Message all");
    await page.context().close();
  });

  test("the dashboard shows the day's sale in the store's figure and best sellers", async () => {
    const page = await signedInPage(browser, server, "/", MANAGER);
    const figure = page.locator('[data-widget="kpi_pos_today"]');
    await figure.waitFor();
    assert.equal(flat(await figure.innerText()), "Store sales today 84 EGP After refunds • 84 EGP this month");
    assert.equal(await figure.locator("a").getAttribute("href"), "/sales");
    assert.deepEqual(await renderedTexts(page.getByTestId("top-product")), [
      "1. Water 4 items • 40 EGP", "2. =1+1 2 items • 14 EGP", "3. Protein bar 1 item • 30 EGP",
    ]);
    assert.deepEqual(await renderedTexts(page.getByTestId("low-stock")), ["Towel Out of stock Protein bar 3 left"]);
    await page.context().close();
  });

  test("the sales tab orders a period over New Year by date", async () => {
    const page = await signedInPage(browser, server, "/reports", MANAGER);
    await page.getByTestId("revenue-figures").waitFor();
    const asked = [];
    await page.route("**/invoke/get_sales_figures", async (route) => {
      asked.push(JSON.parse(route.request().postData() ?? "{}"));
      await route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value: figuresOverNewYear }) });
    });
    await openTab(page, "Sales", "sales-figures");
    const label = new Date().toLocaleDateString("en-US", { month: "long" });
    await page.getByRole("button", { name: label, exact: true }).click();
    await page.locator('input[type="date"]').first().fill("2026-12-30");
    await page.locator('input[type="date"]').nth(1).fill("2027-01-02");
    await page.getByRole("button", { name: "Apply" }).click();
    await page.getByTestId("sales-figures").filter({ hasText: "100 EGP" }).waitFor();
    assert.deepEqual([asked.at(-1).from, asked.at(-1).to], [new Date(2026, 11, 30).getTime(), new Date(2027, 0, 3).getTime()]);
    const chart = page.getByTestId("sales-chart");
    assert.equal(await chart.getAttribute("data-days"), "2026-12-30,2026-12-31,2027-01-02");
    const ticks = chart.locator(".recharts-xAxis-tick-labels .recharts-cartesian-axis-tick-value");
    await ticks.first().waitFor();
    assert.deepEqual(await ticks.allTextContents(), ["12-30", "12-31", "01-02"]);
    await page.context().close();
  });

  test("the sales tab sums this month's sales and exports product names as text", async () => {
    const page = await signedInPage(browser, server, "/reports", MANAGER, { acceptDownloads: true });
    await page.getByTestId("revenue-figures").waitFor();
    await openTab(page, "Sales", "sales-figures");
    assert.equal(
      flat(await page.getByTestId("sales-figures").innerText()),
      "Total sales 84 EGP After refunds • 2 invoices Profit 38 EGP Before tax • margin 45% Average invoice 42 EGP Refunded invoices 0",
    );
    assert.deepEqual((await page.getByTestId("product-sales").locator("[role=row][aria-rowindex]").allInnerTexts()).map(flat), [
      "Water 4 40 EGP 24 EGP", "=1+1 2 14 EGP 4 EGP", "Protein bar 1 30 EGP 10 EGP",
    ]);
    const { name, sheet } = await downloadOf(page, () => page.getByRole("button", { name: "Excel" }).click());
    assert.equal(name, `product-sales-${monthSoFarText()}.xlsx`);
    assert.deepEqual(sheet.getRow(1).values.slice(1), ["Product", "Quantity", "Sales", "Profit"]);
    const formulaLike = sheet.getRow(3).getCell(1);
    assert.equal(formulaLike.type, ExcelJS.ValueType.String);
    assert.equal(formulaLike.value, "=1+1");
    assert.deepEqual(sheet.getRow(3).values.slice(2), [2, 14, 4]);
    await page.context().close();
  });

  test("the inventory tab counts the products on sale and exports every product, archived ones too", async () => {
    const page = await signedInPage(browser, server, "/reports", MANAGER, { acceptDownloads: true });
    await page.getByTestId("revenue-figures").waitFor();
    await openTab(page, "Inventory", "inventory-figures");
    assert.equal(
      flat(await page.getByTestId("inventory-figures").innerText()),
      "Inventory value (at cost) 164 EGP At sale price 306 EGP Sales in the period 84 EGP At list prices, before discounts • 7 items • 2 invoices "
        + "Profit in the period 38 EGP Before tax Shortages 1 out of stock • 1 low",
    );
    const rows = (await page.getByTestId("count-row").allInnerTexts()).map(flat);
    assert.deepEqual(rows.map((row) => row.split(" ")[0]), ["Water", "=1+1", "Protein", "Towel"]);
    assert.ok(!rows.some((row) => row.includes("Old shaker")));
    assert.equal(rows[0], "Water Drinks 16 64 4 40 24 — —");
    await page.getByTestId("stock-movements").locator("[role=row][aria-rowindex]").first().waitFor();

    const { name, sheet } = await downloadOf(page, () => page.getByRole("button", { name: "Excel" }).click());
    assert.match(name, /^inventory-count-.+\.xlsx$/);
    const byName = Object.fromEntries(sheet.getRows(2, sheet.rowCount - 1).map((row) => [row.getCell(1).value, row]));
    assert.deepEqual(Object.keys(byName).sort(), ["=1+1", "Old shaker", "Protein bar", "Towel", "Water"]);
    assert.deepEqual(byName["Old shaker"].values.slice(3), [2, 1, 30, 50, 60, 0, 0, 0, 0, 0]);
    assert.equal(byName["=1+1"].getCell(1).type, ExcelJS.ValueType.String);
    await page.context().close();
  });

  test("the store's tabs, widgets and the bell's sheet in both languages at both window sizes", async () => {
    for (const lang of languages) {
      for (const viewport of windowSizes) {
        const size = `${viewport.width}x${viewport.height}`;
        const shoot = viewport.width === 1366;
        const page = await managerPage(browser, server, "/reports", lang, viewport);
        await page.getByTestId("revenue-figures").waitFor();
        const tabs = lang === "ar" ? { sales: "المبيعات", inventory: "المخزن" } : { sales: "Sales", inventory: "Inventory" };
        await openTab(page, tabs.sales, "sales-figures");
        await page.getByTestId("sales-chart").locator(".recharts-bar-rectangle").first().waitFor();
        assert.equal(await sideways(page), 0, `${lang} ${size}: the sales tab scrolls sideways`);
        if (shoot) await screenshot(page, `store-report-sales-${lang}`);
        await openTab(page, tabs.inventory, "inventory-figures");
        await page.getByTestId("stock-movements").waitFor();
        assert.equal(await sideways(page), 0, `${lang} ${size}: the inventory tab scrolls sideways`);
        if (shoot) await screenshot(page, `store-report-inventory-${lang}`);

        await page.goto(withLanguage(`${server.url}/`, lang));
        await page.locator('[data-widget="kpi_pos_today"]').scrollIntoViewIfNeeded();
        if (shoot) await screenshot(page, `store-dashboard-${lang}`);
        const best = page.locator('[data-widget="top_products"]');
        await best.waitFor();
        await best.scrollIntoViewIfNeeded();
        await page.getByTestId("low-stock").waitFor();
        assert.equal(await sideways(page), 0, `${lang} ${size}: the dashboard scrolls sideways`);
        if (shoot) await screenshot(page, `store-dashboard-lists-${lang}`);

        await page.getByTestId("alerts-bell").click();
        const sheet = page.getByTestId("alerts-sheet");
        await sheet.getByTestId("alerts-low-stock").waitFor();
        const box = await sheet.boundingBox();
        // The sheet comes from the reading direction's end side and fits the window.
        if (lang === "ar") assert.equal(Math.round(box.x), 0);
        else assert.equal(Math.round(box.x + box.width), viewport.width);
        assert.ok(box.width <= viewport.width);
        if (shoot) await screenshot(page, `alerts-${lang}`);
        await page.context().close();
      }
    }
  });
});

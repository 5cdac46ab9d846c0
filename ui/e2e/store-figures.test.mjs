// Browser test of the store's figures against zarvo-devserver, in both languages: one sale of
// 185 with 6 of tax reads 191 taken and 92 profit on the receipt, the sales screen, the reports'
// sales tab and its inventory tab alike; and a day of more sales than the sales list holds keeps
// every one of them in its figures, says that the list is cut, and says so in its spreadsheet.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/store-figures.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { MANAGER, invoke, launchBrowser, openClub, screenshot, skipWithoutDevserver as skip, stopServers } from "./harness.mjs";
import { languages, managerPage, windowSizes } from "./layout-support.mjs";
import { downloadOf, openTab } from "./reports-support.mjs";

// Arabic sets figures apart with direction marks and isolates; the words are read without them.
// The figures are compared under one currency label: each language's own label is another
// test's (finance-words).
const flat = (text) => text.replace(/[\u200e\u200f\u2066-\u2069]/g, "").replace(/ج\.م/g, "EGP").replace(/\s+/g, " ").trim();
const say = (lang, arabic, english) => (lang === "ar" ? arabic : english);
const money = (amount) => `${amount.toLocaleString("en-US")} EGP`;

function product(id, name, price, costPrice, taxApplicable = 0, stockQuantity = 100) {
  return {
    id, name, category: null, price, costPrice, stockQuantity, minStockAlert: 5, taxApplicable, loyaltyPoints: 0, barcode: null,
    active: 1, createdAt: 1,
  };
}

describe("one sale reads the same on every screen", { skip }, () => {
  let browser;

  before(async () => {
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  for (const lang of languages) {
    test(`a sale of 185 with 6 tax is 191 taken and 92 profit everywhere (${lang})`, async () => {
      const { server, token } = await openClub(MANAGER);
      await invoke(server, "save_settings", { token, values: { tax_percent: "5" } });
      for (const row of [product("PRD-band", "Band", 20, 12), product("PRD-bottle", "Bottle", 45, 21), product("PRD-whey", "Whey", 120, 60, 1)]) {
        await invoke(server, "add_product", { token, product: row });
      }

      // Sold at the till: the receipt's lines, its tax and its total add up.
      const pos = await managerPage(browser, server, "/pos", lang, windowSizes[1]);
      for (const name of ["Band", "Bottle", "Whey"]) {
        await pos.getByTestId("pos-tile").filter({ hasText: name }).click();
        await pos.getByTestId("pos-cart-line").filter({ hasText: name }).waitFor();
      }
      await pos.getByRole("button", { name: say(lang, "إتمام البيع", "Complete sale") }).click();
      const receipt = pos.getByTestId("pos-receipt-body");
      await receipt.waitFor();
      const printed = flat(await receipt.innerText());
      for (const line of ["Band × 1 20 EGP", "Bottle × 1 45 EGP", "Whey × 1 120 EGP", say(lang, "الإجمالي الفرعي 185 EGP", "Subtotal 185 EGP"),
        say(lang, "الضريبة 6 EGP", "Tax 6 EGP"), say(lang, "الإجمالي 191 EGP", "Total 191 EGP")]) {
        assert.ok(printed.includes(line), `${lang}: "${line}" not on the receipt: ${printed}`);
      }
      await screenshot(pos, `store-figures-receipt-${lang}`);
      await pos.context().close();

      // The sales screen: 191 taken, 92 profit before tax, and the open invoice's lines earn 92.
      const sales = await managerPage(browser, server, "/sales", lang, windowSizes[1]);
      const figures = sales.getByTestId("sales-figures");
      await sales.getByTestId("sales-profit").filter({ hasText: /^92 (EGP|ج\.م)$/ }).waitFor();
      assert.equal(flat(await sales.getByTestId("sales-total").innerText()), "191 EGP");
      assert.match(flat(await figures.innerText()), new RegExp(say(lang, "قبل الضريبة • هامش 50%", "Before tax • margin 50%")));
      assert.match(flat(await figures.innerText()), new RegExp(say(lang, "بعد المرتجعات • 1 فاتورة", "After refunds • 1 invoice\\b")));
      await sales.getByTestId("sales-row").first().click();
      const details = flat(await sales.getByTestId("sales-details").innerText());
      const lineProfits = [...details.matchAll(/\((?:ربح|profit) (\d+) EGP\)/g)].map((match) => Number(match[1]));
      assert.deepEqual(lineProfits.sort((a, b) => a - b), [8, 24, 60]);
      assert.ok(details.includes(say(lang, "الضريبة 6 EGP", "Tax 6 EGP")), details);
      assert.equal(await sales.getByTestId("sales-cut-notice").count(), 0, "one sale is no cut list");
      await screenshot(sales, `store-figures-sales-${lang}`);
      await sales.context().close();

      // The reports: the sales tab and its best sellers, and the inventory tab, say 92 too.
      const reports = await managerPage(browser, server, "/reports", lang, windowSizes[1]);
      await reports.getByTestId("revenue-figures").waitFor();
      await openTab(reports, say(lang, "المبيعات", "Sales"), "sales-figures");
      assert.equal(
        flat(await reports.getByTestId("sales-figures").innerText()),
        say(lang,
          "إجمالي المبيعات 191 EGP بعد المرتجعات • 1 فاتورة الربح 92 EGP قبل الضريبة • هامش 50% متوسط الفاتورة 191 EGP فواتير مرتجعة 0",
          "Total sales 191 EGP After refunds • 1 invoice Profit 92 EGP Before tax • margin 50% Average invoice 191 EGP Refunded invoices 0"),
      );
      const bestSellers = (await reports.getByTestId("product-sales").locator("[role=row][aria-rowindex]").allInnerTexts()).map(flat);
      assert.deepEqual(bestSellers.map((row) => row.split(" ")[0]).sort(), ["Band", "Bottle", "Whey"]);
      assert.equal(bestSellers.reduce((sum, row) => sum + Number(row.match(/(\d+) EGP$/)[1]), 0), 92);
      await screenshot(reports, `store-figures-sales-tab-${lang}`);

      await openTab(reports, say(lang, "المخزن", "Inventory"), "inventory-figures");
      assert.match(
        flat(await reports.getByTestId("inventory-figures").innerText()),
        new RegExp(say(lang, "ربح الفترة 92 EGP قبل الضريبة", "Profit in the period 92 EGP Before tax")),
      );
      await screenshot(reports, `store-figures-inventory-tab-${lang}`);
      await reports.context().close();
    });
  }
});

describe("a day of more sales than the list holds", { skip }, () => {
  const sold = 5_040;
  const refundedOldest = 40;
  let browser;
  let server;
  let token;
  let expected;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await invoke(server, "save_settings", { token, values: { tax_percent: "14" } });
    await invoke(server, "add_product", { token, product: product("PRD-gel", "Energy gel", 50, 30, 1, 100_000) });
    await invoke(server, "add_product", { token, product: product("PRD-water", "Water", 10, 4, 0, 100_000) });
    const orders = [];
    for (let i = 0; i < sold; i += 16) {
      const batch = Array.from({ length: Math.min(16, sold - i) }, (_, k) =>
        invoke(server, "checkout", {
          token,
          req: {
            memberId: null, customerName: null, discount: (i + k) % 9 === 0 ? 5 : 0, loyaltyPointsToUse: 0,
            paymentMethod: "cash", note: null,
            items: [{ productId: (i + k) % 2 ? "PRD-gel" : "PRD-water", quantity: 1 + ((i + k) % 3) }],
          },
        }));
      orders.push(...(await Promise.all(batch)));
    }
    // The oldest sales, far below the newest 5,000, go back.
    orders.sort((a, b) => a.createdAt - b.createdAt || a.id.localeCompare(b.id));
    for (const order of orders.slice(0, refundedOldest)) await invoke(server, "refund_order", { token, orderId: order.id, reason: null });
    const kept = orders.slice(refundedOldest);
    expected = {
      total: kept.reduce((sum, order) => sum + order.totalAmount, 0),
      items: kept.reduce((sum, order) => sum + order.items.reduce((n, item) => n + item.quantity, 0), 0),
      invoices: kept.length,
    };
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("the sales screen lists the newest 5,000, counts all 5,040, and says so on screen and in its spreadsheet", async () => {
    for (const lang of languages) {
      const page = await managerPage(browser, server, "/sales", lang, windowSizes[1]);
      const notice = page.getByTestId("sales-cut-notice");
      await notice.waitFor();
      const words = say(lang,
        "معروض أحدث 5,000 فاتورة من 5,040؛ الأرقام محسوبة على كلهم",
        "The newest 5,000 of 5,040 invoices are listed; the figures count all of them");
      assert.equal(flat(await notice.innerText()), words);
      assert.equal(await page.getByTestId("sales-table").getAttribute("data-row-count"), "5000");
      assert.equal(flat(await page.getByTestId("sales-total").innerText()), money(expected.total));
      const figures = flat(await page.getByTestId("sales-figures").innerText());
      assert.ok(figures.includes(say(lang, `بعد المرتجعات • ${expected.invoices.toLocaleString("en-US")} فاتورة`,
        `After refunds • ${expected.invoices.toLocaleString("en-US")} invoices`)), figures);
      assert.ok(figures.includes(expected.items.toLocaleString("en-US")), `${figures} lacks ${expected.items} items`);
      assert.ok(figures.endsWith(` ${refundedOldest}`), `${figures}: the refunds of the oldest sales are counted`);
      await screenshot(page, `store-figures-cut-list-${lang}`);

      const { sheet } = await downloadOf(page, () => page.getByRole("button", { name: say(lang, "إكسل", "Excel") }).click());
      assert.equal(sheet.getRow(1).getCell(1).value, words);
      assert.equal(sheet.getRow(2).getCell(1).value, say(lang, "الفاتورة", "Invoice"));
      assert.equal(sheet.rowCount, 2 + 5_000);
      await page.context().close();
    }
  });

  test("the reports' sales tab sums the whole day too", async () => {
    for (const lang of languages) {
      const page = await managerPage(browser, server, "/reports", lang, windowSizes[1]);
      await page.getByTestId("revenue-figures").waitFor();
      await openTab(page, say(lang, "المبيعات", "Sales"), "sales-figures");
      const figures = flat(await page.getByTestId("sales-figures").innerText());
      assert.ok(figures.startsWith(`${say(lang, "إجمالي المبيعات", "Total sales")} ${money(expected.total)}`), figures);
      assert.ok(figures.endsWith(` ${refundedOldest}`), figures);
      // The two products' units, then the invoices' discounts as a row of their own.
      const rows = (await page.getByTestId("product-sales").locator("[role=row][aria-rowindex]").allInnerTexts()).map(flat);
      assert.equal(rows.length, 3);
      const units = rows.slice(0, 2).map((row) => Number(row.match(/^(?:Water|Energy gel) ([\d,]+) /)[1].replace(/,/g, "")));
      assert.equal(units.reduce((sum, n) => sum + n, 0), expected.items);
      assert.match(rows[2], new RegExp(`^${say(lang, "خصومات ونقاط الفواتير", "Invoice discounts and points")} -[\\d,]+ EGP -[\\d,]+ EGP$`));
      await page.getByTestId("product-sales").scrollIntoViewIfNeeded();
      await screenshot(page, `store-figures-cut-sales-tab-${lang}`);
      await page.context().close();
    }
  });
});

// Browser test of what the till, the cashbox, the sales page, the reports and the dashboard say
// to the desk, in both languages: a scan the shelf does not know never traps the till, a counted
// cash below zero is refused by name, each figure of the day's store sales says what it counts,
// charts of several series carry a key, and the best sellers are numbered as each language reads.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/finance-words.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, invoke, launchBrowser, localDateText, openClub, renderedTexts, screenshot, skipWithoutDevserver as skip,
  stopServers, toastAfter,
} from "./harness.mjs";
import { languages, managerPage, windowChecks, windowSizes } from "./layout-support.mjs";

const product = (id, name, price, stockQuantity, barcode, over = {}) => ({
  id, name, category: "Snacks", price, costPrice: Math.floor(price / 2), stockQuantity, minStockAlert: 3,
  taxApplicable: 0, loyaltyPoints: 0, barcode, active: 1, createdAt: 0, ...over,
});

const sale = (items, discount) => ({
  memberId: null, customerName: null, items, discount, loyaltyPointsToUse: 0, paymentMethod: "cash", note: null,
});

const flat = (text) => text.replace(/\s+/g, " ").trim();

/**
 * The club's currency comes with its settings, a moment after the first figures are drawn: a
 * reading is taken again until it is as expected, and the last one is what a failure shows.
 */
async function settled(read, isExpected) {
  for (const deadline = Date.now() + 15_000; ; await new Promise((resolve) => setTimeout(resolve, 100))) {
    const value = await read();
    if (isExpected(value) || Date.now() > deadline) return value;
  }
}
const settledText = (locator, pattern) => settled(async () => flat(await locator.innerText()), (text) => pattern.test(text));

/** Both languages' words for what a check reads, the Arabic first. */
const say = (lang, arabic, english) => (lang === "ar" ? arabic : english);

/** The left edge of each character of an element's text, as drawn. */
const characterEdges = (locator) =>
  locator.evaluate((element) => {
    const text = element.firstChild;
    const range = document.createRange();
    return [...text.textContent].map((_, i) => {
      range.setStart(text, i);
      range.setEnd(text, i + 1);
      return range.getBoundingClientRect().left;
    });
  });

async function scan(page, code) {
  await page.keyboard.type(code);
  await page.keyboard.press("Enter");
}

describe("what the finance screens say, in both languages", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await invoke(server, "save_settings", { token, values: { qr_card_fee: "100" } });
    // A card billed with the subscription: 1,000 less 150, and the card's 100.
    await addMember(server, token, {
      id: "m-card", fullName: "Karim Adel", gender: "male", phoneNumber: "01055555555", subscriptionPrice: 1000,
      discountAmount: 150, qrCardFee: 1, paidAmount: 600, remainingAmount: 350, subscriptionStartDate: localDateText(0),
      subscriptionEndDate: localDateText(30), packageId: null, offerId: null, qrCode: null, photo: null,
    }, "cash");
    for (const item of [
      product("p-bar", "Protein Bar", 200, 10, "6221001"),
      product("p-water", "مياه معدنية", 100, 10, "6221002"),
      product("p-chalk", "Gym Chalk", 40, 2, "6221003"),
    ]) {
      await invoke(server, "add_product", { token, product: item });
    }
    // Two bars less 50 stand; the water is sold and refunded.
    await invoke(server, "checkout", { token, req: sale([{ productId: "p-bar", quantity: 2 }], 50) });
    const water = await invoke(server, "checkout", { token, req: sale([{ productId: "p-water", quantity: 1 }], 0) });
    await invoke(server, "refund_order", { token, orderId: water.id, reason: null });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("an unknown barcode is named, selected for the next scan, and leaves the tiles as they were", async () => {
    for (const lang of languages) {
      const page = await managerPage(browser, server, "/pos", lang, windowSizes[1]);
      const tiles = page.getByTestId("pos-tiles");
      await page.getByTestId("pos-tile").first().waitFor();
      const before = await tiles.getAttribute("data-count");

      const refused = await toastAfter(page, () => scan(page, "999000"));
      assert.equal(refused.split("\n")[0], say(lang, "مفيش منتج بالباركود ده 999000", "No product with the barcode 999000"));
      const box = page.getByTestId("pos-search");
      const selection = await box.evaluate((input) => [input.value, input.selectionStart, input.selectionEnd, input === document.activeElement]);
      assert.deepEqual(selection, ["999000", 0, 6, true], `${lang}: the code is selected in the focused box`);
      assert.equal(await tiles.getAttribute("data-count"), before, `${lang}: the tiles stay as they were`);
      assert.equal(
        await page.getByTestId("pos-unmatched").innerText(),
        say(lang, "مفيش منتج بالاسم أو الباركود ده", "No product has this name or barcode"),
      );
      await screenshot(page, `finance-words-pos-unknown-${lang}`);

      // The next scan replaces the unknown code instead of running on after it.
      await scan(page, "6221001");
      await page.getByTestId("pos-cart-line").waitFor();
      assert.match(await page.getByTestId("pos-cart-line").innerText(), /Protein Bar/);
      assert.equal(await box.inputValue(), "");
      assert.equal(await page.getByTestId("pos-unmatched").count(), 0);
      await page.context().close();
    }
  });

  test("a counted cash below zero is refused by name and cannot close the shift", async () => {
    for (const lang of languages) {
      const page = await managerPage(browser, server, "/cashbox", lang, windowSizes[0]);
      const counted = page.locator("#counted-cash");
      await counted.waitFor();
      const close = page.getByTestId("close-shift");
      await counted.fill("-50");
      assert.equal(
        await page.getByTestId("counted-cash-problem").innerText(),
        say(lang, "الكاش اللي عدّيته مينفعش يكون بالسالب", "The cash you counted can't be negative"),
      );
      assert.equal(await counted.getAttribute("aria-invalid"), "true");
      assert.equal(await close.isDisabled(), true, `${lang}: a negative count closes nothing`);
      assert.equal(await page.getByTestId("balance-preview").count(), 0);
      await windowChecks(lang, windowSizes[0]).noSideways(page);
      await page.getByTestId("counted-cash-problem").scrollIntoViewIfNeeded();
      await screenshot(page, `finance-words-cashbox-negative-${lang}`);

      await counted.fill("30");
      await page.getByTestId("balance-preview").waitFor();
      assert.equal(await page.getByTestId("counted-cash-problem").count(), 0);
      assert.equal(await close.isDisabled(), false);
      await page.context().close();
    }
    assert.deepEqual(await invoke(server, "get_shift_closings", { token, limit: 5 }), []);
  });

  test("each figure of the day's store sales says what it counts", async () => {
    // 350 after the discount and the refund; 450 taken before the refund; 400 at list prices.
    for (const lang of languages) {
      const dashboard = await managerPage(browser, server, "/", lang, windowSizes[1]);
      const store = dashboard.locator('[data-widget="kpi_pos_today"]');
      await store.waitFor();
      const storeSays = new RegExp(say(lang, "350 ج.م بعد المرتجعات • 350 ج.م الشهر ده", "350 EGP After refunds • 350 EGP this month"));
      assert.match(await settledText(store, storeSays), storeSays);
      await dashboard.context().close();

      const sales = await managerPage(browser, server, "/sales", lang, windowSizes[1]);
      await sales.getByText(say(lang, "بعد المرتجعات • 1 فاتورة", "After refunds • 1 invoice")).waitFor();
      await sales.context().close();

      const cashbox = await managerPage(browser, server, "/cashbox", lang, windowSizes[1]);
      await cashbox.getByRole("tab", { name: say(lang, "جرد فترة", "Period count") }).click();
      const figures = cashbox.getByTestId("period-figures");
      await figures.waitFor();
      const cashboxSays = new RegExp(say(lang, "مبيعات المتجر 450 ج.م قبل المرتجعات", "Store sales 450 EGP Before refunds"));
      assert.match(await settledText(figures, cashboxSays), cashboxSays);
      await cashbox.context().close();

      const reports = await managerPage(browser, server, "/reports", lang, windowSizes[1]);
      await reports.getByTestId("revenue-figures").waitFor();
      await reports.getByRole("tab", { name: say(lang, "المخزن", "Inventory"), exact: true }).click();
      const inventorySays = new RegExp(say(lang, "مبيعات الفترة 400 ج.م بسعر البيع قبل الخصم • 2 قطعة • 1 فاتورة", "Sales in the period 400 EGP At list prices, before discounts • 2 items • 1 invoices"));
      assert.match(await settledText(reports.getByTestId("inventory-figures"), inventorySays), inventorySays);
      await reports.context().close();
    }
  });

  test("the subscriptions report counts the card fee before and after the discount", async () => {
    const page = await managerPage(browser, server, "/reports", "en", windowSizes[1]);
    await page.getByTestId("revenue-figures").waitFor();
    await page.getByRole("tab", { name: "Subscriptions", exact: true }).click();
    assert.match(flat(await page.getByTestId("subs-figures").innerText()), /Subscription value 950 EGP Before discount 1,100 EGP Discounts 150 EGP Collected 600 EGP Outstanding 350 EGP/);
    assert.match(flat(await page.getByTestId("package-summary").innerText()), /^Package Count New Renew Value Average Remaining /);
    await page.context().close();
  });

  test("charts of several series carry a key, and the best sellers are numbered as each language reads", async () => {
    for (const lang of languages) {
      for (const size of windowSizes) {
        const checks = windowChecks(lang, size);
        const reports = await managerPage(browser, server, "/reports", lang, size);
        await reports.getByTestId("revenue-figures").waitFor();
        assert.deepEqual(
          (await reports.getByTestId("revenue-legend").getByTestId("legend-entry").allInnerTexts()).map(flat),
          lang === "ar" ? ["الاشتراكات", "المتجر", "أخرى", "المصروفات"] : ["Subscriptions", "Store", "Other", "Expenses"],
        );
        await checks.noSideways(reports);
        await reports.getByTestId("revenue-legend").scrollIntoViewIfNeeded();
        await screenshot(reports, `finance-words-reports-${lang}-${size.width}`);
        await reports.context().close();

        const page = await managerPage(browser, server, "/", lang, size);
        await page.getByTestId("dashboard").waitFor();
        for (const legend of ["revenue-chart-legend", "checkins-chart-legend"]) {
          assert.equal(await page.getByTestId(legend).getByTestId("legend-entry").count(), 2, `${checks.where}: ${legend}`);
        }
        const best = page.getByTestId("top-product");
        const bestSays = say(lang, "1. Protein Bar 2 قطعة • 400 ج.م", "1. Protein Bar 2 items • 400 EGP");
        assert.deepEqual(await settled(() => renderedTexts(best), (texts) => texts.length === 1 && texts[0] === bestSays), [bestSays]);
        // Read in the line's direction, the number comes first and its full stop after it.
        const [digit, stop] = await characterEdges(best.getByTestId("top-product-rank"));
        assert.ok(lang === "ar" ? stop < digit : stop > digit, `${checks.where}: the full stop of "1." is on the wrong side`);
        const rank = await best.getByTestId("top-product-rank").boundingBox();
        const row = await best.boundingBox();
        assert.ok(lang === "ar" ? rank.x + rank.width > row.x + row.width - 40 : rank.x < row.x + 40, `${checks.where}: the rank is not at the line's start`);
        assert.deepEqual(await renderedTexts(page.getByTestId("low-stock")), [say(lang, "Gym Chalk متبقي 2", "Gym Chalk 2 left")]);
        await checks.noSideways(page);
        await screenshot(page, `finance-words-dashboard-store-${lang}-${size.width}`);
        await page.getByTestId("revenue-chart-legend").scrollIntoViewIfNeeded();
        await screenshot(page, `finance-words-dashboard-charts-${lang}-${size.width}`);
        await page.context().close();
      }
    }
  });
});

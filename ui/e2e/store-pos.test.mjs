// Browser test of the point-of-sale screen as the front desk uses it, with a barcode scanner
// typing into the search box, against zarvo-devserver; with its look in both languages.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/store-pos.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, invoke, launchBrowser, localDateText, openClub, screenshot, signedInPage,
  skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { boxOf, intersects, languages, managerPage, windowSizes } from "./layout-support.mjs";

const product = (id, name, price, stockQuantity, barcode, over = {}) => ({
  id, name, category: "Snacks", price, costPrice: Math.floor(price / 2), stockQuantity, minStockAlert: 1,
  taxApplicable: 1, loyaltyPoints: 0, barcode, active: 1, createdAt: 0, ...over,
});

const BAR = product("p-bar", "Protein Bar", 200, 2, "6221001");
const WATER = product("p-water", "Water", 100, 30, "6221002", { category: null, taxApplicable: 0 });
const CHALK = product("p-chalk", "Gym Chalk", 40, 1, "6221009");

/** What a scanner does: the code typed into the focused box, then Enter. */
async function scan(page, code) {
  await page.keyboard.type(code);
  await page.keyboard.press("Enter");
}

const searchHasFocus = (page) => page.getByTestId("pos-search").evaluate((box) => box === document.activeElement);
const tile = (page, name) => page.getByTestId("pos-tile").filter({ hasText: name });
const lineQuantities = (page) => page.getByTestId("pos-line-quantity").allInnerTexts();

/** Takes the page's prints as the desktop program would, keeping each document it is given. */
const stubPrinting = (page) =>
  page.evaluate(() => {
    window.__prints = [];
    window.__ZARVO_DESK__ = {
      print: (job) => {
        window.__prints.push(job);
        return Promise.resolve({ printed: true, file: null });
      },
      openFolder: () => Promise.resolve(),
    };
  });

/** A summary or receipt row: its label, then the amount. */
const row = (label, amount) => new RegExp(`${label.replace(/[()]/g, "\\$&")}\\s+${amount}\\b`);

describe("point of sale in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await invoke(server, "save_settings", {
      token,
      values: {
        tax_percent: "14", loyalty_points_per_100_currency: "10", loyalty_points_per_currency_unit: "10",
        zarvo_name: "Kestrum Gym", receipt_footer: "Thanks for training with us",
      },
    });
    await addMember(server, token, {
      id: "m-omar", fullName: "Omar Said", gender: "male", phoneNumber: "01022222222", subscriptionPrice: 0,
      subscriptionStartDate: localDateText(-5), subscriptionEndDate: localDateText(25),
      packageId: null, offerId: null, qrCode: null, photo: null,
    });
    for (const item of [BAR, WATER, CHALK]) await invoke(server, "add_product", { token, product: item });
    // Omar's 1,000 points come from an earlier sale, which also leaves a product out of stock.
    await invoke(server, "add_product", { token, product: product("p-bike", "Spin Bike", 10_000, 1, null, { taxApplicable: 0 }) });
    await invoke(server, "checkout", {
      token,
      req: { memberId: "m-omar", customerName: null, items: [{ productId: "p-bike", quantity: 1 }], discount: 0, loyaltyPointsToUse: 0, paymentMethod: "cash", note: null },
    });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("a scanner adds one unit per scan within the stock, in either kind of digits", async () => {
    const page = await signedInPage(browser, server, "/pos", MANAGER);
    await tile(page, "Protein Bar").waitFor();
    assert.equal(await searchHasFocus(page), true, "the box is ready for the first scan");

    await scan(page, "6221001");
    await scan(page, " 6221001 ");
    assert.deepEqual(await lineQuantities(page), ["2"]);
    const refused = await toastAfter(page, () => scan(page, "6221001"));
    assert.match(refused, /Quantity not available/);
    assert.match(refused, /Available Protein Bar: 2/);
    assert.deepEqual(await lineQuantities(page), ["2"], "the third scan changes nothing");

    // A scanner under an Arabic keyboard.
    await scan(page, "٦٢٢١٠٠٢");
    assert.deepEqual(await lineQuantities(page), ["2", "1"]);
    assert.equal(await page.getByTestId("pos-search").inputValue(), "");
    assert.equal(await searchHasFocus(page), true);

    // A tile click keeps the box ready too; an out-of-stock tile cannot be clicked.
    await tile(page, "Water").click();
    assert.deepEqual(await lineQuantities(page), ["2", "2"]);
    assert.equal(await searchHasFocus(page), true);
    assert.equal(await tile(page, "Spin Bike").isDisabled(), true);
    assert.match(await tile(page, "Spin Bike").innerText(), /Out of stock/);

    // Another till sells the last chalk first: the sale is refused and the cart stays as it was.
    await tile(page, "Gym Chalk").click();
    await invoke(server, "checkout", {
      token,
      req: { memberId: null, customerName: null, items: [{ productId: "p-chalk", quantity: 1 }], discount: 0, loyaltyPointsToUse: 0, paymentMethod: "cash", note: null },
    });
    const failed = await toastAfter(page, () => page.getByRole("button", { name: "Complete sale" }).click());
    assert.match(failed, /Couldn't complete the sale/);
    assert.match(failed, /Only 0 of "Gym Chalk" available/);
    assert.deepEqual(await lineQuantities(page), ["2", "2", "1"]);
    await page.context().close();
  });

  test("a member's sale with points and a discount: summary, receipt, then a fresh cart with the method kept", async () => {
    const page = await signedInPage(browser, server, "/pos", MANAGER);
    await tile(page, "Protein Bar").waitFor();
    await stubPrinting(page);
    await scan(page, "6221001");
    await scan(page, "6221001");
    await scan(page, "6221002");

    await page.getByTestId("pos-member").click();
    await page.getByPlaceholder("Search by name or mobile...").fill("0102222");
    await page.getByTestId("pos-member-list").getByRole("option", { name: /Omar Said/ }).click();
    assert.match(await page.getByTestId("pos-member").innerText(), /1,000 points/);
    assert.equal(await page.locator("#pos-customer").count(), 0, "no walk-in name with a member");
    await page.getByLabel("Use points (max 1,000)").fill("500");
    await page.locator("#pos-discount").fill("50");
    await page.locator("#pos-paid").fill("500");
    await page.getByRole("button", { name: "Card", exact: true }).click();

    // 400 taxed at 14 % and 100 untaxed; 500 points are worth 50.
    const summary = await page.getByTestId("pos-summary").innerText();
    for (const [label, amount] of [["Subtotal", "500"], ["Tax 14%", "56"], ["Discount", "- 50"], ["Points (500)", "- 50"], ["Total", "456"], ["Change for the customer", "44"]]) {
      assert.match(summary, row(label, amount), `${label} in ${summary}`);
    }

    await page.getByRole("button", { name: "Complete sale" }).click();
    const receipt = page.getByTestId("pos-receipt");
    await receipt.waitFor();
    const printed = await receipt.getByTestId("pos-receipt-body").innerText();
    assert.match(printed, /Kestrum Gym/);
    assert.match(printed, /ORD-\d+/);
    assert.match(printed, row("Protein Bar × 2", "400"));
    assert.match(printed, row("Water × 1", "100"));
    assert.match(printed, row("Discount", "- 100"), "the discount and the points together");
    assert.match(printed, row("Total", "456"));
    assert.match(printed, /⭐ Earned 45 loyalty points/);
    assert.match(printed, /Thanks for training with us/);
    await screenshot(page, "store-pos-receipt-member-en");

    await receipt.getByRole("button", { name: "Print receipt" }).click();
    // On paper the receipt stands alone, as a document of its own holding every line and sum.
    const prints = await page.evaluate(() => window.__prints);
    assert.equal(prints.length, 1);
    assert.match(prints[0].title, /^Receipt ORD-\d+$/);
    const paper = await page.evaluate((html) => {
      const sheet = new DOMParser().parseFromString(html, "text/html");
      return { text: sheet.body.innerText ?? sheet.body.textContent, dir: sheet.documentElement.dir };
    }, prints[0].html);
    assert.equal(paper.dir, "ltr");
    for (const expected of ["Kestrum Gym", prints[0].title.slice("Receipt ".length), "Protein Bar × 2", "Water × 1", "Subtotal", "Tax", "Discount", "Total",
      "Thanks for training with us"]) {
      assert.ok(paper.text.includes(expected), `${expected} on the receipt: ${paper.text}`);
    }

    await page.keyboard.press("Escape");
    await receipt.waitFor({ state: "detached" });
    await page.waitForFunction(() => document.activeElement?.getAttribute("data-testid") === "pos-search");
    await tile(page, "Protein Bar").getByText("Out of stock").waitFor();
    assert.match(await tile(page, "Water").innerText(), /29 available/);
    assert.equal(await page.getByTestId("pos-cart-line").count(), 0);
    assert.match(await page.getByTestId("pos-member").innerText(), /Choose a member/);
    assert.equal(await page.locator("#pos-discount").inputValue(), "");
    assert.equal(await page.locator("#pos-paid").inputValue(), "");
    assert.equal(await page.getByRole("button", { name: "Card", exact: true }).getAttribute("aria-pressed"), "true");

    const omar = (await invoke(server, "get_members", { token })).find((member) => member.id === "m-omar");
    assert.equal(omar.totalLoyaltyPoints, 545, "1,000 + 45 earned − 500 spent");
    await page.context().close();
  });

  test("the screen, the member list and a walk-in receipt fit the window in both languages", async () => {
    const shelf = [
      "Creatine 300g", "Energy Drink", "Gym Towel", "Shaker Bottle", "Lifting Gloves", "BCAA Powder",
      "Resistance Band", "Yoga Mat", "Oat Cookies", "Premium Isolate Whey Protein Chocolate Flavour 2.27 kg",
    ];
    for (const [index, name] of shelf.entries()) {
      await invoke(server, "add_product", {
        token, product: product(`p-shelf-${index}`, name, 50 + index * 35, index === 2 ? 1 : 20, null, { category: index % 2 ? "Gear" : "Supplements" }),
      });
    }
    for (const lang of languages) {
      for (const size of windowSizes) {
        const where = `${lang} ${size.width}×${size.height}`;
        const usual = size.width === 1366;
        const page = await managerPage(browser, server, "/pos", lang, size);
        // The grid draws only the tiles in view, and Water may lie below them: scanned instead.
        await page.getByTestId("pos-tile").first().waitFor();
        await scan(page, WATER.barcode);
        await scan(page, WATER.barcode);
        await page.getByTestId("pos-line-quantity").filter({ hasText: "2" }).waitFor();
        const sideways = await page.evaluate(() => document.scrollingElement.scrollWidth - document.scrollingElement.clientWidth);
        assert.equal(sideways, 0, `${where}: the page scrolls sideways`);
        const tiles = await boxOf(page.getByTestId("pos-tiles"));
        const cart = await boxOf(page.getByTestId("pos-cart"));
        assert.ok(!intersects(tiles, cart), `${where}: tiles and invoice overlap`);
        assert.ok(cart.left >= 0 && cart.right <= size.width, `${where}: the invoice leaves the window`);
        if (lang === "ar") assert.ok(cart.right <= tiles.left, `${where}: the invoice is not on the left of the tiles`);
        else assert.ok(cart.left >= tiles.right, `${where}: the invoice is not on the right of the tiles`);
        // The invoice stays whole in view while the tiles scroll under it.
        await page.locator("main").evaluate((main) => main.scrollBy(0, 400));
        const side = await boxOf(page.getByTestId("pos-side"));
        assert.ok(side.top >= 0 && side.bottom <= size.height, `${where}: the invoice side leaves the window: ${JSON.stringify(side)}`);
        await page.locator("main").evaluate((main) => main.scrollTo(0, 0));
        for (const name of await page.getByTestId("pos-tile").all()) {
          const fits = await name.evaluate((element) => element.scrollWidth <= element.clientWidth);
          assert.ok(fits, `${where}: a tile's content is wider than the tile`);
        }
        await screenshot(page, `store-pos-${lang}-${size.width}`);

        await page.getByTestId("pos-member").click();
        const list = page.getByTestId("pos-member-list");
        await list.waitFor();
        const listBox = await boxOf(list);
        assert.ok(listBox.left >= 0 && listBox.right <= size.width && listBox.bottom <= size.height, `${where}: the member list leaves the window`);
        if (usual) await screenshot(page, `store-pos-members-${lang}`);
        await page.keyboard.press("Escape");
        await list.waitFor({ state: "detached" });

        if (!usual) {
          await page.context().close();
          continue;
        }
        await page.locator("#pos-customer").fill("Walk-in <b>Karim</b>");
        await page.getByRole("button", { name: lang === "ar" ? "إتمام البيع" : "Complete sale" }).click();
        const receipt = page.getByTestId("pos-receipt");
        await receipt.waitFor();
        const receiptBox = await boxOf(receipt);
        assert.ok(receiptBox.top >= 0 && receiptBox.bottom <= size.height, `${where}: the receipt leaves the window`);
        assert.equal(await receipt.getByTestId("pos-receipt-points").count(), 0, "a walk-in earns no points");
        await screenshot(page, `store-pos-receipt-${lang}`);
        await page.context().close();
      }
    }
  });
});

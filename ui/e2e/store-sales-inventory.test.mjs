// Browser test of the sales and inventory pages against zarvo-devserver: a refund as the front
// desk makes it, who may refund or export, a stock count, archiving and restoring a product,
// and the look of every screen and dialog in both languages at both window sizes.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/store-sales-inventory.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addStaff, invoke, launchBrowser, localDateText, openClub, screenshot, signedInPage, skipWithoutDevserver as skip, stopServers,
  toastAfter,
} from "./harness.mjs";
import { boxOf, languages, managerPage, windowSizes } from "./layout-support.mjs";

let productCount = 0;

/** Adds a product on sale; what `patch` leaves out is a plain untaxed one. */
async function addProduct(server, token, patch) {
  const product = {
    id: `PRD-test-${++productCount}`, name: `Product ${productCount}`, category: null, price: 50, costPrice: 30,
    stockQuantity: 20, minStockAlert: 5, taxApplicable: 0, loyaltyPoints: 0, barcode: null, active: 1, createdAt: 0,
    ...patch,
  };
  await invoke(server, "add_product", { token, product });
  return product;
}

/** Sells `items` ([product, quantity] pairs) to a walk-in customer. */
const sell = (server, token, items, extra = {}) =>
  invoke(server, "checkout", {
    token,
    req: {
      memberId: null, customerName: null, discount: 0, loyaltyPointsToUse: 0, paymentMethod: "cash", note: null,
      items: items.map(([product, quantity]) => ({ productId: product.id, quantity })),
      ...extra,
    },
  });

const stockOf = async (server, token, id) =>
  (await invoke(server, "get_products", { token })).find((product) => product.id === id).stockQuantity;

describe("sales and inventory pages in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("refunding an open invoice strikes its row, dates the refund and takes its button away", async () => {
    const whey = await addProduct(server, token, { name: "Whey 2kg", price: 600, costPrice: 450 });
    const water = await addProduct(server, token, { name: "Water", price: 10, costPrice: 4 });
    const kept = await sell(server, token, [[water, 3]], { customerName: "Sara" });
    const order = await sell(server, token, [[whey, 1], [water, 2]]);

    const page = await signedInPage(browser, server, "/sales", MANAGER);
    const rowOf = (id) => page.getByTestId("sales-row").filter({ hasText: id });
    await rowOf(order.id).waitFor();
    assert.match(await rowOf(order.id).innerText(), /Walk-in\s+Whey 2kg ×1, Water ×2\s+Cash\s+Mona Adel\s+620 EGP/);
    // The figures come in a read of their own, beside the list.
    await page.getByTestId("sales-total").filter({ hasText: /^650 EGP$/ }).waitFor();
    await page.getByText("2 invoices").waitFor();

    // The figures ignore the search.
    await page.getByPlaceholder("Search by invoice number, customer or product...").fill("Sara");
    assert.equal(await page.getByTestId("sales-row").count(), 1);
    assert.equal(await page.getByTestId("sales-total").innerText(), "650 EGP");
    await page.getByPlaceholder("Search by invoice number, customer or product...").fill("");

    await rowOf(order.id).click();
    const details = page.getByTestId("sales-details");
    assert.match(await details.innerText(), /Whey 2kg\s+× 1\s+600 EGP\s+\(profit 150 EGP\)/);
    assert.equal(await details.getByText(/^Refunded on/).count(), 0);
    await details.getByRole("button", { name: "Refund invoice" }).click();
    const confirm = page.getByRole("alertdialog");
    await confirm.getByText(`Refund invoice ${order.id}?`).waitFor();
    await confirm.getByText("The products will go back to stock and 620 EGP will be deducted from the cashbox.").waitFor();
    await confirm.getByPlaceholder("Refund reason").fill("Sealed box returned");
    const refunded = await toastAfter(page, () => confirm.getByRole("button", { name: "Refund", exact: true }).click());
    assert.equal(refunded, "Invoice refunded\nThe quantity went back to stock and the amount was deducted from the cashbox");
    await confirm.waitFor({ state: "detached" });

    // Reloaded: the row stays open, dimmed and struck through, and can no longer be refunded.
    await details.getByText(/^Refunded on /).waitFor();
    assert.equal(await details.getByRole("button", { name: "Refund invoice" }).count(), 0);
    assert.equal(await rowOf(order.id).getAttribute("data-refunded"), "");
    const struck = await rowOf(order.id).getByTestId("sales-row-total").evaluate((element) => getComputedStyle(element).textDecorationLine);
    assert.equal(struck, "line-through");
    assert.ok(Number(await rowOf(order.id).evaluate((element) => getComputedStyle(element).opacity)) < 1, "dimmed");
    assert.equal(await rowOf(kept.id).getAttribute("data-refunded"), null);
    await page.getByTestId("sales-total").filter({ hasText: /^30 EGP$/ }).waitFor();
    assert.equal(await stockOf(server, token, whey.id), 20);

    // The status choice lists it under refunded only.
    await page.getByRole("button", { name: "Completed", exact: true }).click();
    assert.equal(await rowOf(order.id).count(), 0);
    await page.getByRole("button", { name: "Refunded", exact: true }).click();
    assert.equal(await page.getByTestId("sales-row").count(), 1);
    await page.context().close();
  });

  test("the refund button needs the refund permission and the Excel button the export permission", async () => {
    const bar = await addProduct(server, token, { name: "Protein bar", price: 25 });
    await sell(server, token, [[bar, 2]]);
    const cases = [
      { name: "Viewer", keys: ["sales:view"], refund: false, excel: false },
      { name: "Refunder", keys: ["sales:view", "sales:refund"], refund: true, excel: false },
      { name: "Exporter", keys: ["sales:view", "reports:export"], refund: false, excel: true },
    ];
    for (const { name, keys, refund, excel } of cases) {
      const account = { fullName: `${name} Staff`, email: `${name.toLowerCase()}@club.test`, password: `${name}-pass-1` };
      await addStaff(server, token, account, name, keys);
      const page = await signedInPage(browser, server, "/sales", account);
      const row = page.getByTestId("sales-row").filter({ hasText: "Protein bar" });
      await row.click();
      await page.getByTestId("sales-details").waitFor();
      assert.equal(await page.getByRole("button", { name: "Refund invoice" }).count(), refund ? 1 : 0, `${name}: refund`);
      assert.equal(await page.getByRole("button", { name: "Excel" }).count(), excel ? 1 : 0, `${name}: Excel`);
      if (excel) {
        const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Excel" }).click()]);
        assert.equal(download.suggestedFilename(), `sales-${localDateText(0)}.xlsx`);
      }
      await page.context().close();
    }
  });

  test("a physical count of the same stock is refused, and 12 of 15 logs a count adjustment of -3", async () => {
    const creatine = await addProduct(server, token, { name: "Creatine 300g", stockQuantity: 15, costPrice: 200, price: 320 });
    const page = await signedInPage(browser, server, "/inventory", MANAGER);
    const row = page.getByTestId("product-row").filter({ hasText: "Creatine 300g" });
    await row.getByRole("button", { name: "Quantity", exact: true }).click();
    const dialog = page.getByTestId("quantity-dialog");
    await dialog.getByText("Update quantity: Creatine 300g").waitFor();
    assert.equal(await dialog.getByTestId("current-stock").innerText(), "15");
    const confirm = dialog.getByRole("button", { name: "Confirm" });
    assert.equal(await confirm.isDisabled(), true, "no quantity yet");

    await dialog.getByRole("button", { name: "Physical count (=)" }).click();
    const quantity = dialog.getByLabel("Actual quantity after counting");
    await quantity.fill("15");
    assert.equal(await dialog.getByTestId("count-difference").innerText(), "Difference: 0");
    const refused = await toastAfter(page, () => confirm.click());
    assert.equal(refused, "Couldn't update\nThe quantity can't be zero");
    assert.equal(await dialog.isVisible(), true, "the dialog stays for a fix");

    await quantity.fill("12");
    assert.equal(await dialog.getByTestId("count-difference").innerText(), "Difference: -3");
    const updated = await toastAfter(page, () => confirm.click());
    assert.equal(updated, "Inventory updated\nCreatine 300g: stock is now 12");
    await dialog.waitFor({ state: "detached" });
    await row.getByTestId("product-stock").filter({ hasText: /^12$/ }).waitFor();
    assert.equal(await stockOf(server, token, creatine.id), 12);

    await page.getByRole("tab", { name: "Stock movements (60 days)" }).click();
    const movement = page.getByTestId("movement-row").filter({ hasText: "Creatine 300g" }).first();
    assert.match(await movement.innerText(), /Creatine 300g\s+Count adjustment\s+-3\s+200 EGP\s+Mona Adel/);
    await page.context().close();
  });

  test("a product with a sale is archived by delete and restored from its form", async () => {
    const gloves = await addProduct(server, token, { name: "Lifting gloves", category: "Accessories", barcode: "6220000000017" });
    await sell(server, token, [[gloves, 1]]);
    const page = await signedInPage(browser, server, "/inventory", MANAGER);
    const row = page.getByTestId("product-row").filter({ hasText: "Lifting gloves" });
    await row.waitFor();
    // A barcode is found only whole.
    const search = page.getByPlaceholder("Search by name, category or barcode...");
    await search.fill("62200000");
    await page.getByText("No products").waitFor();
    await search.fill("6220000000017");
    assert.equal(await page.getByTestId("product-row").count(), 1);
    await search.fill("");

    await row.getByRole("button", { name: "Delete" }).click();
    const confirm = page.getByRole("alertdialog");
    await confirm.getByText("Delete Lifting gloves?").waitFor();
    await confirm.getByText("If the product has past sales it will be archived instead of deleted, for the reports.").waitFor();
    await confirm.getByRole("button", { name: "Delete" }).click();
    await row.waitFor({ state: "detached" });

    await page.getByRole("button", { name: "Archived" }).click();
    await row.waitFor();
    assert.equal(await row.getByRole("button", { name: "Delete" }).count(), 0, "no delete for an archived product");
    await row.getByRole("button", { name: "Edit" }).click();
    const form = page.getByTestId("product-dialog");
    await form.getByText("Edit product").waitFor();
    const onSale = form.getByRole("switch", { name: "Available for sale" });
    assert.equal(await onSale.getAttribute("aria-checked"), "false");
    await onSale.click();
    const saved = await toastAfter(page, () => form.getByRole("button", { name: "Save" }).click());
    assert.equal(saved, "Product updated");
    await form.waitFor({ state: "detached" });
    await row.waitFor({ state: "detached" });
    await page.getByRole("button", { name: /^All/ }).click();
    await row.getByRole("button", { name: "Delete" }).waitFor();
    await page.context().close();
  });

  test("every screen, tab and dialog fits the window in both languages", async () => {
    await addProduct(server, token, {
      name: "Isolate whey protein, double rich chocolate, 2.27 kg tub", category: "Supplements", barcode: "6221111111116",
      price: 2450, costPrice: 1900, stockQuantity: 3, minStockAlert: 4,
    });
    const wide = await addProduct(server, token, { name: "Electrolyte drink, lemon and mint", price: 35, costPrice: 18 });
    const returned = await sell(server, token, [[wide, 1]]);
    await invoke(server, "refund_order", { token, orderId: returned.id, reason: "Wrong flavour" });
    await sell(server, token, [[wide, 4]], { customerName: "Youssef Abdel-Rahman El-Sayed" });
    for (const lang of languages) {
      for (const size of windowSizes) {
        const where = `${lang} ${size.width}×${size.height}`;
        const usual = size.width === 1366;
        const ar = lang === "ar";
        const shot = async (page, name) => {
          if (usual) await screenshot(page, `${name}-${lang}`);
        };
        const fitsWindow = async (locator, what) => {
          const box = await boxOf(locator);
          assert.ok(box.left >= 0 && box.top >= 0 && box.right <= size.width && box.bottom <= size.height,
            `${where}: ${what} outside the window: ${JSON.stringify(box)}`);
        };
        const fitsPage = async (page, tableId) => {
          const sideways = await page.evaluate(() => document.scrollingElement.scrollWidth - document.scrollingElement.clientWidth);
          assert.equal(sideways, 0, `${where}: the page scrolls sideways`);
          const fits = await page.getByTestId(tableId).evaluate((element) => element.scrollWidth <= element.parentElement.clientWidth);
          assert.ok(fits, `${where}: ${tableId} is wider than its panel`);
        };
        const dialogFits = async (locator, what, button) => {
          await locator.waitFor();
          await fitsWindow(locator, what);
          await fitsWindow(locator.getByRole("button", { name: button, exact: true }), `${what}'s button`);
        };

        const sales = await managerPage(browser, server, "/sales", lang, size);
        const open = sales.getByTestId("sales-row").filter({ hasNotText: ar ? "مرتجعة" : "Refunded" }).first();
        await open.waitFor();
        await sales.getByTestId("sales-row").filter({ hasText: ar ? "مرتجعة" : "Refunded" }).first().click();
        await open.click();
        await fitsPage(sales, "sales-table");
        assert.equal(await sales.evaluate(() => document.documentElement.dir), ar ? "rtl" : "ltr");
        await shot(sales, "store-sales");
        await sales.getByRole("button", { name: ar ? "استرجاع الفاتورة" : "Refund invoice" }).click();
        await dialogFits(sales.getByRole("alertdialog"), "the refund dialog", ar ? "استرجاع" : "Refund");
        await shot(sales, "store-sales-refund");
        await sales.context().close();

        const inventory = await managerPage(browser, server, "/inventory", lang, size);
        await inventory.getByTestId("product-row").first().waitFor();
        await fitsPage(inventory, "products-table");
        await shot(inventory, "store-inventory");

        await inventory.getByRole("button", { name: ar ? "منتج جديد" : "New product" }).click();
        const form = inventory.getByTestId("product-dialog");
        await form.locator("#product-name").fill(ar ? "مشروب طاقة" : "Energy drink");
        await form.locator("#product-price").fill("40");
        await form.locator("#product-cost").fill("25");
        await dialogFits(form, "the product form", ar ? "حفظ" : "Save");
        await shot(inventory, "store-inventory-product-form");
        await inventory.keyboard.press("Escape");
        await form.waitFor({ state: "detached" });

        const row = inventory.getByTestId("product-row").filter({ hasText: "Isolate whey" });
        await row.getByRole("button", { name: ar ? "الكمية" : "Quantity", exact: true }).click();
        const quantity = inventory.getByTestId("quantity-dialog");
        await quantity.getByRole("button", { name: ar ? "توريد (+)" : "Restock (+)" }).waitFor();
        await quantity.locator("#stock-quantity").fill("24");
        await dialogFits(quantity, "the quantity dialog", ar ? "تأكيد" : "Confirm");
        await shot(inventory, "store-inventory-quantity");
        await quantity.getByRole("button", { name: ar ? "جرد فعلي (=)" : "Physical count (=)" }).click();
        await quantity.locator("#stock-quantity").fill("1");
        await dialogFits(quantity, "the count dialog", ar ? "تأكيد" : "Confirm");
        await shot(inventory, "store-inventory-count");
        await inventory.keyboard.press("Escape");
        await quantity.waitFor({ state: "detached" });

        await row.getByRole("button", { name: ar ? "حذف" : "Delete" }).click();
        await dialogFits(inventory.getByRole("alertdialog"), "the delete confirmation", ar ? "حذف" : "Delete");
        await shot(inventory, "store-inventory-delete");
        await inventory.keyboard.press("Escape");

        await inventory.getByRole("tab", { name: ar ? "حركات المخزن (60 يوم)" : "Stock movements (60 days)" }).click();
        await inventory.getByTestId("movement-row").first().waitFor();
        await fitsPage(inventory, "movements-table");
        await shot(inventory, "store-inventory-movements");
        await inventory.context().close();
      }
    }
  });
});

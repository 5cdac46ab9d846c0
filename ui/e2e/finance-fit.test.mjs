// Browser test of the finance screens at the smallest window the program allows and at the usual
// one, in both languages, against zarvo-devserver: the expenses page with its category panel and
// delete buttons, the subscriptions report with the columns a desk needs side by side whatever
// the width, and the period picker with both custom dates inside its panel. Long names and notes
// are cut in their columns and widen nothing.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/finance-fit.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { MANAGER, addPackage, invoke, launchBrowser, localDateText, openClub, skipWithoutDevserver as skip, stopServers } from "./harness.mjs";
import { boxOf, languages, managerPage, windowChecks, windowSizes } from "./layout-support.mjs";

const longName = `هبة الله سامح عبد العزيز محمد الدسوقي ${"Abdel-Rahman Mohamed El-Sayed ".repeat(6)}`.trim();

const texts = {
  en: {
    subscriptions: "Subscriptions", byCategory: "By category", remove: "Delete",
    kept: ["#", "Member", "Package", "Paid", "Remaining", "Employee"], apply: "Apply",
  },
  ar: {
    subscriptions: "الاشتراكات", byCategory: "حسب البند", remove: "حذف",
    kept: ["#", "العضو", "الباقة", "المدفوع", "المتبقي", "الموظف"], apply: "تطبيق",
  },
};

const inside = (inner, outer) =>
  inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5 && inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5;

const across = (inner, outer) => inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5;

/** The page area scrolls up and down only: nothing in it is wider than it is. */
async function noSidewaysArea(page, where) {
  const [area, sideways] = await page.evaluate(() => {
    const main = document.querySelector("main");
    return [main.scrollWidth - main.clientWidth, document.scrollingElement.scrollWidth - document.scrollingElement.clientWidth];
  });
  assert.equal(sideways, 0, `${where}: the window scrolls sideways`);
  assert.equal(area, 0, `${where}: the page area is ${area} px wider than the window shows`);
}

describe("the finance screens fit the window in both languages", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addPackage(server, token, { id: "p-month", name: "Monthly gold membership with the pool and the sauna", price: 600, durationDays: 30 });
    await invoke(server, "import_members", {
      token,
      recordPayments: true,
      rows: [longName, "Karim Samy", "سارة نبيل", "Nour Hassan", "يوسف علي"].map((fullName, i) => ({
        fullName, phone: `0100000${String(i).padStart(4, "0")}`, gender: i % 2 ? "male" : "female", startDate: localDateText(0),
        packageName: "Monthly gold membership with the pool and the sauna", paid: i % 2 ? 300 : undefined,
      })),
    });
    for (const [category, amount, note] of [
      ["صيانة أجهزة", 1850, "Treadmill belt replaced and the two bikes' pedals tightened after the weekend classes"],
      ["Electricity & water and the generator's diesel for the whole month", 12500, null],
      ["نظافة", 75, "مناديل وصابون"],
      ["Marketing & ads", 300, "Flyers"],
      ["Salaries", 24000, "December"],
    ]) {
      await invoke(server, "add_expense", { token, category, amount, method: "instapay", note });
    }
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  for (const lang of languages) {
    for (const size of windowSizes) {
      test(`in ${lang === "ar" ? "Arabic" : "English"} at ${size.width} × ${size.height}`, async () => {
        const { where, fitsWindow, shot } = windowChecks(lang, size);
        const text = texts[lang];

        // Expenses: the category panel and every row's delete button inside the window.
        const expenses = await managerPage(browser, server, "/expenses", lang, size);
        const rows = expenses.getByTestId("expense-row");
        await rows.first().waitFor();
        assert.equal(await rows.count(), 5);
        await noSidewaysArea(expenses, `${where} expenses`);
        const area = await boxOf(expenses.locator("main"));
        const categories = expenses.getByRole("heading", { name: text.byCategory }).locator("xpath=ancestor::section[1]");
        assert.ok(across(await boxOf(categories), area), `${where}: the category panel leaves the page area`);
        // The page scrolls up and down to the lower rows; across, each button is in view.
        const window = { left: 0, right: size.width };
        for (const button of await expenses.getByRole("button", { name: text.remove, exact: true }).all()) {
          assert.ok(across(await boxOf(button), window), `${where}: a delete button is out of the window ${JSON.stringify(await boxOf(button))}`);
        }
        const table = expenses.getByTestId("expenses-table");
        assert.ok(await table.evaluate((element) => element.scrollWidth <= element.parentElement.clientWidth), `${where}: the expenses are wider than their panel`);
        await shot(expenses, "finance-fit-expenses");

        // The period picker: both custom dates and Apply inside its panel, and the panel inside the window.
        await expenses.locator('main button[aria-haspopup="dialog"]').first().click();
        const picker = expenses.getByRole("dialog");
        await picker.waitFor();
        await fitsWindow(picker, "the period picker");
        const panel = await boxOf(picker);
        const dates = picker.locator('input[type="date"]');
        assert.equal(await dates.count(), 2);
        for (const field of [dates.first(), dates.last(), picker.getByRole("button", { name: text.apply })]) {
          assert.ok(inside(await boxOf(field), panel), `${where}: a custom field pokes out of the picker ${JSON.stringify(await boxOf(field))}`);
        }
        await shot(expenses, "finance-fit-picker");
        await expenses.context().close();

        // Subscriptions: the columns a desk needs side by side in the card, the others a sideways
        // scroll away inside it; the long name cut in its column.
        const reports = await managerPage(browser, server, "/reports", lang, size);
        await reports.getByTestId("revenue-figures").waitFor();
        await reports.getByRole("tab", { name: text.subscriptions, exact: true }).click();
        const subs = reports.getByTestId("subs-table");
        await reports.getByTestId("subs-row").first().waitFor();
        await noSidewaysArea(reports, `${where} subscriptions`);
        const scroller = await boxOf(reports.getByTestId("subs-table-scroller"));
        assert.ok(across(scroller, await boxOf(reports.locator("main"))), `${where}: the subscriptions card leaves the page area`);
        const headings = subs.getByRole("columnheader");
        const names = (await headings.allInnerTexts()).map((heading) => heading.trim());
        for (const name of text.kept) {
          const at = names.indexOf(name);
          assert.ok(at >= 0, `${where}: no "${name}" column`);
          assert.ok(across(await boxOf(headings.nth(at)), scroller), `${where}: "${name}" is out of the card's view`);
        }
        const member = names.indexOf(text.kept[1]);
        const cell = reports.getByTestId("subs-row").filter({ hasText: "Abdel-Rahman" }).getByRole("cell").nth(member);
        assert.equal(await cell.getAttribute("title"), longName);
        const [cellBox, headingBox] = await Promise.all([boxOf(cell), boxOf(headings.nth(member))]);
        assert.ok(Math.abs((cellBox.right - cellBox.left) - (headingBox.right - headingBox.left)) < 1, `${where}: the long name widens its column`);
        await reports.getByTestId("subs-table-scroller").scrollIntoViewIfNeeded();
        await shot(reports, "finance-fit-subscriptions");
        await reports.context().close();
      });
    }
  }
});

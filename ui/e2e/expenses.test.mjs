// Browser test of the expenses page and of the income and expense dialogs, as the front desk
// uses them, against zarvo-devserver; with their look in both languages at both window sizes.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/expenses.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, commandsSent, invoke, launchBrowser, openClub, screenshot, signedInPage, skipWithoutDevserver as skip,
  stopServers, toastAfter,
} from "./harness.mjs";
import { boxOf, languages, managerPage, windowSizes } from "./layout-support.mjs";

const dayMs = 86_400_000;

/** This month's English name: the label of the period the expenses page opens on. */
const thisMonth = () => new Date().toLocaleDateString("en-US", { month: "long" });

/** Every expense of the last and the next day, as the command lists them. */
const expensesNow = (server, token) =>
  invoke(server, "get_expenses", { token, from: Date.now() - dayMs, to: Date.now() + dayMs });

/** Holds every call of `command` until the returned function is called. */
async function holdCommand(page, command) {
  let release;
  const held = new Promise((resolve) => {
    release = resolve;
  });
  await page.route(`**/invoke/${command}`, async (route) => {
    await held;
    await route.continue();
  });
  return release;
}

const pressedButtons = (scope) =>
  scope.locator('[data-testid="expense-categories"] button[aria-pressed="true"]').allInnerTexts();

describe("expenses page and entry dialogs in the browser", { skip }, () => {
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

  test("an expense is recorded once under a typed category, which the next opening keeps", async () => {
    // A built-in word stored by an Arabic desk shows in English here.
    await invoke(server, "save_settings", { token, values: { expense_categories: "Fuel, Security,إيجار" } });
    const page = await signedInPage(browser, server, "/expenses", MANAGER);
    await page.getByText("No expenses in this period").waitFor();

    await page.getByRole("button", { name: "New expense" }).click();
    const dialog = page.getByTestId("expense-dialog");
    await dialog.waitFor();
    const categories = dialog.getByTestId("expense-categories").getByRole("button");
    assert.deepEqual(await categories.allInnerTexts(), ["Fuel", "Security", "Rent"]);
    assert.deepEqual(await pressedButtons(dialog), ["Fuel"]);
    const record = dialog.getByRole("button", { name: "Record expense" });
    assert.equal(await record.isDisabled(), true, "no amount yet");

    const typed = dialog.getByPlaceholder("or type another category");
    await typed.fill("Generator oil");
    assert.deepEqual(await pressedButtons(dialog), []);
    await dialog.locator("#expense-amount").fill("120");
    await dialog.getByRole("button", { name: "Card", exact: true }).click();
    await dialog.getByLabel("Details (e.g. electricity bill for October)").fill("Two cans");

    // A double click while the call is on its way records one expense.
    const release = await holdCommand(page, "add_expense");
    await record.dblclick();
    assert.equal(await record.isDisabled(), true, "disabled while the call runs");
    const recorded = await toastAfter(page, async () => release());
    assert.equal(recorded, "Expense recorded");
    await dialog.waitFor({ state: "detached" });
    assert.equal((await commandsSent(page)).filter((name) => name === "add_expense").length, 1);
    const stored = await expensesNow(server, token);
    assert.equal(stored.length, 1);
    assert.deepEqual(
      { category: stored[0].category, amount: stored[0].amount, method: stored[0].method, note: stored[0].note },
      { category: "Generator oil", amount: 120, method: "card", note: "Two cans" },
    );

    // The page reloads after the entry.
    const row = page.getByTestId("expense-row");
    await row.filter({ hasText: "Generator oil" }).waitFor();
    assert.match(await row.innerText(), /Generator oil\s+Two cans\s+Card\s+Mona Adel\s+120 EGP/);
    assert.equal(await page.getByTestId("expenses-total").innerText(), "120 EGP");
    assert.equal(await page.getByText(/^Total expenses — /).innerText(), `Total expenses — ${thisMonth()}`);
    await page.getByText("1 entry").waitFor();

    // The next opening: amount and details cleared, the typed category and the card kept.
    await page.getByRole("button", { name: "New expense" }).click();
    await dialog.waitFor();
    assert.equal(await typed.inputValue(), "Generator oil");
    assert.deepEqual(await pressedButtons(dialog), []);
    assert.equal(await dialog.locator("#expense-amount").inputValue(), "");
    assert.equal(await dialog.getByLabel("Details (e.g. electricity bill for October)").inputValue(), "");
    assert.equal(await dialog.getByRole("button", { name: "Card", exact: true }).getAttribute("aria-pressed"), "true");

    // Clearing the field goes back to the first button; a chosen button is kept in turn.
    await typed.fill("");
    assert.deepEqual(await pressedButtons(dialog), ["Fuel"]);
    await categories.filter({ hasText: "Security" }).click();
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("button", { name: "New expense" }).click();
    await dialog.waitFor();
    assert.deepEqual(await pressedButtons(dialog), ["Security"]);
    assert.equal(await typed.inputValue(), "");
    await page.context().close();
  });

  test("deleting an expense asks first, and one another desk already deleted is reported and leaves the list", async () => {
    for (const [category, amount, note] of [["Cleaning", 200, "Detergent"], ["Rent", 4000, "March"]]) {
      await invoke(server, "add_expense", { token, category, amount, method: "cash", note });
    }
    const page = await signedInPage(browser, server, "/expenses", MANAGER);
    const rowOf = (text) => page.getByTestId("expense-row").filter({ hasText: text });
    await rowOf("Detergent").waitFor();
    const byCategory = page.getByTestId("expenses-by-category");
    assert.match(await byCategory.innerText(), /^Rent\s+4,000 EGP\s+Cleaning\s+200 EGP\s+Generator oil\s+120 EGP$/);

    // Cancelling keeps the row.
    await rowOf("Detergent").getByRole("button", { name: "Delete" }).click();
    const confirm = page.getByRole("alertdialog");
    await confirm.getByText("Delete the expense?").waitFor();
    await confirm.getByRole("button", { name: "Cancel" }).click();
    await confirm.waitFor({ state: "detached" });
    assert.equal(await rowOf("Detergent").count(), 1);

    // Another desk deletes it meanwhile.
    const detergent = (await expensesNow(server, token)).find((expense) => expense.note === "Detergent");
    await invoke(server, "delete_expense", { token, id: detergent.id });
    await rowOf("Detergent").getByRole("button", { name: "Delete" }).click();
    const refused = await toastAfter(page, () => confirm.getByRole("button", { name: "Delete" }).click());
    assert.equal(refused, "Couldn't delete\nExpense not found");
    await confirm.waitFor({ state: "detached" });
    await rowOf("Detergent").waitFor({ state: "detached" });
    assert.equal(await page.getByTestId("expenses-total").innerText(), "4,120 EGP");

    // A plain delete: the row goes and no notice is raised.
    await rowOf("March").getByRole("button", { name: "Delete" }).click();
    await confirm.getByRole("button", { name: "Delete" }).click();
    await rowOf("March").waitFor({ state: "detached" });
    assert.deepEqual((await expensesNow(server, token)).map((expense) => expense.note), ["Two cans"]);
    await page.context().close();
  });

  test("a desk that may record but not delete lists only its own expenses, with no delete button", async () => {
    const roleId = await invoke(server, "add_role", { token, name: "Cashier", description: null, copyFrom: null });
    await invoke(server, "update_role_permissions", { token, roleId, keys: ["expenses:view", "expenses:create"] });
    const cashier = { fullName: "Nour Ali", email: "nour@club.test", password: "nour-pass-1" };
    await invoke(server, "add_user", {
      token,
      user: { ...cashier, phone: null, roleIds: [roleId], isSuperAdmin: false, active: true, genderScope: "all" },
    });
    const { token: cashierToken } = await invoke(server, "login", { req: { email: cashier.email, password: cashier.password } });
    await invoke(server, "add_expense", { token: cashierToken, category: "Water bottles", amount: 30, method: "cash", note: null });

    const page = await signedInPage(browser, server, "/expenses", cashier);
    const rows = page.getByTestId("expense-row");
    await rows.filter({ hasText: "Water bottles" }).waitFor();
    assert.equal(await rows.count(), 1, "the manager's expense is not listed");
    assert.equal(await page.getByTestId("expenses-total").innerText(), "30 EGP");
    assert.equal(await page.getByRole("button", { name: "Delete" }).count(), 0);
    await page.getByRole("button", { name: "New expense" }).waitFor();

    // Another period is read afresh.
    await page.getByRole("button", { name: thisMonth(), exact: true }).click();
    await page.getByRole("button", { name: "Yesterday", exact: true }).click();
    await page.getByText("No expenses in this period").waitFor();
    assert.equal(await page.getByText(/^Total expenses — /).innerText(), "Total expenses — Yesterday");
    assert.equal(await page.getByTestId("expenses-total").innerText(), "0 EGP");
    await page.getByText("0 entries").waitFor();
    await page.context().close();
  });

  test("the income dialog, opened from the cashbox, starts at the day-pass price and keeps its method", async () => {
    await invoke(server, "save_settings", { token, values: { day_pass_price: "65" } });
    const page = await signedInPage(browser, server, "/cashbox", MANAGER);
    const open = page.getByRole("button", { name: "Income / visitor" });
    await open.click();
    const dialog = page.getByTestId("income-dialog");
    const amount = dialog.locator("#income-amount");
    const pressed = (name) => dialog.getByRole("button", { name, exact: true }).getAttribute("aria-pressed");
    assert.equal(await amount.inputValue(), "65");
    assert.equal(await pressed("Visitor / day pass"), "true");
    assert.equal(await pressed("Cash"), "true");
    assert.equal(await page.evaluate(() => document.activeElement?.id), "income-amount");

    // Another kind keeps the amount; the visitor again puts the price back.
    await dialog.getByRole("button", { name: "Personal training", exact: true }).click();
    assert.equal(await amount.inputValue(), "65");
    await amount.fill("300");
    await dialog.getByRole("button", { name: "Visitor / day pass", exact: true }).click();
    assert.equal(await amount.inputValue(), "65");

    const record = dialog.getByRole("button", { name: "Record", exact: true });
    for (const text of ["", "0"]) {
      await amount.fill(text);
      assert.equal(await record.isDisabled(), true, `amount "${text}"`);
    }
    // The command, not the screen, refuses a negative amount; the dialog stays for a fix.
    await amount.fill("-5");
    const refused = await toastAfter(page, () => record.click());
    assert.equal(refused, "Couldn't record\nInvalid amount");
    assert.equal(await dialog.isVisible(), true);

    await dialog.getByRole("button", { name: "Personal training", exact: true }).click();
    await amount.fill("300");
    await dialog.getByLabel("Customer name (optional)").fill("Hany Adel");
    await dialog.getByLabel("Note").fill("Coach Ali");
    await dialog.getByRole("button", { name: "Wallet", exact: true }).click();
    const release = await holdCommand(page, "add_income");
    await record.dblclick();
    assert.equal(await record.isDisabled(), true, "disabled while the call runs");
    const recorded = await toastAfter(page, async () => release());
    assert.equal(recorded, "Income recorded ✅");
    await dialog.waitFor({ state: "detached" });
    assert.equal((await commandsSent(page)).filter((name) => name === "add_income").length, 2, "the refused try and one record");

    const report = await invoke(server, "get_cash_report", {
      token, from: Date.now() - dayMs, to: Date.now() + dayMs, tzOffset: 0, userId: null,
    });
    // The refused try wrote nothing.
    assert.deepEqual(
      report.payments.map(({ kind, amount: paid, method, memberName, memberId, note }) => ({ kind, paid, method, memberName, memberId, note })),
      [{ kind: "pt_session", paid: 300, method: "wallet", memberName: "Hany Adel", memberId: null, note: "Coach Ali" }],
    );

    // The next opening starts over at the visitor's price, with the wallet kept.
    await open.click();
    await dialog.waitFor();
    assert.equal(await amount.inputValue(), "65");
    assert.equal(await pressed("Visitor / day pass"), "true");
    assert.equal(await pressed("Wallet"), "true");
    assert.equal(await dialog.getByLabel("Customer name (optional)").inputValue(), "");
    assert.equal(await dialog.getByLabel("Note").inputValue(), "");
    await page.context().close();
  });

  test("the page and both dialogs fit the window in both languages", async () => {
    await invoke(server, "add_expense", {
      token, category: "صيانة أجهزة", amount: 1850, method: "instapay",
      note: "Treadmill belt replaced and the two bikes' pedals tightened after the weekend classes",
    });
    await invoke(server, "add_expense", { token, category: "نظافة", amount: 75, method: "cash", note: null });
    for (const lang of languages) {
      for (const size of windowSizes) {
        const where = `${lang} ${size.width}×${size.height}`;
        const usual = size.width === 1366;
        const fitsWindow = async (locator, what) => {
          const box = await boxOf(locator);
          assert.ok(box.left >= 0 && box.top >= 0 && box.right <= size.width && box.bottom <= size.height,
            `${where}: ${what} outside the window: ${JSON.stringify(box)}`);
        };
        const page = await managerPage(browser, server, "/expenses", lang, size);
        await page.getByTestId("expense-row").first().waitFor();
        const sideways = await page.evaluate(() => document.scrollingElement.scrollWidth - document.scrollingElement.clientWidth);
        assert.equal(sideways, 0, `${where}: the page scrolls sideways`);
        const table = page.getByTestId("expenses-table");
        const tableFits = await table.evaluate((element) => element.scrollWidth <= element.parentElement.clientWidth);
        assert.ok(tableFits, `${where}: the table is wider than its panel`);
        if (usual) await screenshot(page, `expenses-${lang}`);

        await page.getByRole("button", { name: lang === "ar" ? "مصروف جديد" : "New expense" }).click();
        const expense = page.getByTestId("expense-dialog");
        await expense.waitFor();
        await fitsWindow(expense, "the expense dialog");
        await fitsWindow(expense.getByRole("button", { name: lang === "ar" ? "تسجيل مصروف" : "Record expense" }), "its record button");
        await expense.locator("#expense-amount").fill("350");
        if (usual) await screenshot(page, `expense-dialog-${lang}`);
        await page.keyboard.press("Escape");
        await expense.waitFor({ state: "detached" });
        await page.context().close();

        const cashbox = await managerPage(browser, server, "/cashbox", lang, size);
        await cashbox.getByRole("button", { name: lang === "ar" ? "إيراد / زائر" : "Income / visitor" }).click();
        const income = cashbox.getByTestId("income-dialog");
        await income.waitFor();
        await fitsWindow(income, "the income dialog");
        await fitsWindow(income.getByRole("button", { name: lang === "ar" ? "تسجيل" : "Record", exact: true }), "its record button");
        if (usual) await screenshot(cashbox, `income-dialog-${lang}`);
        await cashbox.context().close();
      }
    }
  });
});

// Browser tests of the trainer payouts card on the trainers page, against zarvo-devserver: a pay
// scheme set, a private session sold to a member, the month's figures and the printed statement,
// and what a refused save or sale leaves on screen.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/features-trainer-pay.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  addMember, addStaff, commandsSent, invoke, keepPrints, launchBrowser, MANAGER, openClub, screenshot, signedInPage, skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { managerPage } from "./layout-support.mjs";
import { memberInput, until } from "./messaging-support.mjs";

const dayMs = 86_400_000;
const toastLines = (text) => text.split("\n").map((line) => line.trim()).filter(Boolean);


const monthNameOf = (date, locale = "en-US") => date.toLocaleString(locale, { month: "long", timeZone: "Etc/GMT-2" });

const payoutRow = (page, name) => page.getByTestId("payout-row").filter({ hasText: name });

/** The texts of a payout row's cells, without the last one (its buttons). */
const rowCells = async (row) => (await row.locator("td").allInnerTexts()).slice(0, -1).map((text) => text.trim());

/** Does `act` and gives the lines of the failure toast it raised. */
const failureAfter = async (page, act) =>
  toastLines(await toastAfter(page, async () => {
    await act();
    await page.locator('li.toast[data-variant="destructive"]:not([data-seen])').waitFor();
  }));

let browser;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  stopServers();
});

describe("trainer payouts in the browser", { skip }, () => {
  let server;
  let token;

  before(async () => {
    ({ server, token } = await openClub(MANAGER));
    const trainer = { specialty: null, phone: null, bio: null, active: 1, createdAt: 0 };
    await invoke(server, "add_trainer", { token, trainer: { ...trainer, id: "TRN-1", fullName: "Hany Fawzy" } });
    await invoke(server, "add_trainer", { token, trainer: { ...trainer, id: "TRN-2", fullName: "Sara Nabil" } });
    // Paused: paid nothing this month, and absent from the card.
    await invoke(server, "add_trainer", { token, trainer: { ...trainer, id: "TRN-3", fullName: "Walid Paused", active: 0 } });
    await invoke(server, "set_trainer_pay", { token, trainerId: "TRN-2", commissionPct: 0, ptRate: 0, salary: 2500 });
    await addMember(server, token, memberInput("M-ALI", "Ali Hassan", "01011112222", 30));
    await addMember(server, token, memberInput("M-ALIA", "Alia Samir", "01033334444", 30));
  });

  test("a pay scheme, a private session sold to a member, the month's figures and the statement printed once", async () => {
    const page = await signedInPage(browser, server, "/trainers", MANAGER);
    await page.addInitScript(keepPrints);
    await page.reload();
    const now = new Date(await page.evaluate(() => Date.now()));
    const thisMonth = monthNameOf(now);
    await page.getByTestId("payouts-title").getByText(`Trainer payouts — ${thisMonth}`).waitFor();
    const hany = payoutRow(page, "Hany Fawzy");
    await hany.waitFor();
    assert.equal(await page.getByTestId("payout-row").count(), 2, "the paused trainer is not listed");
    assert.equal(await hany.getByTestId("pay-scheme").innerText(), "No salary");

    await hany.getByRole("button", { name: "Pay scheme" }).click();
    const scheme = page.getByTestId("pay-scheme-dialog");
    await scheme.getByText("Hany Fawzy's pay scheme").waitFor();
    assert.deepEqual(
      [await scheme.locator("#pay-salary").inputValue(), await scheme.locator("#pay-commission").inputValue(),
        await scheme.locator("#pay-rate").inputValue()],
      ["0", "0", "0"],
    );
    await scheme.getByLabel("Monthly salary").fill("3000");
    await scheme.getByLabel("Commission on private sessions %").fill("10");
    await scheme.getByLabel("Fixed amount per private session").fill("50");
    await scheme.getByRole("button", { name: "Save" }).click();
    await scheme.waitFor({ state: "detached" });
    await until("the new pay scheme", async () => (await hany.getByTestId("pay-scheme").innerText()) === "Salary 3,000 + 10% + 50/session");

    await hany.getByRole("button", { name: "+ Private session" }).click();
    const dialog = page.getByTestId("private-session");
    await dialog.getByText("Personal training session — Hany Fawzy").waitFor();
    assert.equal(await dialog.locator("#pt-amount").inputValue(), "200");
    assert.equal(await dialog.getByRole("button", { name: "Cash" }).getAttribute("aria-pressed"), "true");
    assert.equal((await dialog.getByTestId("pt-commission").innerText()).trim(), "Commission 10% = 20 EGP");
    // One character offers nothing; two find both members whose name holds them, in any case.
    await dialog.locator("#pt-member").fill("A");
    assert.equal(await dialog.getByTestId("pt-matches").count(), 0);
    await dialog.locator("#pt-member").fill("ali");
    assert.equal(await dialog.getByTestId("pt-matches").locator("li").count(), 2);
    await dialog.locator("#pt-member").fill("Ali");
    assert.equal(await dialog.getByTestId("pt-matches").locator("li").count(), 2);
    await dialog.locator("#pt-member").fill("3333");
    await dialog.getByRole("button", { name: /Alia Samir/ }).click();
    await dialog.getByTestId("pt-chosen").getByRole("button", { name: "Change" }).click();
    await dialog.locator("#pt-member").fill("Ali H");
    await dialog.getByRole("button", { name: /Ali Hassan/ }).click();
    await dialog.getByTestId("pt-chosen").getByText("Ali Hassan").waitFor();
    await dialog.getByRole("button", { name: "Wallet" }).click();
    await screenshot(page, "features-private-session-en");

    assert.deepEqual(toastLines(await toastAfter(page, () => dialog.getByRole("button", { name: "Record" }).click())), [
      "Session recorded ✅", "Trainer commission 20",
    ]);
    await dialog.waitFor({ state: "detached" });
    await until("the session in the month", async () => (await hany.getByTestId("payout-due").innerText()) === "3,070 EGP");
    assert.deepEqual(await rowCells(hany), [
      "Hany Fawzy", "Salary 3,000 + 10% + 50/session", "1 (200 EGP)", "70 EGP", "0 • 0 attendees", "3,070 EGP",
    ]);
    assert.deepEqual(await rowCells(payoutRow(page, "Sara Nabil")), [
      "Sara Nabil", "Salary 2,500", "0 (0 EGP)", "0 EGP", "0 • 0 attendees", "2,500 EGP",
    ]);
    assert.match((await page.getByTestId("payouts-total").innerText()).trim(), /^Total\s+5,570 EGP$/);
    const { payments } = await invoke(server, "get_cash_report", {
      token, from: Date.now() - dayMs, to: Date.now() + dayMs, tzOffset: 0, userId: null,
    });
    assert.deepEqual(
      payments.map(({ kind, amount, method, memberId, memberName }) => ({ kind, amount, method, memberId, memberName })),
      [{ kind: "pt", amount: 200, method: "wallet", memberId: "M-ALI", memberName: "Ali Hassan" }],
    );
    await page.getByTestId("trainer-payouts").scrollIntoViewIfNeeded();
    await screenshot(page, "features-trainer-payouts-en");

    await page.getByRole("button", { name: "Payout statement" }).click();
    await page.waitForFunction(() => window.__printed?.length === 1);
    const [printed] = await page.evaluate(() => window.__printed);
    assert.equal(printed.title, `Trainer payouts ${thisMonth} ${now.getFullYear()}`);
    assert.match(printed.text, new RegExp(`Trainer payout statement — ${thisMonth} ${now.getFullYear()}`));
    assert.match(printed.text, /Hany Fawzy\s+3,000 EGP\s+1\s+200 EGP\s+70 EGP\s+0 \(0 attendees\)\s+3,070 EGP/);
    assert.match(printed.text, /Total\s+5,570 EGP/);

    // The month before holds the salaries only; the statement was printed once all along.
    const lastMonth = monthNameOf(new Date(now.getFullYear(), now.getMonth() - 1, 15));
    await page.getByRole("button", { name: "Last month" }).click();
    await page.getByTestId("payouts-title").getByText(`Trainer payouts — ${lastMonth}`).waitFor();
    await until("last month's figures", async () => (await hany.getByTestId("payout-due").innerText()) === "3,000 EGP");
    await page.getByRole("button", { name: "This month" }).click();
    await until("this month's figures", async () => (await hany.getByTestId("payout-due").innerText()) === "3,070 EGP");
    assert.equal(await page.evaluate(() => window.__printed.length), 1);
    await page.context().close();
  });

  test("a refused pay scheme keeps its dialog; a desk that may not edit trainers sees no pay", async () => {
    const page = await signedInPage(browser, server, "/trainers", MANAGER);
    const sara = payoutRow(page, "Sara Nabil");
    await sara.getByRole("button", { name: "Pay scheme" }).click();
    const scheme = page.getByTestId("pay-scheme-dialog");
    assert.equal(await scheme.locator("#pay-salary").inputValue(), "2500");
    await scheme.locator("#pay-salary").fill("2000000000000");
    const refused = await failureAfter(page, () => scheme.getByRole("button", { name: "Save" }).click());
    assert.equal(refused[0], "Error");
    assert.equal(await scheme.isVisible(), true);
    assert.equal(await scheme.locator("#pay-salary").inputValue(), "2000000000000");
    await scheme.getByRole("button", { name: "Cancel" }).click();
    await scheme.waitFor({ state: "detached" });
    assert.equal(await sara.getByTestId("pay-scheme").innerText(), "Salary 2,500");
    await page.context().close();

    // A desk that may look at the trainers but not edit them sees no one's pay, nor asks for it.
    const looker = { fullName: "Hoda Desk", email: "hoda@club.test", password: "strong-pass-2" };
    await addStaff(server, token, looker, "Trainers view", ["trainers:view", "members:view", "cashbox:create"]);
    const desk = await signedInPage(browser, server, "/trainers", looker);
    await desk.getByText("Hany Fawzy").first().waitFor();
    assert.equal(await desk.getByTestId("trainer-payouts").count(), 0);
    assert.equal(await desk.getByRole("button", { name: "+ Private session" }).count(), 0);
    assert.equal((await commandsSent(desk)).includes("get_trainer_payouts"), false);
    await desk.context().close();
  });

  test("the card in Arabic", async () => {
    const page = await managerPage(browser, server, "/trainers", "ar", { width: 1366, height: 820 });
    const month = monthNameOf(new Date(await page.evaluate(() => Date.now())), "ar-EG");
    await page.getByTestId("payouts-title").getByText(`مستحقات المدربين — ${month}`).waitFor();
    await payoutRow(page, "Sara Nabil").getByText("مرتب 2,500").waitFor();
    await page.getByTestId("trainer-payouts").scrollIntoViewIfNeeded();
    await screenshot(page, "features-trainer-payouts-ar");
    await page.context().close();
  });
});

// Browser test of the day-passes page and its report tab against zarvo-devserver: a pass sold,
// sold again and its visitor invited to subscribe; the search that waits for the last
// keystroke; a visitor who becomes a member; a pass deleted with its money; a desk scoped to
// women; the report tab with its spreadsheet; and the screens in both languages.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/daypass.test.mjs
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, describe, test } from "node:test";
import ExcelJS from "exceljs";
import {
  MANAGER, addPackage, commandsSent, holdClock, invoke, launchBrowser, localDateText, openClub, screenshot, signedInPage,
  skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { managerPage, windowSizes, withLanguage } from "./layout-support.mjs";
import { until } from "./messaging-support.mjs";

const dayMs = 86_400_000;
const toastLines = (text) => text.split("\n").map((line) => line.trim()).filter(Boolean);
const flat = (text) => text.replace(/\s+/g, " ").trim();
const chatText = (link) => new URL(link.replace("whatsapp://", "https://x/")).searchParams.get("text") ?? "";

/** A pass as the add dialog sends it; `patch` sets what differs. */
const passInput = (patch) => ({
  fullName: "", phone: null, gender: "male", price: 50, method: "cash", visitDate: localDateText(0), notes: null, ...patch,
});

describe("the day-passes page in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addPackage(server, token, { id: "PKG-M", name: "Monthly", price: 500, durationDays: 30 });
    await invoke(server, "generate_qr_codes", { token, count: 3, batchId: "Desk", format: "qr" });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  const addPass = (patch) => invoke(server, "add_day_pass", { token, pass: passInput(patch) });
  const passesOf = (fullName, from = localDateText(-30)) =>
    invoke(server, "get_day_passes", { token, from, to: localDateText(0), q: fullName });
  /** Today's cashbox as the back end counts it: its day-pass payments and its other income. */
  async function todaysCash() {
    const midnight = new Date();
    midnight.setHours(0, 0, 0, 0);
    const report = await invoke(server, "get_cash_report", {
      token, from: midnight.getTime(), to: midnight.getTime() + dayMs, tzOffset: -midnight.getTimezoneOffset(), userId: null,
    });
    return { passes: report.payments.filter((payment) => payment.kind === "day_pass"), otherIncome: report.totals.otherIncome };
  }
  const rowOf = (page, name) => page.getByTestId("daypass-row").filter({ hasText: name });
  const periodButton = (page, label) => page.getByTestId("daypass-bar").getByRole("button", { name: label, exact: true });

  test("a pass is refused without a name, recorded, sold again, and its visitor invited to subscribe", async () => {
    const page = await signedInPage(browser, server, "/day-pass", MANAGER);
    await page.getByText("No sessions in this period").waitFor();
    await page.getByRole("button", { name: "Record a new session" }).click();
    const dialog = page.getByTestId("daypass-add");
    await dialog.getByRole("heading", { name: "Record a day pass" }).waitFor();
    assert.equal(await dialog.locator("#daypass-price").inputValue(), "50");
    assert.deepEqual(await dialog.getByTestId("daypass-quick-prices").getByRole("button").allInnerTexts(), ["50", "30", "40", "75", "100"]);
    assert.deepEqual(await dialog.getByRole("button", { name: /^(Male|Female)$/ }).allInnerTexts(), ["Male", "Female"]);

    const record = dialog.getByRole("button", { name: /^Record \(/ });
    assert.deepEqual(toastLines(await toastAfter(page, () => record.click())), ["Enter the visitor's name"]);
    assert.equal((await commandsSent(page)).includes("add_day_pass"), false, "refused on screen, before any call");
    assert.equal(await dialog.isVisible(), true);

    await dialog.locator("#daypass-name").fill("Karim Adel");
    await dialog.locator("#daypass-phone").fill("0101 222 3333");
    const quick75 = dialog.getByTestId("daypass-quick-prices").getByRole("button", { name: "75" });
    await quick75.click();
    assert.equal(await quick75.getAttribute("aria-pressed"), "true");
    await dialog.locator("#daypass-price").fill("60");
    assert.equal(await record.innerText(), "Record (60 EGP)");
    await dialog.getByRole("combobox", { name: "Payment method" }).click();
    await page.getByRole("option", { name: "Wallet" }).click();
    await dialog.locator("#daypass-notes").fill("Came with Omar");
    assert.deepEqual(toastLines(await toastAfter(page, () => record.click())), [
      "Session recorded", "Karim Adel • 60 EGP — recorded in the cashbox",
    ]);
    await dialog.waitFor({ state: "detached" });

    const row = rowOf(page, "Karim Adel");
    await row.waitFor();
    assert.match(flat(await row.innerText()), /^Karim Adel Came with Omar 01012223333 Male .+ Valid today 60 EGP Wallet 1× Mona Adel/);
    assert.doesNotMatch(await row.getByTestId("daypass-visits").getAttribute("class"), /amber/);
    assert.match(flat(await page.getByTestId("daypass-total").innerText()), /^Total \(1 session\) 60 EGP$/);
    const [stored] = await passesOf("Karim");
    assert.deepEqual([stored.phone, stored.price, stored.method, stored.visitDate, stored.notes], ["01012223333", 60, "wallet", localDateText(0), "Came with Omar"]);
    const cash = await todaysCash();
    assert.deepEqual(cash.passes.map((payment) => [payment.refId, payment.amount, payment.method]), [[stored.id, 60, "wallet"]]);

    // Another session: opened at the pass's price and method; the visitor's second visit.
    await row.getByRole("button", { name: "Another session" }).click();
    const repeat = page.getByTestId("daypass-repeat");
    await repeat.getByText("Came once before — a new session will be recorded today").waitFor();
    assert.equal(await repeat.locator("#daypass-repeat-price").inputValue(), "60");
    assert.equal(await repeat.getByRole("combobox", { name: "Payment" }).innerText(), "Wallet");
    assert.equal(await repeat.getByTestId("daypass-offer-hint").count(), 0, "no offer on a first visit");
    assert.deepEqual(toastLines(await toastAfter(page, () => repeat.getByRole("button", { name: "Record the session" }).click())), [
      "New session recorded", "Karim Adel — visit #2",
    ]);
    await repeat.waitFor({ state: "detached" });
    await until("two rows of Karim", async () => (await rowOf(page, "Karim Adel").count()) === 2);
    for (const visits of await rowOf(page, "Karim Adel").getByTestId("daypass-visits").all()) {
      assert.equal(await visits.innerText(), "2×");
      assert.match(await visits.getAttribute("class"), /text-amber-500/);
    }
    await rowOf(page, "Karim Adel").first().getByRole("button", { name: "Another session" }).click();
    assert.equal(
      await repeat.getByTestId("daypass-offer-hint").innerText(),
      "💡 Has paid about 120 EGP so far — the Monthly package is 500 EGP. Offer them a subscription!",
    );
    await repeat.getByRole("button", { name: "Cancel" }).click();
    await repeat.waitFor({ state: "detached" });

    const linksBefore = server.links.length;
    await rowOf(page, "Karim Adel").first().getByRole("button", { name: "Invite to subscribe" }).click();
    const link = await until("the invitation chat", () => server.links[linksBefore]);
    assert.ok(link.startsWith("whatsapp://send?phone=201012223333&text="), link);
    assert.deepEqual(chatText(link).split("\n"), [
      "Hi Karim 👋",
      "You've visited Kestrum 2 times 💪 thanks for your trust!",
      "",
      "Instead of paying for each session, subscribe and save 🔥",
      "• Monthly package: 500 EGP (30 days)",
      "• You've paid about 120 EGP in day passes so far",
      "",
      "Shall we book your next session or sign you up for a subscription? 🙌",
    ]);

    // The sale is in today's cashbox as other income, under the visitor's name.
    await page.goto(`${server.url}/cashbox`);
    const sale = page.getByTestId("transaction-row").filter({ hasText: "Karim Adel" }).first();
    await sale.waitFor();
    assert.match(flat(await sale.innerText()), /Visitor \/ day pass .*Karim Adel Wallet Mona Adel 60 EGP/);

    // The next day the same passes have expired.
    await page.goto(`${server.url}/day-pass`);
    await rowOf(page, "Karim Adel").first().waitFor();
    const now = await page.evaluate(() => Date.now());
    await page.clock.setSystemTime(now + dayMs);
    await page.reload();
    await periodButton(page, "Last 7 days").click();
    await until("both expired", async () =>
      (await rowOf(page, "Karim Adel").getByTestId("daypass-validity").allInnerTexts()).join() === "Expired,Expired");
    await page.context().close();
  });

  test("the search waits for the last change, and a newer change cancels the pending read", async () => {
    await addPass({ fullName: "Search Sample", phone: "01099990000" });
    const page = await signedInPage(browser, server, "/day-pass", MANAGER);
    await rowOf(page, "Search Sample").waitFor();
    const reads = async () => (await commandsSent(page)).filter((name) => name === "get_day_passes").length;
    const before = await reads();
    await holdClock(page);
    try {
      await page.getByTestId("daypass-search").fill("Kar");
      await page.clock.runFor(200);
      await page.getByTestId("daypass-search").fill("9999");
      await page.clock.runFor(249);
      assert.equal(await reads(), before, "nothing read before 250 ms of quiet");
      await page.clock.runFor(2);
      await until("one read", async () => (await reads()) === before + 1);
    } finally {
      await page.clock.resume();
    }
    await until("only the matching pass", async () =>
      (await page.getByTestId("daypass-row").allInnerTexts()).every((text) => text.includes("Search Sample")));
    await page.getByTestId("daypass-search").fill("nobody at all");
    await page.getByText("No results", { exact: true }).waitFor();
    await page.context().close();
  });

  test("a visitor subscribes through the member form and the passes are linked to the member", async () => {
    await addPass({ fullName: "Salma Nabil", phone: "01033334444", gender: "female", visitDate: localDateText(-2) });
    await addPass({ fullName: "Salma Nabil", phone: "01033334444", gender: "female" });
    const page = await signedInPage(browser, server, "/day-pass", MANAGER);
    const row = rowOf(page, "Salma Nabil");
    await row.getByRole("button", { name: "Subscribe to a package" }).click();
    const form = page.getByTestId("member-form");
    await form.waitFor();
    await page.waitForFunction(() => document.querySelector("#member-name")?.value === "Salma Nabil");
    assert.equal(await form.locator("#member-phone").inputValue(), "01033334444");
    assert.equal(await form.locator("#member-notes").inputValue(), "Came for day passes 2 times before subscribing");

    await holdClock(page);
    let shown;
    try {
      await form.getByTestId("member-form-submit").click();
      const toast = page.locator("li.toast").filter({ hasText: "Registered as a member 🎉" });
      await toast.waitFor();
      shown = toastLines(await toast.innerText());
      await toast.getByRole("button", { name: "Close" }).dispatchEvent("click");
    } finally {
      await page.clock.resume();
    }
    assert.deepEqual(shown, ["Registered as a member 🎉", "Salma Nabil is now a member"]);
    await form.waitFor({ state: "detached" });

    const member = (await invoke(server, "get_members", { token, withPhotos: false })).find((one) => one.fullName === "Salma Nabil");
    assert.ok(member);
    assert.deepEqual((await passesOf("Salma")).map((pass) => pass.memberId), [member.id, member.id], "both passes, by the phone");
    await row.getByRole("button", { name: "members", exact: true }).waitFor();
    assert.equal(await row.getByRole("button", { name: "Subscribe to a package" }).count(), 0);
    await row.getByRole("button", { name: "members", exact: true }).click();
    await page.waitForURL((url) => url.pathname === "/members");
    await page.context().close();
  });

  test("deleting a pass removes its money from the cashbox", async () => {
    const id = await addPass({ fullName: "Hany Fawzy", price: 80 });
    const before = await todaysCash();
    assert.equal(before.passes.find((payment) => payment.refId === id)?.amount, 80);
    const page = await signedInPage(browser, server, "/day-pass", MANAGER);
    await rowOf(page, "Hany Fawzy").getByRole("button", { name: "Delete" }).click();
    const confirm = page.getByRole("alertdialog");
    await confirm.getByText("Delete the session?").waitFor();
    await confirm.getByText("Hany Fawzy's session will be deleted and 80 EGP removed from the cashbox.").waitFor();
    assert.deepEqual(toastLines(await toastAfter(page, () => confirm.getByRole("button", { name: "Delete" }).click())), [
      "Deleted", "and the amount was removed from the cashbox",
    ]);
    await rowOf(page, "Hany Fawzy").waitFor({ state: "detached" });
    const afterwards = await todaysCash();
    assert.equal(afterwards.passes.some((payment) => payment.refId === id), false);
    assert.equal(afterwards.otherIncome, before.otherIncome - 80);
    await page.context().close();
  });

  test("a receptionist scoped to women sees women's passes and may record only a woman", async () => {
    const account = { fullName: "Nour Desk", email: "nour@club.test", password: "nour-pass-1" };
    const roleId = await invoke(server, "add_role", { token, name: "Day desk", description: null, copyFrom: null });
    await invoke(server, "update_role_permissions", { token, roleId, keys: ["daypass:view", "daypass:create"] });
    await invoke(server, "add_user", {
      token,
      user: {
        email: account.email, fullName: account.fullName, phone: null, password: account.password,
        roleIds: [roleId], isSuperAdmin: false, active: true, genderScope: "female",
      },
    });
    const page = await signedInPage(browser, server, "/day-pass", account);
    await rowOf(page, "Salma Nabil").waitFor();
    assert.equal(await rowOf(page, "Search Sample").count(), 0, "men's passes are not listed");
    for (const name of ["Subscribe to a package", "Delete"]) {
      assert.equal(await rowOf(page, "Salma Nabil").getByRole("button", { name }).count(), 0, name);
    }
    await page.getByRole("button", { name: "Record a new session" }).click();
    const dialog = page.getByTestId("daypass-add");
    const genders = dialog.getByRole("button", { name: /^(Male|Female)$/ });
    await genders.first().waitFor();
    assert.deepEqual(await genders.allInnerTexts(), ["Female"]);
    assert.equal(await genders.first().getAttribute("aria-pressed"), "true");
    await page.context().close();
  });

  test("the reports page's day-passes tab shows its cards and exports the period's passes", async () => {
    const page = await signedInPage(browser, server, "/reports", MANAGER);
    await page.getByRole("tab", { name: "Day passes", exact: true }).click();
    const figures = page.getByTestId("daypass-figures");
    await figures.waitFor();
    const cards = flat(await figures.innerText());
    for (const part of ["Day passes", "Session revenue", "Average session", "Unique visitors", "Men", "Became members", "Conversion rate"]) {
      assert.ok(cards.includes(part), `${part} in ${cards}`);
    }
    await page.getByTestId("daypass-chart").waitFor();
    await page.getByTestId("daypass-visitors").getByText("Returning — ask them to subscribe").first().waitFor();

    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Excel" }).click()]);
    assert.match(download.suggestedFilename(), /^day-passes-.+\.xlsx$/);
    const workbook = new ExcelJS.Workbook();
    await workbook.xlsx.load(await readFile(await download.path()));
    assert.deepEqual(workbook.worksheets[0].getRow(1).values.slice(1), [
      "Date", "Time", "Name", "Mobile", "Gender", "Price", "Payment", "Visit count", "Subscribed?", "Employee", "Notes",
    ]);
    await page.context().close();
  });

  for (const lang of ["ar", "en"]) {
    test(`the page, its dialogs and the report tab in ${lang}`, async () => {
      const page = await managerPage(browser, server, "/day-pass", lang, windowSizes[1]);
      const ar = lang === "ar";
      await periodButton(page, ar ? "آخر 7 أيام" : "Last 7 days").click();
      await rowOf(page, "Salma Nabil").first().waitFor();
      await screenshot(page, `daypass-page-${lang}`);
      // Beside the sidebar on the narrow window the table still fits: the actions keep
      // their icons and names (read aloud and on hover) and nothing scrolls sideways.
      await page.setViewportSize(windowSizes[0]);
      await page.waitForFunction(() => {
        const panel = document.querySelector('[data-testid="daypass-table"]').parentElement;
        return panel.scrollWidth <= panel.clientWidth;
      });
      await rowOf(page, "Karim Adel").first().getByRole("button", { name: ar ? "ادعوه يشترك" : "Invite to subscribe" }).waitFor();
      await screenshot(page, `daypass-page-narrow-${lang}`);
      await page.setViewportSize(windowSizes[1]);

      await page.getByRole("button", { name: ar ? "سجّل حصة جديدة" : "Record a new session" }).click();
      const add = page.getByTestId("daypass-add");
      await add.locator("#daypass-name").fill(ar ? "محمود سامي" : "Mahmoud Samy");
      await add.locator("#daypass-phone").fill("01055556666");
      await screenshot(page, `daypass-add-${lang}`);
      await page.keyboard.press("Escape");
      await add.waitFor({ state: "detached" });

      await rowOf(page, "Karim Adel").first().getByRole("button", { name: ar ? "حصة كمان" : "Another session" }).click();
      const repeat = page.getByTestId("daypass-repeat");
      await repeat.getByTestId("daypass-offer-hint").waitFor();
      await screenshot(page, `daypass-repeat-${lang}`);
      await page.keyboard.press("Escape");
      await repeat.waitFor({ state: "detached" });

      await page.goto(withLanguage(`${server.url}/reports`, lang));
      await page.getByRole("tab", { name: ar ? "الحصص اليومية" : "Day passes", exact: true }).click();
      await page.getByTestId("daypass-chart").waitFor();
      await screenshot(page, `daypass-report-${lang}`);
      await page.context().close();
    });
  }
});

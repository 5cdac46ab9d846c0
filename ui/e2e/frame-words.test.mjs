// Browser tests of what the shared pieces say and take, against zarvo-devserver: the activity
// log read in the screen's language (labels, details, Latin and Arabic names side by side) in
// the small window, and the date field typed in each language's digits and order, in the
// reports' period picker and the member form.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/frame-words.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addPackage, addStaff, invoke, launchBrowser, localDateText, openClub, screenshot, signedInPage,
  skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { languages, managerPage, windowSizes } from "./layout-support.mjs";
import { noSideways, noneSpills } from "./lists-support.mjs";

const DESK = { fullName: "سلمى حسن عبد الرحمن", email: "salma@club.test", password: "salma-pass-1" };
const longArabicVisitor = `${"هبة الله سامح عبد العزيز محمد الدسوقي ".repeat(4)}الأخيرة`;
const flat = (text) => text.replace(/[\s\u200e\u200f]+/g, " ").trim();
/** A field's text without the direction marks the platform's Arabic dates carry between their parts. */
const unmarked = (text) => text.replace(/[\u200e\u200f]/g, "");
const clubOffset = 120;

/** The club's midnight today, in the devserver's time zone (UTC+2). */
function clubMidnight() {
  const local = Date.now() + clubOffset * 60_000;
  return local - (local % 86_400_000) - clubOffset * 60_000;
}

describe("the shared words in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    // A club set up in Arabic: the back end words some details in the language of the day.
    ({ server, token } = await openClub(MANAGER, { language: "ar" }));
    await addStaff(server, token, DESK, "الاستقبال", ["dashboard:view", "audit:view"]);
    await invoke(server, "login", { req: { email: DESK.email, password: DESK.password } });
    await addPackage(server, token, { id: "PKG-M", name: "Monthly", price: 1000, durationDays: 30 });
    await invoke(server, "generate_qr_codes", { token, count: 4, batchId: "Desk", format: "qr" });
    const pass = (fullName, phone) => ({
      fullName, phone, gender: "female", price: 50, method: "cash", visitDate: localDateText(0), notes: null,
    });
    await invoke(server, "add_day_pass", { token, pass: pass(longArabicVisitor, "01200000001") });
    await invoke(server, "add_day_pass", { token, pass: pass("Visitor Nadia from the morning group", "01200000002") });
    await invoke(server, "save_lead", {
      token, lead: { id: "", name: "Omar Lead", phone: "01200000003", status: "new", contacts: 0, createdAt: 0, updatedAt: 0 },
    });
    await invoke(server, "close_shift", {
      token, from: clubMidnight(), to: Date.now(), tzOffset: clubOffset, countedCash: 0, note: null,
    });
    await invoke(server, "add_expense", { token, category: "إيجار", amount: 9000, method: "cash", note: null });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  const rowOf = (page, label) => page.getByTestId("audit-row").filter({ hasText: label });
  const detailsOf = async (page, label) => flat(await rowOf(page, label).first().getByRole("cell").nth(3).innerText());

  test("the activity log reads Arabic labels and details in the small window, nothing cut at its beginning", async () => {
    const size = windowSizes[0];
    const page = await managerPage(browser, server, "/audit", "ar", size);
    await rowOf(page, "تقفيل وردية").waitFor();

    const labels = await page.getByTestId("audit-row").evaluateAll((rows) => rows.map((row) => row.children[2].innerText.trim()));
    assert.ok(labels.length >= 10, `${labels.length} entries`);
    assert.deepEqual(labels.filter((label) => /[a-z_]{4,}/.test(label)), [], "actions shown by their codes");
    for (const label of ["بيع حصة يومية", "إضافة عميل محتمل", "تعديل صلاحيات دور", "توليد أكواد", "تسجيل دخول للبرنامج"]) {
      await rowOf(page, label).first().waitFor();
    }
    assert.match(await detailsOf(page, "تقفيل وردية"), /^المتوقع [\d,]+ ج\.م • المعدود 0 ج\.م$/);
    assert.equal(await detailsOf(page, "مصروف"), "إيجار • 9,000 ج.م");
    assert.match(await detailsOf(page, "تعديل صلاحيات دور"), /^\d+ صلاحية$/);
    assert.equal(await detailsOf(page, "Visitor Nadia"), "Visitor Nadia from the morning group • 50 ج.م");

    await noSideways(page, "ar 1100×680", page.getByTestId("audit-table-scroller"));
    await noneSpills(page.getByTestId("audit-row"), "activity rows");

    // Every name and detail starts inside its cell (a Latin one runs left to right in the Arabic
    // table and is cut at its end), and all of them line up at the table's start, on the right.
    const cells = await page.getByTestId("audit-row").evaluateAll((rows) =>
      rows.flatMap((row) => [row.children[1], row.children[3]]).filter((cell) => cell.textContent.trim() !== "").map((cell) => {
        const box = cell.getBoundingClientRect();
        const inner = box.right - parseFloat(getComputedStyle(cell).paddingRight);
        const range = document.createRange();
        range.selectNodeContents(cell);
        const lines = [...range.getClientRects()];
        const first = document.createRange();
        const text = cell.firstChild;
        first.setStart(text, 0);
        first.setEnd(text, 1);
        const letter = first.getBoundingClientRect();
        return {
          text: cell.textContent.slice(0, 30),
          startsInside: letter.left >= box.left - 0.5 && letter.right <= box.right + 0.5,
          atStart: Math.abs(Math.max(...lines.map((line) => line.right)) - inner) <= 1,
        };
      }));
    assert.deepEqual(cells.filter((cell) => !cell.startsInside || !cell.atStart), []);
    await screenshot(page, "frame-words-audit-ar-1100");

    // The long detail: two lines at most, the whole text on hover.
    const long = rowOf(page, "هبة الله").first().getByRole("cell").nth(3);
    assert.equal(await long.getAttribute("title"), `${longArabicVisitor} • 50 ج.م`);
    assert.equal(await long.evaluate((cell) => getComputedStyle(cell).webkitLineClamp), "2");
    await page.context().close();
  });

  test("the same entries read in English, whatever language they were stored in", async () => {
    const page = await managerPage(browser, server, "/audit", "en", windowSizes[1]);
    await rowOf(page, "Shift closing").waitFor();
    assert.match(await detailsOf(page, "Shift closing"), /^Expected [\d,]+ EGP • counted 0 EGP$/);
    assert.equal(await detailsOf(page, "Expense"), "Rent • 9,000 EGP");
    assert.match(await detailsOf(page, "Edit role permissions"), /^\d+ permissions$/);
    await rowOf(page, "Day pass sold").first().waitFor();
    await rowOf(page, "Add lead").first().waitFor();
    await noSideways(page, "en 1366×820", page.getByTestId("audit-table-scroller"));
    await screenshot(page, "frame-words-audit-en-1366");
    await page.context().close();
  });

  const typing = {
    ar: { from: "١/٣/٢٠٢٥", to: "١٥/٣/٢٠٢٥", shownFrom: "٠١/٠٣/٢٠٢٥", label: "1 مارس ← 15 مارس", fromLabel: "من", toLabel: "إلى", apply: "تطبيق" },
    en: { from: "3/1/2025", to: "3/15/2025", shownFrom: "03/01/2025", label: "Mar 1 → Mar 15", fromLabel: "From", toLabel: "To", apply: "Apply" },
  };

  for (const lang of languages) {
    test(`the reports' period is typed in ${lang}'s digits and order and reads as a range`, async () => {
      const words = typing[lang];
      const page = await managerPage(browser, server, "/reports", lang, windowSizes[0]);
      await page.locator('main button[aria-haspopup="dialog"]').first().click();
      const picker = page.getByRole("dialog");
      const from = picker.getByLabel(words.fromLabel, { exact: true });
      const to = picker.getByLabel(words.toLabel, { exact: true });
      await from.fill(words.from);
      await to.fill("٣٠/٢/٢٠٢٥");
      assert.equal(await to.getAttribute("aria-invalid"), "true", "the 30th of February is no day");
      await to.fill(words.to);
      assert.equal(await to.getAttribute("aria-invalid"), null);
      await to.blur();
      assert.equal(unmarked(await from.inputValue()), words.shownFrom);
      await screenshot(page, `frame-words-period-${lang}`);
      await picker.getByRole("button", { name: words.apply }).click();
      await page.locator('main button[aria-haspopup="dialog"]').first().filter({ hasText: words.label }).waitFor();
      await page.context().close();
    });
  }

  test("the member form takes a birth date and a start typed with Arabic digits and stores the days", async () => {
    const page = await managerPage(browser, server, "/members?new=1", "ar", windowSizes[0]);
    const form = page.getByTestId("member-form");
    await form.locator("#member-name").fill("Dalia Farouk");
    await form.locator("#member-phone").fill("01099990000");
    await form.locator("#member-birth").fill("٧/٥/١٩٩٠");
    await form.locator("#member-start").fill("١/٣/٢٠٢٥");
    await form.locator("#member-name").click();
    // The package's month runs on from the typed start.
    assert.equal(unmarked(await form.locator("#member-birth").inputValue()), "٠٧/٠٥/١٩٩٠");
    assert.equal(unmarked(await form.locator("#member-end").inputValue()), "٣١/٠٣/٢٠٢٥");
    await screenshot(page, "frame-words-member-dates-ar");
    await toastAfter(page, () => form.getByTestId("member-form-submit").click());
    await form.waitFor({ state: "detached" });
    const saved = (await invoke(server, "get_members", { token, withPhotos: false })).find((member) => member.fullName === "Dalia Farouk");
    assert.deepEqual([saved.birthDate, saved.subscriptionStartDate, saved.subscriptionEndDate], ["1990-05-07", "2025-03-01", "2025-03-31"]);
    await page.context().close();
  });
});

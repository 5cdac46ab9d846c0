// Browser test of the reports page as the owner reads this month, against zarvo-devserver:
// each tab's figures, filters and spreadsheets, a reader without the export permission, a
// failing report, and every tab in both languages.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/reports.test.mjs
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, describe, test } from "node:test";
import ExcelJS from "exceljs";
import {
  MANAGER, addMember, addPackage, addStaff, commandsSent, invoke, launchBrowser, localDateText, monthSoFarText, openClub,
  screenshot, signedInPage, skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { managerPage } from "./layout-support.mjs";

const READER = { fullName: "Hoda Samir", email: "hoda@club.test", password: "hoda-pass-1" };

const tabNames = {
  en: ["Revenue", "Subscriptions", "Day passes", "Attendance", "Sales", "Inventory", "Members"],
  ar: ["الإيرادات", "الاشتراكات", "الحصص اليومية", "الحضور", "المبيعات", "المخزن", "الأعضاء"],
};
const tabKeys = ["revenue", "subs", "daypass", "attendance", "sales", "inventory", "members"];
const tabReady = {
  revenue: "revenue-figures", subs: "subs-figures", daypass: "daypass-tab", attendance: "crowd-map", sales: "sales-figures", inventory: "inventory-figures",
  members: "members-figures",
};

function memberInput(id, fullName, gender, phoneNumber, extra) {
  return {
    id, fullName, gender, phoneNumber, subscriptionStartDate: localDateText(0), subscriptionEndDate: localDateText(30),
    offerId: null, qrCode: null, photo: null, ...extra,
  };
}

const flat = (text) => text.replace(/\s+/g, " ").trim();

/**
 * Whether the first share in `locator` (the first that reads `wanted`, when given) is drawn
 * with its sign after its digits, left to right ("81%", never "%81"), by the characters'
 * boxes on the page; null when there is no such share.
 */
const signFollowsDigits = (locator, wanted = null) => locator.evaluate((element, share) => {
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (const match of node.data.matchAll(/\d[\d,]*%/g)) {
      if (share && match[0] !== share) continue;
      const box = (from, to) => {
        const range = document.createRange();
        range.setStart(node, from);
        range.setEnd(node, to);
        return range.getBoundingClientRect();
      };
      const end = match.index + match[0].length;
      return box(end - 1, end).left >= box(match.index, end - 1).right - 1;
    }
  }
  return null;
}, wanted);

async function openTab(page, name, ready) {
  await page.getByRole("tab", { name, exact: true }).click();
  await page.getByTestId(ready).waitFor();
}

async function downloadOf(page, click) {
  const [download] = await Promise.all([page.waitForEvent("download"), click()]);
  const workbook = new ExcelJS.Workbook();
  await workbook.xlsx.load(await readFile(await download.path()));
  return { name: download.suggestedFilename(), sheet: workbook.worksheets[0] };
}

describe("the reports page in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addPackage(server, token, { id: "p-month", name: "Monthly", price: 500, durationDays: 30 });
    await addPackage(server, token, { id: "p-year", name: "Yearly", price: 4000, durationDays: 365 });
    // Ali pays in full and renews for a year; Sara keeps a balance; Laila's subscription has no package.
    await addMember(server, token, memberInput("m-ali", "Ali Hassan", "male", "01011111111", {
      packageId: "p-month", subscriptionPrice: 500, paidAmount: 500, remainingAmount: 0, goal: "muscle_gain",
    }), "cash");
    await addMember(server, token, memberInput("m-sara", "Sara Nabil", "female", "01022222222", {
      packageId: "p-month", subscriptionPrice: 500, discountAmount: 50, paidAmount: 200, remainingAmount: 250, goal: "weight_loss",
    }), "cash");
    await addMember(server, token, memberInput("m-laila", "Laila Omar", "female", "01033333333", {
      packageId: null, subscriptionPrice: 300, paidAmount: 300, remainingAmount: 0,
    }), "card");
    await invoke(server, "renew_member", {
      token,
      req: {
        memberId: "m-ali", packageId: "p-year", offerId: null, basePrice: 4000, discount: 0, startDate: localDateText(30),
        endDate: localDateText(395), paidAmount: 4000, paymentMethod: "card",
      },
    });
    await invoke(server, "add_expense", { token, category: "Rent", amount: 100, method: "cash", note: null });
    for (const memberId of ["m-ali", "m-sara", "m-laila"]) await invoke(server, "log_checkin", { token, memberId, method: "manual" });

    await addStaff(server, token, READER, "Report reader", ["reports:view"]);
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("the owner reads this month's revenue and saves its days", async () => {
    const page = await signedInPage(browser, server, "/reports", MANAGER, { acceptDownloads: true });
    const figures = page.getByTestId("revenue-figures");
    await figures.waitFor();
    // The built tabs in the strip's order; the period starts as this month.
    assert.deepEqual(await page.getByRole("tab").allInnerTexts(), tabNames.en);
    assert.equal(await page.getByRole("tab", { name: "Revenue" }).getAttribute("aria-selected"), "true");
    const label = new Date().toLocaleDateString("en-US", { month: "long" });
    await page.getByRole("button", { name: label, exact: true }).waitFor();

    // 500 + 200 + 300 + 4,000 in subscriptions; 100 of rent.
    assert.match(flat(await figures.innerText()), /^Total revenue 5,000 EGP Daily average [\d,]+ EGP Expenses 100 EGP Net profit 4,900 EGP Margin 98% Refunds 0 EGP$/);
    assert.deepEqual((await page.getByTestId("revenue-pie-0").getByTestId("share-line").allInnerTexts()).map(flat), [
      "Renew 4,000 EGP (80%)", "New subscription 1,000 EGP (20%)",
    ]);
    assert.deepEqual((await page.getByTestId("revenue-pie-1").getByTestId("share-line").allInnerTexts()).map(flat), [
      "Card 4,300 EGP (86%)", "Cash 700 EGP (14%)",
    ]);
    assert.deepEqual((await page.getByTestId("revenue-pie-2").getByTestId("share-line").allInnerTexts()).map(flat), ["Rent 100 EGP (100%)"]);
    assert.match(flat(await page.getByTestId("staff-collection").innerText()), /^Employee Transactions Amount collected Mona Adel 4 5,000 EGP$/);
    await screenshot(page, "reports-revenue-en");

    const { name, sheet } = await downloadOf(page, () => page.getByRole("button", { name: "Excel" }).click());
    assert.equal(name, `revenue-${monthSoFarText()}.xlsx`);
    assert.equal(sheet.name, "Report");
    assert.deepEqual(sheet.getRow(1).values.slice(1), ["Date", "Subscriptions", "Store", "Other", "Refunds", "Expenses", "Net"]);
    const today = sheet.getRows(2, sheet.rowCount - 1).find((row) => row.getCell(1).value === localDateText(0));
    assert.deepEqual(today.values.slice(1), [localDateText(0), 5000, 0, 0, 0, 100, 4900]);

    // The printout is headed by the club and the period; the tab strip stays off paper.
    const printed = page.getByTestId("printed-header");
    assert.equal(await printed.isVisible(), false);
    await page.emulateMedia({ media: "print" });
    assert.match(await printed.innerText(), new RegExp(`^Kestrum — ${label} report\\s*From .+ to .+ • printed .+ • \\d\\d:\\d\\d [AP]M$`));
    assert.equal(await page.getByRole("tab", { name: "Revenue" }).isVisible(), false);
    assert.equal(await page.getByRole("heading", { name: "Reports", level: 1 }).isVisible(), false);
    assert.equal(await figures.isVisible(), true);
    await page.emulateMedia({ media: "screen" });
    await page.context().close();
  });

  test("a new period reloads only the open tab, and a failing report keeps the last one under an error", async () => {
    const page = await signedInPage(browser, server, "/reports", MANAGER);
    const figures = page.getByTestId("revenue-figures");
    await figures.getByText("5,000 EGP", { exact: true }).waitFor();
    const label = new Date().toLocaleDateString("en-US", { month: "long" });
    const count = async (name) => (await commandsSent(page)).filter((sent) => sent === name).length;
    const before = await count("get_cash_report");

    await page.getByRole("button", { name: label, exact: true }).click();
    await page.getByRole("button", { name: "Yesterday", exact: true }).click();
    await page.getByTestId("revenue-figures").filter({ hasText: /Total revenue\s*0 EGP/ }).waitFor();
    assert.match(flat(await figures.innerText()), /^Total revenue 0 EGP Daily average 0 EGP Expenses 0 EGP Net profit 0 EGP Refunds 0 EGP$/);
    assert.equal(await count("get_cash_report"), before + 1);
    assert.equal(await count("get_subscriptions_report"), 0);
    assert.equal(await count("get_attendance_analytics"), 0);

    await page.route("**/invoke/get_cash_report", (route) =>
      route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: false, error: "database is locked" }) }));
    // The picker's own button, not its preset of the same name.
    await page.locator('button[aria-haspopup="dialog"]', { hasText: "Yesterday" }).click();
    const shown = await toastAfter(page, () => page.getByRole("button", { name: "Last 7 days", exact: true }).click());
    assert.equal(shown, "Error\ndatabase is locked");
    assert.match(flat(await figures.innerText()), /^Total revenue 0 EGP/);
    await page.unroute("**/invoke/get_cash_report");

    // Opening another tab asks for its own report, once.
    await openTab(page, "Subscriptions", "subs-figures");
    assert.equal(await count("get_subscriptions_report"), 1);
    await page.context().close();
  });

  test("the subscriptions tab filters its list while its summaries cover the whole period", async () => {
    const page = await signedInPage(browser, server, "/reports", MANAGER, { acceptDownloads: true });
    await page.getByTestId("revenue-figures").waitFor();
    await openTab(page, "Subscriptions", "subs-figures");
    assert.match(flat(await page.getByTestId("subs-figures").innerText()), new RegExp([
      "New subscriptions 3 Renewals 1 25% of total Subscription value 5,250 EGP Before discount 5,300 EGP",
      "Discounts 50 EGP Collected 5,000 EGP Outstanding 250 EGP Active subscriptions now 3 0 expired",
      "Total balances due 250 EGP across 1 member",
    ].join(" ")));
    const rows = page.getByTestId("subs-row");
    // The list is laid out once the card's width is measured, after the figures.
    await rows.first().waitFor();
    assert.equal(await rows.count(), 4);
    // Newest first: Ali's renewal. The columns are read by their headings: which of them stand
    // side by side, and in which order, follows the card's width.
    const headings = (await page.getByTestId("subs-table").getByRole("columnheader").allInnerTexts()).map(flat);
    const byHeading = async (row) => Object.fromEntries((await row.getByRole("cell").allInnerTexts()).map((text, i) => [headings[i], flat(text)]));
    const ali = await byHeading(rows.first());
    assert.match(ali.Date, /\S+ \d+ • \d\d:\d\d [AP]M/);
    assert.deepEqual({ ...ali, Date: "", From: "", To: "" }, {
      "#": "1", Date: "", Member: "Ali Hassan", Mobile: "01011111111", Gender: "Male", Status: "Renew", Package: "Yearly", From: "",
      To: "", Duration: "365 days", Price: "4,000", Discount: "—", Total: "4,000", Paid: "4,000", Remaining: "—", Employee: "Mona Adel",
    });
    const laila = await byHeading(rows.filter({ hasText: "Laila Omar" }));
    assert.deepEqual([laila.Gender, laila.Status, laila.Package, laila.Duration, laila.Price, laila.Discount, laila.Total, laila.Paid, laila.Remaining],
      ["Female", "New", "Custom", "30 days", "300", "—", "300", "300", "—"]);
    await page.getByRole("heading", { name: "Details of everyone who subscribed in the period (4)" }).waitFor();
    await screenshot(page, "reports-subs-en");

    // Only balances: Sara alone, in the footer and the count; the summaries stay whole.
    await page.getByTestId("subs-payment").click();
    await page.getByRole("option", { name: "Has a balance" }).click();
    await page.getByRole("heading", { name: "Details of everyone who subscribed in the period (1)" }).waitFor();
    assert.equal(await rows.count(), 1);
    // Each sum under its own column, in the order the card's width gives them.
    const total = (await page.getByTestId("subs-total").getByRole("cell").allInnerTexts()).map(flat);
    assert.equal(total[0], "Total (1 subscription)");
    const footing = headings.slice(headings.findIndex((heading) => ["Price", "Discount", "Total", "Paid", "Remaining"].includes(heading)));
    const sums = Object.fromEntries(footing.map((heading, i) => [heading, total[1 + i]]));
    assert.deepEqual([sums.Price, sums.Discount, sums.Total, sums.Paid, sums.Remaining], ["500", "50", "450", "200", "250"]);
    const summary = flat(await page.getByTestId("package-summary").innerText());
    for (const line of ["Monthly 2 2 0 950 EGP 475 EGP 250 EGP", "Custom 1 1 0 300 EGP 300 EGP 0 EGP", "Yearly 1 0 1 4,000 EGP 4,000 EGP 0 EGP"]) {
      assert.ok(summary.includes(line), `${line} in ${summary}`);
    }
    assert.deepEqual((await page.getByTestId("gender-pie").getByTestId("share-line").allInnerTexts()).map(flat), [
      "Men 2 (50%)", "Women 2 (50%)",
    ]);

    const { name, sheet } = await downloadOf(page, () => page.getByRole("button", { name: "Excel" }).click());
    assert.match(name, /^subscriptions-.+\.xlsx$/);
    assert.equal(sheet.rowCount, 2, "the filtered list only");
    assert.deepEqual(sheet.getRow(2).values.slice(2), [
      "Sara Nabil", "01022222222", "Female", "New", "Monthly", localDateText(0), localDateText(30), 30, 500, 50, 450, 200, 250, "Mona Adel",
    ]);

    // A search nobody matches.
    await page.getByTestId("subs-payment").click();
    await page.getByRole("option", { name: "All payment statuses" }).click();
    await page.getByPlaceholder("Search by name or mobile").fill("Nobody");
    await page.getByText("No subscriptions", { exact: true }).waitFor();
    await page.context().close();
  });

  test("the attendance tab draws the crowd map from Saturday and lists the most committed", async () => {
    const page = await signedInPage(browser, server, "/reports", MANAGER);
    await page.getByTestId("revenue-figures").waitFor();
    await openTab(page, "Attendance", "crowd-map");
    assert.match(flat(await page.getByTestId("attendance-figures").innerText()), /^Total attendance 3 Unique members 3 Average daily attendance [\d.]+ Busiest time \d+ [AP]M Busiest day: \w+day$/);
    const days = await page.getByTestId("crowd-row").locator("th").allInnerTexts();
    assert.deepEqual(days, ["Saturday", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"]);
    const hours = await page.getByTestId("crowd-map").locator("thead th").allInnerTexts();
    assert.deepEqual(hours.slice(1, 3).concat(hours.slice(-1)), ["6 AM", "7 AM", "11 PM"]);
    const top = page.getByTestId("top-members");
    const topRows = top.locator("[role=row][aria-rowindex]");
    assert.equal(await topRows.count(), 3);
    assert.match(flat(await topRows.first().innerText()), /^1 \S+ \S+ 1 (Just now|\d+ min ago)$/);
    await screenshot(page, "reports-attendance-en");
    await page.context().close();
  });

  test("the members tab counts the loaded members and exports them", async () => {
    const page = await signedInPage(browser, server, "/reports", MANAGER, { acceptDownloads: true });
    await page.getByTestId("revenue-figures").waitFor();
    await openTab(page, "Members", "members-figures");
    assert.match(flat(await page.getByTestId("members-figures").innerText()), /^Total members 3 Retention rate 100% Active members out of the total Male 1 Female 2$/);
    assert.deepEqual((await page.getByTestId("goals-pie").getByTestId("share-line").allInnerTexts()).map(flat).sort(), [
      "Muscle gain 1 (33%)", "Not set 1 (33%)", "Weight loss 1 (33%)",
    ]);
    await page.getByTestId("growth-chart").locator("svg").first().waitFor();
    await screenshot(page, "reports-members-en");

    const { name, sheet } = await downloadOf(page, () => page.getByRole("button", { name: "Export all members" }).click());
    assert.equal(name, "members-report.xlsx");
    assert.deepEqual(sheet.getRow(1).values.slice(1), ["Name", "Mobile", "Package", "Status", "Commitment", "Visits (30 days)", "Remaining"]);
    const byName = Object.fromEntries(sheet.getRows(2, sheet.rowCount - 1).map((row) => [row.getCell(1).value, row.values.slice(1)]));
    assert.deepEqual(Object.keys(byName).sort(), ["Ali Hassan", "Laila Omar", "Sara Nabil"]);
    assert.equal(byName["Laila Omar"][2], "Custom");
    assert.equal(byName["Sara Nabil"][2], "Monthly");
    assert.equal(byName["Sara Nabil"][6], 250);
    await page.context().close();
  });

  test("a reader without the export permission sees the same reports without Print, Excel or the members export", async () => {
    const page = await signedInPage(browser, server, "/reports", READER);
    await page.getByTestId("revenue-figures").waitFor();
    await page.getByTestId("staff-collection").waitFor();
    assert.equal(await page.getByRole("button", { name: "Print" }).count(), 0);
    assert.equal(await page.getByRole("button", { name: "Excel" }).count(), 0);
    await openTab(page, "Subscriptions", "subs-figures");
    await page.getByTestId("subs-table").waitFor();
    assert.equal(await page.getByRole("button", { name: "Excel" }).count(), 0);
    await openTab(page, "Attendance", "crowd-map");
    await page.getByTestId("top-members").waitFor();
    assert.equal(await page.getByRole("button", { name: "Excel" }).count(), 0);
    await openTab(page, "Members", "members-figures");
    assert.equal(await page.getByRole("button", { name: "Export all members" }).count(), 0);
    await page.context().close();
  });

  test("a year's subscriptions are counted with separators, and a share reads one way in Arabic", async () => {
    const year = { countNew: 6_600, countRenewal: 28_130, activeMembers: 9_993, expiredMembers: 10_007, debtors: 1_204 };
    const cases = [
      { lang: "en", tab: "Subscriptions", expected: ["81% of total", "9,993 10,007 expired", "across 1,204 members", "(1,204)"] },
      { lang: "ar", tab: "الاشتراكات", expected: ["81% من الإجمالي", "9,993 10,007 منتهي", "على 1,204 عضو", "(1,204)"] },
    ];
    for (const { lang, tab, expected } of cases) {
      const page = await managerPage(browser, server, "/reports", lang, { width: 1366, height: 820 });
      // The club's own report, as a year of a big club would fill it: 1,204 rows in the period.
      await page.route("**/invoke/get_subscriptions_report", async (route) => {
        const response = await route.fetch();
        const answer = await response.json();
        const rows = answer.value.rows;
        answer.value = { ...answer.value, ...year, rows: Array.from({ length: 1_204 }, (_, i) => ({ ...rows[i % rows.length], id: `sub-${i}` })) };
        await route.fulfill({ response, json: answer });
      });
      await page.getByTestId("revenue-figures").waitFor();
      await openTab(page, tab, "subs-figures");
      await page.getByTestId("subs-row").first().waitFor();
      const shown = flat(await page.getByTestId("subs-tab").innerText()).replace(/[\u2066-\u2069]/g, "");
      for (const text of expected) assert.ok(shown.includes(text), `${lang}: ${text}`);
      assert.doesNotMatch(await page.getByTestId("subs-figures").innerText(), /\d{4}/, `${lang}: a count without its separators`);
      // The renewals' share: the sign after the digits as the page draws it, in a sentence of either language.
      assert.equal(await signFollowsDigits(page.getByTestId("subs-figures"), "81%"), true, lang);
      await screenshot(page, `reports-subs-year-${lang}`);
      if (lang === "ar") {
        await openTab(page, "الأعضاء", "members-figures");
        // A legend line, "1 (33%)", and the retention card: the same form as everywhere else.
        const legend = page.getByTestId("share-line").first();
        await legend.waitFor();
        assert.equal(await signFollowsDigits(legend), true, "the legend's share");
        assert.equal(await signFollowsDigits(page.getByTestId("members-figures")), true, "the retention rate");
        await screenshot(page, "reports-members-percent-ar");
      }
      await page.context().close();
    }
  });

  test("every tab in Arabic", async () => {
    const page = await managerPage(browser, server, "/reports", "ar", { width: 1366, height: 820 });
    await page.getByTestId("revenue-figures").waitFor();
    assert.deepEqual(await page.getByRole("tab").allInnerTexts(), tabNames.ar);
    for (const [i, key] of tabKeys.entries()) {
      await openTab(page, tabNames.ar[i], tabReady[key]);
      const sideways = await page.evaluate(() => document.scrollingElement.scrollWidth - document.scrollingElement.clientWidth);
      assert.equal(sideways, 0, `${key}: the page scrolls sideways`);
      await screenshot(page, `reports-${key}-ar`);
    }
    await page.context().close();
  });
});

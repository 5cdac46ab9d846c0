// Browser test of the members list as the front desk uses it, against zarvo-devserver.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/members-list.test.mjs
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import ExcelJS from "exceljs";
import {
  MANAGER, addMember, addPackage, invoke, launchBrowser, localDateText as dateText, newPage, openClub, screenshot,
  skipWithoutDevserver as skip, stopServers, submitSignIn, toastAfter,
} from "./harness.mjs";
import { withLanguage } from "./layout-support.mjs";
import { shortDate } from "./short-dates.mjs";

// A 1 × 1 picture, enough to tell a photo from the initials.
const PHOTO = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

const pad = (n) => String(n).padStart(2, "0");

function memberInput(id, fullName, phoneNumber, endDays, extra = {}) {
  return {
    id, fullName, gender: "male", phoneNumber, subscriptionPrice: 400,
    subscriptionStartDate: dateText(endDays - 30), subscriptionEndDate: dateText(endDays),
    packageId: null, offerId: null, qrCode: null, photo: null, ...extra,
  };
}

/**
 * Keeps the arguments of every call the page sends, in the order sent: each call is held at
 * the route until it is written down, so none can answer the page before it is recorded.
 */
async function keepSentBodies(context) {
  const sent = [];
  await context.route("**/invoke/**", (route) => {
    const request = route.request();
    const name = decodeURIComponent(new URL(request.url()).pathname.replace(/^\/invoke\//, ""));
    sent.push({ name, body: request.postDataJSON() });
    return route.continue();
  });
  return (wanted) => sent.filter((call) => call.name === wanted).map((call) => call.body);
}

describe("members list in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  /** A page signed in as the manager, opened at `path`, with the arguments of the calls it sends. */
  async function membersPage(path) {
    const page = await newPage(browser, { acceptDownloads: true });
    const sent = await keepSentBodies(page.context());
    await submitSignIn(page, server, MANAGER);
    await page.locator("aside.app-sidebar").waitFor();
    await page.goto(server.url + path);
    return { page, sent };
  }

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    const add = (member) => addMember(server, token, member);
    // Twenty-three regulars, registered first, so they come last in the newest-first list.
    for (let i = 1; i <= 23; i++) await add(memberInput(`m-reg-${i}`, `Regular ${pad(i)}`, `0109000${pad(i)}00`, 60));
    await addPackage(server, token, { id: "PKG-M", name: "Monthly", price: 400, durationDays: 30 });
    await addMember(
      server, token,
      memberInput("m-hany", "Hany Fawzy", "01044444444", 20, { packageId: "PKG-M", paidAmount: 250, remainingAmount: 150 }),
      "cash",
    );
    await invoke(server, "set_member_block", { token, memberId: "m-hany", blocked: true, reason: "Unpaid fees" });
    await add(memberInput("m-omar", "Omar Said", "01155556666", -2));
    await add(memberInput("m-sara", "Sara Nabil", "01233334444", 3, { gender: "female", photo: PHOTO }));
    await add(memberInput("m-ali", "Ali Hassan", "01011112222", 0, { qrCode: "MEM-000042" }));
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  const rows = (page) => page.locator('[data-testid="member-row"]');
  const shownNames = (page) => rows(page).locator("td:nth-child(2) button span.font-medium").allInnerTexts();

  test("audiences, ends today, search and pages; the list comes without photos and each avatar by itself", async () => {
    const { page, sent } = await membersPage("/members?audience=expiring&due=today");
    await rows(page).filter({ hasText: "Ali Hassan" }).waitFor();
    assert.deepEqual(await shownNames(page), ["Ali Hassan"]);
    assert.match(await rows(page).first().innerText(), /Ends today/);
    assert.match(await page.getByRole("heading", { level: 1 }).locator("..").innerText(), /27 registered members • 26 active subscriptions/);

    // Dropping the restriction keeps the expiring audience, soonest end first.
    await page.getByRole("button", { name: 'Clear the "ends today" filter' }).click();
    await rows(page).filter({ hasText: "Sara Nabil" }).waitFor();
    assert.deepEqual(await shownNames(page), ["Ali Hassan", "Sara Nabil"]);
    assert.equal(new URL(page.url()).search, "?audience=expiring");
    assert.equal(await page.getByRole("button", { name: 'Clear the "ends today" filter' }).count(), 0);

    // Everybody: 27 members over two pages, newest first.
    const audiences = page.getByTestId("member-audiences");
    await audiences.getByRole("button", { name: /^All/ }).click();
    await page.getByTestId("members-pager").waitFor();
    assert.equal(new URL(page.url()).search, "");
    assert.equal(await rows(page).count(), 20);
    assert.deepEqual((await shownNames(page)).slice(0, 3), ["Ali Hassan", "Sara Nabil", "Omar Said"]);
    const pager = page.getByTestId("members-pager");
    assert.match(await pager.innerText(), /Showing 1–20 of 27/);
    assert.equal(await pager.getByRole("button", { name: "Previous page" }).isDisabled(), true);
    await pager.getByRole("button", { name: "Next page" }).click();
    await page.getByTestId("members-page").filter({ hasText: "2 / 2" }).waitFor();
    assert.equal(await rows(page).count(), 7);
    assert.equal(await pager.getByRole("button", { name: "Next page" }).isDisabled(), true);

    // A search starts again from page 1; a code matches in any letter case, a phone with spaces around.
    const search = page.getByPlaceholder("Search by name, mobile or code...");
    await search.fill("mem-000042");
    await page.getByTestId("members-pager").waitFor({ state: "detached" });
    assert.deepEqual(await shownNames(page), ["Ali Hassan"]);
    await search.fill("  3333  ");
    await rows(page).filter({ hasText: "Sara Nabil" }).waitFor();
    assert.deepEqual(await shownNames(page), ["Sara Nabil"]);
    await search.fill("nobody here");
    await page.getByText("No matching members").waitFor();
    // Clearing the search is a change too: back on page 1, not on the page left before searching.
    await search.fill("");
    await page.getByTestId("members-page").filter({ hasText: "1 / 2" }).waitFor();

    // A balance due: the red chip, the blocked mark and the collection in the menu.
    await audiences.getByRole("button", { name: /^Have balances due/ }).click();
    const hany = rows(page).filter({ hasText: "Hany Fawzy" });
    // Hany is on the first page of everybody too: wait for the list to be his alone.
    await page.getByTestId("members-pager").waitFor({ state: "detached" });
    await hany.waitFor();
    assert.deepEqual(await shownNames(page), ["Hany Fawzy"]);
    assert.match(await hany.innerText(), /Monthly[\s\S]*Due 150 EGP/);
    await hany.getByLabel("Blocked").waitFor();
    await hany.getByRole("button", { name: "Actions" }).click();
    await page.getByRole("menuitem", { name: "Collect the balance" }).waitFor();
    await page.keyboard.press("Escape");
    await page.getByRole("menuitem", { name: "Collect the balance" }).waitFor({ state: "detached" });
    // The export holds the results as shown, under the day's UTC date.
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Excel" }).click()]);
    assert.equal(download.suggestedFilename(), `members-${new Date().toISOString().slice(0, 10)}.xlsx`);
    const workbook = new ExcelJS.Workbook();
    await workbook.xlsx.load(readFileSync(await download.path()));
    const sheet = workbook.getWorksheet("Members");
    assert.deepEqual(sheet.getRow(1).values.slice(1, 5), ["Name", "Mobile", "Gender", "Package"]);
    assert.equal(sheet.rowCount, 2);
    assert.deepEqual(sheet.getRow(2).values.slice(1, 4), ["Hany Fawzy", "01044444444", "Male"]);
    assert.deepEqual(sheet.getRow(2).values.slice(8, 11), [400, 250, 150]);
    await audiences.getByRole("button", { name: /^All/ }).click();
    await page.getByTestId("members-pager").waitFor();

    // The list is read without photos; Sara's picture comes by her id alone.
    await rows(page).filter({ hasText: "Sara Nabil" }).locator("img").waitFor();
    const listReads = sent("get_members");
    assert.ok(listReads.length > 0);
    for (const body of listReads) assert.equal(body?.withPhotos, false);
    const photoReads = sent("get_member_photo");
    assert.ok(photoReads.some((body) => body?.memberId === "m-sara"));
    assert.equal(new Set(photoReads.map((body) => body?.memberId)).size, photoReads.length, "one request per member");
    // Two ticked members: the selection bar offers the rest of the results.
    await page.getByRole("checkbox", { name: "Select Ali Hassan" }).click();
    await page.getByRole("checkbox", { name: "Select Hany Fawzy" }).click();
    const selection = page.getByTestId("member-selection");
    assert.match(await selection.innerText(), /2 members selected[\s\S]*Select all results \(27\)[\s\S]*Clear selection/);
    await page.mouse.move(0, 0);
    await screenshot(page, "members-list-en");
    // A search keeps the selection; another audience empties it.
    await search.fill("Sara");
    await rows(page).filter({ hasText: "Sara Nabil" }).waitFor();
    assert.match(await selection.innerText(), /2 members selected/);
    await audiences.getByRole("button", { name: /^Active/ }).click();
    await selection.waitFor({ state: "detached" });
    await page.context().close();
  });

  test("opened from the address bar, the list shows the newest members while the whole list is read", async () => {
    const page = await newPage(browser, { acceptDownloads: true });
    await submitSignIn(page, server, MANAGER);
    await page.locator("aside.app-sidebar").waitFor();
    // The whole list is held back until the newest members have been looked at.
    let releaseWholeList;
    const wholeListHeld = new Promise((resolve) => (releaseWholeList = resolve));
    const listReads = [];
    await page.context().route("**/invoke/get_members", async (route) => {
      const body = route.request().postDataJSON();
      listReads.push(body);
      if (body?.limit === undefined) await wholeListHeld;
      // A read of the page left behind was cancelled meanwhile.
      return route.continue().catch(() => undefined);
    });
    await page.goto(server.url + "/members");

    await rows(page).first().waitFor();
    assert.deepEqual((await shownNames(page)).slice(0, 3), ["Ali Hassan", "Sara Nabil", "Omar Said"]);
    assert.match(await page.getByRole("heading", { level: 1 }).locator("..").innerText(), /Loading every member/);
    assert.equal(await page.getByTestId("members-pager").count(), 0);
    assert.equal(await page.getByRole("button", { name: "Excel" }).isDisabled(), true);
    // The page signed in before may still send its own whole read: the new page's first read is the limited one.
    const newest = listReads.findIndex((body) => body?.limit !== undefined);
    assert.ok(newest >= 0 && listReads[newest].limit > 0 && listReads[newest].withPhotos === false);

    releaseWholeList();
    await page.getByTestId("members-pager").waitFor();
    assert.match(await page.getByRole("heading", { level: 1 }).locator("..").innerText(), /27 registered members/);
    assert.equal(await page.getByRole("button", { name: "Excel" }).isDisabled(), false);
    assert.ok(listReads.slice(newest + 1).some((body) => body?.limit === undefined));
    assert.equal(listReads.filter((body) => body?.limit !== undefined).length, 1);
    await page.context().close();
  });

  test("links from other screens open the form for a lead and a member's profile, once", async () => {
    const { page } = await membersPage("/members?audience=debts&new=1&lead=L-7&name=Karim%20Adel&phone=01099998888&note=Asked%20twice");
    const form = page.getByRole("dialog");
    await form.waitFor();
    await page.waitForFunction(() =>
      [...document.querySelectorAll('[role="dialog"] input')].some((input) => input.value === "Karim Adel"));
    // The request leaves the address, the audience stays.
    assert.equal(new URL(page.url()).search, "?audience=debts");
    await page.keyboard.press("Escape");
    await form.waitFor({ state: "detached" });

    await page.goto(`${server.url}/members?member=m-sara`);
    const profile = page.getByRole("dialog");
    await profile.getByText("Sara Nabil").first().waitFor();
    assert.equal(new URL(page.url()).search, "");
    await page.context().close();
  });

  test("a member is deleted after the confirmation", async () => {
    const { page } = await membersPage("/members?audience=recently_expired");
    const omar = rows(page).filter({ hasText: "Omar Said" });
    await omar.waitFor();
    await omar.getByRole("button", { name: "Actions" }).click();
    // An ended subscription cannot be frozen.
    await page.getByRole("menuitem", { name: "Full profile" }).waitFor();
    assert.equal(await page.getByRole("menuitem", { name: "Freeze subscription" }).count(), 0);
    await page.getByRole("menuitem", { name: "Delete" }).click();
    const dialog = page.getByRole("alertdialog");
    await dialog.getByText("Delete Omar Said?").waitFor();
    await screenshot(page, "members-delete-en");
    const raised = await toastAfter(page, () => dialog.getByRole("button", { name: "Delete permanently" }).click());
    assert.equal(raised, "Member deleted");
    await page.getByText("No matching members").waitFor();
    const left = await invoke(server, "get_members", { token, withPhotos: false });
    assert.equal(left.some((member) => member.id === "m-omar"), false);
    await page.context().close();
  });

  test("the list in Arabic", async () => {
    await invoke(server, "set_language", { lang: "ar" });
    try {
      const { page } = await membersPage("/members");
      await rows(page).first().waitFor();
      assert.equal(await page.locator("html").getAttribute("dir"), "rtl");
      await page.getByRole("heading", { name: "الأعضاء", level: 1 }).waitFor();
      await page.getByRole("button", { name: /ينتهي خلال 7 أيام/ }).waitFor();
      await screenshot(page, "members-list-ar");
      await page.context().close();
    } finally {
      await invoke(server, "set_language", { lang: "en" });
    }
  });
});

describe("what the list says about newcomers, booked freezes and counts", { skip }, () => {
  let browser;
  let server;
  let token;
  const dayMs = 86_400_000;
  // 1,200 imported members with a running subscription and four of the desk's own.
  const imported = 1200;
  const total = imported + 4;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    const rows = Array.from({ length: imported }, (_, i) => ({
      fullName: `Imported ${String(i).padStart(4, "0")}`, phone: `0112${String(i).padStart(7, "0")}`, gender: "male",
      startDate: dateText(-10), endDate: dateText(50), price: 300,
    }));
    for (let start = 0; start < rows.length; start += 1000) {
      await invoke(server, "import_members", { token, rows: rows.slice(start, start + 1000), recordPayments: false });
    }
    await addPackage(server, token, { id: "PKG-ONE", name: "Single visit", price: 50, durationDays: 30, sessions: 1 });
    // Joined today and not yet come.
    await addMember(server, token, memberInput("m-nadia", "Nadia Newcomer", "01011110000", 30));
    // A week's freeze booked today for the day after tomorrow.
    await addMember(server, token, memberInput("m-farid", "Farid Booked", "01011110001", 30));
    await invoke(server, "freeze_member", { token, memberId: "m-farid", startDate: dateText(2), days: 7, reason: null });
    await addMember(server, token, memberInput("m-ola", "Ola Onesession", "01011110002", 20, { packageId: "PKG-ONE" }));
    await addMember(server, token, memberInput("m-dina", "Dina Oneday", "01011110003", 1));
    // Everyone but Nadia has come in, so that only she is new.
    for (const id of ["m-farid", "m-ola", "m-dina"]) await invoke(server, "log_checkin", { token, memberId: id, method: "manual" });
    await invoke(server, "adjust_sessions", { token, memberId: "m-ola", delta: 1 });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  /** The list in `lang`, its page clock `daysAhead` days on from now. */
  async function listPage(lang, daysAhead = 0) {
    const page = await newPage(browser, { acceptDownloads: true });
    if (daysAhead) await page.clock.setSystemTime(Date.now() + daysAhead * dayMs);
    await submitSignIn(page, server, MANAGER);
    await page.locator("aside.app-sidebar").waitFor();
    await page.goto(withLanguage(`${server.url}/members`, lang));
    await page.getByTestId("members-pager").waitFor();
    return page;
  }

  const row = (page, name) => page.locator('[data-testid="member-row"]').filter({ hasText: name });
  /** The status and commitment cells of a member's row, found by a search for the name. */
  async function cellsOf(page, name) {
    await page.locator('input[type="search"]').fill(name);
    await row(page, name).waitFor();
    const cells = row(page, name).locator("td");
    return { status: await cells.nth(3).locator("span").first().innerText(), commitment: await cells.nth(4).locator("span").first().innerText() };
  }
  const chipCount = async (page, label) =>
    (await page.getByTestId("member-audiences").getByRole("button", { name: label }).locator("span.num").innerText()).trim();

  const words = {
    en: {
      newcomer: "New", droppedOff: "Dropped off", booked: (from, to) => `Freeze from ${from} to ${to}`, frozen: (to) => `❄️ Frozen until ${to}`,
      oneSession: "1 session left", oneDay: "1 day left", all: /^All/, frozenChip: /^Frozen/, absentChip: /^Absent/,
      header: `${total.toLocaleString("en-US")} registered members`, sheet: "Members", status: "Status",
    },
    ar: {
      newcomer: "جديد", droppedOff: "منقطع", booked: (from, to) => `تجميد من ${from} إلى ${to}`, frozen: (to) => `❄️ مجمد حتى ${to}`,
      oneSession: "باقي 1 حصة", oneDay: "باقي 1 يوم", all: /^الكل/, frozenChip: /^مجمّدين/, absentChip: /^غائبين/,
      header: `${total.toLocaleString("en-US")} عضو مسجل`, sheet: "الأعضاء", status: "الحالة",
    },
  };

  for (const lang of ["en", "ar"]) {
    const said = words[lang];

    test(`a newcomer is new and a booked freeze reads as booked, with counts grouped (${lang})`, async () => {
      const page = await listPage(lang);
      // Counts over a thousand are grouped, in the header and on the chips.
      assert.match(await page.getByRole("heading", { level: 1 }).locator("..").innerText(), new RegExp(said.header));
      assert.equal(await chipCount(page, said.all), total.toLocaleString("en-US"));
      // The booked freeze has not begun: nobody is frozen today.
      assert.equal(await chipCount(page, said.frozenChip), "0");

      assert.deepEqual(await cellsOf(page, "Nadia Newcomer"), { status: lang === "en" ? "30 days left" : "باقي 30 يوم", commitment: said.newcomer });
      const farid = await cellsOf(page, "Farid Booked");
      assert.equal(farid.status, said.booked(shortDate(2, lang), shortDate(8, lang)));
      assert.equal((await cellsOf(page, "Ola Onesession")).status, said.oneSession);
      assert.equal((await cellsOf(page, "Dina Oneday")).status, said.oneDay);

      // The spreadsheet says what the row says.
      await page.locator('input[type="search"]').fill("Farid Booked");
      await row(page, "Farid Booked").waitFor();
      await screenshot(page, `members-list-booked-freeze-${lang}`);
      const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Excel" }).click()]);
      const workbook = new ExcelJS.Workbook();
      await workbook.xlsx.load(readFileSync(await download.path()));
      const sheet = workbook.getWorksheet(said.sheet);
      const statusColumn = sheet.getRow(1).values.indexOf(said.status);
      assert.equal(sheet.getRow(2).getCell(statusColumn).value, farid.status);

      await page.locator('input[type="search"]').fill("Nadia Newcomer");
      await row(page, "Nadia Newcomer").waitFor();
      await screenshot(page, `members-list-newcomer-${lang}`);
      await page.context().close();
    });

    test(`the booked freeze begins on its first day and the newcomer drops off after the absence days (${lang})`, async () => {
      // The day after tomorrow: Farid is frozen now, Nadia still new.
      const onTheDay = await listPage(lang, 2);
      assert.equal((await cellsOf(onTheDay, "Farid Booked")).status, said.frozen(shortDate(8, lang)));
      assert.equal((await cellsOf(onTheDay, "Nadia Newcomer")).commitment, said.newcomer);
      assert.equal(await chipCount(onTheDay, said.frozenChip), "1");
      await onTheDay.context().close();

      // Eleven days on, past the 10 days of absence: she has dropped off, and the absent chip counts her.
      const later = await listPage(lang, 11);
      assert.equal((await cellsOf(later, "Nadia Newcomer")).commitment, said.droppedOff);
      await later.getByTestId("member-audiences").getByRole("button", { name: said.absentChip }).click();
      await row(later, "Nadia Newcomer").waitFor();
      await later.context().close();
    });
  }
});

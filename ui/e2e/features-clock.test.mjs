// Browser test of the staff time clock, against zarvo-devserver: clocking in and out from the
// account menu, and the staff attendance card of the users page with its shifts and lateness.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/features-clock.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  addStaff, invoke, keepPrints, launchBrowser, MANAGER, openClub, screenshot, signedInPage, skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { withLanguage } from "./layout-support.mjs";
import { until } from "./messaging-support.mjs";

const toastLines = (text) => text.split("\n").map((line) => line.trim()).filter(Boolean);
const timeText = /^\d\d:\d\d (AM|PM)$/;

// The back end stamps clock-ins with the real time, so the pages keep it, in a zone where it is
// late morning now: a shift start some minutes before the clock-in is then on the same day.
const zoneHours = (((11 - new Date().getUTCHours()) % 24) + 36) % 24 - 12;
const timezoneId = zoneHours === 0 ? "Etc/GMT" : `Etc/GMT${zoneHours > 0 ? "-" : "+"}${Math.abs(zoneHours)}`;
const pageTzOffset = zoneHours * 60;

/** "HH:MM" of the local minute of the day `minutesBefore` the instant `at`, in the pages' zone. */
function shiftBefore(at, minutesBefore) {
  const minuteOfDay = (((Math.floor(at / 60_000) + pageTzOffset) % 1440) + 1440) % 1440 - minutesBefore;
  const pad = (n) => String(n).padStart(2, "0");
  return `${pad(Math.floor(minuteOfDay / 60))}:${pad(minuteOfDay % 60)}`;
}


describe("the staff time clock in the browser", { skip }, () => {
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

  const openAccountMenu = (page) => page.getByRole("button", { name: "Account menu" }).click();
  const card = (page) => page.getByTestId("staff-attendance");
  const managerLine = (page) => card(page).getByTestId("staff-totals").filter({ hasText: MANAGER.fullName });
  const managerRow = (page) => card(page).getByTestId("staff-attendance-row").filter({ hasText: MANAGER.fullName });

  test("clocking in and out from the account menu, with lateness against the shift on the users page", async () => {
    const page = await signedInPage(browser, server, "/users", MANAGER, { timezoneId });
    await page.addInitScript(keepPrints);
    await page.reload();
    await card(page).getByText("No records").waitFor();
    await managerLine(page).getByText("No attendance in this period").waitFor();

    await openAccountMenu(page);
    const clockedIn = toastLines(await toastAfter(page, () => page.getByRole("menuitem", { name: "Clock in for work" }).click()));
    assert.equal(clockedIn[0], "You're clocked in ✅");
    assert.match(clockedIn[1], timeText);
    await page.getByTitle("Clocked in").waitFor();
    const checkIn = await invoke(server, "my_clock_state", { token, tzOffset: pageTzOffset });
    assert.equal(typeof checkIn, "number");

    await openAccountMenu(page);
    await page.getByRole("menuitem", { name: `Clock out (in since ${clockedIn[1]})` }).waitFor();
    await screenshot(page, "features-clock-menu-en");
    await page.keyboard.press("Escape");

    // The card reads again when its period changes; today's row is still open.
    const toDate = card(page).getByLabel("To", { exact: true });
    const today = await toDate.inputValue();
    await toDate.fill("2020-01-01");
    await card(page).getByText("No records").waitFor();
    await toDate.fill(today);
    await managerRow(page).getByText("Still here").waitFor();
    assert.equal(await managerLine(page).locator(".text-xs").innerText(), "1 day • 0h 0m");

    const shift = managerLine(page).getByLabel("Shift");
    await shift.fill(shiftBefore(checkIn, 20));
    const late = managerRow(page).getByText("Late 20 m");
    await late.waitFor();
    assert.equal(await late.getAttribute("class"), "chip-danger");
    await managerLine(page).getByText("1 day • 0h 0m • late once").waitFor();
    const managerId = (await invoke(server, "get_users", { token })).find((user) => user.email === MANAGER.email).id;
    assert.equal((await invoke(server, "get_user_shifts", { token }))[managerId], shiftBefore(checkIn, 20));

    await shift.fill(shiftBefore(checkIn, 10));
    await managerRow(page).getByText("Late 10 m").waitFor();
    assert.equal(await managerRow(page).getByText("Late 10 m").getAttribute("class"), "chip-warning");
    await shift.blur();
    await card(page).scrollIntoViewIfNeeded();
    await screenshot(page, "features-staff-attendance-en");

    await card(page).getByRole("button", { name: "Print" }).click();
    const printed = await until("the printed report", () => page.evaluate(() => window.__printed?.[0]));
    const from = await card(page).getByLabel("From", { exact: true }).inputValue();
    assert.equal(printed.title, `Staff attendance ${from}_${today}`);
    // Each date is isolated in its own direction on paper.
    assert.ok(printed.text.replace(/[\u2066-\u2069]/g, "").includes(`Staff attendance ${from} — ${today}`));
    assert.match(printed.text, new RegExp(`${MANAGER.fullName}\\s+1\\s+0h 0m\\s+1\\s+0h 10m`));

    await openAccountMenu(page);
    const clockedOut = toastLines(await toastAfter(page, () => page.getByRole("menuitem", { name: /^Clock out/ }).click()));
    assert.equal(clockedOut[0], "You're clocked out 👋");
    assert.match(clockedOut[1], timeText);
    await page.getByTitle("Clocked in").waitFor({ state: "detached" });
    await openAccountMenu(page);
    await page.getByRole("menuitem", { name: "Clock in for work" }).waitFor();
    await page.keyboard.press("Escape");
    assert.equal(await invoke(server, "my_clock_state", { token, tzOffset: pageTzOffset }), null);

    // Clearing the shift removes it; the card reads again and shows the closed row, on time.
    await shift.fill("");
    await managerRow(page).getByText(/^\d+h \d+m$/).waitFor();
    assert.equal(await managerRow(page).getByText("Still here").count(), 0);
    assert.equal(await managerRow(page).getByText(/^Late/).count(), 0);
    assert.equal(managerId in (await invoke(server, "get_user_shifts", { token })), false);
    await page.context().close();
  });

  test("the card in Arabic, and a shift change refused once the right to edit is gone", async () => {
    const users = await invoke(server, "get_users", { token });
    const managerId = users.find((user) => user.email === MANAGER.email).id;
    const [row] = await invoke(server, "get_staff_attendance", { token, fromDate: "2000-01-01", toDate: "2999-12-31", tzOffset: pageTzOffset });
    await invoke(server, "set_user_shift", { token, userId: managerId, shiftStart: shiftBefore(row.checkIn, 25) });

    const arabic = await signedInPage(browser, server, withLanguage("/users", "ar"), MANAGER, { timezoneId });
    await card(arabic).getByText("متأخر 25 د").waitFor();
    await card(arabic).getByText("حضور الموظفين").waitFor();
    await card(arabic).scrollIntoViewIfNeeded();
    await screenshot(arabic, "features-staff-attendance-ar");
    await arabic.context().close();

    const desk = { fullName: "Hoda Desk", email: "hoda@club.test", password: "strong-pass-2" };
    const roleId = await addStaff(server, token, desk, "Shift keeper", ["users:view", "users:edit"]);
    const page = await signedInPage(browser, server, "/users", desk, { timezoneId });
    const deskShift = card(page).getByTestId("staff-totals").filter({ hasText: desk.fullName }).getByLabel("Shift");
    await deskShift.waitFor();
    assert.equal(await deskShift.isDisabled(), false);
    await invoke(server, "update_role_permissions", { token, roleId, keys: ["users:view"] });

    const refused = toastLines(await toastAfter(page, () => deskShift.fill("08:00")));
    assert.equal(refused[0], "Error");
    assert.match(refused[1], /^You don't have permission to edit /);
    // What was typed does not stay on screen as if it were kept.
    await until("the refused shift cleared", async () => (await deskShift.inputValue()) === "");

    await page.reload();
    await deskShift.waitFor();
    assert.equal(await deskShift.isDisabled(), true);
    await page.context().close();
  });
});

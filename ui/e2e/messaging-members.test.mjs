// Browser test of the WhatsApp actions of the members screens: the members list's row button
// and bulk bars, the profile, the freeze dialog's notify button and the attendance log, each
// opening the message composer for the right members. Against zarvo-devserver:
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/messaging-members.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, addStaff, invoke, launchBrowser, localDateText as dateText, openClub, signedInPage,
  skipWithoutDevserver as skip, stopServers,
} from "./harness.mjs";

const DESK = { fullName: "Hala Desk", email: "hala@club.test", password: "desk-pass-1" };

function memberInput(id, fullName, phoneNumber, endDays) {
  return {
    id, fullName, gender: "male", phoneNumber, subscriptionPrice: 400,
    subscriptionStartDate: dateText(endDays - 30), subscriptionEndDate: dateText(endDays),
    packageId: null, offerId: null, qrCode: null, photo: null,
  };
}

describe("WhatsApp from the members screens in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    const add = (member) => addMember(server, token, member);
    // Three end this week, one of them with a number WhatsApp cannot reach.
    await add(memberInput("m-ali", "Ali Hassan", "01011112222", 3));
    await add(memberInput("m-sara", "Sara Nabil", "01233334444", 5));
    await add(memberInput("m-short", "Short Number", "0101111", 2));
    await add(memberInput("m-karim", "Karim Lotfy", "01099998888", -10));
    await add(memberInput("m-mona", "Mona Adel", "01077778888", 30));
    await add(memberInput("m-omar", "Omar Said", "01155556666", 40));
    for (const memberId of ["m-ali", "m-sara", "m-omar"]) await invoke(server, "log_checkin", { token, memberId, method: "barcode" });
    await addStaff(server, token, DESK, "Desk without messages", ["members:view", "attendance:view", "checkin:create"]);
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  const composer = (page) => page.getByTestId("composer");
  const composerTitle = (page) => page.getByTestId("composer-title");
  const pressedCategory = (page) => composer(page).locator('[data-testid^="composer-category-"][aria-pressed="true"]');

  /** Waits for the composer with `title`, checks the category it starts from when given, and closes it. */
  async function composerShows(page, title, category) {
    await composerTitle(page).getByText(title, { exact: true }).waitFor();
    if (category) assert.equal(await pressedCategory(page).getAttribute("data-testid"), `composer-category-${category}`);
    await page.keyboard.press("Escape");
    await composer(page).waitFor({ state: "detached" });
  }

  const rowOf = (page, name) => page.locator('[data-testid="member-row"]').filter({ hasText: name });

  test("the list's row button, the expiring audience's bars and the profile open the composer", async () => {
    const page = await signedInPage(browser, server, "/members?audience=expiring", MANAGER);

    // Nothing selected: the results with a reachable number, and how many are left out.
    const resultsBar = page.getByTestId("member-results-whatsapp");
    await resultsBar.getByText("Invalid numbers: 1").waitFor();
    await resultsBar.getByRole("button", { name: "WhatsApp the results (2)" }).click();
    await composerShows(page, "Bulk WhatsApp message — 2 members", "renewal");

    // A selection: only its reachable members, counted on the button; the results bar goes.
    await page.getByRole("checkbox", { name: "Select Short Number" }).click();
    const selection = page.getByTestId("member-selection");
    assert.equal(await selection.getByRole("button", { name: "WhatsApp the selected (0)" }).isDisabled(), true);
    await page.getByRole("checkbox", { name: "Select Ali Hassan" }).click();
    assert.equal(await resultsBar.count(), 0);
    await selection.getByRole("button", { name: "WhatsApp the selected (1)" }).click();
    await composerShows(page, "WhatsApp message to Ali Hassan", "renewal");

    // The row's button starts from what the member needs to hear.
    await page.getByTestId("member-audiences").getByRole("button", { name: /^All/ }).click();
    await rowOf(page, "Karim Lotfy").getByRole("button", { name: "WhatsApp message" }).click();
    await composerShows(page, "WhatsApp message to Karim Lotfy", "expired");
    // Outside the expiring audiences a selection goes to the composer whole, bad numbers too.
    await page.getByRole("checkbox", { name: "Select Short Number" }).click();
    await page.getByRole("checkbox", { name: "Select Omar Said" }).click();
    await page.getByTestId("member-selection").getByRole("button", { name: "WhatsApp the selected" }).click();
    await composerShows(page, "Bulk WhatsApp message — 2 members", "motivation");

    // The profile's own button, over the open profile.
    await rowOf(page, "Omar Said").getByRole("button", { name: /Omar Said/ }).click();
    const profile = page.getByTestId("member-profile");
    await profile.getByRole("button", { name: "WhatsApp", exact: true }).click();
    await composerTitle(page).getByText("WhatsApp message to Omar Said", { exact: true }).waitFor();
    await page.context().close();
  });

  test("confirm + notify freezes the subscription and opens the composer on the freeze message", async () => {
    const page = await signedInPage(browser, server, "/members", MANAGER);
    await rowOf(page, "Mona Adel").getByRole("button", { name: "Actions" }).click();
    await page.getByRole("menuitem", { name: "Freeze subscription" }).click();
    const dialog = page.getByTestId("freeze-dialog");
    await dialog.getByTestId("freeze-allowance").waitFor();
    await dialog.getByRole("button", { name: "Confirm + notify member" }).click();
    await composerTitle(page).getByText("WhatsApp message to Mona Adel", { exact: true }).waitFor();
    assert.equal(await pressedCategory(page).getAttribute("data-testid"), "composer-category-freeze");
    await dialog.waitFor({ state: "detached" });
    const { freezes } = await invoke(server, "get_member_freezes", { token, memberId: "m-mona" });
    assert.deepEqual(freezes.map((freeze) => [freeze.startDate, freeze.days]), [[dateText(0), 7]]);
    await page.context().close();
  });

  test("the attendance log messages one visitor or everyone who came", async () => {
    const page = await signedInPage(browser, server, "/attendance", MANAGER);
    const rows = page.locator('[data-testid="attendance-row"]');
    await rows.filter({ hasText: "Sara Nabil" }).getByRole("button", { name: "WhatsApp message" }).click();
    await composerShows(page, "WhatsApp message to Sara Nabil", "motivation");
    await page.getByRole("button", { name: "Message everyone who came today" }).click();
    await composerShows(page, "Bulk WhatsApp message — 3 members", "motivation");
    await page.context().close();
  });

  test("without the right to message members no WhatsApp action is offered", async () => {
    const page = await signedInPage(browser, server, "/members?audience=expiring", DESK);
    await rowOf(page, "Ali Hassan").waitFor();
    await page.getByRole("checkbox", { name: "Select Ali Hassan" }).click();
    await page.getByTestId("member-selection").waitFor();
    assert.equal(await page.getByRole("button", { name: /WhatsApp/ }).count(), 0);
    assert.equal(await page.getByTestId("member-results-whatsapp").count(), 0);

    await page.goto(`${server.url}/attendance`);
    await page.locator('[data-testid="attendance-row"]').first().waitFor();
    assert.equal(await page.getByRole("button", { name: "WhatsApp message" }).count(), 0);
    assert.equal(await page.getByRole("button", { name: "Message everyone who came today" }).count(), 0);
    await page.context().close();
  });
});

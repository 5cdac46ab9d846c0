// Browser tests of the search palette, the quick-action menu and the frame's keys, against
// zarvo-devserver: what the palette lists for an empty query, a phone fragment and a card code,
// the query kept until a result is chosen, the function keys with and without their
// permission, nothing on the kiosk, Alt+N and the shortcut list.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/frame-palette.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  addMember, addStaff, launchBrowser, MANAGER, openClub, screenshot, signedInPage, skipWithoutDevserver as skip, stopServers,
} from "./harness.mjs";
import { languages, managerPage, windowSizes } from "./layout-support.mjs";
import { memberInput, until } from "./messaging-support.mjs";

const VIEWER = { fullName: "Sara Nabil", email: "sara@club.test", password: "viewer-pass-1" };

/** Ten members whose phones hold "0100", every other one expired, and one found only by its card. */
const phoneMembers = Array.from({ length: 10 }, (_, n) => ({
  id: `M-${n + 1}`,
  name: `Phone Member ${n + 1}`,
  phone: `0100${String(1000000 + n)}`,
  active: n % 2 === 0,
}));

let browser;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  stopServers();
});

const palette = (page) => page.getByRole("dialog").filter({ has: page.locator("[cmdk-input]") });
const paletteInput = (page) => palette(page).locator("[cmdk-input]");
const groupHeadings = (page) => palette(page).locator("[cmdk-group-heading]").allInnerTexts();
const pathname = (page) => page.evaluate(() => location.pathname + location.search);

async function openPalette(page) {
  // The key handler is there once the frame is.
  await page.getByTestId("search-field").waitFor();
  await page.keyboard.press("Control+k");
  await paletteInput(page).waitFor();
}

/** The name and status chip of every member row the palette lists. */
const memberRows = (page) =>
  palette(page).getByTestId("palette-member").evaluateAll((rows) =>
    rows.map((row) => [row.querySelector(".truncate").textContent, row.lastElementChild.textContent]));

describe("search palette, quick actions and keys in the browser", { skip }, () => {
  let server;

  before(async () => {
    let token;
    ({ server, token } = await openClub(MANAGER));
    for (const member of phoneMembers) {
      await addMember(server, token, memberInput(member.id, member.name, member.phone, member.active ? 30 : -3));
    }
    await addMember(server, token, { ...memberInput("M-CARD", "Karim Fawzy", "01277776666", 30), qrCode: "CARD-4417" });
    await addStaff(server, token, VIEWER, "Dashboard only", ["dashboard:view"]);
  });

  test("the palette's groups, member results with chips, a card code, no results and the kept query", async () => {
    const page = await signedInPage(browser, server, "/", MANAGER);

    // The top bar's field opens it; an empty query: actions, the separator and the pages, no members.
    await page.getByTestId("search-field").click();
    await paletteInput(page).waitFor();
    assert.equal(await paletteInput(page).getAttribute("placeholder"), "Type a member name, phone, code, or page name...");
    assert.deepEqual(await groupHeadings(page), ["Quick actions", "Pages"]);
    assert.equal(await palette(page).locator("[cmdk-separator]").count(), 1);
    assert.deepEqual(await palette(page).locator("[cmdk-group]").first().locator("[cmdk-item]").allInnerTexts(), [
      "Register a new member", "Member check-in", "New lead (asked about prices)", "Store sale", "Close shift / count",
      "Send WhatsApp messages",
    ]);

    // A phone fragment: at most 8 members, each with the chip of its subscription; typing hides the separator.
    await paletteInput(page).fill("0100");
    await until("member rows", async () => (await memberRows(page)).length > 0);
    const rows = await memberRows(page);
    assert.equal(rows.length, 8);
    for (const [name, chip] of rows) {
      const member = phoneMembers.find((entry) => entry.name === name);
      assert.ok(member, `unexpected row ${name}`);
      assert.equal(chip, member.active ? "Active" : "Expired", name);
    }
    assert.equal(await palette(page).locator("[cmdk-separator]").count(), 0);
    assert.equal((await groupHeadings(page))[0], "Members");

    // A card code finds its member.
    await paletteInput(page).fill("CARD-4417");
    await until("the carded member", async () => (await memberRows(page)).length === 1);
    assert.deepEqual(await memberRows(page), [["Karim Fawzy", "Active"]]);

    await paletteInput(page).fill("zzqxv");
    await palette(page).getByText("No results", { exact: true }).waitFor();

    // Esc keeps the query for the next opening.
    await paletteInput(page).fill("Karim");
    await page.keyboard.press("Escape");
    await palette(page).waitFor({ state: "detached" });
    await openPalette(page);
    assert.equal(await paletteInput(page).inputValue(), "Karim");

    // Ctrl+K in the palette's own input closes it.
    await paletteInput(page).focus();
    await page.keyboard.press("Control+k");
    await palette(page).waitFor({ state: "detached" });

    // Enter chooses the highlighted member: the members page, and the query is emptied.
    await openPalette(page);
    await until("Karim highlighted", async () =>
      (await palette(page).locator("[cmdk-item][data-selected=true]").innerText()).includes("Karim Fawzy"));
    await page.keyboard.press("Enter");
    await palette(page).waitFor({ state: "detached" });
    await until("the members page", async () => (await pathname(page)).startsWith("/members"));
    await page.getByRole("dialog").getByText("Karim Fawzy").first().waitFor();
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached" });
    await openPalette(page);
    assert.equal(await paletteInput(page).inputValue(), "");
    await page.context().close();
  });

  test("a user without members:view gets no member results and no keys without permission", async () => {
    const page = await signedInPage(browser, server, "/", VIEWER);
    await openPalette(page);
    assert.deepEqual(await groupHeadings(page), ["Pages"]);
    await paletteInput(page).fill("0100");
    await palette(page).getByText("No results", { exact: true }).waitFor();
    assert.equal((await memberRows(page)).length, 0);
    await page.keyboard.press("Escape");
    await palette(page).waitFor({ state: "detached" });

    // F2, F3 and F6 without their permissions and Alt+N without any quick action do nothing;
    // "?" after them shows the keys were read in order.
    for (const key of ["F2", "F3", "F6", "Alt+n"]) await page.keyboard.press(key);
    await page.keyboard.press("?");
    await page.getByRole("dialog").getByText("Keyboard shortcuts ⌨️").waitFor();
    assert.equal(await pathname(page), "/");
    assert.equal(await page.getByTestId("quick-actions").count(), 0);
    assert.equal(await page.getByRole("button", { name: "Quick action" }).count(), 0);
    await page.context().close();
  });

  test("F2, F3 and F6 with permission, also while typing; nothing on the kiosk; Alt+N and ?", async () => {
    const page = await signedInPage(browser, server, "/members", MANAGER);
    const field = page.locator("main input").first();

    // "?" typed into a field is typed.
    await field.click();
    await page.keyboard.type("?");
    assert.equal(await field.inputValue(), "?");
    assert.equal(await page.getByText("Keyboard shortcuts ⌨️").count(), 0);

    await page.keyboard.press("F2");
    await until("the check-in page", async () => (await pathname(page)) === "/checkin");
    await page.locator("main input").first().click();
    await page.keyboard.press("F3");
    await until("the members page", async () => (await pathname(page)).startsWith("/members"));
    await page.getByRole("dialog").waitFor();
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached" });

    // Alt+N opens the quick actions; "Record expense" opens the expense dialog.
    await page.keyboard.press("Alt+n");
    const menu = page.getByTestId("quick-actions");
    await menu.waitFor();
    assert.deepEqual(await menu.getByRole("menuitem").allInnerTexts().then((texts) => texts.map((text) => text.split("\n")[0].trim())), [
      "New member", "Member check-in", "Renew subscription", "Lead (asked about prices)", "Store sale", "Record expense",
      "Extra income to the cashbox", "Today's report for the owner",
    ]);
    await menu.getByRole("menuitem", { name: "Record expense" }).click();
    await page.getByRole("dialog").getByText("Record expense").first().waitFor();
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached" });

    // "Renew subscription" opens the search palette.
    await page.keyboard.press("Alt+n");
    await menu.getByRole("menuitem", { name: "Renew subscription" }).click();
    await paletteInput(page).waitFor();
    await page.keyboard.press("Escape");
    await palette(page).waitFor({ state: "detached" });

    // F6 goes to the kiosk, where the frame's keys are gone.
    await page.keyboard.press("F6");
    await until("the kiosk", async () => (await pathname(page)) === "/kiosk");
    await page.keyboard.press("F3");
    await page.keyboard.press("Control+k");
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    assert.equal(await pathname(page), "/kiosk");
    assert.equal(await page.locator("[cmdk-input]").count(), 0);
    await page.context().close();
  });

  test("screenshots of the palette, the quick actions and the shortcut list", async () => {
    for (const lang of languages) {
      const page = await managerPage(browser, server, "/", lang, windowSizes[1]);
      await page.getByTestId("search-field").waitFor();
      await openPalette(page);
      await paletteInput(page).fill("0100");
      await until("member rows", async () => (await memberRows(page)).length === 8);
      await screenshot(page, `frame-palette-${lang}`);
      await page.keyboard.press("Escape");
      await palette(page).waitFor({ state: "detached" });

      await page.keyboard.press("Alt+n");
      await page.getByTestId("quick-actions").waitFor();
      await screenshot(page, `frame-quick-actions-${lang}`);
      await page.keyboard.press("Escape");
      await page.getByTestId("quick-actions").waitFor({ state: "detached" });

      await page.keyboard.press("?");
      await page.getByRole("dialog").waitFor();
      await screenshot(page, `frame-shortcuts-${lang}`);
      await page.context().close();
    }
  });
});

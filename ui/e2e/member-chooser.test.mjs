// Browser test of the member chooser against zarvo-devserver: a member picked by typing part of
// the name, the mobile number (in Arabic digits too) or the card code, with the keyboard and with
// the mouse, on the workouts page, in the program editor and in the booking dialog, in English
// and in Arabic; the list draws only the entries in view.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/member-chooser.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { inParallel } from "./bigclub-support.mjs";
import {
  MANAGER, addMember, addStaff, invoke, launchBrowser, localDateText, openClub, signedInPage, skipWithoutDevserver as skip, stopServers,
} from "./harness.mjs";

// More than the chooser offers at once (200).
const crowd = 210;

function memberInput(id, fullName, phoneNumber, qrCode = null, gender = "male") {
  return {
    id, fullName, gender, phoneNumber, goal: null, subscriptionPrice: 0,
    subscriptionStartDate: localDateText(-5), subscriptionEndDate: localDateText(25),
    packageId: null, offerId: null, qrCode, photo: null,
  };
}

const KARIM = memberInput("m-karim", "Karim Samy", "01011112222", "ZV-7788");
const SARA = memberInput("m-sara", "Sara Ali", "01233334444", null, "female");
const COACH = { fullName: "Hoda Coach", email: "hoda@club.test", password: "hoda-pass" };
const AHMED = memberInput("m-ahmed", "أحمد محمود", "01155556666");

/** The chooser's list once it has drawn its entries for the typed text. */
async function offered(page, listTestId) {
  const list = page.getByTestId(listTestId);
  // The list is there a moment before the virtual list has measured itself and drawn its rows.
  await list.getByRole("option").first().waitFor();
  return list.getByRole("option").allInnerTexts().then((texts) => texts.map((text) => text.replace(/\s+/g, " ").trim()));
}

/**
 * Types `text` in the open chooser's search field and waits until exactly `names` are offered, in
 * the members list's order (newest first); returns them in that order.
 */
async function typeAndSee(page, listTestId, text, names) {
  await page.locator("[cmdk-input]").fill(text);
  const offeredNames = await page.waitForFunction(
    ([id, wanted]) => {
      const shown = [...document.querySelectorAll(`[data-testid="${id}"] [role="option"]`)].map((option) => option.getAttribute("aria-label"));
      return [...shown].sort().join("|") === [...wanted].sort().join("|") && shown;
    },
    [listTestId, names],
  );
  return offeredNames.jsonValue();
}

describe("member chooser in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    const crowdMembers = Array.from({ length: crowd }, (_, at) =>
      memberInput(`m-crowd-${at}`, `Crowd Member ${String(at).padStart(3, "0")}`, `0109${String(at).padStart(7, "0")}`));
    await inParallel([KARIM, SARA, AHMED, ...crowdMembers], 8, (member) => addMember(server, token, member));
    await addStaff(server, token, COACH, "Women's coach", ["members:view", "workouts:view"], "female");
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("the workouts page picks a member by name, mobile or code, from the keyboard, and goes back to all members", async () => {
    const page = await signedInPage(browser, server, "/workouts", MANAGER);
    await page.getByTestId("workouts-page").waitFor();
    const chooser = page.getByTestId("workouts-member");
    assert.equal((await chooser.innerText()).trim(), "All members");

    await chooser.click();
    // With nothing typed: "All members" first, then the members, of whom only those in view are drawn.
    const first = await offered(page, "workouts-member-list");
    assert.equal(first[0], "All members");
    assert.ok(first.length < 30, `${first.length} entries drawn for ${crowd + 3} members`);
    const more = page.getByTestId("workouts-member-list-more");
    assert.equal(await more.innerText(), "Type more of the name or number to find the rest");

    await typeAndSee(page, "workouts-member-list", "karim", ["Karim Samy"]);
    assert.equal(await more.count(), 0, "all the matches are offered");
    await page.keyboard.press("Enter");
    await page.getByRole("listbox").waitFor({ state: "detached" });
    assert.equal((await chooser.innerText()).trim(), "Karim Samy");
    await page.getByTestId("quick-plans").waitFor();
    assert.equal(await page.getByRole("button", { name: "New training plan" }).isDisabled(), false);

    // The mobile number in Arabic digits and the card code in lower case find him too.
    for (const typed of ["٠١٠١١١", "zv-77"]) {
      await chooser.click();
      await typeAndSee(page, "workouts-member-list", typed, ["Karim Samy"]);
      await page.keyboard.press("Escape");
      await page.getByRole("listbox").waitFor({ state: "detached" });
    }

    // A member far down the list is reached by typing, and the arrows move between matches.
    await chooser.click();
    const crowdOffered = await typeAndSee(page, "workouts-member-list", "member 07", [
      "Crowd Member 070", "Crowd Member 071", "Crowd Member 072", "Crowd Member 073", "Crowd Member 074",
      "Crowd Member 075", "Crowd Member 076", "Crowd Member 077", "Crowd Member 078", "Crowd Member 079",
    ]);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    assert.equal((await chooser.innerText()).trim(), crowdOffered[1]);

    await chooser.click();
    await page.getByRole("option", { name: "All members", exact: true }).click();
    assert.equal((await chooser.innerText()).trim(), "All members");
    await page.getByTestId("quick-plans").waitFor({ state: "detached" });
    assert.equal(await page.getByRole("button", { name: "New training plan" }).isDisabled(), true);
    await page.context().close();
  });

  test("the program editor and the booking dialog take a member typed in their chooser", async () => {
    const page = await signedInPage(browser, server, "/workouts", MANAGER);
    await page.getByRole("button", { name: "Blank program" }).click();
    const editor = page.getByTestId("program-editor");
    await editor.getByRole("heading", { name: "Save and edit program" }).waitFor();
    await editor.getByTestId("program-member").click();
    await typeAndSee(page, "program-member-list", "SARA", ["Sara Ali"]);
    await page.keyboard.press("Enter");
    assert.equal((await editor.getByTestId("program-member").innerText()).trim(), "Sara Ali");
    assert.equal(await editor.isVisible(), true, "choosing closes the list, not the editor");
    await page.context().close();

    const booking = await signedInPage(browser, server, "/booking", MANAGER);
    await booking.getByRole("button", { name: "New booking" }).click();
    const dialog = booking.getByTestId("booking-dialog");
    await dialog.getByText("Record a new booking").waitFor();
    await dialog.locator("#booking-member").click();
    await booking.locator("[cmdk-input]").fill("0123333");
    await booking.getByRole("option", { name: "Sara Ali", exact: true }).click();
    await booking.getByRole("listbox").waitFor({ state: "detached" });
    assert.equal((await dialog.locator("#booking-member").innerText()).trim(), "Sara Ali");
    await booking.context().close();
  });

  test("a coach who sees only women is offered only women", async () => {
    const page = await signedInPage(browser, server, "/workouts", COACH);
    await page.getByTestId("workouts-member").click();
    // "a" is in Karim's name too: the manager would be offered both.
    await typeAndSee(page, "workouts-member-list", "a", ["Sara Ali"]);
    await page.context().close();
  });

  test("in Arabic the chooser finds a name typed on an Arabic keyboard", async () => {
    await invoke(server, "set_language", { lang: "ar" });
    try {
      const page = await signedInPage(browser, server, "/workouts", MANAGER);
      await page.getByTestId("workouts-page").waitFor();
      const chooser = page.getByTestId("workouts-member");
      assert.equal((await chooser.innerText()).trim(), "كل الأعضاء");
      await chooser.click();
      await typeAndSee(page, "workouts-member-list", "محمود", ["أحمد محمود"]);
      await page.getByRole("option", { name: "أحمد محمود", exact: true }).click();
      assert.equal((await chooser.innerText()).trim(), "أحمد محمود");
      await page.getByTestId("quick-plans").waitFor();
      // A Latin name chosen on the Arabic page is set in its own direction, so a chooser too
      // narrow for it cuts its end, and it lines up with the Arabic page's start (the right).
      await chooser.click();
      await typeAndSee(page, "workouts-member-list", "Karim", ["Karim Samy"]);
      await page.getByRole("option", { name: "Karim Samy", exact: true }).click();
      const shown = await chooser.evaluate((button) => {
        const name = [...button.querySelectorAll("span")].find((span) => span.textContent === "Karim Samy");
        const range = document.createRange();
        range.selectNodeContents(name);
        return { direction: getComputedStyle(name).direction, gap: name.getBoundingClientRect().right - range.getBoundingClientRect().right };
      });
      assert.equal(shown.direction, "ltr", "the Latin name runs left to right, cut at its end");
      assert.ok(shown.gap < 2, `the Latin name starts at the chooser's right (${shown.gap} px away)`);
      await page.context().close();
    } finally {
      await invoke(server, "set_language", { lang: "en" });
    }
  });
});

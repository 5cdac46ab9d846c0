// Browser test of the one member search every screen uses, against zarvo-devserver: the same
// member is found by his name typed without its hamza, by his Latin name in lower case, and by
// his mobile in groups and with the country code, on each screen that picks a member or filters
// by one; a chooser opened before the members arrive says it is loading, then offers the match.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/member-search.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, invoke, launchBrowser, localDateText, openClub, signedInPage, skipWithoutDevserver as skip, stopServers,
} from "./harness.mjs";

function memberInput(id, fullName, phoneNumber, gender = "male") {
  return {
    id, fullName, gender, phoneNumber, goal: null, subscriptionPrice: 300, paidAmount: 300, remainingAmount: 0,
    subscriptionStartDate: localDateText(-5), subscriptionEndDate: localDateText(25),
    packageId: null, offerId: null, qrCode: null, photo: null,
  };
}

// His name as the club wrote it down, in both scripts; the desk types "احمد" and "ahmed".
const AHMED = "أحمد سمير Ahmed Samir";
const typings = ["احمد", "ahmed", "0101 777 0001", "+201017770001"];

/**
 * Waits until the entries under `listSelector` (each an `entrySelector`) are Ahmed's alone, each
 * named by its accessible name where it has one, else by its text.
 */
function onlyAhmed(page, listSelector, entrySelector, typed) {
  return page.waitForFunction(
    ([list, entry, wanted]) => {
      const names = [...document.querySelectorAll(`${list} ${entry}`)].map((node) => node.getAttribute("aria-label") ?? node.textContent);
      return names.length === 1 && names[0].includes(wanted);
    },
    [listSelector, entrySelector, AHMED],
    { timeout: 60_000 },
  ).catch((error) => {
    throw new Error(`"${typed}" did not find ${AHMED} alone in ${listSelector}: ${error.message}`);
  });
}

/**
 * Types each of the four typings into `field`, from an empty field whose offer has gone
 * (`cleared`), and waits for Ahmed alone among the entries.
 */
async function findsAhmedEachWay(page, field, listSelector, entrySelector, cleared) {
  for (const typed of typings) {
    await field.fill("");
    await cleared();
    await field.fill(typed);
    await onlyAhmed(page, listSelector, entrySelector, typed);
  }
}

/** Holds the page's reads of the members list until the returned function is called. */
async function holdMembers(page) {
  let release;
  const held = new Promise((resolve) => {
    release = resolve;
  });
  await page.route("**/invoke/get_members", async (route) => {
    await held;
    await route.continue();
  });
  return release;
}

const gone = (page, selector) => () => page.locator(selector).waitFor({ state: "detached" });
// A command list with nothing typed offers everyone: more than one entry.
const everyone = (page, listSelector) => () =>
  page.waitForFunction((list) => document.querySelectorAll(`${list} [role="option"]`).length > 1, listSelector);

describe("one member search on every screen", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addMember(server, token, memberInput("m-ahmed", AHMED, "01017770001"), "cash");
    await addMember(server, token, memberInput("m-karim", "Karim Samy", "01011112222"), "cash");
    await addMember(server, token, memberInput("m-sara", "Sara Ali", "01233334444", "female"), "cash");
    await invoke(server, "add_lockers", { token, from: 1, to: 2, size: "small", priceMonth: 100 });
    const trainer = { specialty: null, phone: null, bio: null, active: 1, createdAt: 0 };
    await invoke(server, "add_trainer", { token, trainer: { ...trainer, id: "TRN-1", fullName: "Hany Fawzy" } });
    const eight = new Date();
    eight.setHours(20, 0, 0, 0);
    await invoke(server, "save_class", {
      token,
      class: { id: null, title: "Spin", trainerId: null, startTs: eight.getTime(), durationMin: 60, capacity: 10, price: 0, note: null, repeatWeeks: 0 },
    });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("the inline choosers: a locker's renter, a private session, a class booking, a family and a referrer", async () => {
    const page = await signedInPage(browser, server, "/lockers", MANAGER);
    await page.getByTestId("locker-tile").first().click();
    const locker = page.getByTestId("locker-detail");
    await findsAhmedEachWay(page, locker.locator("#locker-member"), '[data-testid="locker-matches"]', "li button", gone(page, '[data-testid="locker-matches"]'));
    await page.keyboard.press("Escape");

    await page.goto(`${server.url}/trainers`);
    await page.getByTestId("payout-row").filter({ hasText: "Hany Fawzy" }).getByRole("button", { name: "+ Private session" }).click();
    const session = page.getByTestId("private-session");
    await findsAhmedEachWay(page, session.locator("#pt-member"), '[data-testid="pt-matches"]', "li button", gone(page, '[data-testid="pt-matches"]'));
    await page.keyboard.press("Escape");

    await page.goto(`${server.url}/classes`);
    await page.getByTestId("class-card").filter({ hasText: "Spin" }).click();
    const search = page.getByTestId("class-detail").getByTestId("class-member-search");
    await findsAhmedEachWay(page, search, '[data-testid="class-suggestions"]', "li button", gone(page, '[data-testid="class-suggestions"]'));
    await page.keyboard.press("Escape");

    await page.goto(`${server.url}/members`);
    await page.getByRole("button", { name: "Families", exact: true }).click();
    const families = page.getByTestId("families-dialog");
    await families.getByRole("button", { name: "New group" }).click();
    const add = families.getByLabel("Add a member by name or mobile");
    await findsAhmedEachWay(page, add, '[data-testid="family-suggestions"]', "li button", gone(page, '[data-testid="family-suggestions"]'));
    await page.keyboard.press("Escape");

    await page.goto(`${server.url}/members?new=1`);
    const referrer = page.getByTestId("member-form").locator("#member-referrer");
    await findsAhmedEachWay(page, referrer, '[data-testid="referrer-matches"]', "li button", gone(page, '[data-testid="referrer-matches"]'));
    await page.context().close();
  });

  test("the listed choosers: check-in, the point of sale, the workouts page and the search palette", async () => {
    const page = await signedInPage(browser, server, "/attendance", MANAGER);
    await page.getByRole("button", { name: "Manual check-in" }).click();
    const checkin = '[data-testid="checkin-candidates"]';
    await findsAhmedEachWay(page, page.getByPlaceholder("Search for a member..."), checkin, '[role="option"]', everyone(page, checkin));
    await page.keyboard.press("Escape");

    await page.goto(`${server.url}/pos`);
    // The chooser is named by the label it shows while nobody is chosen.
    await page.getByRole("combobox", { name: "Choose a member (optional — for loyalty points)" }).click();
    const pos = '[data-testid="pos-member-list"]';
    await findsAhmedEachWay(page, page.locator("[cmdk-input]"), pos, '[role="option"]', everyone(page, pos));
    await page.keyboard.press("Enter");
    await page.getByRole("listbox").waitFor({ state: "detached" });
    assert.match(await page.getByTestId("pos-member").innerText(), /Ahmed Samir/);

    await page.goto(`${server.url}/workouts`);
    await page.getByTestId("workouts-member").click();
    const workouts = '[data-testid="workouts-member-list"]';
    await findsAhmedEachWay(page, page.locator("[cmdk-input]"), workouts, '[role="option"]', everyone(page, workouts));
    await page.keyboard.press("Escape");
    await page.getByRole("listbox").waitFor({ state: "detached" });

    await page.getByRole("button", { name: "Search for a member, page, or action" }).click();
    const palette = '[data-testid="search-palette"]';
    await findsAhmedEachWay(page, page.getByPlaceholder("Type a member name, phone, code, or page name..."), palette, '[data-testid="palette-member"]', gone(page, `${palette} [data-testid="palette-member"]`));
    await page.context().close();
  });

  test("the members list and the subscriptions report filter by the same rule", async () => {
    const page = await signedInPage(browser, server, "/members", MANAGER);
    const rows = '[data-testid="member-row"]';
    const moreThanOne = (selector) => () => page.waitForFunction((all) => document.querySelectorAll(all).length > 1, selector);
    await findsAhmedEachWay(page, page.getByPlaceholder("Search by name, mobile or code..."), rows, "", moreThanOne(rows));

    await page.goto(`${server.url}/reports`);
    await page.getByRole("tab", { name: "Subscriptions", exact: true }).click();
    const subscriptions = '[data-testid="subs-row"]';
    await findsAhmedEachWay(page, page.getByLabel("Search by name or mobile"), subscriptions, "", moreThanOne(subscriptions));
    await page.context().close();
  });

  test("a chooser opened while the members are being read says so, then offers the match", async () => {
    const page = await signedInPage(browser, server, "/pos", MANAGER);
    await page.getByTestId("pos-member").waitFor();
    let release = await holdMembers(page);
    await page.reload();
    await page.getByTestId("pos-member").click();
    await page.locator("[cmdk-input]").fill("ahmed");
    await page.getByTestId("pos-member-list-loading").getByText("Loading…").waitFor();
    assert.equal(await page.getByText("None", { exact: true }).count(), 0, "no \"None\" while the members are on their way");
    release();
    await onlyAhmed(page, '[data-testid="pos-member-list"]', '[role="option"]', "ahmed");
    assert.equal(await page.getByTestId("pos-member-list-loading").count(), 0);

    // The same in a chooser that lists its matches under its field.
    await page.unrouteAll({ behavior: "wait" });
    release = await holdMembers(page);
    await page.goto(`${server.url}/lockers`);
    await page.getByTestId("locker-tile").first().click();
    await page.getByTestId("locker-detail").locator("#locker-member").fill("احمد");
    await page.getByTestId("locker-matches-loading").getByText("Loading…").waitFor();
    release();
    await onlyAhmed(page, '[data-testid="locker-matches"]', "li button", "احمد");
    assert.equal(await page.getByTestId("locker-matches-loading").count(), 0);
    await page.context().close();
  });
});

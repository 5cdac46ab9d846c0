// Browser test of the packages and offers screens as a club manager and a
// read-only desk clerk use them, against zarvo-devserver.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/plans.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, addPackage, invoke, launchBrowser, localDateText as dateText, openClub, screenshot,
  signedInPage as signedInAt, skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";

const CLERK = { email: "nour@club.test", password: "nour-pass-1" };

describe("packages and offers in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    const roleId = await invoke(server, "add_role", { token, name: "Desk", description: null, copyFrom: null });
    await invoke(server, "update_role_permissions", { token, roleId, keys: ["packages:view", "offers:view"] });
    await invoke(server, "add_user", {
      token,
      user: {
        email: CLERK.email, fullName: "Nour", phone: null, password: CLERK.password, roleIds: [roleId],
        isSuperAdmin: false, active: true, genderScope: "all",
      },
    });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  const signedInPage = (path, account = MANAGER) => signedInAt(browser, server, path, account);

  const card = (page, name) => page.locator('[data-testid="package-card"]').filter({ has: page.getByRole("heading", { name, exact: true }) });

  test("the manager adds a duration package and a session pack, pauses one and deletes the other", async () => {
    const page = await signedInPage("/packages");
    await page.getByText("No packages", { exact: true }).waitFor();

    await page.getByRole("button", { name: "New package" }).click();
    let form = page.locator('[data-testid="package-form"]');
    await form.getByText("New package", { exact: true }).waitFor();
    const save = form.getByRole("button", { name: "Save" });
    await form.locator("#package-name").fill("Monthly");
    assert.equal(await save.isDisabled(), true, "a price of 0 can't be saved");
    await form.locator("#package-price").fill("500");
    assert.match(await toastAfter(page, () => save.click()), /Package saved/);
    await card(page, "Monthly").getByText("By duration").waitFor();

    await page.getByRole("button", { name: "New package" }).click();
    form = page.locator('[data-testid="package-form"]');
    await form.getByRole("button", { name: "Session pack" }).click();
    assert.equal(await form.locator("#package-sessions").inputValue(), "10");
    await form.getByText("Validity (days)", { exact: true }).waitFor();
    await form.locator("#package-sessions").fill("12");
    await form.locator("#package-name").fill("Twelve PT");
    await form.locator("#package-price").fill("1000");
    assert.match(await toastAfter(page, () => form.getByRole("button", { name: "Save" }).click()), /Package saved/);
    const pack = card(page, "Twelve PT");
    await pack.getByText("12 sessions").waitFor();
    assert.match(await pack.innerText(), /Session price\s+83 EGP/);
    assert.match(await pack.innerText(), /Freeze up to\s+30 days/);

    // A member on the monthly package shows in its count.
    const monthly = (await invoke(server, "get_packages", { token })).find((p) => p.name === "Monthly");
    await addMember(server, token, {
      id: "m-ali", fullName: "Ali Hassan", gender: "male", phoneNumber: "01011111111", subscriptionPrice: 500,
      subscriptionStartDate: dateText(0), subscriptionEndDate: dateText(30), packageId: monthly.id, offerId: null,
      qrCode: null, photo: null,
    });
    await page.reload();
    await card(page, "Monthly").waitFor();
    assert.match(await card(page, "Monthly").innerText(), /members\s+1/);

    await card(page, "Monthly").getByRole("button", { name: "Edit" }).click();
    form = page.locator('[data-testid="package-form"]');
    await form.getByText("Edit package", { exact: true }).waitFor();
    await form.getByRole("switch", { name: "Available for registration" }).click();
    assert.match(await toastAfter(page, () => form.getByRole("button", { name: "Save" }).click()), /Package saved/);
    await card(page, "Monthly").getByText("Paused", { exact: true }).waitFor();
    const stored = (await invoke(server, "get_packages", { token })).find((p) => p.id === monthly.id);
    assert.equal(stored.active, 0);
    assert.equal(stored.createdAt > 0, true);

    await card(page, "Twelve PT").getByRole("button", { name: "Delete" }).click();
    const confirm = page.getByRole("alertdialog");
    await confirm.getByText("Delete the Twelve PT package?").waitFor();
    await confirm.getByRole("button", { name: "Delete" }).click();
    // Not by its heading's role: while the dialog closes, the page behind it is hidden from that view.
    await page.locator('[data-testid="package-card"]').filter({ hasText: "Twelve PT" }).waitFor({ state: "detached" });
    assert.deepEqual((await invoke(server, "get_packages", { token })).map((p) => p.name), ["Monthly"]);
    await page.context().close();
  });

  test("the manager creates, edits and deletes an offer", async () => {
    const page = await signedInPage("/offers");
    const table = page.locator('[data-testid="offers-table"]');
    await table.getByText("No offers right now").waitFor();
    const form = page.locator('[data-testid="offer-form"]');

    await form.locator("#offer-name").fill("Summer");
    await form.locator("#offer-value").fill("101");
    const create = form.getByRole("button", { name: "Create offer" });
    assert.match(await toastAfter(page, () => create.click()), /The percentage must be between 0 and 100/);
    await form.locator("#offer-value").fill("15");
    assert.match(await toastAfter(page, () => create.click()), /Offer created/);
    const row = table.locator('[data-testid="offer-row"]').filter({ hasText: "Summer" });
    assert.match(await row.innerText(), /Summer\s+Percentage\s+15%\s+Active/);
    assert.equal(await form.locator("#offer-name").inputValue(), "", "the form is cleared after a save");

    await row.getByRole("button", { name: "Edit" }).click();
    await page.getByRole("heading", { name: "Edit offer" }).waitFor();
    assert.equal(await form.locator("#offer-value").inputValue(), "15");
    await form.locator("#offer-type").click();
    await page.getByRole("option", { name: "Fixed amount" }).click();
    await form.getByText("Value", { exact: true }).waitFor();
    await form.locator("#offer-value").fill("200");
    await form.getByRole("switch", { name: "Offer active" }).click();
    assert.match(await toastAfter(page, () => form.getByRole("button", { name: "Save changes" }).click()), /Offer updated/);
    await row.getByText("Paused").waitFor();
    assert.match(await row.innerText(), /Summer\s+Fixed amount\s+200\s+Paused/);
    const offers = await invoke(server, "get_offers", { token });
    assert.equal(offers.length, 1);
    assert.deepEqual(
      { type: offers[0].offerType, value: offers[0].value, active: offers[0].active },
      { type: "fixed", value: 200, active: false },
    );

    // Deleting the offer that is open in the form leaves its values in a create form.
    await row.getByRole("button", { name: "Edit" }).click();
    await page.getByRole("heading", { name: "Edit offer" }).waitFor();
    // The trash icon asks first; cancelling keeps the offer.
    await row.getByRole("button", { name: "Delete" }).click();
    const question = page.getByRole("alertdialog");
    await question.getByText("Delete the Summer offer?").waitFor();
    await question.getByRole("button", { name: "Cancel" }).click();
    await question.waitFor({ state: "detached" });
    assert.equal((await invoke(server, "get_offers", { token })).length, 1, "a cancelled question deletes nothing");
    await row.getByRole("button", { name: "Delete" }).click();
    assert.match(await toastAfter(page, () => question.getByRole("button", { name: "Delete" }).click()), /Offer deleted/);
    await table.getByText("No offers right now").waitFor();
    await page.getByRole("heading", { name: "Create offer" }).waitFor();
    assert.equal(await form.locator("#offer-name").inputValue(), "Summer");
    await page.context().close();
  });

  test("a clerk who may only look sees the packages without any controls", async () => {
    await addPackage(server, token, { id: "PKG-1", name: "Quarter", price: 1200, durationDays: 90, maxFreezeDays: 14 });
    const page = await signedInPage("/packages", CLERK);
    await card(page, "Quarter").waitFor();
    assert.match(await card(page, "Quarter").innerText(), /Freeze up to\s+14 days/);
    assert.equal(await page.getByRole("button", { name: "New package" }).count(), 0);
    assert.equal(await page.getByRole("button", { name: "Edit" }).count(), 0);
    assert.equal(await page.getByRole("button", { name: "Delete" }).count(), 0);

    // The offers form is shown to everyone on the page; the back end refuses the save.
    await page.goto(`${server.url}/offers`);
    const form = page.locator('[data-testid="offer-form"]');
    await form.locator("#offer-name").fill("Staff deal");
    assert.match(await toastAfter(page, () => form.getByRole("button", { name: "Create offer" }).click()), /Couldn't save the offer/);
    assert.equal(await form.locator("#offer-name").inputValue(), "Staff deal");
    await page.context().close();
  });

  test("a card's counts are grouped, and one reads as one in English", async () => {
    await addPackage(server, token, { id: "PKG-ONE", name: "Trial", price: 100, durationDays: 1, maxFreezeDays: 1, sessions: 1 });
    await addPackage(server, token, { id: "PKG-LONG", name: "Three years", price: 15000, durationDays: 1095, maxFreezeDays: 1000, sessions: 1200 });
    const cases = [
      ["en", /1 session[\s\S]*Validity\s+1 day\s[\s\S]*Freeze up to\s+1 day\s/, /1,200 sessions[\s\S]*Validity\s+1,095 days[\s\S]*Freeze up to\s+1,000 days/],
      ["ar", /1 حصة[\s\S]*الصلاحية\s+1 يوم[\s\S]*تجميد حتى\s+1 يوم/, /1,200 حصة[\s\S]*الصلاحية\s+1,095 يوم[\s\S]*تجميد حتى\s+1,000 يوم/],
    ];
    for (const [language, trial, long] of cases) {
      await invoke(server, "set_language", { lang: language });
      const page = await signedInPage("/packages");
      await card(page, "Three years").waitFor();
      assert.match(await card(page, "Trial").innerText(), trial, language);
      assert.match(await card(page, "Three years").innerText(), long, language);
      await screenshot(page, `packages-counts-${language}`);
      await page.context().close();
    }
    await invoke(server, "set_language", { lang: "en" });
    for (const id of ["PKG-ONE", "PKG-LONG"]) await invoke(server, "delete_package", { token, id });
  });

  test("both screens and the package dialog, in English and Arabic", async () => {
    await addPackage(server, token, {
      id: "PKG-2", name: "12 PT sessions", price: 1800, durationDays: 60, notes: "With a coach", createdAt: 2, sessions: 12,
    });
    await invoke(server, "add_offer", { token, offer: { id: "1", name: "Students", offerType: "percent", value: 15, active: true, createdAt: 1 } });
    await invoke(server, "add_offer", { token, offer: { id: "2", name: "Ramadan", offerType: "fixed", value: 200, active: false, createdAt: 2 } });
    for (const [language, edit] of [["en", "Edit"], ["ar", "تعديل"]]) {
      await invoke(server, "set_language", { lang: language });
      const page = await signedInPage("/packages");
      await card(page, "12 PT sessions").waitFor();
      await screenshot(page, `packages-${language}`);
      await card(page, "12 PT sessions").getByRole("button", { name: edit }).click();
      await page.locator('[data-testid="package-form"] #package-sessions').waitFor();
      await screenshot(page, `packages-dialog-${language}`);
      await page.goto(`${server.url}/offers`);
      await page.locator('[data-testid="offer-row"]').filter({ hasText: "Ramadan" }).waitFor();
      await screenshot(page, `offers-${language}`);
      await page.context().close();
    }
  });
});

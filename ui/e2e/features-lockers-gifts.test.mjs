// Browser tests of the lockers page and the gift subscriptions, against zarvo-devserver:
// adding and renting lockers, an overdue rental and its reminder, selling a gift card, and a
// new member registered with its code.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/features-lockers-gifts.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  addMember, addPackage, addStaff, invoke, keepPrints, launchBrowser, localDateText, MANAGER, openClub, signedInPage, skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { languages, managerPage, windowChecks, windowSizes, withLanguage } from "./layout-support.mjs";
import { memberInput, until } from "./messaging-support.mjs";

const dayMs = 86_400_000;
const toastLines = (text) => text.split("\n").map((line) => line.trim()).filter(Boolean);


/** The figure a counter card shows, by its label. */
const counter = (page, label) =>
  page.getByTestId("locker-stats").locator(":scope > *").filter({ has: page.getByText(label, { exact: true }) }).locator(".num").innerText();

const tile = (page, number) => page.getByTestId("locker-tile").filter({ has: page.locator(`span.num:text-is("${number}")`) });

let browser;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  stopServers();
});

describe("lockers in the browser", { skip }, () => {
  let server;
  let token;

  before(async () => {
    ({ server, token } = await openClub(MANAGER));
    await addMember(server, token, memberInput("M-ALI", "Ali Hassan", "01011112222", 30));
    await addMember(server, token, memberInput("M-ALIA", "Alia Samir", "01033334444", 30));
  });

  test("adding lockers, renting one, and an overdue rental with its WhatsApp reminder", async () => {
    const page = await signedInPage(browser, server, "/lockers", MANAGER);
    await page.getByText("No lockers yet").waitFor();

    await page.getByRole("button", { name: "Add lockers" }).click();
    const adding = page.getByTestId("add-lockers");
    assert.deepEqual(
      [await adding.locator("#lockers-from").inputValue(), await adding.locator("#lockers-to").inputValue(),
        await adding.locator("#lockers-price").inputValue()],
      ["1", "20", "100"],
    );
    assert.deepEqual(toastLines(await toastAfter(page, () => adding.getByRole("button", { name: "Add", exact: true }).click())), [
      "20 lockers added ✅",
    ]);
    await adding.waitFor({ state: "detached" });
    await until("20 tiles", async () => (await page.getByTestId("locker-tile").count()) === 20);

    await tile(page, "1").click();
    const detail = page.getByTestId("locker-detail");
    const rent = detail.getByRole("button", { name: "Rent the locker" });
    assert.equal(await rent.isDisabled(), true);
    // One character offers nothing; two find both members whose name holds them.
    await detail.locator("#locker-member").fill("A");
    assert.equal(await detail.getByTestId("locker-matches").count(), 0);
    await detail.locator("#locker-member").fill("Ali");
    assert.equal(await detail.getByTestId("locker-matches").locator("li").count(), 2);
    await detail.getByRole("button", { name: /Ali Hassan/ }).click();
    await detail.getByRole("button", { name: "3 months" }).click();
    assert.match(await detail.getByTestId("locker-due").innerText(), /Due:\s+300 EGP/);
    await detail.getByRole("button", { name: "Month", exact: true }).click();
    const rented = toastLines(await toastAfter(page, () => rent.click()));
    assert.equal(rented[0], "Locker 1 ✅");
    assert.match(rented[1], /^With Ali Hassan until \w+ \d+, \d{4}$/);
    await detail.waitFor({ state: "detached" });
    await until("locker 1 rented", async () => (await tile(page, "1").getAttribute("data-status")) !== "free");
    assert.equal(await counter(page, "Free"), "19");
    assert.match(await page.getByRole("button", { name: /Rented/ }).innerText(), /Rented\s*1/);
    assert.equal(await counter(page, "Expected monthly income"), "100 EGP");

    // A month and a day later the rental ended yesterday: overdue, and counted so.
    const now = await page.evaluate(() => Date.now());
    await page.clock.setSystemTime(now + 31 * dayMs);
    await page.reload();
    await until("locker 1 overdue", async () => (await tile(page, "1").getAttribute("data-status")) === "late");
    assert.equal(await counter(page, "Overdue for renewal"), "1");

    await tile(page, "1").click();
    await detail.getByText(/^Overdue since /).waitFor();
    assert.equal(await detail.getByRole("button", { name: "Free the locker" }).isVisible(), true);
    await detail.getByRole("button", { name: "Remind them" }).click();
    const link = await until("the reminder chat", () => server.links.find((opened) => opened.includes("201011112222")));
    const text = decodeURIComponent(new URL(link.replace(/^whatsapp:/, "https:")).searchParams.get("text"));
    assert.match(text, /^Hi Ali 👋\nYour rental of locker number 1 ended on \d{4}-\d{2}-\d{2}\.\nRenew at reception to keep it reserved for you 🔑$/);

    // Freeing asks first, naming the renter and what was paid; no money goes back.
    await detail.getByRole("button", { name: "Free the locker" }).click();
    const ask = page.getByRole("alertdialog");
    await ask.getByText("Free locker 1?").waitFor();
    assert.match(await ask.innerText(), /Ali Hassan has paid 1 month, up to \w+ \d+, \d{4}\. The rental ends now, and the money isn't returned\./);
    assert.deepEqual(toastLines(await toastAfter(page, () => ask.getByRole("button", { name: "Free the locker" }).click())), [
      "Locker 1 is now free",
    ]);
    await until("locker 1 free", async () => (await tile(page, "1").getAttribute("data-status")) === "free");
    await page.context().close();
  });

  test("a desk that may only look is offered nothing it may not do: no adding, renting, renewing or freeing", async () => {
    const looker = { fullName: "Hoda Desk", email: "hoda@club.test", password: "strong-pass-2" };
    await addStaff(server, token, looker, "Lockers view", ["lockers:view", "members:view"]);
    const lockers = await invoke(server, "get_lockers", { token });
    const three = lockers.find((locker) => locker.number === "3");
    await invoke(server, "assign_locker", { token, id: three.id, memberId: "M-ALIA", months: 1, amount: 100, method: "cash" });
    const page = await signedInPage(browser, server, "/lockers", looker);
    await tile(page, "2").waitFor();
    assert.equal(await page.getByRole("button", { name: "Add lockers" }).count(), 0);
    const detail = page.getByTestId("locker-detail");
    for (const number of ["2", "3"]) {
      await tile(page, number).click();
      await detail.getByText("Locker number").waitFor();
      for (const name of ["Rent the locker", "Renew", "Free the locker", "Delete"]) {
        assert.equal(await detail.getByRole("button", { name, exact: true }).count(), 0, `locker ${number}: ${name}`);
      }
      assert.equal(await detail.locator("#locker-member").count(), 0);
      assert.equal(await detail.getByTestId("locker-due").count(), 0);
      await page.keyboard.press("Escape");
      await detail.waitFor({ state: "detached" });
    }
    // The renter still shows, and the reminder may still be sent.
    await tile(page, "3").click();
    await detail.getByTestId("locker-renter").getByText("Alia Samir").waitFor();
    assert.equal(await detail.getByRole("button", { name: "Remind them" }).isVisible(), true);
    await page.context().close();
  });
});

describe("gift subscriptions in the browser", { skip }, () => {
  let server;
  let token;

  before(async () => {
    ({ server, token } = await openClub(MANAGER));
    await addPackage(server, token, { id: "PKG-Q", name: "Quarterly", price: 2500, durationDays: 90 });
  });

  const giftDialog = async (page) => {
    await page.getByRole("button", { name: "Gift subscriptions" }).click();
    return page.getByTestId("gift-cards");
  };

  test("selling a card prints it once, and a new member registered with its code uses it up", async () => {
    const clipboard = { permissions: ["clipboard-read", "clipboard-write"] };
    const page = await signedInPage(browser, server, "/packages", MANAGER, clipboard);
    await page.addInitScript(keepPrints);
    await page.reload();
    let dialog = await giftDialog(page);
    await dialog.getByText("No gifts yet").waitFor();

    await dialog.getByRole("button", { name: "New gift card" }).click();
    const create = dialog.getByRole("button", { name: "Create and print the card" });
    await dialog.getByRole("combobox", { name: "Package" }).click();
    await page.getByRole("option", { name: /Quarterly/ }).click();
    assert.equal(await dialog.locator("#gift-amount").inputValue(), "2500");
    await dialog.locator("#gift-buyerName").fill("   ");
    await dialog.locator("#gift-recipientName").fill("Sara Adel");
    assert.equal(await create.isDisabled(), true);
    await dialog.locator("#gift-buyerName").fill("Omar <b>Said</b>");
    await dialog.locator("#gift-recipientPhone").fill("01233334444");
    await dialog.locator("#gift-message").fill("Happy birthday");

    const created = toastLines(await toastAfter(page, () => create.click()));
    assert.equal(created[0], "Gift card created ✅");
    assert.match(created[1], /^GIFT-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$/);
    const code = created[1];
    await page.waitForFunction(() => window.__printed?.length === 1);
    const [printed] = await page.evaluate(() => window.__printed);
    assert.equal(printed.title, `Gift for Sara Adel ${localDateText(0)}`);
    assert.match(printed.text, /From Omar <b>Said<\/b> — Quarterly/);
    assert.ok(printed.text.includes(code));

    const row = dialog.getByTestId("gift-row");
    await row.getByText(code).waitFor();
    await row.getByText(/^Valid until /).waitFor();
    await row.getByRole("button", { name: "Copy code" }).click();
    await row.getByRole("button", { name: "Copied" }).waitFor();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), code);
    assert.equal(await row.getByRole("button", { name: "Send" }).isVisible(), true);
    assert.equal(await page.evaluate(() => window.__printed.length), 1);

    // The recipient registers: the code typed in lower case, checked, and the bill paid by it.
    await page.goto(`${server.url}/members?new=1`);
    const form = page.getByTestId("member-form");
    await form.locator("#member-name").fill("Sara Adel");
    await form.locator("#member-phone").fill("01233334444");
    await form.getByRole("radio", { name: /Custom subscription/ }).click();
    await form.getByTestId("card-switch").click();
    const check = form.getByRole("button", { name: "Check" });
    await form.locator("#member-gift").fill(code.slice(0, 7).toLowerCase());
    assert.equal(await check.isDisabled(), true);
    await form.locator("#member-gift").fill(code.toLowerCase());
    assert.equal(await form.locator("#member-gift").inputValue(), code);
    assert.deepEqual(toastLines(await toastAfter(page, () => check.click())), [
      "Valid gift card 🎁",
      "From Omar <b>Said</b> — will be recorded as fully paid",
    ]);
    assert.match(await form.getByTestId("gift-checked").innerText(), /🎁 Gift from Omar <b>Said<\/b>.*\(paid\)/);
    assert.equal(await form.getByRole("radio", { name: /Quarterly/ }).getAttribute("aria-checked"), "true");
    assert.match(await form.getByTestId("member-balance").innerText(), /Paid in full\s+0 EGP/);
    assert.equal((await toastLines(await toastAfter(page, () => form.getByTestId("member-form-submit").click())))[0],
      "Member registered successfully 🎉");
    await form.waitFor({ state: "detached" });
    const sara = (await invoke(server, "get_members", { token, withPhotos: false })).find((m) => m.fullName === "Sara Adel");
    assert.deepEqual([sara.packageId, sara.paidAmount, sara.remainingAmount], ["PKG-Q", 2500, 0]);

    await page.goto(`${server.url}/packages`);
    dialog = await giftDialog(page);
    await dialog.getByTestId("gift-row").getByText("Used", { exact: true }).waitFor();
    assert.equal(await dialog.getByRole("button", { name: "Send" }).count(), 0);
    await page.context().close();
  });

  test("a code that names no card is refused by the member form", async () => {
    const page = await signedInPage(browser, server, "/members?new=1", MANAGER);
    const form = page.getByTestId("member-form");
    await form.locator("#member-gift").fill("GIFT-ZZZZ-ZZZZ");
    assert.deepEqual(toastLines(await toastAfter(page, () => form.getByRole("button", { name: "Check" }).click())), [
      "This code doesn't exist",
    ]);
    assert.equal(await form.getByTestId("gift-checked").count(), 0);
    await page.context().close();
  });
});

describe("lockers and gift cards on screen", { skip }, () => {
  let server;
  let token;

  before(async () => {
    ({ server, token } = await openClub(MANAGER));
    await addPackage(server, token, { id: "PKG-M", name: "Monthly", price: 800, durationDays: 30 });
    const people = [["M-1", "Ali Hassan", "01011112222"], ["M-2", "Mariam Fouad", "01022223333"], ["M-3", "Karim Nabil", "01044445555"]];
    for (const [id, name, phone] of people) await addMember(server, token, memberInput(id, name, phone, 90));
    await invoke(server, "add_lockers", { token, from: 1, to: 24, size: "medium", priceMonth: 150 });
    const lockers = await invoke(server, "get_lockers", { token });
    // With the page 58 days ahead: a month's rental is overdue, two months' ends soon, three's runs on.
    const rentals = [["1", "M-1", 1], ["4", "M-2", 2], ["9", "M-3", 3]];
    for (const [number, memberId, months] of rentals) {
      const { id } = lockers.find((locker) => locker.number === number);
      await invoke(server, "assign_locker", { token, id, memberId, months, amount: 150 * months, method: "cash" });
    }
    await invoke(server, "create_gift", {
      token, method: "cash",
      gift: { packageId: "PKG-M", amount: 800, buyerName: "Omar Said", buyerPhone: "01055556666", recipientName: "Sara Adel",
        recipientPhone: "01233334444", message: "Happy birthday" },
    });
  });

  for (const lang of languages) {
    for (const size of windowSizes) {
      test(`${lang} at ${size.width}×${size.height}`, async () => {
        const checks = windowChecks(lang, size);
        const page = await managerPage(browser, server, "/lockers", lang, size);
        await page.getByTestId("locker-tile").first().waitFor();
        const now = await page.evaluate(() => Date.now());
        await page.clock.setSystemTime(now + 58 * dayMs);
        await page.reload();
        await page.locator('[data-status="late"]').waitFor();
        await page.locator('[data-status="soon"]').waitFor();
        await checks.noSideways(page);
        await checks.shot(page, "features-lockers");

        await page.locator('[data-status="late"]').click();
        const detail = page.getByTestId("locker-detail");
        await checks.fitsWindow(detail, "the locker dialog");
        await checks.shot(page, "features-locker-detail");
        await page.keyboard.press("Escape");
        await detail.waitFor({ state: "detached" });

        await page.goto(withLanguage(`${server.url}/packages`, lang));
        await page.getByRole("button", { name: lang === "ar" ? "اشتراكات الهدايا" : "Gift subscriptions" }).click();
        const dialog = page.getByTestId("gift-cards");
        await dialog.getByTestId("gift-row").waitFor();
        await checks.fitsWindow(dialog, "the gift dialog");
        await checks.shot(page, "features-gift-cards");
        await dialog.getByRole("button", { name: lang === "ar" ? "كارت هدية جديد" : "New gift card" }).click();
        await dialog.getByTestId("gift-form").waitFor();
        await checks.fitsWindow(dialog, "the gift form");
        await checks.noSideways(page);
        await checks.shot(page, "features-gift-form");
        await page.context().close();
      });
    }
  }
});

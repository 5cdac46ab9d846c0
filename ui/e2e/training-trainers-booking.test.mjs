// Browser test of the trainers and appointments pages against zarvo-devserver: a trainer's life
// from a bare name to deletion, a refused and an accepted booking, deleting an appointment, what
// a viewer without the other permissions sees, and the look of both pages and their dialogs in
// both languages at both window sizes.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/training-trainers-booking.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, invoke, launchBrowser, localDateText, openClub, signedInPage,
  skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { languages, managerPage, windowChecks, windowSizes } from "./layout-support.mjs";

function memberInput(id, fullName, phoneNumber) {
  return {
    id, fullName, gender: "male", phoneNumber, subscriptionPrice: 0,
    subscriptionStartDate: localDateText(-5), subscriptionEndDate: localDateText(25),
    packageId: null, offerId: null, qrCode: null, photo: null,
  };
}

const addTrainer = (server, token, trainer) =>
  invoke(server, "add_trainer", { token, trainer: { specialty: null, phone: null, bio: null, active: 1, createdAt: 0, ...trainer } });

/** The instant `daysAhead` days from today at hour:minute, local time. */
function at(daysAhead, hour, minute = 0) {
  const day = new Date();
  day.setDate(day.getDate() + daysAhead);
  day.setHours(hour, minute, 0, 0);
  return day.getTime();
}

const hourText = (hour, minute = 0) => `${String(hour).padStart(2, "0")}:${String(minute).padStart(2, "0")}`;

/** Sets a date-and-time field: its day typed as the stored date text, which it takes in either language, and its hour. */
async function fillWhen(dialog, id, daysAhead, hour, minute = 0) {
  await dialog.locator(`#${id}`).fill(localDateText(daysAhead));
  await dialog.locator(`#${id}-time`).fill(hourText(hour, minute));
}

/** A day `daysAhead` from today as the English date field shows it. */
function shownDay(daysAhead) {
  const day = new Date();
  day.setDate(day.getDate() + daysAhead);
  return day.toLocaleDateString("en-US", { day: "2-digit", month: "2-digit", year: "numeric" });
}

let bookingCount = 0;
const addBooking = (server, token, booking) =>
  invoke(server, "add_booking", {
    token,
    booking: { id: `BKG-test-${++bookingCount}`, trainerId: null, bookingType: "PT", status: "confirmed", recurringRule: null, createdAt: 0, ...booking },
  });

/** Picks `option` in the select whose trigger has the id. */
async function choose(page, triggerId, option) {
  await page.locator(`#${triggerId}`).click();
  await page.getByRole("option", { name: option, exact: true }).click();
  await page.getByRole("listbox").waitFor({ state: "detached" });
}

describe("trainers and appointments pages in the browser", { skip }, () => {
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

  test("a trainer added with a bare name is edited, paused and deleted", async () => {
    const page = await signedInPage(browser, server, "/trainers", MANAGER);
    await page.getByText("No trainers").waitFor();
    await page.getByTestId("trainer-payouts").getByText("Add trainers first").waitFor();

    await page.getByRole("button", { name: "New trainer" }).click();
    const editor = page.getByTestId("trainer-editor");
    await editor.getByText("New trainer").waitFor();
    const save = editor.getByRole("button", { name: "Save" });
    assert.equal(await save.isDisabled(), true, "no name, no save");
    assert.equal(await editor.getByRole("switch", { name: "Active" }).getAttribute("aria-checked"), "true");
    assert.equal(await editor.getByPlaceholder("Bodybuilding, fitness, CrossFit...").count(), 1);
    await editor.locator("#trainer-name").fill("Hany Fawzy");
    assert.equal(await toastAfter(page, () => save.click()), "Saved");
    await editor.waitFor({ state: "detached" });

    const card = page.getByTestId("trainer-card").filter({ hasText: "Hany Fawzy" });
    await card.waitFor();
    assert.equal(await card.getByTestId("trainer-specialty").innerText(), "Trainer");
    assert.equal(await card.getByTestId("trainer-phone").count(), 0);
    assert.equal(await card.getByTestId("trainer-status").innerText(), "Active");
    const [stored] = await invoke(server, "get_trainers", { token });
    assert.match(stored.id, /^TRN-\d+$/);
    assert.deepEqual(
      { specialty: stored.specialty, phone: stored.phone, bio: stored.bio, active: stored.active },
      { specialty: "", phone: "", bio: "", active: 1 },
    );

    // Paused, the trainer goes after every active one.
    await addTrainer(server, token, { id: "TRN-zeina", fullName: "Zeina Adel" });
    await card.getByRole("button", { name: "Edit" }).click();
    await editor.getByText("Edit trainer").waitFor();
    assert.equal(await editor.locator("#trainer-name").inputValue(), "Hany Fawzy");
    await editor.locator("#trainer-specialty").fill("CrossFit");
    await editor.locator("#trainer-phone").fill("01012345678");
    await editor.locator("#trainer-bio").fill("Ten years of coaching.\nCertified.");
    await editor.getByRole("switch", { name: "Active" }).click();
    assert.equal(await toastAfter(page, () => save.click()), "Saved");
    await editor.waitFor({ state: "detached" });
    await card.getByTestId("trainer-status").filter({ hasText: "Paused" }).waitFor();
    assert.equal(await card.getByTestId("trainer-specialty").innerText(), "CrossFit");
    assert.equal(await card.getByTestId("trainer-phone").innerText(), "01012345678");
    assert.deepEqual(await page.getByTestId("trainer-card").locator("h2").allInnerTexts(), ["Zeina Adel", "Hany Fawzy"]);
    const edited = (await invoke(server, "get_trainers", { token })).find((trainer) => trainer.id === stored.id);
    assert.deepEqual(
      { specialty: edited.specialty, phone: edited.phone, bio: edited.bio, active: edited.active },
      { specialty: "CrossFit", phone: "01012345678", bio: "Ten years of coaching.\nCertified.", active: 0 },
    );

    await card.getByRole("button", { name: "Delete" }).click();
    const confirm = page.getByRole("alertdialog");
    await confirm.getByText("Delete Hany Fawzy?").waitFor();
    await confirm.getByRole("button", { name: "Delete" }).click();
    await card.waitFor({ state: "detached" });
    assert.deepEqual((await invoke(server, "get_trainers", { token })).map((trainer) => trainer.id), ["TRN-zeina"]);
    await page.context().close();
  });

  test("a booking over the trainer's time is refused with the dialog kept, the next slot is booked, and a card deletes", async () => {
    await addMember(server, token, memberInput("m-omar", "Omar Said", "01022222222"));
    await addMember(server, token, memberInput("m-sara", "Sara Nabil", "01033333333"));
    await addTrainer(server, token, { id: "TRN-karim", fullName: "Karim Saad" });
    await addBooking(server, token, { memberId: "m-sara", trainerId: "TRN-karim", startTime: at(2, 10), endTime: at(2, 11) });
    await addBooking(server, token, { memberId: "m-sara", startTime: at(3, 18, 30), endTime: at(3, 19, 15), status: "waiting" });

    const page = await signedInPage(browser, server, "/booking", MANAGER);
    const cards = page.getByTestId("booking-card");
    await cards.first().waitFor();
    assert.equal(await cards.count(), 2);
    // The card names the day with its date, the year only when it is not this one.
    const weekday = (daysAhead) => {
      const day = new Date(at(daysAhead, 12));
      const year = day.getFullYear() === new Date().getFullYear() ? {} : { year: "numeric" };
      return day.toLocaleDateString("en-US", { weekday: "long", day: "numeric", month: "short", ...year });
    };
    const first = cards.first();
    const text = async (card, id) => (await card.getByTestId(id).innerText()).replace(/\s+/g, " ");
    assert.deepEqual(
      [await text(first, "booking-member"), await text(first, "booking-type"), await text(first, "booking-when"),
        await text(first, "booking-trainer-initial"), await text(first, "booking-trainer"), await text(first, "booking-status")],
      ["Sara Nabil", "PT", `${weekday(2)} 10:00 AM - 11:00 AM`, "K", "Karim Saad", "Confirmed"],
    );
    const second = cards.nth(1);
    assert.deepEqual(
      [await text(second, "booking-times"), await text(second, "booking-trainer-initial"), await text(second, "booking-trainer"),
        await text(second, "booking-status")],
      ["06:30 PM - 07:15 PM", "TR", "No trainer", "Unconfirmed"],
    );

    await page.getByRole("button", { name: "New booking" }).click();
    const dialog = page.getByTestId("booking-dialog");
    await dialog.getByText("Record a new booking").waitFor();
    await dialog.getByText("Enter the appointment details and the trainer in charge").waitFor();
    const confirm = dialog.getByRole("button", { name: "Confirm booking" });
    assert.equal(await confirm.isDisabled(), true, "nothing chosen yet");
    await choose(page, "booking-member", "Omar Said");
    await page.locator("#booking-trainer").click();
    // Every trainer, paused ones too, in the order the back end lists them.
    assert.deepEqual(await page.getByRole("option").allInnerTexts(), ["No trainer", "Karim Saad", "Zeina Adel"]);
    await page.getByRole("option", { name: "Karim Saad" }).click();
    await fillWhen(dialog, "booking-start", 2, 10, 30);
    assert.equal(await confirm.isDisabled(), true, "no end yet");
    await fillWhen(dialog, "booking-end", 2, 11, 30);

    const refused = await toastAfter(page, () => confirm.click());
    assert.equal(refused, "Booking error\nError: The trainer has another booking at the same time");
    assert.equal(await dialog.isVisible(), true, "the dialog stays for a fix");
    assert.deepEqual(
      [await dialog.locator("#booking-start").inputValue(), await dialog.locator("#booking-start-time").inputValue()],
      [shownDay(2), hourText(10, 30)],
    );
    assert.match(await dialog.locator("#booking-member").innerText(), /Omar Said/);
    assert.match(await dialog.locator("#booking-trainer").innerText(), /Karim Saad/);

    const ended = await toastAfter(page, async () => {
      await fillWhen(dialog, "booking-end", 2, 10, 30);
      await confirm.click();
    });
    assert.equal(ended, "Booking error\nError: The end time must be after the start time");

    await fillWhen(dialog, "booking-start", 2, 11);
    await fillWhen(dialog, "booking-end", 2, 12);
    assert.equal(await toastAfter(page, () => confirm.click()), "Booked\nBooking recorded successfully");
    await dialog.waitFor({ state: "detached" });
    await cards.nth(2).waitFor();
    const booked = cards.filter({ hasText: "Omar Said" });
    assert.equal(await booked.getByTestId("booking-times").innerText(), "11:00 AM - 12:00 PM");
    const stored = (await invoke(server, "get_bookings", { token })).find((booking) => booking.memberId === "m-omar");
    assert.match(stored.id, /^BKG-\d+$/);
    assert.deepEqual(
      { trainerId: stored.trainerId, bookingType: stored.bookingType, status: stored.status, startTime: stored.startTime, endTime: stored.endTime },
      { trainerId: "TRN-karim", bookingType: "PT", status: "confirmed", startTime: at(2, 11), endTime: at(2, 12) },
    );

    // The delete icon waits for the pointer.
    const remove = booked.getByRole("button", { name: "Delete booking" });
    assert.equal(await remove.evaluate((element) => getComputedStyle(element).opacity), "0");
    await booked.hover();
    await page.waitForFunction((element) => getComputedStyle(element).opacity === "1", await remove.elementHandle());
    await remove.click();
    const ask = page.getByRole("alertdialog");
    await ask.getByText("Delete this booking?").waitFor();
    await ask.getByRole("button", { name: "Delete" }).click();
    await booked.waitFor({ state: "detached" });
    assert.equal(await cards.count(), 2);
    assert.equal((await invoke(server, "get_bookings", { token })).some((booking) => booking.id === stored.id), false);
    await page.context().close();
  });

  test("a viewer of both pages changes nothing, and sees only the appointments of their gender", async () => {
    await addTrainer(server, token, { id: "TRN-view", fullName: "Viewed Trainer" });
    await addMember(server, token, { ...memberInput("m-nour", "Nour Hassan", "01044444444"), gender: "female" });
    await addBooking(server, token, { memberId: "m-nour", startTime: at(5, 9), endTime: at(5, 10) });
    const account = { fullName: "Desk Viewer", email: "viewer@club.test", password: "viewer-pass-1" };
    const roleId = await invoke(server, "add_role", { token, name: "Viewer", description: null, copyFrom: null });
    await invoke(server, "update_role_permissions", { token, roleId, keys: ["trainers:view", "booking:view", "members:view"] });
    await invoke(server, "add_user", {
      token,
      user: {
        email: account.email, fullName: account.fullName, phone: null, password: account.password,
        roleIds: [roleId], isSuperAdmin: false, active: true, genderScope: "female",
      },
    });

    const trainers = await signedInPage(browser, server, "/trainers", account);
    const card = trainers.getByTestId("trainer-card").filter({ hasText: "Viewed Trainer" });
    await card.waitFor();
    assert.equal(await trainers.getByRole("button", { name: "New trainer" }).count(), 0);
    assert.equal(await card.getByRole("button").count(), 0, "neither Edit nor Delete");
    await trainers.context().close();

    const booking = await signedInPage(browser, server, "/booking", account);
    const cards = booking.getByTestId("booking-card");
    await cards.filter({ hasText: "Nour Hassan" }).waitFor();
    assert.deepEqual(await cards.getByTestId("booking-member").allInnerTexts(), ["Nour Hassan"], "no appointment of a man");
    assert.equal(await booking.getByRole("button", { name: "Delete booking" }).count(), 0);
    // Booking is offered to every viewer; the back end refuses it without booking:create.
    await booking.getByRole("button", { name: "New booking" }).waitFor();
    await booking.context().close();
  });

  test("both pages and their dialogs fit the window in both languages", async () => {
    await addTrainer(server, token, {
      id: "TRN-long", fullName: "Abdel-Rahman Mostafa El-Sherbiny", specialty: "Strength & conditioning, Olympic lifting",
      phone: "+20 100 123 4567",
      bio: "Former national weightlifting team member. Coaches strength, mobility and injury prevention for all levels, with a focus on sound technique and steady progress.",
    });
    await addTrainer(server, token, { id: "TRN-ar", fullName: "منى عبد الرحمن", specialty: "لياقة ويوجا", phone: "01098765432", active: 0 });
    await addMember(server, token, memberInput("m-long", "Youssef Abdel-Rahman El-Sayed Mahmoud", "01055555555"));
    await addBooking(server, token, { memberId: "m-long", trainerId: "TRN-long", startTime: at(4, 17), endTime: at(4, 18, 30) });
    await addBooking(server, token, { memberId: "m-omar", trainerId: "TRN-ar", startTime: at(6, 7), endTime: at(6, 8), status: "attended" });

    for (const lang of languages) {
      for (const size of windowSizes) {
        const { where, fitsWindow, noSideways, shot } = windowChecks(lang, size);
        const ar = lang === "ar";
        const fitsPage = async (page, cardsId) => {
          await noSideways(page);
          const spill = await page.getByTestId(cardsId).evaluate((grid) =>
            [...grid.querySelectorAll("article")].filter((card) => card.scrollWidth > card.clientWidth).length);
          assert.equal(spill, 0, `${where}: a card in ${cardsId} is wider than its box`);
        };
        const dialogFits = async (locator, what, button) => {
          await locator.waitFor();
          await fitsWindow(locator, what);
          await fitsWindow(locator.getByRole("button", { name: button, exact: true }), `${what}'s button`);
        };

        const trainers = await managerPage(browser, server, "/trainers", lang, size);
        await trainers.getByTestId("trainer-card").filter({ hasText: "Abdel-Rahman" }).waitFor();
        await fitsPage(trainers, "trainer-cards");
        assert.equal(await trainers.evaluate(() => document.documentElement.dir), ar ? "rtl" : "ltr");
        await shot(trainers, "training-trainers");

        await trainers.getByRole("button", { name: ar ? "مدرب جديد" : "New trainer" }).click();
        const editor = trainers.getByTestId("trainer-editor");
        await editor.locator("#trainer-name").fill(ar ? "كريم سعد" : "Karim Saad");
        await dialogFits(editor, "the new-trainer editor", ar ? "حفظ" : "Save");
        await shot(trainers, "training-trainers-new");
        await trainers.keyboard.press("Escape");
        await editor.waitFor({ state: "detached" });

        const long = trainers.getByTestId("trainer-card").filter({ hasText: "Abdel-Rahman" });
        await long.getByRole("button", { name: ar ? "تعديل" : "Edit" }).click();
        await dialogFits(editor, "the trainer editor", ar ? "حفظ" : "Save");
        await shot(trainers, "training-trainers-edit");
        await trainers.keyboard.press("Escape");
        await editor.waitFor({ state: "detached" });

        await long.getByRole("button", { name: ar ? "حذف" : "Delete" }).click();
        await dialogFits(trainers.getByRole("alertdialog"), "the delete confirmation", ar ? "حذف" : "Delete");
        await shot(trainers, "training-trainers-delete");
        await trainers.keyboard.press("Escape");
        await trainers.context().close();

        const booking = await managerPage(browser, server, "/booking", lang, size);
        await booking.getByTestId("booking-card").filter({ hasText: "Youssef" }).waitFor();
        await fitsPage(booking, "booking-cards");
        await shot(booking, "training-booking");

        await booking.getByTestId("booking-card").first().hover();
        await booking.getByTestId("booking-card").first().getByRole("button", { name: ar ? "حذف حجز" : "Delete booking" }).click();
        await dialogFits(booking.getByRole("alertdialog"), "the booking delete confirmation", ar ? "حذف" : "Delete");
        await shot(booking, "training-booking-delete");
        await booking.keyboard.press("Escape");

        await booking.getByRole("button", { name: ar ? "حجز جديد" : "New booking" }).click();
        const dialog = booking.getByTestId("booking-dialog");
        await choose(booking, "booking-member", "Youssef Abdel-Rahman El-Sayed Mahmoud");
        await choose(booking, "booking-trainer", ar ? "من غير مدرب" : "No trainer");
        await fillWhen(dialog, "booking-start", 8, 9);
        await fillWhen(dialog, "booking-end", 8, 10);
        await dialogFits(dialog, "the booking dialog", ar ? "تأكيد الحجز" : "Confirm booking");
        await shot(booking, "training-booking-new");
        await booking.locator("#booking-trainer").click();
        await booking.getByRole("listbox").waitFor();
        await fitsWindow(booking.getByRole("listbox"), "the trainer list");
        await shot(booking, "training-booking-trainers");
        await booking.keyboard.press("Escape");
        await booking.context().close();
      }
    }
  });
});

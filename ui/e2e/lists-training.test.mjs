// Browser test of the training lists against zarvo-devserver at a club's size: two thousand
// appointments, a class of a thousand booked members with two hundred waiting, and a challenge
// three hundred members take part in. Each list draws only what is in view and reaches its last
// entry by scrolling its own box, every count covers the whole list, long names cut to their
// box, and each screen fits the small and the usual window in both languages.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/lists-training.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, invoke, launchBrowser, localDateText, openClub, signedInPage, skipWithoutDevserver as skip, stopServers,
} from "./harness.mjs";
import { languages, managerPage, windowChecks, windowSizes } from "./layout-support.mjs";
import { checkDrawnWindow, inBatches, longName, look, noneSpills, noSideways, phoneOf, upTo } from "./lists-support.mjs";

const flat = (text) => text.replace(/\s+/g, " ").trim();
const memberCount = 1200;
const bookingCount = 2000;
const capacity = 1000;
const challengers = 300;
const drawnBound = 60;
const quarterHour = 900_000;
const arabicName = "هبة الله سامح عبد العزيز محمد الدسوقي";

/** Today's local instant at hour:minute, `daysAhead` days on. */
function at(daysAhead, hour, minute = 0) {
  const day = new Date();
  day.setDate(day.getDate() + daysAhead);
  day.setHours(hour, minute, 0, 0);
  return day.getTime();
}

const nameOf = (i) => (i === 5 ? longName : i === 6 ? arabicName : `Member ${String(i).padStart(4, "0")}`);

describe("the training lists at a club's size in the browser", { skip }, () => {
  let browser;
  let server;
  let token;
  let members;
  let classRow;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    const rows = upTo(memberCount).map((i) => ({
      fullName: nameOf(i), phone: phoneOf(i), gender: "male", startDate: localDateText(-5), endDate: localDateText(40), price: 0, paid: 0,
    }));
    const imported = await invoke(server, "import_members", { token, rows, recordPayments: false });
    assert.equal(imported.imported, memberCount);
    const byName = new Map((await invoke(server, "get_members", { token, withPhotos: false })).map((m) => [m.fullName, m.id]));
    members = upTo(memberCount).map((i) => ({ id: byName.get(nameOf(i)), name: nameOf(i) }));

    // A quarter of an hour apart from tomorrow morning on, so the order is the order made.
    await inBatches(upTo(bookingCount), 16, (i) =>
      invoke(server, "add_booking", {
        token,
        booking: {
          id: `BKG-lists-${i}`, memberId: members[i % memberCount].id, trainerId: null, bookingType: "PT", status: i % 4 ? "confirmed" : "waiting",
          startTime: at(1, 6) + i * quarterHour, endTime: at(1, 6) + i * quarterHour + 3 * quarterHour, recurringRule: null, createdAt: 0,
        },
      }));

    await invoke(server, "save_class", {
      token,
      class: { id: null, title: "Open gym night", trainerId: null, startTs: at(0, 21), durationMin: 60, capacity, price: 0, note: null, repeatWeeks: 0 },
    });
    const [made] = await invoke(server, "get_classes", { token, from: at(0, 0), to: at(1, 0) });
    for (const member of members) await invoke(server, "book_class", { token, classId: made.id, memberId: member.id });
    [classRow] = await invoke(server, "get_classes", { token, from: at(0, 0), to: at(1, 0) });

    await invoke(server, "save_challenge", {
      token, id: null, title: "A month of mornings", target: 1, startDate: localDateText(-5), endDate: localDateText(20), prize: "A shaker",
    });
    await inBatches(members.slice(0, challengers), 16, (member) => invoke(server, "log_checkin", { token, memberId: member.id, method: "manual" }));
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("two thousand appointments: a window of cards is drawn and the last one is reached", async () => {
    const listed = await invoke(server, "get_bookings", { token });
    assert.equal(listed.length, bookingCount);
    const page = await signedInPage(browser, server, "/booking", MANAGER);
    const grid = page.getByTestId("booking-cards");
    await grid.waitFor();
    assert.equal(await grid.getAttribute("data-card-count"), String(bookingCount));
    const cards = page.getByTestId("booking-card");
    await noneSpills(cards, "appointment cards");
    const lastMember = members.find((member) => member.id === listed.at(-1).memberId).name;
    await checkDrawnWindow({ rows: cards, scroller: grid, lastText: lastMember, bound: drawnBound });
    await noneSpills(cards, "appointment cards at the end");
    await page.context().close();
  });

  test("a class of a thousand booked and two hundred waiting: both lists draw a window and reach their last", async () => {
    assert.deepEqual([classRow.booked.length, classRow.waitlist.length], [capacity, memberCount - capacity]);
    const page = await signedInPage(browser, server, "/classes", MANAGER);
    const card = page.getByTestId("class-card").filter({ hasText: "Open gym night" });
    await card.getByText(`${memberCount - capacity} waiting`).waitFor();
    await card.click();
    const detail = page.getByTestId("class-detail");
    const booked = detail.getByTestId("class-booked");
    await booked.getByText(`${capacity}/${capacity}`).waitFor();
    await checkDrawnWindow({
      rows: detail.getByTestId("class-booked-row"), scroller: detail.getByTestId("class-booked-list"),
      lastText: classRow.booked.at(-1).name, bound: drawnBound,
    });
    const waiting = detail.getByTestId("class-waitlist-row");
    await checkDrawnWindow({
      rows: waiting, scroller: detail.getByTestId("class-waitlist-list"), lastText: classRow.waitlist.at(-1).name, bound: drawnBound,
    });
    assert.match(flat(await waiting.filter({ hasText: classRow.waitlist.at(-1).name }).innerText()), /^200 /);
    await noneSpills(detail.getByTestId("class-booked-row"), "booked rows");
    await page.context().close();
  });

  test("a challenge of three hundred members lists its first twenty and counts them all", async () => {
    const page = await signedInPage(browser, server, "/challenges", MANAGER);
    const card = page.getByTestId("challenge-card").filter({ hasText: "A month of mornings" });
    const leaders = card.getByTestId("challenge-leaders").locator("li");
    await leaders.first().waitFor();
    assert.equal(await leaders.count(), 20);
    assert.deepEqual(await card.getByTestId("challenge-figures").locator(".num").allInnerTexts(), ["1", "300", "300"]);
    await noneSpills(leaders, "leader rows");
    await page.context().close();
  });

  for (const lang of languages) {
    test(`the three screens fit the small and the usual window in ${lang}`, async () => {
      const ar = lang === "ar";
      for (const size of windowSizes) {
        const { where, fitsWindow } = windowChecks(lang, size);
        const booking = await managerPage(browser, server, "/booking", lang, size);
        await booking.getByTestId("booking-card").first().waitFor();
        await noSideways(booking, where, booking.getByTestId("booking-cards"));
        await noneSpills(booking.getByTestId("booking-card"), `${where}: appointment cards`);
        await look(booking, `lists-booking-${lang}-${size.width}`);
        await booking.context().close();

        const classes = await managerPage(browser, server, "/classes", lang, size);
        await classes.getByTestId("class-card").filter({ hasText: "Open gym night" }).click();
        const detail = classes.getByTestId("class-detail");
        await detail.getByTestId("class-waitlist-row").first().waitFor();
        await fitsWindow(detail, "the class dialog");
        await fitsWindow(detail.getByRole("button", { name: ar ? "امسح الحصة" : "Delete class" }), "the delete button");
        await look(classes, `lists-class-${lang}-${size.width}`);
        await classes.context().close();

        const challenges = await managerPage(browser, server, "/challenges", lang, size);
        await challenges.getByTestId("challenge-leaders").locator("li").first().waitFor();
        await noSideways(challenges, where);
        await noneSpills(challenges.getByTestId("challenge-card"), `${where}: the challenge's card`);
        await look(challenges, `lists-challenges-${lang}-${size.width}`);
        await challenges.context().close();
      }
    });
  }
});

// Browser test of the group-classes page against zarvo-devserver: a one-spot class filled, a
// member waiting, a cancellation moving that member up with the WhatsApp offer; the week bar
// under a page clock set to a Friday; a class repeated for twelve weeks; and the look of the
// week and of one class in both languages at both window sizes.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/features-classes.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, addStaff, holdClock, invoke, launchBrowser, newPage, openClub, signedInPage,
  skipWithoutDevserver as skip, stopServers, submitSignIn, toastAfter,
} from "./harness.mjs";
import { languages, managerPage, windowChecks, windowSizes } from "./layout-support.mjs";
import { memberInput, until } from "./messaging-support.mjs";

const weekMs = 604_800_000;

/** A class as the editor sends it; `patch` sets what differs. */
const classInput = (patch) => ({
  id: null, title: "Yoga", trainerId: null, startTs: 0, durationMin: 60, capacity: 10, price: 0, note: null, repeatWeeks: 0,
  ...patch,
});

/** The local instant `daysAhead` days from `from` at hour:minute. */
function at(from, daysAhead, hour, minute = 0) {
  const day = new Date(from);
  day.setDate(day.getDate() + daysAhead);
  day.setHours(hour, minute, 0, 0);
  return day;
}

const dayMonth = (date) => new Intl.DateTimeFormat("en-US", { day: "numeric", month: "short" }).format(date);

describe("the group-classes page in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addMember(server, token, memberInput("m-mona", "Mona Fathy", "01000000002", 30));
    await addMember(server, token, memberInput("m-ali", "Ali Hassan", "01000000001", 30));
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  const classesOn = (from, to) => invoke(server, "get_classes", { token, from, to });

  test("a full class sends the next booking to the waitlist, and a cancellation moves it up with a WhatsApp offer", async () => {
    const page = await signedInPage(browser, server, "/classes", MANAGER);
    await page.getByText("No classes this week").waitFor();

    await page.getByRole("button", { name: "New class" }).click();
    const editor = page.getByTestId("class-editor");
    const save = editor.getByRole("button", { name: "Save", exact: true });
    assert.equal(await save.isDisabled(), true, "no title, no saving");
    await editor.locator("#class-title").fill("   ");
    assert.equal(await save.isDisabled(), true, "a blank title is no title");
    await editor.locator("#class-title").fill("Spin");
    await editor.locator("#class-capacity").fill("1");
    assert.match(await toastAfter(page, () => save.click()), /Class saved ✅/);
    await editor.waitFor({ state: "detached" });

    const card = page.getByTestId("class-card").filter({ hasText: "Spin" });
    await card.getByTestId("class-card-count").getByText("0/1").waitFor();
    await card.click();
    const detail = page.getByTestId("class-detail");
    const search = detail.getByTestId("class-member-search");
    assert.equal(await search.getAttribute("placeholder"), "Book for a member — search by name or mobile");
    await detail.getByText("Nobody has booked yet").waitFor();

    await search.fill("M");
    assert.equal(await detail.getByTestId("class-suggestions").count(), 0, "one character offers nothing");
    await search.fill("Mona");
    const suggestion = (name) => detail.getByTestId("class-suggestions").getByRole("button").filter({ hasText: name });
    assert.match(await toastAfter(page, () => suggestion("Mona Fathy").click()), /^Booked ✅/);
    assert.equal(await search.inputValue(), "");
    await detail.getByTestId("class-booked-row").filter({ hasText: "Mona Fathy" }).waitFor();
    await card.getByTestId("class-card-count").getByText("1/1").waitFor();
    assert.equal(await search.getAttribute("placeholder"), "The class is full — the booking will go to the waitlist");

    // Mona holds the spot, so a search for her offers nobody.
    await search.fill("0100000000");
    await suggestion("Ali Hassan").waitFor();
    assert.equal(await detail.getByTestId("class-suggestions").getByRole("button").count(), 1);
    assert.match(await toastAfter(page, () => suggestion("Ali Hassan").click()), /The class is full — added to the waitlist at #1/);
    const waiting = detail.getByTestId("class-waitlist-row").filter({ hasText: "Ali Hassan" });
    await waiting.waitFor();
    assert.match(await waiting.innerText(), /^1\s/);
    await card.getByText("1 waiting").waitFor();
    assert.equal(await card.getByTestId("class-card-bar").evaluate((bar) => bar.style.width), "100%");

    // The notice is held on screen by the stopped clock while its button is used.
    const linksBefore = server.links.length;
    await holdClock(page);
    try {
      const monaRow = detail.getByTestId("class-booked-row").filter({ hasText: "Mona Fathy" });
      await monaRow.getByRole("button", { name: "Cancel booking" }).click();
      const notice = page.locator("li.toast").filter({ hasText: "Ali Hassan moved from the waitlist to booked ✅" });
      await notice.getByText("Let them know their spot is confirmed").waitFor();
      await notice.getByRole("button", { name: "Send WhatsApp" }).click();
      await until("the chat link", () => server.links.length > linksBefore);
    } finally {
      await page.clock.resume();
    }
    const link = server.links[linksBefore];
    assert.ok(link.startsWith(
      "whatsapp://send?phone=201000000001&text=Hi%20Ali%20%F0%9F%8E%89%0AA%20spot%20opened%20up%20in%20*Spin*",
    ), link);
    assert.match(
      decodeURIComponent(link.split("&text=")[1]),
      /\*Spin\* on \w+, \w+ \d+ at 06:00 PM — your spot is confirmed!\nWe're expecting you at Kestrum 💪$/,
    );

    await detail.getByTestId("class-booked-row").filter({ hasText: "Ali Hassan" }).waitFor();
    await detail.getByTestId("class-waitlist").waitFor({ state: "detached" });

    // Attendance toggles both ways.
    const aliRow = detail.getByTestId("class-booked-row").filter({ hasText: "Ali Hassan" });
    await aliRow.getByRole("button", { name: "In", exact: true }).click();
    await aliRow.getByRole("button", { name: "Attended", exact: true }).click();
    await aliRow.getByRole("button", { name: "In", exact: true }).waitFor();

    // With nobody waiting, a cancellation moves nobody up and raises no notice.
    const sent = await page.evaluate(() => window.__sentCommands.length);
    await aliRow.getByRole("button", { name: "Cancel booking" }).click();
    await detail.getByText("Nobody has booked yet").waitFor();
    await until("the reload after the cancellation", () =>
      page.evaluate((before) => window.__sentCommands.slice(before).includes("get_classes"), sent));
    assert.equal(await page.locator("li.toast").filter({ hasText: "moved from the waitlist" }).count(), 0);

    await detail.getByRole("button", { name: "Delete class" }).click();
    await detail.waitFor({ state: "detached" });
    await page.getByText("No classes this week").waitFor();
    await page.context().close();
  });

  test("staff who may book but not save classes see no New class, no Edit and no Delete", async () => {
    const coach = { fullName: "Hany Coach", email: "hany@club.test", password: "coach-pass-1" };
    await addStaff(server, token, coach, "Class desk", ["classes:view", "classes:edit"]);
    await invoke(server, "save_class", { token, class: classInput({ title: "Boxing", startTs: at(new Date(), 0, 20).getTime() }) });

    const page = await signedInPage(browser, server, "/classes", coach);
    const card = page.getByTestId("class-card").filter({ hasText: "Boxing" });
    await card.click();
    const detail = page.getByTestId("class-detail");
    await detail.getByTestId("class-member-search").waitFor();
    assert.equal(await page.getByRole("button", { name: "New class" }).count(), 0);
    assert.equal(await detail.getByRole("button", { name: "Delete class" }).count(), 0);
    // Saving a class is the right to create them; the command refuses the rest.
    assert.equal(await detail.getByRole("button", { name: "Edit" }).count(), 0);
    const session = await invoke(server, "login", { req: { email: coach.email, password: coach.password } });
    await assert.rejects(
      invoke(server, "save_class", { token: session.token, class: classInput({ title: "Kickboxing", startTs: Date.now() }) }),
      /PERMISSION_DENIED:classes:create/,
    );
    await page.context().close();
  });

  test("the week runs Saturday to Friday under a page clock set to a Friday, and a class repeats for 12 weeks", async () => {
    // The next Friday from now, at noon: late enough for the sign-in, the page's own week.
    const friday = new Date();
    friday.setDate(friday.getDate() + ((5 - friday.getDay() + 7) % 7));
    friday.setHours(12, 0, 0, 0);
    const saturday = at(friday, -6, 0);
    await invoke(server, "save_class", { token, class: classInput({ title: "Early Saturday", startTs: saturday.getTime() }) });

    const page = await newPage(browser);
    await page.clock.setSystemTime(friday);
    await submitSignIn(page, server, MANAGER);
    await page.locator("aside.app-sidebar").waitFor();
    await page.goto(server.url + "/classes");

    const range = page.getByTestId("classes-week-range");
    const thisWeek = `${dayMonth(saturday)} — ${dayMonth(friday)}`;
    await range.getByText(thisWeek).waitFor();
    await page.getByTestId("class-card").filter({ hasText: "Early Saturday" }).waitFor();
    const days = page.getByTestId("classes-day");
    assert.match(await days.first().innerText(), new RegExp(`^Saturday ${saturday.getDate()}\\s+Early Saturday`));
    assert.match(await days.last().locator("h2").innerText(), new RegExp(`^Friday ${friday.getDate()}$`));
    assert.equal(await days.last().evaluate((day) => getComputedStyle(day).borderColor !== getComputedStyle(day.previousElementSibling).borderColor), true,
      "today's card is outlined");

    await page.getByRole("button", { name: "Next week" }).click();
    await range.getByText(`${dayMonth(at(saturday, 7, 0))} — ${dayMonth(at(friday, 7, 0))}`).waitFor();
    await page.getByText("No classes this week").waitFor();
    await page.getByRole("button", { name: "Last week" }).click();
    await page.getByRole("button", { name: "Last week" }).click();
    await range.getByText(`${dayMonth(at(saturday, -7, 0))} — ${dayMonth(at(friday, -7, 0))}`).waitFor();
    await page.getByRole("button", { name: "This week" }).click();
    await range.getByText(thisWeek).waitFor();
    await page.getByTestId("class-card").filter({ hasText: "Early Saturday" }).waitFor();

    // Twelve weekly copies, the first on the date and at the time chosen.
    await page.getByRole("button", { name: "New class" }).click();
    const editor = page.getByTestId("class-editor");
    await editor.locator("#class-title").fill("Pilates");
    const firstDay = at(friday, 1, 0);
    const pad = (n) => String(n).padStart(2, "0");
    await editor.locator("#class-date").fill(`${firstDay.getFullYear()}-${pad(firstDay.getMonth() + 1)}-${pad(firstDay.getDate())}`);
    await editor.locator("#class-time").fill("07:30");
    await editor.locator("#class-repeat").click();
    const options = await page.getByRole("option").allInnerTexts();
    assert.deepEqual(options, ["Once", "4 weeks", "8 weeks", "12 weeks"]);
    await page.getByRole("option", { name: "12 weeks" }).click();
    await editor.getByRole("button", { name: "Save", exact: true }).click();
    await editor.waitFor({ state: "detached" });

    const first = at(friday, 1, 7, 30).getTime();
    const pilates = (await classesOn(first - weekMs, first + 20 * weekMs)).filter((row) => row.title === "Pilates");
    assert.deepEqual(pilates.map((row) => row.startTs), Array.from({ length: 12 }, (_, i) => first + i * weekMs));

    // Next week shows the first copy; an edited class offers no repeat.
    await page.getByRole("button", { name: "Next week" }).click();
    await page.getByTestId("class-card").filter({ hasText: "Pilates" }).click();
    await page.getByTestId("class-detail").getByRole("button", { name: "Edit" }).click();
    await page.getByTestId("class-editor").getByText("Edit class").waitFor();
    assert.equal(await page.getByTestId("class-editor").locator("#class-repeat").count(), 0);
    assert.equal(await page.getByTestId("class-editor").locator("#class-time").inputValue(), "07:30");
    await page.context().close();
  });

  test("the week with a full class and its dialog fit the window in both languages", async () => {
    const { server: club, token: clubToken } = await openClub(MANAGER);
    const trainer = { id: "TRN-1", fullName: "Karim Saad", specialty: null, phone: null, bio: null, active: 1, createdAt: 0 };
    await invoke(club, "add_trainer", { token: clubToken, trainer });
    const people = [
      ["m1", "Mona Fathy"], ["m2", "Ali Hassan"], ["m3", "Youssef Abdel-Rahman El-Sayed"], ["m4", "Sara Nabil"], ["m5", "Omar Said"],
    ];
    for (const [id, name] of people) await addMember(club, clubToken, memberInput(id, name, `0100000000${id.slice(1)}`, 30));
    const now = new Date();
    const save = (patch) => invoke(club, "save_class", { token: clubToken, class: classInput(patch) });
    await save({ title: "Spinning with a rather long class name", trainerId: "TRN-1", startTs: at(now, 0, 18).getTime(), capacity: 3, price: 50 });
    await save({ title: "Yoga", startTs: at(now, 0, 9).getTime(), capacity: 12 });
    await save({ title: "CrossFit", trainerId: "TRN-1", startTs: at(now, 1, 19).getTime(), capacity: 8 });
    const [full] = (await invoke(club, "get_classes", { token: clubToken, from: at(now, 0, 0).getTime(), to: at(now, 1, 0).getTime() }))
      .filter((row) => row.capacity === 3);
    for (const [id] of people) await invoke(club, "book_class", { token: clubToken, classId: full.id, memberId: id });
    await invoke(club, "mark_class_attended", { token: clubToken, classId: full.id, memberId: "m1", attended: true });

    for (const lang of languages) {
      for (const size of windowSizes) {
        const { fitsWindow, noSideways, shot } = windowChecks(lang, size);
        const ar = lang === "ar";
        const page = await managerPage(browser, club, "/classes", lang, size);
        const card = page.getByTestId("class-card").filter({ hasText: "Spinning" });
        await card.getByTestId("class-card-waiting").waitFor();
        assert.equal(await card.getByTestId("class-card-waiting").innerText(), ar ? "2 مستنيين" : "2 waiting");
        await noSideways(page);
        await shot(page, "features-classes-week");

        await card.click();
        const detail = page.getByTestId("class-detail");
        await detail.getByTestId("class-waitlist-row").nth(1).waitFor();
        await fitsWindow(detail, "the class dialog");
        await fitsWindow(detail.getByRole("button", { name: ar ? "امسح الحصة" : "Delete class" }), "the delete button");
        await shot(page, "features-class-detail");

        await detail.getByRole("button", { name: ar ? "تعديل" : "Edit" }).click();
        const editor = page.getByTestId("class-editor");
        await fitsWindow(editor, "the class editor");
        await fitsWindow(editor.getByRole("button", { name: ar ? "حفظ" : "Save", exact: true }), "the save button");
        await page.context().close();
      }
    }
  });
});

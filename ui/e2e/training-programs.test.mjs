// Browser test of the member programs on the workouts page against zarvo-devserver: tracking
// a program week by week, a template copied to a member, a program written in the editor, the
// printout and the WhatsApp texts, and every screen of it in both languages at both window sizes.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/training-programs.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, invoke, launchBrowser, localDateText, openClub, signedInPage,
  skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { languages, managerPage, windowChecks, windowSizes } from "./layout-support.mjs";

const OMAR = { id: "1760000000101", fullName: "Omar Ali", phoneNumber: "01011112222", gender: "male" };
const SARA = { id: "1760000000102", fullName: "Sara Adel", phoneNumber: "01233334444", gender: "female" };
// Markup that would run if the printout took stored text as HTML.
const TRICKY = "<img src=x onerror=window.__xss=1>";

const englishWeekdays = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
// Two training days that are not today, so the workout message names the next open day.
const notToday = englishWeekdays.filter((_, index) => index !== new Date().getDay());

const exercise = (name, extra = {}) => ({ name, sets: "3×12", rest: "60 s", weight: null, notes: "", ...extra });

const summerCutData = {
  days: [
    { day: notToday[0], title: "Push", exercises: [exercise("Bench press", { weight: 40 }), exercise("Dips"), exercise("Push-ups", { rest: "" })] },
    { day: notToday[1], title: "Pull", cardio: "15 min bike", exercises: [exercise("Barbell row"), exercise("Barbell curl")] },
  ],
  meals: [{ title: "Breakfast", time: "8:00", options: ["Eggs", "Oats"] }],
  macros: { calories: 2200, protein: 160, carbs: 220, fat: 70, water: 3 },
  tips: ["Sleep 8 hours"],
};

const program = (patch) => ({
  id: null, memberId: null, goal: "muscle_gain", level: "intermediate", weeks: 4, startDate: localDateText(), isTemplate: false,
  data: JSON.stringify(summerCutData), notes: null, ...patch,
});

/** The chat text of the next `open_external` call the page sends. */
async function chatTextAfter(page, act) {
  const request = page.waitForRequest((sent) => sent.url().endsWith("/invoke/open_external"));
  await act();
  const link = JSON.parse((await request).postData()).url;
  return new URL(link).searchParams.get("text");
}

// Each print frame's document as it stood when printing began, kept instead of printing.
function keepPrintedFrames() {
  const printed = [];
  Object.defineProperty(window, "__programPrints", { value: printed });
  new MutationObserver((records) => {
    for (const node of records.flatMap((record) => [...record.addedNodes])) {
      if (node.tagName !== "IFRAME" || !node.contentWindow) continue;
      node.contentWindow.print = () => {
        const doc = node.contentDocument;
        printed.push({
          title: doc.title,
          heading: doc.querySelector("h1")?.textContent ?? "",
          images: doc.images.length,
          text: doc.body.innerText,
        });
      };
    }
  }).observe(document.documentElement, { childList: true, subtree: true });
}

describe("member programs in the browser", { skip }, () => {
  let browser;
  let server;
  let token;
  const ids = {};

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    for (const member of [OMAR, SARA]) {
      await addMember(server, token, {
        ...member, subscriptionPrice: 0, subscriptionStartDate: localDateText(-3), subscriptionEndDate: localDateText(27),
        packageId: null, offerId: null, qrCode: null, photo: null,
      });
    }
    ids.summer = await invoke(server, "save_program", {
      token, program: program({ memberId: OMAR.id, title: "Summer cut", startDate: localDateText(-10), notes: "Mind the left knee" }),
    });
    // Last week's bench press at 40 kg: this week suggests 42.5 and a plain tick copies the 40.
    await invoke(server, "toggle_program_check", { token, programId: ids.summer, week: 1, day: 0, ex: 0, done: true, weight: 40, reps: "10", note: null });
    ids.template = await invoke(server, "save_program", { token, program: program({ title: "Starter plan", isTemplate: true }) });
    ids.tricky = await invoke(server, "save_program", {
      token, program: program({ memberId: SARA.id, title: TRICKY, notes: `${TRICKY} after the knee`, startDate: localDateText(-1) }),
    });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  const card = (page, title) => page.getByTestId("program-card").filter({ has: page.getByRole("heading", { name: title, exact: true }) });

  const openTracker = async (page, title) => {
    await card(page, title).getByRole("button", { name: "Track" }).click();
    const tracker = page.getByTestId("program-tracker");
    await tracker.getByTestId("tracker-progress").waitFor();
    return tracker;
  };

  test("tracking a program: a tick, the finished day, another week and a new status", async () => {
    const page = await signedInPage(browser, server, "/workouts", MANAGER);
    await card(page, "Summer cut").getByText("Week 2 • 1 of 20 done").waitFor();
    const tracker = await openTracker(page, "Summer cut");

    // Started 10 days ago: week 2 is chosen, and last week's 40 kg suggests 42.5.
    assert.equal(await tracker.getByTestId("tracker-week-line").innerText(), "Week 2: 0 done, 5 left");
    assert.equal(await tracker.getByTestId("weight-hint").innerText(), "Try 42.5 kg this time");
    assert.match(await tracker.getByTestId("tracker-schedule").innerText(), /^Started .+ • should now be in week 2 of 4 • 19 exercises left$/);

    const workout = await chatTextAfter(page, () => tracker.getByRole("button", { name: `Send the next workout (${notToday[0]})` }).click());
    assert.equal(workout, [
      "💪 *Today's workout, Omar*",
      "Summer cut • week 2",
      `*${notToday[0]} — Push*`,
      "",
      "1. Bench press — 3×12 • 40 kg • rest 60 s",
      "2. Dips — 3×12 • rest 60 s",
      "3. Push-ups — 3×12",
      "",
      "Good luck 🔥",
    ].join("\n"));

    const bench = tracker.getByRole("checkbox", { name: "Bench press" });
    await bench.click();
    await tracker.locator('[data-testid="tracker-day"]', { hasText: "Push" }).getByText("1/3").waitFor();
    await tracker.getByTestId("weight-hint").waitFor({ state: "detached" });
    let detail = await invoke(server, "get_program", { token, id: ids.summer });
    assert.deepEqual(
      detail.checks.filter((check) => check.week === 2).map(({ day, ex, weight, reps }) => ({ day, ex, weight, reps })),
      [{ day: 0, ex: 0, weight: 40, reps: null }],
      "a plain tick copies last week's weight",
    );

    // Typing a weight into a ticked cell and leaving the field stores it.
    const benchRow = tracker.getByTestId("tracker-exercise").filter({ hasText: "Bench press" });
    await benchRow.getByRole("spinbutton", { name: "kg" }).fill("42.5");
    await benchRow.getByRole("textbox", { name: "reps" }).click();
    await page.waitForFunction(() => window.__sentCommands.filter((name) => name === "toggle_program_check").length === 2);

    const push = tracker.getByTestId("tracker-day").filter({ hasText: "Push" });
    await push.getByRole("button", { name: "Finish the day" }).click();
    await push.getByText("3/3").waitFor();
    await push.getByRole("button", { name: "Finish the day" }).waitFor({ state: "detached" });
    assert.equal(await tracker.getByTestId("tracker-week-line").innerText(), "Week 2: 3 done, 2 left");
    detail = await invoke(server, "get_program", { token, id: ids.summer });
    const weekTwo = detail.checks.filter((check) => check.week === 2).sort((a, b) => a.ex - b.ex);
    assert.deepEqual(weekTwo.map(({ ex, weight }) => [ex, weight]), [[0, 42.5], [1, null], [2, null]]);

    const report = await chatTextAfter(page, () => tracker.getByRole("button", { name: "Send progress report" }).click());
    assert.equal(report, [
      "📊 *Your program progress, Omar*",
      "Summer cut",
      "",
      "Week 1: 1/5 ⚠️",
      "Week 2: 3/5 ",
      "Week 3: 0/5 ",
      "Week 4: 0/5 ",
      "",
      "Total: *20%* (4 of 20 exercises)",
      "Let's keep going — every workout brings you closer to your goal 💪",
    ].join("\n"));

    await tracker.getByRole("button", { name: /^Week 3/ }).click();
    assert.equal(await tracker.getByTestId("tracker-week-line").innerText(), "Week 3: 0 done, 5 left");
    assert.equal(await tracker.getByRole("checkbox", { name: "Bench press" }).getAttribute("data-state"), "unchecked");

    await tracker.getByTestId("tracker-status").click();
    await page.getByRole("option", { name: "Paused" }).click();
    await page.waitForFunction(() => window.__sentCommands.includes("set_program_status"));
    await tracker.getByTestId("tracker-status").getByText("Paused").waitFor();
    assert.equal((await invoke(server, "get_program", { token, id: ids.summer })).status, "paused");

    await tracker.getByRole("button", { name: "Close", exact: true }).click();
    await tracker.waitFor({ state: "detached" });
    // Paused programs stay among the open ones, now with 4 of 20 done.
    await card(page, "Summer cut").getByTestId("program-status").getByText("Paused").waitFor();
    await card(page, "Summer cut").getByText("Week 2 • 4 of 20 done").waitFor();
    await page.context().close();
  });

  test("a template copied to a member takes the member's first name and opens in the tracker", async () => {
    const page = await signedInPage(browser, server, "/workouts", MANAGER);
    await page.getByRole("button", { name: "Templates", exact: true }).click();
    await card(page, "Starter plan").getByRole("button", { name: "Use for a member" }).click();
    const dialog = page.getByTestId("copy-program-dialog");
    await dialog.getByRole("heading", { name: "Use the template for a member" }).waitFor();

    const refused = await toastAfter(page, () => dialog.getByRole("button", { name: "Copy", exact: true }).click());
    assert.match(refused, /Choose the member/);

    await dialog.getByTestId("copy-member").click();
    await page.getByRole("option", { name: SARA.fullName }).click();
    const copied = await toastAfter(page, () => dialog.getByRole("button", { name: "Copy", exact: true }).click());
    assert.match(copied, /Program copied/);
    assert.match(copied, /A new program was created for Sara Adel/);

    const tracker = page.getByTestId("program-tracker");
    // The copy is titled after Sara; the tracker names her once.
    const heading = tracker.getByRole("heading", { name: /^Starter plan — Sara Adel/ });
    await heading.waitFor();
    assert.doesNotMatch(await heading.innerText(), /Sara — Sara/);
    assert.equal(await tracker.getByTestId("tracker-week-line").innerText(), "Week 1: 0 done, 5 left");
    const [copy] = await invoke(server, "get_programs", { token, memberId: SARA.id, templates: false })
      .then((rows) => rows.filter((row) => row.title === "Starter plan — Sara"));
    assert.ok(copy, "the copy is Sara's program");
    assert.equal(copy.isTemplate, false);
    assert.equal(copy.startDate, localDateText());

    await page.keyboard.press("Escape");
    await tracker.waitFor({ state: "detached" });
    // Back on the programs tab, with the copy listed.
    await card(page, "Starter plan — Sara").waitFor();
    await page.context().close();
  });

  test("the editor refuses an incomplete program and saves a new one into the list", async () => {
    const page = await signedInPage(browser, server, "/workouts", MANAGER);
    await card(page, "Summer cut").waitFor();
    await page.getByRole("button", { name: "Blank program" }).click();
    const editor = page.getByTestId("program-editor");
    await editor.getByRole("heading", { name: "Save and edit program" }).waitFor();
    await editor.getByLabel("App name").fill("Leg day plan");

    const save = () => editor.getByRole("button", { name: "Save program" }).click();
    assert.match(await toastAfter(page, save), /Choose a member or keep it as a template/);
    await editor.getByTestId("program-member").click();
    await page.getByRole("option", { name: /Omar Ali/ }).click();
    assert.match(await toastAfter(page, save), /Add at least one exercise/);

    await editor.getByRole("combobox", { name: "Exercise name" }).first().fill("Squat");
    await editor.getByRole("button", { name: "Exercise", exact: true }).click();
    await editor.getByRole("combobox", { name: "Exercise name" }).nth(1).fill("Leg press");
    assert.equal(await editor.getByRole("tab", { name: "Workouts (2)" }).count(), 1);
    const saved = await toastAfter(page, save);
    assert.match(saved, /Program saved/);
    assert.match(saved, /You can track the member with it now/);
    await editor.waitFor({ state: "detached" });

    const added = card(page, "Leg day plan");
    await added.getByText("Week 1 • 0 of 8 done").waitFor();
    assert.match(await added.innerText(), /Omar Ali • General fitness • 4 weeks/);
    await page.context().close();
  });

  test("the printout shows stored markup as text", async () => {
    const page = await signedInPage(browser, server, "/workouts", MANAGER);
    await page.evaluate(keepPrintedFrames);
    const tracker = await openTracker(page, TRICKY);
    await tracker.getByText(`${TRICKY} after the knee`).waitFor();
    await tracker.getByRole("button", { name: "Print" }).click();
    await page.waitForFunction(() => window.__programPrints.length === 1);
    const [printed] = await page.evaluate(() => window.__programPrints);
    assert.equal(printed.heading, `${TRICKY} — ${SARA.fullName}`);
    assert.equal(printed.title, `${SARA.fullName} program tracker ${localDateText(0)}`);
    assert.equal(printed.images, 1, "the logo is the printout's one picture");
    assert.match(printed.text, /Workout schedule and weekly tracking/);
    assert.ok(printed.text.includes(`${TRICKY} after the knee`), "the notes print as typed");
    assert.equal(await page.evaluate(() => window.__xss), undefined);
    await page.context().close();
  });

  test("a program's day names read in the interface's language, whichever language wrote them", async () => {
    const arabicDays = {
      ...summerCutData,
      days: [{ day: "السبت", title: "ضغط", exercises: [exercise("بنش")] }, { day: "الثلاثاء", title: "سحب", exercises: [exercise("عقلة")] }],
    };
    await invoke(server, "save_program", {
      token, program: program({ memberId: SARA.id, title: "برنامج البنات", data: JSON.stringify(arabicDays) }),
    });
    const dayHeadings = async (lang, title, names) => {
      const page = await managerPage(browser, server, "/workouts", lang);
      await card(page, title).getByRole("button", { name: lang === "ar" ? "متابعة" : "Track" }).click();
      const tracker = page.getByTestId("program-tracker");
      await tracker.getByTestId("tracker-progress").waitFor();
      const headings = await tracker.getByTestId("tracker-day").locator("h3").allInnerTexts();
      assert.deepEqual(headings.map((heading) => heading.split(" — ")[0]), names, `${lang}: ${title}`);
      await page.context().close();
    };
    await dayHeadings("en", "برنامج البنات", ["Saturday", "Tuesday"]);
    const arabicNames = { Sunday: "الأحد", Monday: "الاثنين", Tuesday: "الثلاثاء", Wednesday: "الأربعاء", Thursday: "الخميس", Friday: "الجمعة", Saturday: "السبت" };
    await dayHeadings("ar", "Summer cut", [arabicNames[notToday[0]], arabicNames[notToday[1]]]);
  });

  test("the section, editor, tracker and copy dialog fit the window in both languages", async () => {
    for (const lang of languages) {
      for (const size of windowSizes) {
        const checks = windowChecks(lang, size);
        const { where, noSideways } = checks;
        const ar = lang === "ar";
        const shot = (page, name) => checks.shot(page, `training-programs-${name}`);
        const fitsWindow = async (locator, what) => {
          await checks.fitsWindow(locator, what);
          const inner = await locator.evaluate((element) => element.scrollWidth - element.clientWidth);
          assert.ok(inner <= 1, `${where}: ${what} scrolls sideways`);
        };

        const page = await managerPage(browser, server, "/workouts", lang, size);
        await card(page, "Summer cut").waitFor();
        await noSideways(page);
        await shot(page, "section");

        await card(page, "Summer cut").getByRole("button", { name: ar ? "تعديل" : "Edit" }).click();
        const editor = page.getByTestId("program-editor");
        await fitsWindow(editor, "the editor");
        await shot(page, "editor-workouts");
        await editor.getByRole("tab", { name: ar ? "الأكل والماكروز" : "Food & macros" }).click();
        await fitsWindow(editor, "the editor's food tab");
        await shot(page, "editor-food");
        await editor.getByRole("tab", { name: ar ? "نصايح وملاحظات" : "Tips & notes" }).click();
        await fitsWindow(editor, "the editor's tips tab");
        await shot(page, "editor-tips");
        await page.keyboard.press("Escape");
        await editor.waitFor({ state: "detached" });

        const tracker = await (async () => {
          await card(page, "Summer cut").getByRole("button", { name: ar ? "متابعة" : "Track" }).click();
          const dialog = page.getByTestId("program-tracker");
          await dialog.getByTestId("tracker-progress").waitFor();
          return dialog;
        })();
        await fitsWindow(tracker, "the tracker");
        await shot(page, "tracker");
        await page.keyboard.press("Escape");
        await tracker.waitFor({ state: "detached" });

        await card(page, "Summer cut").getByRole("button", { name: ar ? "انسخه لعضو" : "Copy to a member" }).click();
        const copy = page.getByTestId("copy-program-dialog");
        await fitsWindow(copy, "the copy dialog");
        await shot(page, "copy");
        await page.keyboard.press("Escape");
        await copy.waitFor({ state: "detached" });

        await page.getByRole("button", { name: ar ? "القوالب" : "Templates", exact: true }).click();
        await card(page, "Starter plan").waitFor();
        await noSideways(page);
        await shot(page, "templates");
        await page.context().close();
      }
    }
  });
});

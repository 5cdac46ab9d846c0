// Browser test of the workouts page against zarvo-devserver: the plan generator's figures, a
// generated plan saved as a member program, a quick plan written and deleted, the generator
// opened from a member's profile with its WhatsApp text and printout, and the look of the page,
// the quick-plan form and the generator in both languages at both window sizes.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/training-workouts.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, addStaff, commandsSent, invoke, launchBrowser, localDateText, openClub, signedInPage,
  skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { languages, managerPage, windowChecks, windowSizes } from "./layout-support.mjs";

// A name that would run script if the printout took it as HTML.
const TRICKY_NAME = "<img src=x onerror=window.__injected=1>";

function memberInput(id, fullName, gender, phoneNumber, goal = null) {
  return {
    id, fullName, gender, phoneNumber, goal, subscriptionPrice: 0,
    subscriptionStartDate: localDateText(-5), subscriptionEndDate: localDateText(25),
    packageId: null, offerId: null, qrCode: null, photo: null,
  };
}

// Printing is caught where the page adds its print frame: once the frame's document is written
// (the task that adds the frame writes it too), its print keeps what the frame shows instead.
function catchFramePrints() {
  const printed = [];
  Object.defineProperty(window, "__printed", { value: printed });
  const append = Node.prototype.appendChild;
  Node.prototype.appendChild = function appendChild(child) {
    const added = append.call(this, child);
    if (child instanceof HTMLIFrameElement) {
      queueMicrotask(() => {
        const frame = child.contentWindow;
        if (!frame) return;
        frame.print = () => {
          const doc = child.contentDocument;
          printed.push({
            title: doc.title,
            heading: doc.querySelector("h1")?.textContent ?? "",
            images: doc.images.length,
            text: doc.body.textContent,
            injected: frame.__injected === 1,
          });
        };
      });
    }
    return added;
  };
}

/** Picks `option` in the select whose trigger the locator finds. */
async function choose(page, trigger, option) {
  await trigger.click();
  await page.getByRole("option", { name: option, exact: true }).click();
  await page.getByRole("listbox").waitFor({ state: "detached" });
}

const figures = async (dialog) => ({
  calories: await dialog.getByTestId("plan-calories").innerText(),
  protein: await dialog.getByTestId("plan-protein").innerText(),
  carbs: await dialog.getByTestId("plan-carbs").innerText(),
  fat: await dialog.getByTestId("plan-fat").innerText(),
  body: await dialog.getByTestId("plan-body-line").innerText(),
});

describe("workouts page and plan generator in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addMember(server, token, memberInput("m-karim", "Karim Samy", "male", "01011112222"));
    await addMember(server, token, memberInput("m-sara", "Sara Ali", "female", "01033334444", "weight_loss"));
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  const openWorkouts = async (memberName = null) => {
    const page = await signedInPage(browser, server, "/workouts", MANAGER);
    await page.getByTestId("workouts-page").waitFor();
    if (memberName) await choose(page, page.getByTestId("workouts-member"), memberName);
    return page;
  };

  test("the generator starts from the defaults and recomputes the woman's example", async () => {
    const page = await openWorkouts();
    assert.equal(await page.getByRole("button", { name: "New training plan" }).isDisabled(), true, "no member chosen");
    assert.equal(await page.getByTestId("quick-plans").count(), 0);
    await page.getByRole("button", { name: "Personal program generator" }).click();
    const dialog = page.getByTestId("plan-generator");
    await dialog.getByText("Workout & nutrition plan generator").waitFor();
    await dialog.getByRole("button", { name: "Edit and save for the member" }).waitFor();
    // All members: no member, so no WhatsApp and an empty name.
    assert.equal(await dialog.locator("#plan-name").inputValue(), "");
    assert.equal(await dialog.getByRole("button", { name: "Send on WhatsApp" }).count(), 0);
    assert.deepEqual(await figures(dialog), {
      calories: "2,750", protein: "128 g", carbs: "389 g", fat: "76 g", body: "BMI 26.1 • Daily need 2,750 kcal • Water 2.8 L",
    });
    assert.deepEqual(await dialog.getByTestId("plan-day").evaluateAll((days) => days.map((day) => day.firstChild.textContent)), [
      "Saturday — Upper body", "Sunday — Lower body", "Tuesday — Upper body", "Wednesday — Lower body",
    ]);

    await dialog.getByRole("button", { name: "Female", exact: true }).click();
    await dialog.locator("#plan-age").fill("30");
    await dialog.locator("#plan-weight").fill("60");
    await dialog.locator("#plan-height").fill("160");
    await choose(page, dialog.locator("#plan-goal"), "Fat loss");
    await dialog.getByRole("button", { name: "Low", exact: true }).click();
    assert.deepEqual(await figures(dialog), {
      calories: "1,250", protein: "108 g", carbs: "126 g", fat: "35 g", body: "BMI 23.4 • Daily need 1,772 kcal • Water 2.1 L",
    });
    // A body no one has gives no plan: an emptied height reads 0 and is refused by name.
    await dialog.locator("#plan-height").fill("");
    assert.equal(await dialog.getByTestId("plan-refusals").innerText(), "Height must be between 100 and 250 cm");
    assert.equal(await dialog.getByTestId("plan-calories").count(), 0);
    assert.equal(await dialog.getByRole("button", { name: "Print / PDF" }).isDisabled(), true);
    await dialog.locator("#plan-height").fill("160");
    await dialog.getByTestId("plan-calories").waitFor();
    await page.context().close();
  });

  test("a quick plan is saved with its rows as typed, shown as a card, and deleted without asking", async () => {
    const page = await openWorkouts("Karim Samy");
    const section = page.getByTestId("quick-plans");
    await section.getByText("No plans for this member yet").waitFor();
    await page.getByRole("button", { name: "New training plan" }).click();
    const form = page.getByTestId("quick-plan-form");
    await form.getByLabel("Plan name").fill("Chest day");
    const rows = form.getByTestId("quick-plan-row");
    assert.equal(await rows.count(), 1);
    await rows.nth(0).getByLabel("Exercise name...").fill("Bench press");
    await rows.nth(0).getByLabel("Sets").fill("4");
    await rows.nth(0).getByLabel("Reps").fill("10");
    await rows.nth(0).getByLabel("Weight (kg)").fill("62.5");
    await form.getByRole("button", { name: "Add exercise" }).click();
    await rows.nth(1).getByLabel("Exercise name...").fill("Push-ups");
    await rows.nth(1).getByLabel("Reps").fill("15");
    // A cleared field holds no number; an untouched one keeps the blank row's 0.
    await rows.nth(1).getByLabel("Sets").fill("3");
    await rows.nth(1).getByLabel("Sets").fill("");

    const saved = await toastAfter(page, () => form.getByRole("button", { name: "Save plan" }).click());
    assert.equal(saved, "Saved\nPlan saved successfully");
    await form.waitFor({ state: "detached" });
    const card = section.getByTestId("quick-plan-card");
    await card.waitFor();
    const cardText = await card.innerText();
    assert.match(cardText, /Chest day\s+Bulking/);
    assert.match(cardText, /1\.\s+Bench press\s+Sets: 4\s+Reps: 10\s+Weight: 62\.5/);
    assert.match(cardText, /2\.\s+Push-ups\s+Sets:\s+Reps: 15\s+Weight: 0\s+Created:/);
    // The date is Egyptian Arabic in an English interface too.
    assert.match(cardText, /Created: [\u0660-\u0669]/);

    const [stored] = await invoke(server, "get_workout_plans", { token, memberId: "m-karim" });
    assert.match(stored.id, /^WKT-\d+$/);
    assert.equal(stored.goal, "muscle_gain");
    assert.deepEqual(stored.exercises.map(({ exerciseName, sets, reps, weightKg, notes }) => ({ exerciseName, sets, reps, weightKg, notes })), [
      { exerciseName: "Bench press", sets: 4, reps: 10, weightKg: 62.5, notes: "" },
      { exerciseName: "Push-ups", sets: null, reps: 15, weightKg: 0, notes: "" },
    ]);

    // The next form starts without rows.
    await page.getByRole("button", { name: "New training plan" }).click();
    assert.equal(await form.getByTestId("quick-plan-row").count(), 0);
    await form.getByRole("button", { name: "Cancel" }).click();
    await form.waitFor({ state: "detached" });

    await card.getByRole("button", { name: "Delete" }).click();
    const question = page.getByRole("alertdialog");
    assert.equal(await question.getByRole("heading").innerText(), "Delete the plan Chest day?");
    await question.getByText("Its 2 exercises are deleted with it.").waitFor();
    await question.getByRole("button", { name: "Delete" }).click();
    await section.getByText("No plans for this member yet").waitFor();
    assert.ok((await commandsSent(page)).includes("delete_workout_plan"));
    assert.deepEqual(await invoke(server, "get_workout_plans", { token, memberId: "m-karim" }), []);
    await page.context().close();
  });

  test("opened from a member's profile, the generator starts from the member and sends its text on WhatsApp", async () => {
    const page = await signedInPage(browser, server, "/members?member=m-sara", MANAGER);
    // The chat is not opened: the link the page hands over is kept instead.
    const opened = new Promise((resolve) => {
      void page.route("**/invoke/open_external", async (route) => {
        resolve(JSON.parse(route.request().postData()).url);
        await route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value: null }) });
      });
    });
    const sheet = page.getByTestId("member-profile");
    await sheet.getByRole("button", { name: "More" }).click();
    await page.getByRole("menuitem", { name: "Workout & nutrition plan" }).click();
    const dialog = page.getByTestId("plan-generator");
    await dialog.waitFor();
    assert.equal(await dialog.locator("#plan-name").inputValue(), "Sara Ali");
    assert.equal(await dialog.getByRole("button", { name: "Female", exact: true }).getAttribute("aria-pressed"), "true");
    assert.equal(await dialog.locator("#plan-goal").innerText(), "Fat loss");
    // 80 kg, 175 cm, 25 years, medium activity, less 500 kcal.
    assert.equal(await dialog.getByTestId("plan-calories").innerText(), "2,000");

    await dialog.getByRole("button", { name: "Send on WhatsApp" }).click();
    const link = new URL((await opened).replace("whatsapp://send", "https://chat.test/send"));
    assert.equal(link.searchParams.get("phone"), "201033334444");
    const lines = link.searchParams.get("text").split("\n");
    assert.match(lines[0], /^💪 \*Your personal program, Sara\* — .+$/);
    assert.equal(lines[1], "Goal: Fat loss • Level: Beginner • 4 days a week");
    assert.equal(lines[3], "🔥 Calories: *2,000* kcal a day");
    assert.equal(lines[7], "*Saturday — Upper body*");
    assert.ok(lines.includes("• Cardio: 25 minutes brisk walking on an inclined treadmill"));
    assert.equal(lines.at(-1), "✅ Log your weight and measurements with us at the zarvo every two weeks so we can track your progress");
    await page.context().close();
  });

  test("the printout takes a name as text", async () => {
    const page = await signedInPage(browser, server, "/workouts", MANAGER);
    await page.addInitScript(catchFramePrints);
    await page.reload();
    await page.getByRole("button", { name: "Personal program generator" }).click();
    const dialog = page.getByTestId("plan-generator");
    await dialog.locator("#plan-name").fill(TRICKY_NAME);
    await dialog.getByRole("button", { name: "Print / PDF" }).click();
    await page.waitForFunction(() => window.__printed.length === 1);
    const [printed] = await page.evaluate(() => window.__printed);
    assert.equal(printed.title, `${TRICKY_NAME}'s program ${localDateText(0)}`);
    assert.equal(printed.heading, `Personal program — ${TRICKY_NAME}`);
    assert.equal(printed.images, 1, "only the logo is an image");
    assert.equal(printed.injected, false);
    assert.match(printed.text, /Daily calories\s*2,750/);
    assert.match(printed.text, /BMI: 26\.1 • Basal burn: 1,774 kcal • Daily need: 2,750 kcal/);
    await page.context().close();
  });

  test("without the create permission the generator only prints", async () => {
    const coach = { fullName: "Coach Viewer", email: "coach@club.test", password: "coach-pass-1" };
    await addStaff(server, token, coach, "Coach", ["workouts:view", "members:view"]);
    const page = await signedInPage(browser, server, "/workouts", coach);
    await page.getByRole("button", { name: "Personal program generator" }).click();
    const dialog = page.getByTestId("plan-generator");
    await dialog.getByRole("button", { name: "Print / PDF" }).waitFor();
    assert.equal(await dialog.getByRole("button", { name: "Edit and save for the member" }).count(), 0);
    await page.context().close();
  });

  test("Edit and save for the member turns the plan into a program of the member's", async () => {
    const page = await openWorkouts("Karim Samy");
    await page.getByRole("button", { name: "Personal program generator" }).click();
    const dialog = page.getByTestId("plan-generator");
    assert.equal(await dialog.locator("#plan-name").inputValue(), "Karim Samy");
    await dialog.getByRole("button", { name: "Edit and save for the member" }).click();
    const editor = page.getByTestId("program-editor");
    await editor.waitFor();
    await toastAfter(page, () => editor.getByRole("button", { name: "Save program" }).click());
    await dialog.waitFor({ state: "detached" });
    await editor.waitFor({ state: "detached" });

    const [program] = await invoke(server, "get_programs", { token, memberId: "m-karim" });
    assert.equal(program.title, "General fitness program — Karim");
    assert.equal(program.weeks, 4);
    const detail = await invoke(server, "get_program", { token, id: program.id });
    const data = JSON.parse(detail.data);
    assert.deepEqual(data.body, { weight: 80, height: 175, age: 25, bmi: 26.1, tdee: 2750 });
    assert.equal(data.days.length, 4);
    // The section reloads and shows it.
    await page.getByTestId("program-card").filter({ hasText: "General fitness program — Karim" }).waitFor();
    await page.context().close();
  });

  test("the page, the quick-plan form and the generator fit the window in both languages", async () => {
    await addMember(server, token, memberInput("m-long", "Youssef Abdel-Rahman El-Sayed Mahmoud", "male", "01055555555", "muscle_gain"));
    await invoke(server, "add_workout_plan", {
      token,
      plan: {
        id: "WKT-1", memberId: "m-long", name: "Hypertrophy block — upper and lower split with long accessory work", goal: "endurance",
        exercises: [
          { exerciseName: "Incline dumbbell press with a slow negative", sets: 4, reps: 10, weightKg: 27.5 },
          { exerciseName: "Lat pulldown", sets: 3, reps: 12, weightKg: 55 },
        ],
      },
    });
    await invoke(server, "add_workout_plan", {
      token, plan: { id: "WKT-2", memberId: "m-long", name: "Legs", goal: "weight_loss", exercises: [{ exerciseName: "Squat", sets: 5, reps: 5 }] },
    });

    for (const lang of languages) {
      for (const size of windowSizes) {
        const { where, fitsWindow, noSideways, shot } = windowChecks(lang, size);
        const ar = lang === "ar";

        const page = await managerPage(browser, server, "/workouts", lang, size);
        await page.getByTestId("workouts-page").waitFor();
        assert.equal(await page.evaluate(() => document.documentElement.dir), ar ? "rtl" : "ltr");
        await choose(page, page.getByTestId("workouts-member"), "Youssef Abdel-Rahman El-Sayed Mahmoud");
        await page.getByTestId("quick-plan-card").nth(1).waitFor();
        await noSideways(page);
        const spill = await page.getByTestId("quick-plan-card").evaluateAll((cards) =>
          cards.filter((card) => card.scrollWidth > card.clientWidth).length);
        assert.equal(spill, 0, `${where}: a quick-plan card is wider than its box`);
        await shot(page, "training-workouts");

        await page.getByRole("button", { name: ar ? "خطة تمرين جديدة" : "New training plan" }).click();
        const form = page.getByTestId("quick-plan-form");
        await form.getByLabel(ar ? "اسم الخطة" : "Plan name").fill(ar ? "تضخيم صدر" : "Chest mass");
        await form.getByRole("button", { name: ar ? "ضيف تمرين" : "Add exercise" }).click();
        await form.scrollIntoViewIfNeeded();
        await noSideways(page);
        await shot(page, "training-workouts-form");

        await page.getByRole("button", { name: ar ? "مولّد البرامج الشخصية" : "Personal program generator" }).click();
        const dialog = page.getByTestId("plan-generator");
        await dialog.waitFor();
        await fitsWindow(dialog, "the generator");
        const footer = dialog.getByRole("button", { name: ar ? "ابعت على واتساب" : "Send on WhatsApp" });
        await footer.scrollIntoViewIfNeeded();
        await fitsWindow(footer, "the generator's WhatsApp button");
        const inputsSpill = await dialog.getByTestId("plan-inputs").evaluate((grid) => grid.scrollWidth > grid.clientWidth);
        assert.equal(inputsSpill, false, `${where}: the generator's inputs are wider than the dialog`);
        await shot(page, "training-workouts-generator-food");
        await dialog.evaluate((element) => element.scrollTo(0, 0));
        await shot(page, "training-workouts-generator");
        await page.context().close();
      }
    }
  });
});

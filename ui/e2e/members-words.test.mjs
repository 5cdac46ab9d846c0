// Browser test of what the desk types and reads on the members, training and messaging screens,
// in both languages: values no body or plan could have are refused by name before anything is
// sent, greyed buttons say why, an import preview marks the rows the import would refuse, and
// the texts read as whole sentences. Screens whose layout changed are shot at both window sizes.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/members-words.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, addPackage, commandsSent, invoke, launchBrowser, localDateText as dateText, openClub, screenshot,
  skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { languages, managerPage, windowChecks, windowSizes } from "./layout-support.mjs";

const usual = windowSizes[1];

function memberInput(id, fullName, phoneNumber, endDays, remainingAmount = 0) {
  return {
    id, fullName, gender: "female", phoneNumber, subscriptionPrice: 500, subscriptionStartDate: dateText(endDays - 30),
    subscriptionEndDate: dateText(endDays), packageId: "PKG-M", offerId: null, qrCode: null, photo: null,
    paidAmount: 500 - remainingAmount, remainingAmount,
  };
}

// One member per language, so that what one language's run saves never shows in the other's.
const desk = {
  ar: { id: "m-ar", fullName: "منى عادل", phone: "01011111111" },
  en: { id: "m-en", fullName: "Mona Adel", phone: "01022222222" },
};

const csv = (name, text) => ({ name, mimeType: "text/csv", buffer: Buffer.from(text, "utf8") });

/** Picks `option` in the select whose trigger the locator finds. */
async function choose(page, trigger, option) {
  await trigger.click();
  await page.getByRole("option", { name: option, exact: true }).click();
  await page.getByRole("listbox").waitFor({ state: "detached" });
}

describe("members, training and messages: plausible values and whole sentences", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addPackage(server, token, { id: "PKG-M", name: "Monthly", price: 500, durationDays: 30 });
    for (const lang of languages) {
      const { id, fullName, phone } = desk[lang];
      await addMember(server, token, memberInput(id, fullName, phone, 20, 200), "cash");
    }
    // Ends in two days: today's messages hold one renewal reminder.
    await addMember(server, token, memberInput("m-ending", "Karim Said", "01033333333", 2), "cash");
    await invoke(server, "add_trainer", {
      token, trainer: { id: "TRN-1", fullName: "Coach Hany", specialty: "", phone: "", bio: "", active: 1, createdAt: 1 },
    });
    const start = new Date();
    start.setDate(start.getDate() + 3);
    start.setHours(10, 0, 0, 0);
    await invoke(server, "add_booking", {
      token,
      booking: {
        id: "BKG-1", memberId: "m-en", trainerId: "TRN-1", bookingType: "PT", startTime: start.getTime(),
        endTime: start.getTime() + 3_600_000, status: "confirmed", createdAt: 1,
      },
    });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("the renewal refuses a negative payment and the freeze says why its buttons are grey", async () => {
    for (const lang of languages) {
      const ar = lang === "ar";
      for (const size of windowSizes) {
        const { where, fitsWindow } = windowChecks(lang, size);
        const page = await managerPage(browser, server, `/members?member=${desk[lang].id}`, lang, size);
        const sheet = page.getByTestId("member-profile");
        await sheet.getByRole("button", { name: ar ? "تجديد" : "Renew", exact: true }).click();
        const renewal = page.getByTestId("renew-dialog");
        await renewal.locator("#renew-paid").fill("-100");
        assert.equal(
          await renewal.getByTestId("renew-paid-refusal").innerText(),
          ar ? "المدفوع الآن ما ينفعش يكون بالسالب" : "Paid now can't be negative",
          where,
        );
        assert.equal(await renewal.getByRole("button", { name: ar ? "تأكيد التجديد" : "Confirm renewal" }).isDisabled(), true);
        // The carried balance reads as one sentence in either language.
        assert.match(
          await renewal.getByTestId("renew-carry").locator("..").innerText(),
          ar ? /^ترحيل المديونية القديمة \(200 (ج\.م|EGP)\) على الاشتراك الجديد$/ : /^Carry the old balance \(200 EGP\) over to the new subscription$/,
        );
        await fitsWindow(renewal, "the renewal dialog");
        await screenshot(page, `members-words-renew-${lang}-${size.width}`);
        await page.keyboard.press("Escape");
        await renewal.waitFor({ state: "detached" });

        await sheet.getByRole("button", { name: ar ? "تجميد" : "Freeze", exact: true }).click();
        const freeze = page.getByTestId("freeze-dialog");
        await freeze.getByTestId("freeze-allowance").waitFor();
        await freeze.locator("#freeze-days").fill("31");
        assert.equal(
          await freeze.getByTestId("freeze-refusal").innerText(),
          ar ? "فاضل 30 يوم تجميد بس في الاشتراك ده" : "Only 30 freeze days are left on this subscription",
          where,
        );
        assert.equal(await freeze.getByRole("button", { name: ar ? "تأكيد التجميد" : "Confirm freeze" }).isDisabled(), true);
        await fitsWindow(freeze, "the freeze dialog");
        await screenshot(page, `members-words-freeze-${lang}-${size.width}`);
        await freeze.locator("#freeze-days").fill("");
        assert.equal(
          await freeze.getByTestId("freeze-refusal").innerText(),
          ar ? "اكتب عدد أيام التجميد" : "Type the number of freeze days",
        );
        await page.context().close();
      }
    }
    assert.equal((await invoke(server, "get_member_freezes", { token, memberId: desk.en.id })).freezes.length, 0);
  });

  test("a measurement no body could have is refused by name, and the chart says which line is which", async () => {
    for (const lang of languages) {
      const ar = lang === "ar";
      const page = await managerPage(browser, server, `/members?member=${desk[lang].id}`, lang, usual);
      const sheet = page.getByTestId("member-profile");
      await sheet.getByRole("tab", { name: ar ? "القياسات" : "Measurements" }).click();
      const tab = sheet.getByTestId("measurements-tab");
      const save = tab.getByRole("button", { name: ar ? "حفظ القياس" : "Save measurement" });

      await tab.getByRole("button", { name: ar ? "قياس جديد" : "New measurement" }).click();
      await tab.locator("#measure-weightKg").fill("800");
      await tab.locator("#measure-heightCm").fill("1.8");
      assert.deepEqual(await tab.getByTestId("measurement-refusals").locator("li").allInnerTexts(), ar
        ? ["الوزن لازم يكون بين 2 و 400 كجم", "الطول لازم يكون بين 40 و 250 سم"]
        : ["Weight must be between 2 and 400 kg", "Height must be between 40 and 250 cm"]);
      assert.equal(await save.isDisabled(), true);
      assert.equal((await commandsSent(page)).includes("add_progress"), false);

      await tab.locator("#measure-weightKg").fill("80");
      await tab.locator("#measure-bodyFatPct").fill("22");
      await tab.locator("#measure-heightCm").fill("170");
      await tab.getByTestId("measurement-refusals").waitFor({ state: "detached" });
      await toastAfter(page, () => save.click());
      await tab.getByRole("button", { name: ar ? "قياس جديد" : "New measurement" }).click();
      await tab.locator("#measure-weightKg").fill("78");
      await tab.locator("#measure-bodyFatPct").fill("21");
      await toastAfter(page, () => tab.getByRole("button", { name: ar ? "حفظ القياس" : "Save measurement" }).click());

      const chart = tab.getByTestId("measurement-chart");
      await chart.locator(".recharts-legend-wrapper").waitFor();
      assert.deepEqual(
        await chart.locator(".recharts-legend-item-text").allInnerTexts(),
        ar ? ["الوزن", "الدهون %"] : ["Weight", "Fat %"],
      );
      await screenshot(page, `members-words-measurements-${lang}`);
      await page.context().close();
    }
  });

  test("the import preview marks each row the import would refuse, and offers no import while one is marked", async () => {
    const sheet = [
      "Name,Mobile,Start date,End date,Price,Paid",
      "Salma Nabil,01012345678,2026-11-01,2026-12-01,500,500",
      "Hoda Samy,01012345679,2026-11-01,2026-12-01,-500,0",
      "Nour Ali,01012345670,2026-02-30,,400,400",
    ].join("\r\n");
    for (const lang of languages) {
      const ar = lang === "ar";
      for (const size of windowSizes) {
        const { where, noSideways, fitsWindow } = windowChecks(lang, size);
        const page = await managerPage(browser, server, "/members", lang, size);
        // A Latin package name in the list starts where the Arabic ones do.
        const packageCell = page.locator('[data-testid="member-row"]').filter({ hasText: "Karim Said" }).locator("td").nth(2);
        const [packageBox, packageName] = await Promise.all([packageCell.boundingBox(), packageCell.getByText("Monthly").boundingBox()]);
        const packageGap = ar ? packageBox.x + packageBox.width - (packageName.x + packageName.width) : packageName.x - packageBox.x;
        assert.ok(packageGap < 20, `${where}: the package name starts at its cell's start (${packageGap} px away)`);
        await page.getByRole("button", { name: /^(Import|استيراد)$/ }).click();
        const dialog = page.getByTestId("member-import-dialog");
        const [chooser] = await Promise.all([page.waitForEvent("filechooser"), dialog.getByTestId("member-import-choose").click()]);
        await chooser.setFiles(csv("members.csv", sheet));
        const rows = dialog.getByTestId("member-import-row");
        await rows.first().waitFor();
        assert.deepEqual(await rows.evaluateAll((shown) => shown.map((row) => row.getAttribute("data-status"))), ["ok", "refused", "refused"]);
        assert.deepEqual(await dialog.getByTestId("member-import-reason").allInnerTexts(), ar
          ? ["السعر ما ينفعش يكون بالسالب", "تاريخ البداية مش يوم حقيقي"]
          : ["The price can't be negative", "The start date isn't a real day"], where);
        assert.equal(
          await dialog.getByTestId("member-import-refused").innerText(),
          ar ? "2 مش هيتقبل — صلّحه في الملف" : "2 can't be imported — fix them in the file",
        );
        assert.equal(await dialog.getByTestId("member-import-send").isDisabled(), true);
        // A Latin name in the Arabic table lines up with the Arabic headings.
        const cell = rows.first().locator("td").nth(1);
        const [cellBox, textBox] = await Promise.all([cell.boundingBox(), cell.locator("bdi").boundingBox()]);
        const gap = ar ? cellBox.x + cellBox.width - (textBox.x + textBox.width) : textBox.x - cellBox.x;
        assert.ok(gap < 16, `${where}: the name starts at the cell's start (${gap} px away)`);
        await fitsWindow(dialog, "the import dialog");
        await noSideways(page);
        await screenshot(page, `members-words-import-${lang}-${size.width}`);
        await page.context().close();
      }
    }
    assert.equal((await invoke(server, "get_members", { token, withPhotos: false })).length, 3, "nothing was imported");
  });

  test("today's messages, the quick plan, the plan generator and the appointment cards, in both languages", async () => {
    for (const lang of languages) {
      const ar = lang === "ar";
      const messages = await managerPage(browser, server, "/messages", lang, usual);
      // One renewal reminder, and on Saturdays the two members who owe.
      const total = new Date().getDay() === 6 ? 3 : 1;
      assert.match(
        await messages.getByTestId("todays-progress").innerText(),
        new RegExp(ar ? `^أنجزت 0 من ${total} رسالة\\s*0%$` : `^0 of ${total} messages done\\s*0%$`),
      );
      await messages.context().close();

      const workouts = await managerPage(browser, server, "/workouts", lang, usual);
      await workouts.getByTestId("workouts-page").waitFor();
      await choose(workouts, workouts.getByTestId("workouts-member"), desk[lang].fullName);
      await workouts.getByRole("button", { name: ar ? "خطة تمرين جديدة" : "New training plan" }).click();
      const form = workouts.getByTestId("quick-plan-form");
      await form.getByLabel(ar ? "اسم الخطة" : "Plan name").fill(ar ? "صدر" : "Chest");
      const row = form.getByTestId("quick-plan-row").first();
      await row.getByLabel(ar ? "المجموعات" : "Sets").fill("500");
      await row.getByLabel(ar ? "العدات" : "Reps").fill("12");
      assert.equal(
        await form.getByTestId("quick-plan-refusals").innerText(),
        ar ? "التمرين 1: المجموعات لازم تكون بين 1 و 100" : "Exercise 1: sets must be between 1 and 100",
      );
      assert.equal(await form.getByRole("button", { name: ar ? "احفظ الخطة" : "Save plan" }).isDisabled(), true);
      await form.getByTestId("quick-plan-refusals").scrollIntoViewIfNeeded();
      await screenshot(workouts, `members-words-quick-plan-${lang}`);

      await workouts.getByRole("button", { name: ar ? "مولّد البرامج الشخصية" : "Personal program generator" }).click();
      const generator = workouts.getByTestId("plan-generator");
      await generator.locator("#plan-age").fill("5");
      assert.equal(
        await generator.getByTestId("plan-refusals").innerText(),
        ar ? "السن لازم يكون بين 10 و 100 سنة" : "Age must be between 10 and 100 years",
      );
      assert.equal(await generator.getByRole("button", { name: ar ? "طباعة / PDF" : "Print / PDF" }).isDisabled(), true);
      await screenshot(workouts, `members-words-plan-generator-${lang}`);
      assert.equal((await commandsSent(workouts)).includes("add_workout_plan"), false);
      await workouts.context().close();

      for (const size of windowSizes) {
        const { where, noSideways } = windowChecks(lang, size);
        const booking = await managerPage(browser, server, "/booking", lang, size);
        const card = booking.getByTestId("booking-card").first();
        await card.waitFor();
        const start = new Date();
        start.setDate(start.getDate() + 3);
        // The card names the day with its date, in the interface's locale.
        const year = start.getFullYear() === new Date().getFullYear() ? {} : { year: "numeric" };
        const day = start.toLocaleDateString(ar ? "ar-EG" : "en-US", { weekday: "long", day: "numeric", month: "short", ...year });
        assert.equal(await card.getByTestId("booking-day").innerText(), day, where);
        const [line, times] = [await card.getByTestId("booking-when").boundingBox(), await card.getByTestId("booking-times").evaluate(
          (element) => element.scrollWidth - element.clientWidth)];
        assert.ok(line.height < 30 && times <= 1, `${where}: the day and the times fit the card's line`);
        await noSideways(booking);
        await screenshot(booking, `members-words-booking-${lang}-${size.width}`);
        await booking.context().close();
      }
    }
  });
});

// Browser tests of what the club-feature screens say before something is thrown away, what they
// refuse as typed, and what they do not offer, in Arabic and English, against zarvo-devserver:
// freeing a rented locker, deleting a class with members on it, deleting a trainer who still has
// classes, sessions and pay, the face dialog's Delete, values out of range, a desk that may only
// look at lockers, gift cards and family groups, and the churn radar's reasons.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/features-words.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, addStaff, commandsSent, invoke, launchBrowser, openClub, signedInPage, skipWithoutDevserver as skip,
  stopServers,
} from "./harness.mjs";
import { languages, managerPage, windowChecks, windowSizes, withLanguage } from "./layout-support.mjs";
import { memberInput, until } from "./messaging-support.mjs";

// A name set into an Arabic sentence is isolated from it by these two marks.
const unmarked = (text) => text.replace(/[\u2068\u2069]/g, "");
const dialogText = async (locator) => unmarked(await locator.innerText());

const tile = (page, number) => page.getByTestId("locker-tile").filter({ has: page.locator(`span.num:text-is("${number}")`) });

/** The local instant `daysAhead` days from now at 18:00. */
function evening(daysAhead) {
  const day = new Date();
  day.setDate(day.getDate() + daysAhead);
  day.setHours(18, 0, 0, 0);
  return day.getTime();
}

// Each language works on its own locker, class and trainer, since each test throws its own away.
const scenes = {
  en: { locker: "2", classTitle: "Spin", trainer: { id: "TRN-EN", fullName: "Hany Fawzy" } },
  ar: { locker: "3", classTitle: "Zumba", trainer: { id: "TRN-AR", fullName: "Samir Adel" } },
};

const words = {
  en: {
    free: "Free the locker", freeTitle: (n) => `Free locker ${n}?`,
    freeText: /^Ali Hassan has paid 2 months, up to \w+ \d+, \d{4}\. The rental ends now, and the money isn't returned\.$/,
    deleteClass: "Delete class", classTitle: (title) => `Delete the class ${title}?`, nextWeek: "Next week",
    classText: "The class has 1 booked and 1 on the waitlist; they'll be deleted with it.",
    remove: "Delete", trainerTitle: (name) => `Delete ${name}?`,
    ties: (name) => [
      `${name} still has:`,
      "• Upcoming group classes: 1 (they'll be left without a trainer)",
      "• Private sessions this month: 2",
      /^• Pay owed this month: 3,140 EGP \(it won't show in the payouts anymore\)$/,
    ],
    cancel: "Cancel", more: "More", registerFace: "Register face for check-in",
    faceTitle: "Delete Ali Hassan's face print?",
    addLockers: "Add lockers", add: "Add",
    tooMany: 'At most 501 lockers can be added at a time: narrow the range from "From number" to "To number"',
    reversed: '"To number" is less than "From number"',
    privateSession: "+ Private session", record: "Record", negativeSession: "The session amount can't be negative",
    payScheme: "Pay scheme", save: "Save", negativeSalary: "The monthly salary can't be negative",
    percent: "The commission on private sessions must be from 0 to 100%",
    newChallenge: "New challenge", target: "The target must be at least 1", endBefore: "The end date is before the start",
    lockerNumber: "Locker number", rent: "Rent the locker", renew: "Renew",
    gifts: "Gift subscriptions", noGifts: "No gifts yet", newGift: "New gift card",
    families: "Families", newGroup: "New group", edit: "Edit",
  },
  ar: {
    free: "فضّي الخزنة", freeTitle: (n) => `تفضّي خزنة ${n}؟`,
    freeText: /^Ali Hassan دافع شهرين لحد .+\. الإيجار هيخلص دلوقتي، والفلوس مش هترجع\.$/,
    deleteClass: "امسح الحصة", classTitle: (title) => `تمسح حصة ${title}؟`, nextWeek: "الأسبوع الجاي",
    classText: "الحصة فيها 1 حجز و1 في الانتظار، وهيتمسحوا معاها.",
    remove: "حذف", trainerTitle: (name) => `حذف ${name}؟`,
    ties: (name) => [
      `${name} لسه عنده:`,
      "• حصص جماعية جاية: 1 (هتفضل من غير مدرب)",
      "• حصص خاصة الشهر ده: 2",
      // The club was set up in English ("EGP"); Arabic names the pound its own way.
      /^• مستحقاته الشهر ده: 3,140 ج\.م \(مش هتظهر في المستحقات بعد كده\)$/,
    ],
    cancel: "إلغاء", more: "المزيد", registerFace: "سجّل الوش للدخول",
    faceTitle: "تمسح بصمة وش Ali Hassan؟",
    addLockers: "إضافة خزن", add: "إضافة",
    tooMany: "أقصى حاجة 501 خزنة في المرة الواحدة: صغّر المدى بين «من رقم» و«لحد رقم»",
    reversed: "«لحد رقم» أصغر من «من رقم»",
    privateSession: "+ حصة خاصة", record: "تسجيل", negativeSession: "مبلغ الحصة ما ينفعش يكون بالسالب",
    payScheme: "نظام الحساب", save: "حفظ", negativeSalary: "المرتب الشهري ما ينفعش يكون بالسالب",
    percent: "النسبة على الحصص الخاصة لازم تكون من 0 لـ 100%",
    newChallenge: "تحدي جديد", target: "عدد أيام الحضور المطلوبة لازم يكون 1 على الأقل", endBefore: "تاريخ النهاية قبل البداية",
    lockerNumber: "خزنة رقم", rent: "أجّر الخزنة", renew: "تجديد",
    gifts: "اشتراكات الهدايا", noGifts: "لسه مفيش هدايا", newGift: "كارت هدية جديد",
    families: "العائلات", newGroup: "مجموعة جديدة", edit: "تعديل",
  },
};

let browser;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  stopServers();
});

describe("what goes is named first, and out-of-range values are refused by name", { skip }, () => {
  let server;
  let token;

  before(async () => {
    ({ server, token } = await openClub(MANAGER));
    await addMember(server, token, memberInput("M-ALI", "Ali Hassan", "01011112222", 60));
    await addMember(server, token, memberInput("M-MAR", "Mariam Fouad", "01022223333", 60));
    await invoke(server, "add_lockers", { token, from: 1, to: 6, size: "small", priceMonth: 150 });
    const lockers = await invoke(server, "get_lockers", { token });
    for (const { locker } of Object.values(scenes)) {
      const { id } = lockers.find((row) => row.number === locker);
      await invoke(server, "assign_locker", { token, id, memberId: "M-ALI", months: 2, amount: 300, method: "cash" });
    }
    const trainerBase = { specialty: null, phone: null, bio: null, active: 1, createdAt: 0 };
    const saveClass = (title, trainerId, capacity) => invoke(server, "save_class", {
      token,
      class: { id: null, title, trainerId, startTs: evening(1), durationMin: 60, capacity, price: 0, note: null, repeatWeeks: 0 },
    });
    for (const { classTitle, trainer } of Object.values(scenes)) {
      await invoke(server, "add_trainer", { token, trainer: { ...trainerBase, ...trainer } });
      await invoke(server, "set_trainer_pay", { token, trainerId: trainer.id, commissionPct: 10, ptRate: 50, salary: 3000 });
      for (let session = 0; session < 2; session += 1) {
        await invoke(server, "record_pt_session", { token, trainerId: trainer.id, memberId: null, amount: 200, method: "cash", note: null });
      }
      await saveClass(`${trainer.fullName}'s circuit`, trainer.id, 10);
      // One spot: the second member waits.
      await saveClass(classTitle, null, 1);
    }
    // Stays on the payouts card after the two above are deleted.
    await invoke(server, "add_trainer", { token, trainer: { ...trainerBase, id: "TRN-KEEP", fullName: "Walid Nour" } });
    for (const row of await invoke(server, "get_classes", { token, from: evening(-1), to: evening(3) })) {
      if (row.capacity !== 1) continue;
      for (const memberId of ["M-ALI", "M-MAR"]) await invoke(server, "book_class", { token, classId: row.id, memberId });
    }
  });

  for (const lang of languages) {
    const say = words[lang];
    const scene = scenes[lang];
    const checks = windowChecks(lang, windowSizes[1]);

    test(`${lang}: freeing a rented locker names the renter and the months paid, and Cancel keeps the rental`, async () => {
      const page = await managerPage(browser, server, "/lockers", lang, windowSizes[1]);
      await tile(page, scene.locker).click();
      const detail = page.getByTestId("locker-detail");
      await detail.getByRole("button", { name: say.free }).click();
      const ask = page.getByRole("alertdialog");
      await ask.getByText(say.freeTitle(scene.locker)).waitFor();
      assert.match(unmarked(await ask.locator("p").last().innerText()), say.freeText);
      await checks.shot(page, "features-words-free-locker");
      await ask.getByRole("button", { name: say.cancel }).click();
      await ask.waitFor({ state: "detached" });
      assert.equal((await commandsSent(page)).includes("release_locker"), false);

      await detail.getByRole("button", { name: say.free }).click();
      await page.getByRole("alertdialog").getByRole("button", { name: say.free }).click();
      await until("the locker freed", async () => (await tile(page, scene.locker).getAttribute("data-status")) === "free");
      await page.context().close();
    });

    test(`${lang}: deleting a class with members on it says how many`, async () => {
      const page = await managerPage(browser, server, "/classes", lang, windowSizes[1]);
      // The class is tomorrow evening: on a Friday, the first day of the club's next week.
      if (new Date().getDay() === 5) {
        await page.getByTestId("classes-week").waitFor();
        await page.getByRole("button", { name: say.nextWeek }).click();
      }
      await page.getByTestId("class-card").filter({ hasText: scene.classTitle }).click();
      const detail = page.getByTestId("class-detail");
      await detail.getByRole("button", { name: say.deleteClass }).click();
      const ask = page.getByRole("alertdialog");
      await until("the question", async () => (await dialogText(ask)).includes(say.classTitle(scene.classTitle)));
      assert.ok((await dialogText(ask)).includes(say.classText), await dialogText(ask));
      await checks.shot(page, "features-words-delete-class");
      await ask.getByRole("button", { name: say.deleteClass }).click();
      await detail.waitFor({ state: "detached" });
      await until("the class gone", async () => (await page.getByTestId("class-card").filter({ hasText: scene.classTitle }).count()) === 0);
      await page.context().close();
    });

    test(`${lang}: deleting a trainer names the classes to come, the month's sessions and the pay owed`, async () => {
      for (const size of windowSizes) {
        const page = await managerPage(browser, server, "/trainers", lang, size);
        const card = page.getByTestId("trainer-card").filter({ hasText: scene.trainer.fullName });
        await card.getByRole("button", { name: say.remove }).click();
        const ask = page.getByRole("alertdialog");
        await ask.getByTestId("trainer-ties").waitFor();
        const lines = (await dialogText(ask.getByTestId("trainer-ties"))).split("\n").map((line) => line.trim()).filter(Boolean);
        const expected = say.ties(scene.trainer.fullName);
        assert.equal(lines.length, expected.length, lines.join(" | "));
        expected.forEach((line, i) => (line instanceof RegExp ? assert.match(lines[i], line) : assert.equal(lines[i], line)));
        assert.ok((await dialogText(ask)).includes(say.trainerTitle(scene.trainer.fullName)));
        await windowChecks(lang, size).fitsWindow(ask, "the trainer's delete question");
        await windowChecks(lang, size).shot(page, "features-words-delete-trainer");
        if (size === windowSizes[1]) {
          await ask.getByRole("button", { name: say.remove }).click();
          await card.waitFor({ state: "detached" });
        } else {
          await ask.getByRole("button", { name: say.cancel }).click();
        }
        await page.context().close();
      }
    });

    test(`${lang}: the face dialog opens with nothing Enter would delete, and its Delete asks first`, async () => {
      const page = await managerPage(browser, server, "/members?member=M-ALI", lang, windowSizes[1]);
      const sheet = page.getByTestId("member-profile");
      await sheet.getByRole("button", { name: say.more }).click();
      await page.getByRole("menuitem", { name: say.registerFace }).click();
      const dialog = page.getByTestId("face-enroll");
      await dialog.waitFor();
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("data-testid")), "face-enroll");
      await page.keyboard.press("Enter");
      await dialog.getByRole("button", { name: say.remove }).click();
      const ask = page.getByRole("alertdialog");
      await until("the question", async () => (await dialogText(ask)).includes(say.faceTitle));
      await ask.getByRole("button", { name: say.cancel }).click();
      await ask.waitFor({ state: "detached" });
      assert.equal(await dialog.isVisible(), true);
      assert.equal((await commandsSent(page)).includes("set_face_descriptor"), false);
      await page.context().close();
    });

    test(`${lang}: a locker range past the most, a negative session or salary, a percent past 100 and a bad challenge are refused by name`, async () => {
      const page = await managerPage(browser, server, "/lockers", lang, windowSizes[0]);
      await page.getByRole("button", { name: say.addLockers }).click();
      const adding = page.getByTestId("add-lockers");
      const add = adding.getByRole("button", { name: say.add, exact: true });
      await adding.locator("#lockers-to").fill("900");
      await adding.getByTestId("lockers-range-problem").getByText(say.tooMany).waitFor();
      assert.equal(await add.isDisabled(), true);
      await adding.locator("#lockers-from").fill("950");
      await adding.getByTestId("lockers-range-problem").getByText(say.reversed).waitFor();
      await windowChecks(lang, windowSizes[0]).fitsWindow(adding, "the add-lockers dialog");
      await page.keyboard.press("Escape");

      await page.goto(withLanguage(`${server.url}/trainers`, lang));
      const row = page.getByTestId("payout-row").filter({ hasText: "Walid Nour" });
      await row.getByRole("button", { name: say.privateSession }).click();
      const session = page.getByTestId("private-session");
      await session.locator("#pt-amount").fill("-50");
      await session.getByTestId("pt-amount-problem").getByText(say.negativeSession).waitFor();
      assert.equal(await session.getByRole("button", { name: say.record }).isDisabled(), true);
      await page.keyboard.press("Escape");
      await session.waitFor({ state: "detached" });

      await row.getByRole("button", { name: say.payScheme }).click();
      const scheme = page.getByTestId("pay-scheme-dialog");
      await scheme.locator("#pay-salary").fill("-1");
      await scheme.locator("#pay-commission").fill("150");
      await scheme.getByTestId("pay-salary-problem").getByText(say.negativeSalary).waitFor();
      await scheme.getByTestId("pay-commission-problem").getByText(say.percent).waitFor();
      assert.equal(await scheme.getByRole("button", { name: say.save }).isDisabled(), true);
      await page.keyboard.press("Escape");

      await page.goto(withLanguage(`${server.url}/challenges`, lang));
      await page.getByRole("button", { name: say.newChallenge }).first().click();
      const editor = page.getByTestId("challenge-editor");
      await editor.locator("#challenge-target").fill("0");
      await editor.locator("#challenge-end").fill("2020-01-01");
      await editor.getByTestId("challenge-target-problem").getByText(say.target).waitFor();
      await editor.getByTestId("challenge-end-problem").getByText(say.endBefore).waitFor();
      assert.equal(await editor.getByRole("button", { name: say.save, exact: true }).isDisabled(), true);
      await windowChecks(lang, windowSizes[0]).fitsWindow(editor, "the challenge editor");

      const sent = await commandsSent(page);
      for (const command of ["add_lockers", "record_pt_session", "set_trainer_pay", "save_challenge"]) {
        assert.equal(sent.includes(command), false, command);
      }
      await page.context().close();
    });

    test(`${lang}: a desk that may only look is offered no rent, renewal or freeing, no gift sale and no family change`, async () => {
      const looker = { fullName: `Look ${lang}`, email: `look-${lang}@club.test`, password: "strong-pass-2" };
      await addStaff(server, token, looker, `Lookers ${lang}`, ["lockers:view", "members:view", "packages:view"]);
      await invoke(server, "save_family", { token, id: null, name: `Hassan ${lang}`, discountPct: 5, memberIds: ["M-ALI"] });
      const lockers = await invoke(server, "get_lockers", { token });
      const rented = lockers.find((locker) => locker.memberId !== null) ?? lockers[0];
      if (rented.memberId === null) {
        await invoke(server, "assign_locker", { token, id: rented.id, memberId: "M-MAR", months: 1, amount: 150, method: "cash" });
      }
      const page = await signedInPage(browser, server, withLanguage("/lockers", lang), looker, { viewport: windowSizes[0] });
      const detail = page.getByTestId("locker-detail");
      for (const number of [rented.number, "6"]) {
        await tile(page, number).click();
        await detail.getByText(say.lockerNumber).waitFor();
        for (const name of [say.rent, say.renew, say.free, say.remove]) {
          assert.equal(await detail.getByRole("button", { name, exact: true }).count(), 0, `${number}: ${name}`);
        }
        assert.equal(await detail.locator("#locker-member").count(), 0);
        await windowChecks(lang, windowSizes[0]).fitsWindow(detail, "the locker dialog");
        await page.keyboard.press("Escape");
        await detail.waitFor({ state: "detached" });
      }
      assert.equal(await page.getByRole("button", { name: say.addLockers }).count(), 0);

      await page.goto(withLanguage(`${server.url}/packages`, lang));
      await page.getByRole("button", { name: say.gifts }).click();
      const gifts = page.getByTestId("gift-cards");
      await gifts.getByText(say.noGifts).waitFor();
      assert.equal(await gifts.getByRole("button", { name: say.newGift }).count(), 0);
      await page.keyboard.press("Escape");

      await page.goto(withLanguage(`${server.url}/members`, lang));
      await page.getByRole("button", { name: say.families, exact: true }).click();
      const families = page.getByTestId("families-dialog");
      await families.getByTestId("family-card").filter({ hasText: `Hassan ${lang}` }).waitFor();
      for (const name of [say.newGroup, say.edit, say.remove]) {
        assert.equal(await families.getByRole("button", { name, exact: true }).count(), 0, name);
      }
      await page.context().close();
    });
  }
});

describe("the churn radar's reasons", { skip }, () => {
  let server;
  let token;

  before(async () => {
    ({ server, token } = await openClub(MANAGER));
    // Never came, ends in two days and owes money: three reasons, the first two shown.
    await addMember(server, token, { ...memberInput("H-1", "Hala Fathy Abdelrahman", "01011112222", 2), subscriptionPrice: 500, paidAmount: 200, remainingAmount: 300 });
    await addMember(server, token, memberInput("O-1", "عمر سعيد", "01022223333", 20));
  });

  for (const lang of languages) {
    for (const size of windowSizes) {
      test(`${lang} at ${size.width}×${size.height}: every reason line is read whole`, async () => {
        // The back end words the reasons in the club's language, which the page then follows.
        await invoke(server, "set_language", { lang });
        try {
          const page = await signedInPage(browser, server, "/", MANAGER, { viewport: size });
          const reasons = page.getByTestId("churn-radar").getByTestId("churn-reasons");
          await reasons.first().waitFor();
          await reasons.first().scrollIntoViewIfNeeded();
          // Cut: clipped by its own box, or wider than it (a pixel's rounding aside).
          const lines = await reasons.evaluateAll((shown) => shown.map((line) => ({
            text: line.textContent,
            cut: getComputedStyle(line).overflow !== "visible" || line.scrollWidth > line.clientWidth + 1,
          })));
          assert.equal(lines.length, 2);
          const first = lang === "ar"
            ? "ما جاش ولا مرة من ساعة ما اشترك • اشتراكه بيخلص بعد 2 يوم"
            : "Hasn't come once since subscribing • Subscription ends in 2 days";
          assert.equal(lines[0].text, first);
          assert.deepEqual(lines.filter((line) => line.cut), []);
          await windowChecks(lang, size).noSideways(page);
          await windowChecks(lang, size).shot(page, "features-words-churn");
          await page.context().close();
        } finally {
          await invoke(server, "set_language", { lang: "en" });
        }
      });
    }
  }
});

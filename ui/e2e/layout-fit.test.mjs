// Screens at the smallest window the program allows and at the usual one, in Arabic and in
// English: nothing wider than the window, the controls a task needs inside it, and long names
// cut instead of stretching what holds them.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/layout-fit.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, addPackage, holdClock, invoke, launchBrowser, localDateText as dateText, openClub,
  signedInPage, skipWithoutDevserver as skip, stopServers,
} from "./harness.mjs";
import { boxOf, intersects, languages, managerPage, windowChecks, windowSizes, withLanguage } from "./layout-support.mjs";
import { kioskCrowdCut, noonZone } from "./layout-sweep-support.mjs";

// 230 characters, as the form accepts them.
const LONG_NAME = "Abdelrahman Mostafa Ibrahim El-Sherbiny ".repeat(6).trim().slice(0, 230);
const CLUB_NAME = "Kestrel Fitness & Wellness Center — Nasr City";
const PRODUCT_NAME = "Optimum Nutrition Gold Standard 100% Whey Protein Isolate Double Rich Chocolate 5 lb Family Size Tub";

const member = (id, fullName, extra = {}) => ({
  id, fullName, gender: "male", phoneNumber: `0100${id}0000`.slice(0, 11), subscriptionPrice: 500,
  subscriptionStartDate: dateText(-5), subscriptionEndDate: dateText(25), packageId: null, offerId: null,
  qrCode: null, photo: null, paidAmount: 500, ...extra,
});

// Six members who came today, so the kiosk's board shows all five of its rows; the first of
// them has the long name that a common four-part name is.
const regulars = [
  ["1002", "هبة الله سامح عبد العزيز محمد الدسوقي"],
  ["1003", "Karim Sami Abdelrahman Mahmoud"],
  ["1004", "عمر عادل"],
  ["1005", "Sara Nabil"],
  ["1006", "هاني فوزي"],
  ["1007", "Ali Hassan"],
];

let browser;
let club;

before(async () => {
  browser = await launchBrowser();
  club = await openClub(MANAGER);
  const { server, token } = club;
  await invoke(server, "save_branding", { token, values: { brand_app_name: CLUB_NAME } });
  await addPackage(server, token, { id: "PKG-1", name: "Monthly", price: 400, durationDays: 30 });
  await addPackage(server, token, { id: "PKG-2", name: "Quarterly", price: 1000, durationDays: 90 });
  await addPackage(server, token, { id: "PKG-3", name: "Yearly", price: 3500, durationDays: 365 });
  await addPackage(server, token, { id: "PKG-4", name: "Quarterly + Personal Training (12 sessions)", price: 12_500, durationDays: 300, sessions: 12 });
  await addMember(server, token, member("1001", LONG_NAME, { paidAmount: 200, remainingAmount: 300, qrCode: "MEM-000099" }), "cash");
  // The widest figures a row shows: a long-ended subscription with a large balance, and a session pack.
  await addMember(server, token, member("1008", "Youssef Ahmed", {
    subscriptionStartDate: dateText(-430), subscriptionEndDate: dateText(-400), subscriptionPrice: 12_500, paidAmount: 0, remainingAmount: 12_500,
  }));
  await addMember(server, token, member("1009", "Mariam Khaled", {
    packageId: "PKG-4", subscriptionPrice: 12_500, paidAmount: 12_500, subscriptionEndDate: dateText(300), sessionsTotal: 12,
  }), "cash");
  for (const [id, fullName] of regulars) {
    await addMember(server, token, member(id, fullName, { qrCode: `MEM-00${id}` }), "cash");
    await invoke(server, "log_checkin", { token, memberId: id, method: "manual" });
  }
  const trainer = { specialty: null, phone: null, bio: null, active: 1, createdAt: 0 };
  await invoke(server, "add_trainer", { token, trainer: { ...trainer, id: "TRN-1", fullName: "Hany Fawzy Abdelrahman" } });
  await invoke(server, "add_trainer", { token, trainer: { ...trainer, id: "TRN-2", fullName: "سارة نبيل" } });
  await invoke(server, "set_trainer_pay", { token, trainerId: "TRN-2", commissionPct: 10, ptRate: 0, salary: 2500 });
  await invoke(server, "add_product", {
    token,
    product: {
      id: "PRD-LONG", name: PRODUCT_NAME, category: null, price: 50, costPrice: 30, stockQuantity: 20, minStockAlert: 5,
      taxApplicable: 0, loyaltyPoints: 0, barcode: null, active: 1, createdAt: 0,
    },
  });
});

after(async () => {
  await browser?.close();
  stopServers();
});

/** Runs `check` on a fresh manager's page at `path` for every language and window size. */
async function everyWindow(path, check) {
  for (const size of windowSizes) {
    for (const lang of languages) {
      const page = await managerPage(browser, club.server, path, lang, size);
      try {
        await check(page, windowChecks(lang, size), lang);
      } finally {
        await page.context().close();
      }
    }
  }
}

/** The boxes the browser draws the element's text in, one per line piece. */
const textBoxes = (locator) =>
  locator.evaluate((element) => {
    const range = document.createRange();
    range.selectNodeContents(element);
    return [...range.getClientRects()].map(({ left, right, top, bottom }) => ({ left, right, top, bottom }));
  });

/** How many lines the element takes, from its height and its line height. */
const linesOf = (locator) =>
  locator.evaluate((element) => Math.round(element.getBoundingClientRect().height / parseFloat(getComputedStyle(element).lineHeight)));

/** Asserts `inner` lies within `outer` from side to side. */
function assertAcross(inner, outer, what) {
  assert.ok(inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5, `${what}: ${JSON.stringify(inner)} not within ${JSON.stringify(outer)}`);
}

describe("screens that fit the window", { skip }, () => {
  test("the members list keeps every row's renew button and menu inside its table, and a long name to two lines", async () => {
    await everyWindow("/members", async (page, checks, lang) => {
      const rows = page.getByTestId("member-row");
      await page.locator('[data-member-id="1001"]').waitFor();
      await checks.noSideways(page);
      const table = page.getByTestId("members-table");
      const holder = table.locator("xpath=..");
      // The table's own box does not scroll sideways either: nothing is hidden past its edge.
      const [scrollWidth, clientWidth] = await holder.evaluate((element) => [element.scrollWidth, element.clientWidth]);
      assert.equal(scrollWidth, clientWidth, `${checks.where}: the members table scrolls sideways`);
      const holderBox = await boxOf(holder);
      const renew = lang === "ar" ? "تجديد" : "Renew";
      const menu = lang === "ar" ? "إجراءات" : "Actions";
      for (const row of await rows.all()) {
        assertAcross(await boxOf(row.getByRole("button", { name: renew, exact: true })), holderBox, `${checks.where}: renew`);
        assertAcross(await boxOf(row.getByRole("button", { name: menu, exact: true })), holderBox, `${checks.where}: row menu`);
      }

      const longRow = page.locator('[data-member-id="1001"]');
      await longRow.scrollIntoViewIfNeeded();
      await checks.fitsWindow(longRow.getByRole("button", { name: renew, exact: true }), "the long name's renew button");
      await checks.fitsWindow(longRow.getByRole("button", { name: menu, exact: true }), "the long name's row menu");
      const name = longRow.locator("td").nth(1).locator("span.font-medium");
      assert.ok((await linesOf(name)) <= 2, `${checks.where}: the long name takes more than two lines`);
      assert.equal((await name.textContent()).trim(), LONG_NAME, `${checks.where}: the whole name stays in the page, for search`);
      assert.equal(await name.locator("[title]").first().getAttribute("title"), LONG_NAME, `${checks.where}: the whole name is the tip`);
      await checks.shot(page, "layout-fit-members");
    });
  });

  test("the trainers' payouts keep the private-session and pay-scheme buttons on screen", async () => {
    await everyWindow("/trainers", async (page, checks, lang) => {
      const rows = page.getByTestId("payout-row");
      await rows.nth(1).waitFor();
      await checks.noSideways(page);
      const holder = page.getByTestId("trainer-payouts").locator("xpath=..");
      const [scrollWidth, clientWidth] = await holder.evaluate((element) => [element.scrollWidth, element.clientWidth]);
      assert.equal(scrollWidth, clientWidth, `${checks.where}: the payouts scroll sideways`);
      for (const row of await rows.all()) {
        const session = row.getByRole("button", { name: lang === "ar" ? "+ حصة خاصة" : "+ Private session" });
        await session.scrollIntoViewIfNeeded();
        await checks.fitsWindow(session, "+ Private session");
        await checks.fitsWindow(row.getByRole("button", { name: lang === "ar" ? "نظام الحساب" : "Pay scheme" }), "the pay scheme button");
      }
      await checks.shot(page, "layout-fit-trainers");
    });
  });

  test("the kiosk shows its hint, its whole board and a welcome's figures without any scrolling", async () => {
    await everyWindow("/kiosk", async (page, checks, lang) => {
      await page.getByTestId("kiosk-leaderboard").locator("li").nth(4).waitFor();
      // The crowd meter comes with its own reply, and is what makes the side panel tall.
      await page.getByTestId("crowd-meter").waitFor();
      const unscrolled = () =>
        page.evaluate(() => {
          const { scrollHeight, scrollWidth } = document.scrollingElement;
          return { scrollHeight, scrollWidth, height: innerHeight, width: innerWidth };
        });
      // The meter is drawn to the room the board leaves it once both are laid out.
      await page.waitForFunction(() => document.scrollingElement.scrollHeight <= innerHeight, null, { timeout: 10_000 })
        .catch(() => undefined);
      const waiting = await unscrolled();
      assert.ok(waiting.scrollHeight <= waiting.height && waiting.scrollWidth <= waiting.width,
        `${checks.where}: the waiting kiosk scrolls: ${JSON.stringify(waiting)}`);
      await checks.fitsWindow(page.getByTestId("kiosk-clock"), "the clock");
      await checks.fitsWindow(page.getByTestId("kiosk-hint"), "the scan hint");
      for (const row of await page.getByTestId("kiosk-leaderboard").locator("li").all()) await checks.fitsWindow(row, "a board row");
      await checks.fitsWindow(page.getByTestId("crowd-meter"), "the crowd meter");
      await checks.shot(page, "layout-fit-kiosk");

      await holdClock(page);
      try {
        await page.getByTestId("kiosk-scanner").fill("99");
        await page.getByTestId("kiosk-scanner").press("Enter");
        const result = page.getByTestId("kiosk-result");
        await result.getByText(lang === "ar" ? "إجمالي زياراتك" : "Your total visits").waitFor();
        await page.waitForFunction(() => document.scrollingElement.scrollHeight <= innerHeight, null, { timeout: 10_000 })
          .catch(() => undefined);
        const welcomed = await unscrolled();
        assert.ok(welcomed.scrollHeight <= welcomed.height, `${checks.where}: the welcome makes the kiosk scroll: ${JSON.stringify(welcomed)}`);
        await checks.fitsWindow(result, "the welcome card");
        for (const label of lang === "ar" ? ["باقي في الاشتراك", "زياراتك الشهر ده", "إجمالي زياراتك"] : ["Left on subscription", "Your visits this month", "Your total visits"]) {
          await checks.fitsWindow(result.getByText(label).locator(".."), `the figure "${label}"`);
        }
        await checks.shot(page, "layout-fit-kiosk-welcome");
      } finally {
        await page.clock.resume();
      }
    });
  });

  test("the kiosk's crowd meter stands whole above its full board, at full size in the smallest window", async () => {
    for (const size of windowSizes) {
      for (const lang of languages) {
        const where = `${lang} ${size.width}×${size.height}`;
        // In a zone where it is about noon the meter names both its quiet hours and its peak.
        const page = await signedInPage(browser, club.server, withLanguage("/kiosk", lang), MANAGER, { viewport: size, timezoneId: noonZone() });
        try {
          await page.getByTestId("kiosk-leaderboard").locator("li").nth(4).waitFor();
          await page.getByTestId("crowd-peak").waitFor();
          await page.getByTestId("crowd-best-hour").first().waitFor();
          // The meter is fitted to the room the board leaves it once both are laid out.
          await page.waitForFunction(`(${kioskCrowdCut})()?.faults.length === 0`, null, { timeout: 10_000, polling: 100 })
            .catch(() => undefined);
          const meter = await page.evaluate(kioskCrowdCut);
          assert.deepEqual(meter.faults, [], `${where}: the crowd meter is cut`);
          assert.ok(meter.scale >= 0.8, `${where}: the crowd meter is drawn down to ${meter.scale} of its size`);
        } finally {
          await page.context().close();
        }
      }
    }
  });

  test("the new-member form keeps its bill and its submit button in view while the subscription is filled", async () => {
    await everyWindow("/members", async (page, checks, lang) => {
      await page.getByTestId("member-row").first().waitFor();
      await page.getByRole("button", { name: lang === "ar" ? "عضو جديد" : "New member" }).click();
      const form = page.getByTestId("member-form");
      await page.locator("#member-name").fill("Mona Adel Hassan");
      await form.getByRole("radio", { name: /^Yearly/ }).click();
      // Down to the subscription's last fields, as the desk goes through the form.
      await page.locator("#member-notes").scrollIntoViewIfNeeded();
      await page.locator("#member-notes").fill("Knee injury — light weights");
      await checks.fitsWindow(page.locator("#member-notes"), "the notes field");
      await checks.fitsWindow(page.getByTestId("member-bill").getByText(lang === "ar" ? "الإجمالي" : "Total", { exact: true }), "the bill's total");
      await checks.fitsWindow(page.getByTestId("member-balance"), "the balance");
      await checks.fitsWindow(page.getByTestId("member-form-submit"), "the submit button");
      await checks.noSideways(page);
      await checks.shot(page, "layout-fit-member-form");
    });
  });

  test("a dialog's long title wraps clear of its close button, in both directions", async () => {
    const titleClearOfClose = async (page, checks, what) => {
      const dialog = page.getByRole("dialog");
      const title = dialog.getByRole("heading").first();
      await title.waitFor();
      const close = await boxOf(dialog.getByRole("button", { name: "Close" }));
      // The room the title's text may take, whatever the words: its box within its padding.
      const room = await title.evaluate((element) => {
        const { left, right, top, bottom } = element.getBoundingClientRect();
        const style = getComputedStyle(element);
        return {
          left: left + parseFloat(style.paddingLeft), right: right - parseFloat(style.paddingRight),
          top: top + parseFloat(style.paddingTop), bottom: bottom - parseFloat(style.paddingBottom),
        };
      });
      assert.ok(!intersects(room, close), `${checks.where}: ${what}'s title may run under its close button`);
      const lines = await textBoxes(title);
      assert.ok(lines.length > 1, `${checks.where}: ${what}'s title should wrap`);
      for (const line of lines) assert.ok(!intersects(line, close), `${checks.where}: ${what}'s title runs under its close button`);
      assertAcross(await boxOf(title), await boxOf(dialog), `${checks.where}: ${what}'s title`);
    };
    await everyWindow("/members", async (page, checks, lang) => {
      const longRow = page.locator('[data-member-id="1001"]');
      await longRow.scrollIntoViewIfNeeded();
      await longRow.getByRole("button", { name: lang === "ar" ? "إجراءات" : "Actions", exact: true }).click();
      await page.getByRole("menuitem", { name: lang === "ar" ? "تعديل البيانات" : "Edit details" }).click();
      await titleClearOfClose(page, checks, "the member form");
    });
    await everyWindow("/inventory", async (page, checks, lang) => {
      await page.getByRole("button", { name: lang === "ar" ? "الكمية" : "Quantity", exact: true }).first().click();
      await titleClearOfClose(page, checks, "the stock dialog");
    });
  });

  test("the sidebar cuts a long club name at its end, in both directions", async () => {
    await everyWindow("/", async (page, checks) => {
      const name = page.getByTestId("sidebar").getByText(CLUB_NAME, { exact: true });
      await name.waitFor();
      await checks.noSideways(page);
      const cut = await name.evaluate((element) => {
        const text = element.firstChild;
        const edge = (from, to) => {
          const range = document.createRange();
          range.setStart(text, from);
          range.setEnd(text, to);
          return range.getBoundingClientRect();
        };
        const box = element.getBoundingClientRect();
        const first = edge(0, 1);
        const last = edge(text.length - 1, text.length);
        return {
          overflowing: element.scrollWidth > element.clientWidth,
          ellipsis: getComputedStyle(element).textOverflow,
          firstShown: first.left >= box.left - 0.5 && first.right <= box.right + 0.5,
          lastShown: last.left >= box.left - 0.5 && last.right <= box.right + 0.5,
        };
      });
      assert.deepEqual(cut, { overflowing: true, ellipsis: "ellipsis", firstShown: true, lastShown: false },
        `${checks.where}: the club name is not cut at its end`);
      assert.equal(await name.getAttribute("title"), CLUB_NAME, `${checks.where}: the whole club name is the tip`);
    });
  });
});

// Screens laid out in Arabic and in English at the smallest window the program allows:
// the kiosk, drop-down lists, the password fields and the attendance figures.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/rtl-layout.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, holdClock, invoke, launchBrowser, localDateText as dateText, openClub, skipWithoutDevserver as skip,
  stopServers,
} from "./harness.mjs";
import { boxOf, intersects, languages, managerPage, visitorPage, withLanguage } from "./layout-support.mjs";

const member = (id, fullName, qrCode) => ({
  id, fullName, gender: "male", phoneNumber: `0100${id}`, subscriptionPrice: 500,
  subscriptionStartDate: dateText(-5), subscriptionEndDate: dateText(25),
  packageId: null, offerId: null, qrCode, photo: null, paidAmount: 500,
});

// A member of their own scans in at the kiosk in each language.
const kioskVisitors = {
  ar: { id: "1001", code: "7", welcome: "أهلاً عمر" },
  en: { id: "1005", code: "11", welcome: "Welcome Karim" },
};

/** A club with one manual and two card visits today. */
async function clubWithVisits() {
  const club = await openClub(MANAGER);
  const { server, token } = club;
  const add = (m) => addMember(server, token, m, "cash");
  await add(member("1002", "سارة نبيل", "MEM-000008"));
  await add(member("1003", "هاني فوزي", "MEM-000009"));
  await add(member("1004", "علي حسن", "MEM-000010"));
  await invoke(server, "log_checkin", { token, memberId: "1002", method: "manual" });
  await invoke(server, "log_checkin", { token, memberId: "1003", method: "barcode" });
  await invoke(server, "log_checkin", { token, memberId: "1004", method: "kiosk" });
  return club;
}

describe("screens in both directions", { skip }, () => {
  let browser;
  let club;

  before(async () => {
    browser = await launchBrowser();
    club = await openClub(MANAGER);
    const { server, token } = club;
    const add = (m) => addMember(server, token, m, "cash");
    await add(member("1001", "عمر عادل", "MEM-000007"));
    await add(member("1005", "Karim Sami", "MEM-000011"));
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  /** The page neither scrolls sideways nor is wider than the window. */
  const sidewaysState = (page) =>
    page.evaluate(() => ({
      scrollWidth: document.scrollingElement.scrollWidth,
      clientWidth: document.scrollingElement.clientWidth,
      scrollX: window.scrollX,
      scrollLeft: document.scrollingElement.scrollLeft,
    }));

  test("the kiosk shows its clock inside the window, keeps the reader focused without scrolling, and checks a member in", async () => {
    for (const lang of languages) {
      const page = await managerPage(browser, club.server, "/kiosk", lang);
      const scanner = page.getByTestId("kiosk-scanner");
      await page.getByTestId("kiosk-clock").waitFor();
      await page.waitForFunction(() => document.activeElement?.getAttribute("data-testid") === "kiosk-scanner");
      // From here the page's timers move only when told to.
      await holdClock(page);

      const settled = async (what, content = "kiosk-clock") => {
        const state = await sidewaysState(page);
        assert.equal(state.scrollWidth, state.clientWidth, `${lang}, ${what}: page wider than the window`);
        assert.equal(state.scrollX, 0, `${lang}, ${what}: scrolled sideways`);
        assert.equal(state.scrollLeft, 0, `${lang}, ${what}: scrolled sideways`);
        const shown = await boxOf(page.getByTestId(content));
        const size = page.viewportSize();
        assert.ok(shown.left >= 0 && shown.right <= size.width && shown.top >= 0 && shown.bottom <= size.height,
          `${lang}, ${what}: ${content} is not wholly in the window (${JSON.stringify(shown)})`);
      };
      await settled("on opening");

      // The periodic refocus takes the focus back from wherever it went.
      await page.evaluate(() => document.activeElement.blur());
      await page.clock.runFor(1_600);
      assert.equal(await scanner.evaluate((el) => el === document.activeElement), true, `${lang}: refocused`);
      await settled("after the periodic refocus");
      // A press anywhere also gives it back.
      await page.getByTestId("kiosk-clock").click();
      await settled("after a press on the page");

      const visitor = kioskVisitors[lang];
      await page.keyboard.type(visitor.code);
      await page.keyboard.press("Enter");
      await page.getByTestId("kiosk-result").getByText(visitor.welcome, { exact: true }).waitFor();
      await settled("with a member's result", "kiosk-result");
      await page.context().close();
      const visits = await invoke(club.server, "get_attendance_logs", { token: club.token, memberId: visitor.id });
      assert.equal(visits.length, 1, `${lang}: the scan recorded the visit`);
    }
  });

  // Each drop-down opens its list in the page's direction, the chosen text at the start side.
  const dropDowns = [
    { screen: "season mode in the settings", path: "/settings", trigger: (page) => page.getByRole("combobox", { name: /وضع المواسم|Season mode/ }) },
    {
      screen: "copy-from in a new role",
      path: "/roles",
      trigger: async (page) => {
        await page.getByRole("button", { name: /دور جديد|New role/ }).click();
        return page.getByRole("dialog").getByRole("combobox");
      },
    },
    { screen: "offer type", path: "/offers", trigger: (page) => page.locator("#offer-type") },
  ];

  test("drop-down lists run in the page's direction", async () => {
    for (const lang of languages) {
      const expected = lang === "ar" ? "rtl" : "ltr";
      const page = await managerPage(browser, club.server, "/", lang);
      for (const { screen, path, trigger } of dropDowns) {
        await page.goto(withLanguage(`${club.server.url}${path}`, lang));
        const what = `${lang}, ${screen}`;
        const opener = await trigger(page);
        assert.equal(await opener.evaluate((el) => getComputedStyle(el).direction), expected, `${what}: the closed list`);
        await opener.click();
        const list = page.getByRole("listbox");
        await list.waitFor();
        assert.equal(await list.evaluate((el) => getComputedStyle(el).direction), expected, `${what}: the open list`);
        const option = await boxOf(list.getByRole("option").first());
        const text = await boxOf(list.getByRole("option").first().locator("span").last());
        const startGap = expected === "rtl" ? option.right - text.right : text.left - option.left;
        const endGap = expected === "rtl" ? text.left - option.left : option.right - text.right;
        assert.ok(startGap < endGap, `${what}: the option's text does not start at the ${expected === "rtl" ? "right" : "left"}`);
      }
      await page.context().close();
    }
  });

  /** The show/hide button sits in the room the field keeps free, never over the typed text. */
  async function assertButtonClearOfText(field, button, what) {
    const inner = await field.evaluate((el) => {
      const box = el.getBoundingClientRect();
      const style = getComputedStyle(el);
      const inset = (side) => parseFloat(style[`padding${side}`]) + parseFloat(style[`border${side}Width`]);
      return {
        left: box.left + inset("Left"), right: box.right - inset("Right"),
        top: box.top + inset("Top"), bottom: box.bottom - inset("Bottom"),
      };
    });
    const buttonBox = await boxOf(button);
    assert.equal(intersects(inner, buttonBox), false,
      `${what}: the button (${JSON.stringify(buttonBox)}) covers the text area (${JSON.stringify(inner)})`);
  }

  test("password fields keep their text clear of the show/hide button", async () => {
    for (const lang of languages) {
      const page = await managerPage(browser, club.server, "/users", lang);
      await page.getByRole("button", { name: /مستخدم جديد|New user/ }).click();
      const form = page.getByTestId("user-form");
      const field = form.locator("#user-password");
      await field.fill("a-long-password-here");
      const toggle = form.getByRole("button", { name: /إظهار كلمة المرور|Show password/ });
      await assertButtonClearOfText(field, toggle, `${lang}, users form`);
      await toggle.click();
      assert.equal(await field.getAttribute("type"), "text");
      await page.context().close();

      const signIn = await visitorPage(browser, club.server, "/login", lang);
      const password = signIn.locator("#password");
      await password.fill(MANAGER.password);
      await assertButtonClearOfText(password, signIn.getByRole("button", { name: /إظهار كلمة المرور|Show password/ }),
        `${lang}, sign-in page`);
      await signIn.context().close();
    }
  });

  test("the manual / card figure puts each count under its own word", async () => {
    const visited = await clubWithVisits();
    for (const lang of languages) {
      const page = await managerPage(browser, visited.server, "/attendance", lang);
      const manual = page.getByTestId("attendance-manual-count");
      const card = page.getByTestId("attendance-card-count");
      await page.getByTestId("attendance-figures").getByText(/يدوي \/ كارت|Manual \/ card/).waitFor();
      await page.waitForFunction(() => document.querySelector('[data-testid="attendance-card-count"]')?.textContent === "2");
      assert.equal(await manual.textContent(), "1");
      const [manualBox, cardBox] = [await boxOf(manual), await boxOf(card)];
      if (lang === "ar") assert.ok(manualBox.left > cardBox.right, "Arabic: the manual count stands on the right");
      else assert.ok(manualBox.right < cardBox.left, "English: the manual count stands on the left");
      await page.context().close();
    }
  });
});

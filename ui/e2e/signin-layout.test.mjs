// The sign-in and first-run page at the smallest and the usual window, in Arabic and English,
// and its greeting after a correct sign-in.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/signin-layout.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, holdClock, invoke, launchBrowser, openClub, skipWithoutDevserver as skip, startServer, stopServers,
} from "./harness.mjs";
import { intersects, languages, visitorPage, windowSizes } from "./layout-support.mjs";

const rotatingWordCount = 6;
const rotationMs = 2_200;

/**
 * Where everything of the decorative column and the form lies, with the column's entrance
 * animations finished. The logo's rings are measured through every step of their pulse.
 */
function measurePage() {
  const rectOf = (element) => {
    const { left, right, top, bottom } = element.getBoundingClientRect();
    return { left, right, top, bottom };
  };
  const column = document.querySelector('[data-testid="login-showcase"]');
  const shown = (element) => !element.closest("[aria-hidden]") && element.getClientRects().length > 0;
  const rings = [...column.querySelectorAll('[data-testid="login-logo-ring"]')];
  const ringBoxes = [];
  for (const ring of rings) {
    const animations = ring.getAnimations();
    if (animations.length === 0) ringBoxes.push(rectOf(ring));
    for (const animation of animations) {
      const { duration, delay } = animation.effect.getTiming();
      const length = typeof duration === "number" ? duration : 1_000;
      animation.pause();
      for (let step = 0; step <= 8; step++) {
        animation.currentTime = delay + (length * step) / 8;
        ringBoxes.push(rectOf(ring));
      }
      animation.play();
    }
  }
  const form = document.querySelector("form");
  return {
    window: { width: innerWidth, height: innerHeight },
    column: rectOf(column),
    // Everything readable in the column, as the eye sees it.
    parts: [...column.querySelectorAll("*")].filter(shown).map((element) => ({
      name: element.getAttribute("data-testid") ?? element.tagName.toLowerCase(),
      box: rectOf(element),
    })),
    // The column's blocks from top to bottom: logo row, headline and cards, footer.
    blocks: [...column.children].filter(shown).map(rectOf),
    ringBoxes,
    name: rectOf(column.querySelector('[data-testid="login-app-name"]')),
    tagline: rectOf(column.querySelector('[data-testid="login-tagline"]')),
    form: rectOf(form),
    languageSwitch: rectOf(document.querySelector('[data-testid="login-language"]')),
    pageHeight: document.scrollingElement.scrollHeight,
  };
}

function assertWhole(layout, what) {
  const { window, column } = layout;
  const inside = (box, outer) =>
    box.left >= outer.left - 0.5 && box.right <= outer.right + 0.5 && box.top >= outer.top - 0.5 && box.bottom <= outer.bottom + 0.5;
  const screen = { left: 0, top: 0, right: window.width, bottom: window.height };
  assert.ok(layout.pageHeight <= window.height, `${what}: the page scrolls (${layout.pageHeight} px high)`);
  assert.ok(inside(column, screen), `${what}: the column runs past the window`);
  for (const part of layout.parts) {
    assert.ok(inside(part.box, column), `${what}: ${part.name} runs out of the column (${JSON.stringify(part.box)})`);
  }
  for (let i = 1; i < layout.blocks.length; i++) {
    assert.ok(layout.blocks[i].top >= layout.blocks[i - 1].bottom, `${what}: block ${i} overlaps the one above it`);
  }
  for (const ring of layout.ringBoxes) {
    assert.equal(intersects(ring, layout.name), false, `${what}: a logo ring runs over the name`);
    assert.equal(intersects(ring, layout.tagline), false, `${what}: a logo ring runs over the tagline`);
  }
  assert.ok(inside(layout.form, screen), `${what}: the form is not wholly in the window`);
  assert.equal(intersects(layout.languageSwitch, layout.form), false, `${what}: the language switch covers the form`);
}

describe("the sign-in page", { skip }, () => {
  let browser;
  let signIn;
  let firstRun;

  before(async () => {
    browser = await launchBrowser();
    ({ server: signIn } = await openClub(MANAGER));
    firstRun = await startServer();
    await invoke(firstRun, "set_language", { lang: "en" });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("nothing of the decorative column or the form is cut or overlapped, whatever the rotating word", async () => {
    const cases = [];
    for (const viewport of windowSizes) {
      for (const lang of languages) {
        cases.push({ viewport, lang, mode: "sign-in", server: signIn, form: "login-form" });
        cases.push({ viewport, lang, mode: "first run", server: firstRun, form: "setup-form" });
      }
    }
    for (const { viewport, lang, mode, server, form } of cases) {
      const page = await visitorPage(browser, server, "/login", lang, viewport);
      await page.getByTestId(form).waitFor();
      await page.getByTestId("login-footer").waitFor();
      await holdClock(page);
      for (let word = 0; word < rotatingWordCount; word++) {
        await page.evaluate(() => Promise.all(
          document.getAnimations().filter((a) => a.effect.getTiming().iterations !== Infinity).map((a) => a.finished),
        ));
        assertWhole(await page.evaluate(measurePage), `${lang} ${mode} at ${viewport.width}×${viewport.height}, word ${word + 1}`);
        await page.clock.runFor(rotationMs);
      }
      await page.context().close();
    }
  });

  test("a correct sign-in shows Welcome on the button before the program opens", async () => {
    const page = await visitorPage(browser, signIn, "/login", "en");
    await page.getByTestId("login-form").waitFor();
    await holdClock(page);
    await page.locator("#email").fill(MANAGER.email);
    await page.locator("#password").fill(MANAGER.password);
    const submit = page.getByTestId("login-form").locator('button[type="submit"]');
    await submit.click();
    await submit.getByText("Welcome", { exact: true }).waitFor();
    assert.equal(new URL(page.url()).pathname, "/login");
    assert.equal(await submit.isDisabled(), true);
    await page.clock.runFor(650);
    await page.clock.resume();
    await page.waitForURL((url) => url.pathname === "/");
    await page.locator("aside.app-sidebar").waitFor();
    await page.context().close();
  });
});

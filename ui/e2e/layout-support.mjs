// What the layout tests share: a club past its first run, its screens in either language at
// a given window size, and measuring boxes on screen.
import assert from "node:assert/strict";
import { MANAGER, newPage, screenshot, signedInPage } from "./harness.mjs";

/** The smallest window the program allows, and the usual one. */
export const windowSizes = [
  { width: 1100, height: 680 },
  { width: 1366, height: 820 },
];

export const languages = ["ar", "en"];

/** The address in `lang`: the address's language wins over the club's for that page load. */
export const withLanguage = (url, lang) => `${url}${url.includes("?") ? "&" : "?"}lang=${lang}`;

/** The manager's page at `path` in `lang`, in a window of the given size. */
export const managerPage = (browser, server, path, lang, viewport = windowSizes[0]) =>
  signedInPage(browser, server, withLanguage(path, lang), MANAGER, { viewport });

/** A signed-out page at `path` in `lang`, in a window of the given size. */
export async function visitorPage(browser, server, path, lang, viewport = windowSizes[0]) {
  const page = await newPage(browser, { viewport });
  await page.goto(withLanguage(`${server.url}${path}`, lang));
  return page;
}

/** The box of the first element the locator finds, as the window shows it. */
export const boxOf = (locator) =>
  locator.evaluate((element) => {
    const { left, right, top, bottom } = element.getBoundingClientRect();
    return { left, right, top, bottom };
  });

export const intersects = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

/**
 * The checks of one language and window size: `where` names them in messages; `fitsWindow`
 * asserts an element lies inside the window; `noSideways` that the page does not scroll
 * sideways; `shot` saves a screenshot named `{name}-{lang}` at the usual size only.
 */
export function windowChecks(lang, size) {
  const where = `${lang} ${size.width}×${size.height}`;
  return {
    where,
    async fitsWindow(locator, what) {
      await locator.waitFor();
      const box = await boxOf(locator);
      assert.ok(box.left >= 0 && box.top >= 0 && box.right <= size.width && box.bottom <= size.height,
        `${where}: ${what} outside the window: ${JSON.stringify(box)}`);
    },
    async noSideways(page) {
      const sideways = await page.evaluate(() => document.scrollingElement.scrollWidth - document.scrollingElement.clientWidth);
      assert.equal(sideways, 0, `${where}: the page scrolls sideways`);
    },
    async shot(page, name) {
      if (size.width === windowSizes[1].width) await screenshot(page, `${name}-${lang}`);
    },
  };
}

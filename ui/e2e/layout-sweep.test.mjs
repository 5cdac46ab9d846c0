// Browser test of every page of the sidebar, and every tab of a page in tabs, in both languages
// at the smallest window the program allows and at the usual one, on a club with a few records
// of every kind: no page is wider than
// the window, and nothing in the page area scrolls sideways but a table's own scrolling body. A
// failure names each page, what overflows and by how much.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/layout-sweep.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { launchBrowser, skipWithoutDevserver as skip, stopServers } from "./harness.mjs";
import { languages, windowSizes, withLanguage } from "./layout-support.mjs";
import { layOutWholePage, sidewaysOverflow, smallClub } from "./layout-sweep-support.mjs";
import { commandsAnswered, tokenPage } from "./bigclub-support.mjs";

describe("every page of the sidebar fits the window", { skip }, () => {
  let browser;
  let club;

  before(async () => {
    // With the scroll bars a window has: they narrow the page area, at the left in Arabic.
    browser = await launchBrowser([], { scrollBars: true });
    club = await smallClub();
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  for (const lang of languages) {
    for (const size of windowSizes) {
      test(`in ${lang === "ar" ? "Arabic" : "English"} at ${size.width} × ${size.height}`, async (t) => {
        const page = await tokenPage(browser, club.server, club.token, withLanguage("/", lang), size);
        const sidebar = page.locator("aside.app-sidebar");
        await sidebar.locator("a[href='/members']").first().waitFor();
        const paths = await sidebar.locator("a[href^='/']").evaluateAll((links) => [...new Set(links.map((link) => link.getAttribute("href")))]);
        assert.ok(paths.length >= 20, `the sidebar lists the pages: ${paths.join(" ")}`);
        const failures = [];
        const check = async (where) => {
          await commandsAnswered(page);
          await page.evaluate(layOutWholePage);
          const { found, tables } = await page.evaluate(sidewaysOverflow);
          if (found.length) failures.push(`${where}:\n    ${found.join("\n    ")}`);
          for (const table of tables) t.diagnostic(`${where}: ${table} (a table's own scrolling body)`);
        };
        for (const path of paths) {
          await sidebar.locator(`a[href="${path}"]`).first().click();
          const area = page.locator(`main > div[data-path="${path}"]`);
          await area.locator("h1, h2").first().waitFor();
          await check(path);
          // A page in tabs (the reports, the cashbox, the messages) is checked on each of them.
          const tabs = area.locator('[role="tab"]:not([aria-selected="true"])');
          for (const name of await tabs.allInnerTexts()) {
            await area.getByRole("tab", { name: name.trim(), exact: true }).first().click();
            await check(`${path} › ${name.trim()}`);
          }
        }
        await page.context().close();
        assert.deepEqual(failures, [], `pages wider than the ${lang} ${size.width} × ${size.height} window:\n  ${failures.join("\n  ")}`);
      });
    }
  }
});

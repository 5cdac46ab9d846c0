// Browser test of the front desk's long lists against zarvo-devserver: a day of two thousand day
// passes and two and a half thousand leads. Each list draws only the rows in view, reaches its
// last row by scrolling its own box, and still counts every row; a very long name cuts to its
// box; and each page fits the small and the usual window in both languages.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/lists-desk.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, invoke, launchBrowser, localDateText, openClub, signedInPage, skipWithoutDevserver as skip, stopServers,
} from "./harness.mjs";
import { languages, managerPage, windowSizes } from "./layout-support.mjs";
import { checkDrawnWindow, inBatches, longName, look, noneSpills, noSideways, phoneOf, upTo } from "./lists-support.mjs";
import { memberInput } from "./messaging-support.mjs";

const flat = (text) => text.replace(/\s+/g, " ").trim();
const passCount = 2000;
const leadCount = 2500;
// A window of rows in view and a few either side; far below any list of the scene.
const drawnBound = 60;

describe("the front desk's long lists in the browser", { skip }, () => {
  let browser;
  let server;
  let token;
  let revenue = 0;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await inBatches(upTo(passCount), 16, (i) => {
      const price = 30 + (i % 5) * 10;
      revenue += price;
      const fullName = i === 7 ? longName : `Visitor ${String(i).padStart(4, "0")}`;
      return invoke(server, "add_day_pass", {
        token,
        pass: {
          fullName, phone: phoneOf(i), gender: i % 3 === 0 ? "female" : "male", price, method: "cash",
          visitDate: localDateText(0), notes: i % 10 === 0 ? `Came with a friend, ${"asked about the pool and the classes ".repeat(3)}` : null,
        },
      });
    });
    await inBatches(upTo(leadCount), 16, (i) =>
      invoke(server, "save_lead", {
        token,
        lead: {
          id: "", name: i === 11 ? longName : `Lead ${String(i).padStart(4, "0")}`, phone: phoneOf(i, "011"), status: "new",
          contacts: 0, createdAt: 0, updatedAt: 0, source: "Walk-in", nextFollowUp: localDateText(3),
          note: i % 4 === 0 ? `Asked about the yearly price ${"and wants to come with a colleague from work ".repeat(4)}` : null,
        },
      }));
    // A lead whose number is a member's shows the warning's extra line.
    await addMember(server, token, memberInput("m-match", "Matched Member", phoneOf(12, "011"), 30));
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("two thousand day passes: a window of rows is drawn, the last one is reached, and the counters and total count all", async () => {
    const listed = await invoke(server, "get_day_passes", { token, from: localDateText(0), to: localDateText(0), q: null });
    assert.equal(listed.length, passCount);
    const page = await signedInPage(browser, server, "/day-pass", MANAGER);
    const table = page.getByTestId("daypass-table");
    await table.waitFor();
    assert.equal(await table.getAttribute("role"), "table");
    assert.equal(await table.getAttribute("data-row-count"), String(passCount));
    const counters = flat(await page.getByTestId("daypass-counters").innerText());
    assert.match(counters, /^Sessions 2,000 Revenue ([\d,]+) EGP Unique visitors 2,000 /);
    assert.equal(counters.match(/Revenue ([\d,]+) EGP/)[1], revenue.toLocaleString("en-US"));
    const total = page.getByTestId("daypass-total");
    assert.equal(flat(await total.innerText()), `Total (2,000 sessions) ${revenue.toLocaleString("en-US")} EGP`);

    const rows = page.getByTestId("daypass-row");
    await noneSpills(rows, "day-pass rows");
    await checkDrawnWindow({
      rows, scroller: page.getByTestId("daypass-table-scroller"), lastText: listed.at(-1).fullName, bound: drawnBound, footer: total,
    });
    await noneSpills(rows, "day-pass rows at the end");

    // The search is the whole list's: a pass far from the rows drawn is found.
    const rowCount = () => table.getAttribute("data-row-count");
    await page.getByTestId("daypass-search").fill(listed[1500].phone);
    await rows.filter({ hasText: listed[1500].fullName }).waitFor();
    assert.equal(await rowCount(), "1");
    // A name of 230 letters is cut in its cell, whole on hover, and the row keeps its height.
    await page.getByTestId("daypass-search").fill("Abdel-Rahman");
    await rows.filter({ hasText: "Abdel-Rahman" }).waitFor();
    assert.equal(await rowCount(), "1");
    assert.equal(await rows.first().getByRole("cell").first().getAttribute("title"), longName);
    await noneSpills(rows, "the long name's row");
    await page.context().close();
  });

  test("two and a half thousand leads: a window of rows, the last one reached, and every tab counts the whole list", async () => {
    const all = await invoke(server, "get_leads", { token });
    assert.equal(all.length, leadCount);
    const page = await signedInPage(browser, server, "/leads", MANAGER);
    const list = page.getByTestId("leads-list");
    await list.waitFor();
    assert.equal(await list.getAttribute("data-row-count"), String(leadCount));
    const active = page.getByTestId("leads-bar").getByRole("button", { name: /^All active/ });
    assert.equal(await active.getAttribute("aria-pressed"), "true");
    assert.match(flat(await active.innerText()), new RegExp(`${leadCount.toLocaleString("en-US")}$`));

    const rows = page.getByTestId("lead-row");
    // Every lead has the same date, so the list keeps the order read: newest change first.
    await checkDrawnWindow({ rows, scroller: page.getByTestId("leads-scroller"), lastText: all.at(-1).name, bound: drawnBound });
    await noneSpills(rows, "lead rows");

    await page.getByTestId("leads-search").fill(phoneOf(12, "011"));
    await page.waitForFunction(() => document.querySelector('[data-testid="leads-list"]')?.getAttribute("data-row-count") === "1");
    await rows.first().getByTestId("lead-member-match").waitFor();
    await noneSpills(rows, "a lead row with the member warning");
    await page.getByTestId("leads-search").fill("Abdel-Rahman");
    const long = rows.filter({ hasText: "Abdel-Rahman" });
    assert.equal(await long.locator("span[dir=auto]").first().getAttribute("title"), longName);
    await noneSpills(rows, "the long name's row");
    await page.context().close();
  });

  for (const lang of languages) {
    test(`both lists fit the small and the usual window in ${lang}`, async () => {
      for (const size of windowSizes) {
        const where = `${lang} ${size.width}×${size.height}`;
        const passes = await managerPage(browser, server, "/day-pass", lang, size);
        await passes.getByTestId("daypass-row").first().waitFor();
        await noSideways(passes, where, passes.getByTestId("daypass-table-scroller"));
        await noneSpills(passes.getByTestId("daypass-row"), `${where}: day-pass rows`);
        await look(passes, `lists-daypass-${lang}-${size.width}`);
        await passes.context().close();

        const leads = await managerPage(browser, server, "/leads", lang, size);
        await leads.getByTestId("lead-row").first().waitFor();
        await noSideways(leads, where, leads.getByTestId("leads-scroller"));
        await noneSpills(leads.getByTestId("lead-row"), `${where}: lead rows`);
        await look(leads, `lists-leads-${lang}-${size.width}`);
        await leads.context().close();
      }
    });
  }
});

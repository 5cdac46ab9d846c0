// Browser test of the WhatsApp messages page against zarvo-devserver: its four tabs, a template
// written, changed and deleted, a quick campaign that opens three chats one after the other and
// logs them, today's messages opened with F7 from inside a field, and the look of the page, the
// template editor, the composer and today's dialog in both languages at the smallest window.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/messaging-page.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, invoke, launchBrowser, openClub, screenshot, signedInPage, skipWithoutDevserver as skip,
  stopServers, toastAfter,
} from "./harness.mjs";
import { memberInput, until } from "./messaging-support.mjs";
import { languages, managerPage, windowSizes } from "./layout-support.mjs";

const smallest = windowSizes[0];

describe("WhatsApp messages page in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    // Three members ending in two days: the ending-soon campaign and today's renewal group.
    await addMember(server, token, memberInput("m-1", "Karim Samy", "01011112222", 2));
    await addMember(server, token, memberInput("m-2", "Sara Ali", "01033334444", 2));
    await addMember(server, token, memberInput("m-3", "Omar Hany", "01055556666", 2));
    // Unreachable by WhatsApp: in no campaign.
    await addMember(server, token, memberInput("m-4", "Short Phone", "0101234", 2));
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("a template is written, changed and deleted, and the chips and search narrow the list", async () => {
    const page = await signedInPage(browser, server, "/messages", MANAGER);
    await page.getByTestId("messages-page").waitFor();
    await page.getByRole("tab", { name: /^Today's messages \(3\)$/ }).waitFor();
    const templatesTab = page.getByRole("tab", { name: /^Templates \(\d+\)$/ });
    const shipped = Number((await templatesTab.innerText()).match(/\d+/)[0]);
    assert.ok(shipped > 0, "the shipped templates are listed");
    await templatesTab.click();

    // The renewal chip with a search text keeps only renewal templates holding that text.
    await page.getByRole("button", { name: "⏰ Renewal reminders" }).click();
    await page.getByLabel("Search templates...").fill("{end_date}");
    const cards = page.getByTestId("template-card");
    await cards.first().waitFor();
    for (const card of await cards.all()) {
      assert.match(await card.innerText(), /Renewal reminders • built-in/);
      assert.match(await card.innerText(), /\{end_date\}/);
    }
    await page.getByLabel("Search templates...").fill("no template says this");
    await page.getByText("No templates").waitFor();
    await page.getByLabel("Search templates...").fill("");
    await page.getByRole("button", { name: "All", exact: true }).click();

    await page.getByRole("button", { name: "New template" }).click();
    const editor = page.getByTestId("template-editor");
    await editor.getByRole("heading", { name: "New template" }).waitFor();
    const save = editor.getByRole("button", { name: "Save" });
    assert.equal(await save.isDisabled(), true, "nothing to save yet");
    await editor.getByLabel("Title").fill("Closing notice");
    await editor.getByTestId("template-body").fill("Hi ");
    await editor.getByRole("button", { name: "First name" }).click();
    assert.equal(await editor.getByTestId("template-body").inputValue(), "Hi {first_name}");
    assert.equal(await toastAfter(page, () => save.click()), "Template saved");
    await editor.waitFor({ state: "detached" });
    await page.getByRole("tab", { name: `Templates (${shipped + 1})` }).waitFor();
    const mine = cards.filter({ hasText: "Closing notice" });
    assert.match(await mine.innerText(), /Custom templates • custom/);

    await mine.getByRole("button", { name: "Edit" }).click();
    await editor.getByRole("heading", { name: "Edit template" }).waitFor();
    assert.equal(await editor.getByLabel("Title").inputValue(), "Closing notice");
    await editor.getByLabel("Title").fill("Closing notice for the holiday");
    await toastAfter(page, () => editor.getByRole("button", { name: "Save" }).click());
    await cards.filter({ hasText: "Closing notice for the holiday" }).waitFor();
    await page.getByRole("tab", { name: `Templates (${shipped + 1})` }).waitFor();

    await cards.filter({ hasText: "Closing notice for the holiday" }).getByRole("button", { name: "Delete" }).click();
    const confirm = page.getByRole("alertdialog");
    await confirm.getByText('Delete template "Closing notice for the holiday"?').waitFor();
    await confirm.getByRole("button", { name: "Delete" }).click();
    await page.getByRole("tab", { name: `Templates (${shipped})` }).waitFor();
    assert.equal(await cards.filter({ hasText: "Closing notice for the holiday" }).count(), 0);
    await page.context().close();
  });

  test("a campaign opens three chats one by one and the send log shows them", async () => {
    const page = await signedInPage(browser, server, "/messages", MANAGER);
    await page.getByRole("tab", { name: "Quick campaigns" }).click();
    const campaign = page.getByTestId("campaign-expiring");
    assert.equal(await campaign.getByTestId("campaign-count").innerText(), "3");
    assert.equal(await page.getByTestId("campaign-recently_expired").getByRole("button", { name: "Start the campaign" }).isDisabled(), true);
    await campaign.getByRole("button", { name: "Start the campaign" }).click();

    const composer = page.getByTestId("composer");
    await composer.getByTestId("composer-start").click();
    const linksBefore = server.links.length;
    for (let opened = 1; opened <= 3; opened += 1) {
      await composer.getByTestId("composer-open-next").click();
      await until(`chat ${opened}`, () => server.links.length === linksBefore + opened);
    }
    const links = server.links.slice(linksBefore);
    // One chat for each member, in the list's order, whatever that order is.
    assert.deepEqual(links.map((link) => link.match(/phone=(\d+)/)?.[1]).sort(), ["201011112222", "201033334444", "201055556666"]);
    await composer.getByTestId("composer-finished").waitFor();
    // The log is written beside the chats; the page reads it when the composer closes.
    await until("three logged rows", async () => (await invoke(server, "get_message_logs", { token, limit: 10 })).length === 3);
    await composer.getByTestId("composer-finished").getByRole("button", { name: "Close" }).click();
    await composer.waitFor({ state: "detached" });

    await page.getByTestId("messages-page").getByText("3 messages sent today").waitFor();
    await page.getByRole("tab", { name: "Send log" }).click();
    const rows = page.getByTestId("send-log-row");
    await rows.nth(2).waitFor();
    assert.equal(await rows.count(), 3);
    const names = await rows.evaluateAll((all) => all.map((row) => row.querySelectorAll("[role=cell]")[1].innerText.split("\n")[0]).sort());
    assert.deepEqual(names, ["Karim Samy", "Omar Hany", "Sara Ali"]);
    // Today's group of those members now reads done.
    await page.getByRole("tab", { name: "Today's messages (0)" }).click();
    assert.equal(await page.getByTestId("todays-group-ending").getByRole("button", { name: "Done" }).isDisabled(), true);
    await page.context().close();
  });

  test("a log row without a template reads Custom", async () => {
    await invoke(server, "log_messages", { token, entries: [{ memberId: "m-1", memberName: "Karim Samy", phone: "01011112222", body: "Free text" }] });
    const page = await signedInPage(browser, server, "/messages", MANAGER);
    await page.getByRole("tab", { name: "Send log" }).click();
    const row = page.getByTestId("send-log-row").filter({ hasText: "Free text" });
    assert.equal(await row.getByRole("cell").nth(2).innerText(), "Custom");
    await page.context().close();
  });

  test("F7 opens today's messages while typing in a field, and Escape gives the field its focus back", async () => {
    const page = await signedInPage(browser, server, "/messages", MANAGER);
    await page.getByRole("tab", { name: /^Templates/ }).click();
    const search = page.getByLabel("Search templates...");
    await search.click();
    await page.keyboard.press("F7");
    const dialog = page.getByTestId("todays-messages-dialog");
    await dialog.getByText("Review the prepared messages before sending.").waitFor();
    await dialog.getByTestId("todays-group-ending").waitFor();
    // The club sends chat by chat: there is no sending everything at once.
    assert.equal(await dialog.getByTestId("todays-send-all").count(), 0);
    // F7 again inside the open dialog changes nothing: focus still goes back to the field.
    await page.keyboard.press("F7");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await page.waitForFunction(() => document.activeElement?.getAttribute("aria-label") === "Search templates...");
    await page.context().close();
  });

  test("the page's tabs, the template editor, the composer and today's dialog, in both languages", async () => {
    for (const lang of languages) {
      const ar = lang === "ar";
      // The club's own language, so the shipped templates are shown in it as a club would see them.
      await invoke(server, "set_language", { lang });
      const page = await managerPage(browser, server, "/messages", lang, smallest);
      await page.getByTestId("todays-panel").waitFor();
      await screenshot(page, `messages-today-${lang}`);
      await page.getByRole("tab", { name: ar ? "حملات سريعة" : "Quick campaigns" }).click();
      await page.getByTestId("campaign-expiring").waitFor();
      await screenshot(page, `messages-campaigns-${lang}`);
      await page.getByRole("tab", { name: ar ? /^القوالب/ : /^Templates/ }).click();
      await page.getByTestId("template-card").first().waitFor();
      await screenshot(page, `messages-templates-${lang}`);
      await page.getByRole("tab", { name: ar ? "سجل الإرسال" : "Send log" }).click();
      await page.getByTestId("send-log-table").waitFor();
      await screenshot(page, `messages-log-${lang}`);

      await page.getByRole("tab", { name: ar ? /^القوالب/ : /^Templates/ }).click();
      await page.getByRole("button", { name: ar ? "قالب جديد" : "New template" }).click();
      await page.getByTestId("template-editor").waitFor();
      await screenshot(page, `messages-template-editor-${lang}`);
      await page.keyboard.press("Escape");
      await page.getByTestId("template-editor").waitFor({ state: "detached" });

      await page.getByRole("tab", { name: ar ? "حملات سريعة" : "Quick campaigns" }).click();
      await page.getByTestId("campaign-expiring").getByRole("button").click();
      const composer = page.getByTestId("composer");
      await composer.getByTestId("composer-template").first().waitFor();
      await screenshot(page, `messages-composer-${lang}`);
      await composer.getByTestId("composer-tab-plan").click();
      await screenshot(page, `messages-composer-plan-${lang}`);
      await composer.getByTestId("composer-tab-templates").click();
      await composer.getByTestId("composer-start").click();
      await composer.getByTestId("composer-sending").waitFor();
      await screenshot(page, `messages-composer-sending-${lang}`);
      await page.keyboard.press("Escape");
      await composer.waitFor({ state: "detached" });

      await page.getByTestId("todays-messages-button").click();
      await page.getByTestId("todays-messages-dialog").getByTestId("todays-panel").waitFor();
      await screenshot(page, `messages-todays-dialog-${lang}`);
      await page.context().close();
    }
    await invoke(server, "set_language", { lang: "en" });
  });
});

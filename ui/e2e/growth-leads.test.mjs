// Browser test of the leads page against zarvo-devserver: a lead recorded from the quick address
// and signed up through the member form; a WhatsApp follow-up that records the contact; the
// follow-ups due today; a lead given up on and deleted; a desk that may only look; and the page
// and its dialogs in both languages at the small and the usual window.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/growth-leads.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, addPackage, addStaff, invoke, launchBrowser, localDateText, openClub, screenshot, signedInPage,
  skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { boxOf, managerPage } from "./layout-support.mjs";
import { memberInput, until } from "./messaging-support.mjs";

const toastLines = (text) => text.split("\n").map((line) => line.trim()).filter(Boolean);
const chatText = (link) => new URL(link.replace("whatsapp://", "https://x/")).searchParams.get("text") ?? "";
const dayMonth = (dateText) => new Intl.DateTimeFormat("en-US", { day: "numeric", month: "short" }).format(new Date(`${dateText}T12:00`));

/** A lead as the editor sends it; `patch` sets what differs. */
const leadInput = (patch) => ({ id: "", name: "", phone: "", status: "new", contacts: 0, createdAt: 0, updatedAt: 0, ...patch });

describe("the leads page in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addPackage(server, token, { id: "PKG-M", name: "Monthly", price: 1000, durationDays: 30 });
    await invoke(server, "generate_qr_codes", { token, count: 3, batchId: "Desk", format: "qr" });
    await addMember(server, token, memberInput("m-sara", "Sara Nabil", "01012345678", 30));
    await invoke(server, "save_template", {
      token,
      template: { id: "", category: "lead", title: "Price follow-up", body: "Hi {first_name}, {zarvo_name} offer ends {end_date}", isSystem: false, createdAt: 0 },
    });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  const leads = () => invoke(server, "get_leads", { token });
  const leadNamed = async (name) => (await leads()).find((lead) => lead.name === name);
  const addLead = (patch) => invoke(server, "save_lead", { token, lead: leadInput(patch) });
  const rowOf = (page, name) => page.getByTestId("lead-row").filter({ hasText: name });
  const tabOf = (page, label) => page.getByTestId("leads-bar").getByRole("button", { name: new RegExp(`^${label}`) });

  async function rowMenu(page, name, item) {
    await rowOf(page, name).getByRole("button", { name: "Actions" }).click();
    await page.getByRole("menuitem", { name: item, exact: true }).click();
  }

  test("a lead from the quick address is saved, signed up through the member form, and shows Subscribed ✓", async () => {
    const page = await signedInPage(browser, server, "/leads?new=1", MANAGER);
    const editor = page.getByTestId("lead-editor");
    await editor.getByRole("heading", { name: "New lead" }).waitFor();
    assert.equal(new URL(page.url()).search, "", "the request leaves the address");
    assert.equal(await editor.getByRole("button", { name: "Tomorrow" }).getAttribute("aria-pressed"), "true");
    assert.equal(await editor.locator("#lead-next").inputValue(), localDateText(1));

    await editor.locator("#lead-name").fill("Karim Adel");
    // Sara's digits, typed with blanks: a warning, not a refusal.
    await editor.locator("#lead-phone").fill("010 1234 5678");
    await editor.getByText("⚠️ Registered as a member: Sara Nabil").waitFor();
    await editor.locator("#lead-phone").fill("0109 999 8888");
    await editor.getByTestId("lead-editor-member-match").waitFor({ state: "detached" });
    await editor.getByRole("combobox", { name: "Interested in which package?" }).click();
    await page.getByRole("option", { name: "Monthly" }).click();
    await editor.getByRole("button", { name: "In 3 days" }).click();
    assert.equal(await editor.locator("#lead-next").inputValue(), localDateText(3));
    await editor.locator("#lead-note").fill("Mornings only");
    await screenshot(page, "growth-lead-editor-en");

    assert.deepEqual(toastLines(await toastAfter(page, () => editor.getByRole("button", { name: "Save" }).click())), [
      "Lead saved ✅", "They'll show up in today's follow-ups on the due date",
    ]);
    await editor.waitFor({ state: "detached" });
    const row = rowOf(page, "Karim Adel");
    await row.waitFor();
    const rowText = await row.innerText();
    for (const part of ["New", "• Walk-in", "0109 999 8888", "• Interested in Monthly", "• Mornings only", dayMonth(localDateText(3))]) {
      assert.ok(rowText.includes(part), `${part} in ${rowText}`);
    }
    assert.doesNotMatch(rowText, /Overdue|Today —/);
    const stored = await leadNamed("Karim Adel");
    assert.deepEqual(
      [stored.phone, stored.source, stored.interest, stored.status, stored.nextFollowUp, stored.note, stored.userName],
      ["0109 999 8888", "Walk-in", "PKG-M", "new", localDateText(3), "Mornings only", MANAGER.fullName],
    );

    await row.getByRole("button", { name: "Signed up" }).click();
    const form = page.getByTestId("member-form");
    await form.waitFor();
    await page.waitForFunction(() => document.querySelector("#member-name")?.value === "Karim Adel");
    assert.equal(await form.locator("#member-phone").inputValue(), "0109 999 8888");
    assert.match(toastLines(await toastAfter(page, () => form.getByTestId("member-form-submit").click()))[0], /Member registered successfully/);
    await form.waitFor({ state: "detached" });

    const won = await leadNamed("Karim Adel");
    const joined = (await invoke(server, "get_members", { token, withPhotos: false })).find((member) => member.fullName === "Karim Adel");
    assert.deepEqual([won.status, won.memberId, won.nextFollowUp], ["won", joined.id, null]);

    await page.goto(`${server.url}/leads`);
    await tabOf(page, "Signed up").click();
    const wonRow = rowOf(page, "Karim Adel");
    await wonRow.getByTestId("lead-status").getByText("Subscribed ✓").waitFor();
    assert.equal(await wonRow.getByRole("button", { name: "Signed up" }).count(), 0);
    assert.equal(await wonRow.getByRole("button", { name: "Message" }).count(), 0);
    await wonRow.getByRole("button", { name: "Open the member's profile" }).click();
    await page.getByRole("dialog").getByText("Karim Adel").first().waitFor();
    await page.context().close();
  });

  test("a follow-up opens the chat with the filled template and records the contact", async () => {
    await addLead({ name: "Omar Said Fathy", phone: "01011112222" });
    const page = await signedInPage(browser, server, "/leads", MANAGER);
    const row = rowOf(page, "Omar Said Fathy");
    await row.getByText("No date").waitFor();
    await row.getByRole("button", { name: "Message" }).click();
    const dialog = page.getByTestId("lead-follow-up");
    await dialog.getByRole("heading", { name: "Message to Omar Said Fathy" }).waitFor();

    const firstLead = (await invoke(server, "get_templates", { token })).find((template) => template.category === "lead");
    const filled = firstLead.body.replaceAll("{first_name}", "Omar").replaceAll("{name}", "Omar Said Fathy").replaceAll("{zarvo_name}", "Kestrum");
    const message = dialog.getByTestId("lead-message");
    await until("the first lead template", async () => (await message.inputValue()) === filled);
    await dialog.getByTestId("lead-templates").getByRole("button", { name: "Price follow-up" }).click();
    assert.equal(await message.inputValue(), "Hi Omar, Kestrum offer ends {end_date}");
    assert.equal(await dialog.getByRole("button", { name: "In 2 days" }).getAttribute("aria-pressed"), "true");

    const send = dialog.getByRole("button", { name: "Open WhatsApp and send" });
    await message.fill("   ");
    assert.equal(await send.isDisabled(), true, "nothing to send");
    await message.fill("Hi Omar, still thinking about it?");
    await dialog.getByRole("button", { name: "In a week" }).click();
    await screenshot(page, "growth-lead-followup-en");

    const linksBefore = server.links.length;
    await send.click();
    const link = await until("the chat link", () => server.links[linksBefore]);
    assert.ok(link.startsWith("whatsapp://send?phone=201011112222&text="), link);
    assert.equal(chatText(link), "Hi Omar, still thinking about it?");
    await dialog.waitFor({ state: "detached" });
    await row.getByTestId("lead-status").getByText("Contacted").waitFor();
    await row.getByText(/^Contacted once • /).waitFor();
    const touched = await leadNamed("Omar Said Fathy");
    assert.deepEqual([touched.status, touched.contacts, touched.nextFollowUp], ["contacted", 1, localDateText(7)]);
    await page.context().close();
  });

  test("the page opens on today's follow-ups, overdue first, and a lost lead is never due", async () => {
    await addLead({ name: "Hany Today", phone: "01022223333", status: "contacted", nextFollowUp: localDateText(0) });
    await addLead({ name: "Mai Overdue", phone: "01033334444", nextFollowUp: localDateText(-2) });
    await addLead({ name: "Lost Long Ago", phone: "01044445555", status: "lost", nextFollowUp: localDateText(-5) });
    const page = await signedInPage(browser, server, "/leads", MANAGER);
    const dueTab = tabOf(page, "Today's follow-ups");
    await page.getByTestId("lead-row").first().waitFor();
    assert.equal(await dueTab.getAttribute("aria-pressed"), "true");
    assert.match(await dueTab.innerText(), /2$/);
    assert.deepEqual(await page.getByTestId("lead-row").evaluateAll((rows) => rows.map((row) => row.querySelector("span[dir=auto]").textContent)),
      ["Mai Overdue", "Hany Today"]);
    const overdue = rowOf(page, "Mai Overdue").getByTestId("lead-next-date").locator("div").first();
    assert.match(await overdue.innerText(), new RegExp(`^Overdue —\\s*${dayMonth(localDateText(-2))}$`));
    assert.match(await overdue.getAttribute("class"), /text-red-500/);
    const dueToday = rowOf(page, "Hany Today").getByTestId("lead-next-date").locator("div").first();
    assert.match(await dueToday.innerText(), new RegExp(`^Today —\\s*${dayMonth(localDateText(0))}$`));
    assert.match(await dueToday.getAttribute("class"), /text-amber-500/);
    await page.getByText("Message them now").waitFor();

    // A search across all active leads, by part of the number.
    await tabOf(page, "All active").click();
    await page.getByTestId("leads-search").fill("2223333");
    await until("one row", async () => (await page.getByTestId("lead-row").count()) === 1);
    await rowOf(page, "Hany Today").waitFor();
    await page.getByTestId("leads-search").fill("nobody");
    await page.getByText("No leads here").waitFor();
    await page.context().close();
  });

  test("a lead given up on takes a reason, comes back, and is deleted", async () => {
    await addLead({ name: "Nada Lost", phone: "01055556666", nextFollowUp: localDateText(4) });
    const page = await signedInPage(browser, server, "/leads", MANAGER);
    await tabOf(page, "All active").click();
    await rowOf(page, "Nada Lost").waitFor();

    // Cancelling the editor changes nothing.
    await rowMenu(page, "Nada Lost", "Not interested");
    let editor = page.getByTestId("lead-editor");
    await editor.getByRole("heading", { name: "Edit Nada Lost" }).waitFor();
    assert.equal(await editor.getByRole("button", { name: "Not interested" }).getAttribute("aria-pressed"), "true");
    await editor.getByRole("button", { name: "Cancel" }).click();
    await editor.waitFor({ state: "detached" });
    assert.equal((await leadNamed("Nada Lost")).status, "new");

    await rowMenu(page, "Nada Lost", "Not interested");
    editor = page.getByTestId("lead-editor");
    await editor.getByTestId("lead-lost-reasons").getByRole("button", { name: "Price" }).click();
    assert.deepEqual(toastLines(await toastAfter(page, () => editor.getByRole("button", { name: "Save" }).click())), ["Updated"]);
    let stored = await leadNamed("Nada Lost");
    assert.deepEqual([stored.status, stored.lostReason, stored.nextFollowUp], ["lost", "Price", null]);
    await tabOf(page, "Not interested").click();
    await rowOf(page, "Nada Lost").getByText("• Reason: Price").waitFor();

    await rowMenu(page, "Nada Lost", "Back to follow-up");
    await tabOf(page, "All active").click();
    await rowOf(page, "Nada Lost").getByTestId("lead-status").getByText("Contacted").waitFor();
    stored = await leadNamed("Nada Lost");
    assert.deepEqual([stored.status, stored.lostReason, stored.nextFollowUp], ["contacted", null, localDateText(1)]);

    await rowMenu(page, "Nada Lost", "Delete");
    const confirm = page.getByRole("alertdialog");
    await confirm.getByText("Delete Nada Lost?").waitFor();
    await confirm.getByRole("button", { name: "Delete" }).click();
    await rowOf(page, "Nada Lost").waitFor({ state: "detached" });
    assert.equal(await leadNamed("Nada Lost"), undefined);

    // Deleted from another desk meanwhile: the refusal is shown and the list read again.
    const goneId = await addLead({ name: "Gone Elsewhere", phone: "01066667777" });
    await page.reload();
    await tabOf(page, "All active").click();
    await rowOf(page, "Gone Elsewhere").waitFor();
    await invoke(server, "delete_lead", { token, id: goneId });
    await rowMenu(page, "Gone Elsewhere", "Delete");
    const refused = await toastAfter(page, () => page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click());
    assert.deepEqual(toastLines(refused), ["Error", "Lead not found"]);
    await rowOf(page, "Gone Elsewhere").waitFor({ state: "detached" });

    // The frame's quick action opens the editor on this page too.
    await page.getByRole("button", { name: "Quick action" }).click();
    await page.getByRole("menuitem", { name: "Lead (asked about prices)" }).click();
    await page.getByTestId("lead-editor").getByRole("heading", { name: "New lead" }).waitFor();
    await page.context().close();
  });

  test("a desk that may only look gets no editor from the address and no row actions", async () => {
    const viewer = { fullName: "Reda Desk", email: "reda@club.test", password: "desk-pass-1" };
    await addStaff(server, token, viewer, "Lead viewer", ["leads:view"]);
    const page = await signedInPage(browser, server, "/leads?new=1", viewer);
    await rowOf(page, "Hany Today").waitFor();
    assert.equal(await page.getByTestId("lead-editor").count(), 0);
    assert.equal(await page.getByRole("button", { name: "New lead" }).count(), 0);
    for (const name of ["Message", "Signed up", "Actions"]) {
      assert.equal(await rowOf(page, "Hany Today").getByRole("button", { name }).count(), 0, name);
    }
    await page.context().close();
  });

  test("a tab picked while the list is on its way stays picked when follow-ups are due", async () => {
    const dueId = await addLead({ name: "Dina Due", phone: "01077778888", nextFollowUp: localDateText(0) });
    const laterId = await addLead({ name: "Layla Later", phone: "01077779999", nextFollowUp: localDateText(5) });
    const page = await signedInPage(browser, server, "/leads", MANAGER);
    // Left alone, the page opens on the follow-ups due today.
    await rowOf(page, "Dina Due").waitFor();
    assert.equal(await tabOf(page, "Today's follow-ups").getAttribute("aria-pressed"), "true");

    // The list's first read is held back while the desk picks another tab.
    let release;
    const held = new Promise((resolve) => (release = resolve));
    await page.route("**/invoke/get_leads", async (route) => {
      await held;
      await route.continue();
    });
    await page.reload();
    await tabOf(page, "All active").click();
    release();
    await rowOf(page, "Layla Later").waitFor();
    assert.equal(await tabOf(page, "All active").getAttribute("aria-pressed"), "true");
    await page.context().close();
    for (const id of [dueId, laterId]) await invoke(server, "delete_lead", { token, id });
  });

  for (const lang of ["ar", "en"]) {
    test(`the page and its dialogs in ${lang} fit the small and the usual window`, async () => {
      for (const size of [{ width: 1100, height: 680 }, { width: 1366, height: 768 }]) {
        const where = `${lang} ${size.width}×${size.height}`;
        const page = await managerPage(browser, server, "/leads", lang, size);
        await page.getByTestId("lead-row").first().waitFor();
        const sideways = () => page.evaluate(() => document.scrollingElement.scrollWidth - document.scrollingElement.clientWidth);
        assert.equal(await sideways(), 0, `${where}: the page scrolls sideways`);
        const usual = size.width === 1366;
        if (usual) await screenshot(page, `growth-leads-${lang}`);

        await page.getByRole("button", { name: lang === "ar" ? "عميل جديد" : "New lead" }).first().click();
        const editor = page.getByTestId("lead-editor");
        await editor.waitFor();
        const box = await boxOf(editor);
        assert.ok(box.left >= 0 && box.right <= size.width, `${where}: the editor leaves the window`);
        if (usual && lang === "ar") await screenshot(page, "growth-lead-editor-ar");
        await page.keyboard.press("Escape");
        await editor.waitFor({ state: "detached" });

        await tabOf(page, lang === "ar" ? "كل النشطين" : "All active").click();
        await rowOf(page, "Omar Said Fathy").getByRole("button", { name: lang === "ar" ? "رسالة" : "Message" }).click();
        const dialog = page.getByTestId("lead-follow-up");
        await dialog.getByTestId("lead-message").waitFor();
        assert.equal(await sideways(), 0, `${where}: the dialog makes the page scroll sideways`);
        if (usual && lang === "ar") {
          await until("the template", async () => (await dialog.getByTestId("lead-message").inputValue()) !== "");
          await screenshot(page, "growth-lead-followup-ar");
        }
        await page.keyboard.press("Escape");
        await page.context().close();
      }
    });
  }
});

// Browser test of the message composer against zarvo-devserver: one member's message from a
// template, a placeholder and the plan generator, opened in a chat and logged with its title;
// a list with a number WhatsApp cannot reach, gone through chat by chat; a text kept as a new
// template through the browser's prompt.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/messaging-composer.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, invoke, launchBrowser, openClub, signedInPage, skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { memberInput, startCloudStandIn, until } from "./messaging-support.mjs";

const textOf = (link) => new URL(link.replace("whatsapp://", "https://x/")).searchParams.get("text") ?? "";

describe("the message composer in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addMember(server, token, memberInput("m-ali", "Ali Hassan", "01011112222", 3, "muscle_gain"));
    await addMember(server, token, memberInput("m-short", "Short Number", "0101111", 4));
    await addMember(server, token, memberInput("m-sara", "Sara Nabil", "01233334444", 5));
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  const rowOf = (page, name) => page.locator('[data-testid="member-row"]').filter({ hasText: name });

  test("one member: a template, a field, the plan generator, then the chat and its log row", async () => {
    const page = await signedInPage(browser, server, "/members", MANAGER);
    await rowOf(page, "Ali Hassan").getByRole("button", { name: "WhatsApp message" }).click();
    const composer = page.getByTestId("composer");
    await page.getByTestId("composer-title").getByText("WhatsApp message to Ali Hassan", { exact: true }).waitFor();

    // The renewal category's first template is in the text, filled for Ali in the preview.
    const chosen = composer.locator('[data-testid="composer-template"][aria-pressed="true"]');
    assert.equal(await chosen.getAttribute("data-title"), "Reminder before the subscription ends");
    const text = composer.getByTestId("composer-text");
    assert.match(await text.inputValue(), /\{first_name\}/);
    const preview = composer.getByTestId("composer-preview-text");
    assert.match(await preview.innerText(), /Ali/);
    assert.doesNotMatch(await preview.innerText(), /\{first_name\}/);

    // A field button appends its placeholder; the counter follows the text.
    await text.fill("Days left: ");
    await composer.getByTestId("composer-placeholder-days_left").click();
    assert.equal(await text.inputValue(), "Days left: {days_left}");
    assert.equal(await preview.innerText(), "Days left: 3");
    await composer.getByTestId("composer-char-count").getByText("22 characters").waitFor();

    // The plan generator starts from Ali's goal and writes the program into the text.
    await composer.getByTestId("composer-tab-plan").click();
    const plan = composer.getByTestId("composer-plan");
    assert.equal(await plan.getByRole("button", { name: "Muscle gain", exact: true }).getAttribute("aria-pressed"), "true");
    await plan.getByTestId("composer-plan-weight").fill("80");
    await plan.getByRole("button", { name: "Advanced" }).click();
    await plan.getByTestId("composer-plan-generate").click();
    const generated = await text.inputValue();
    assert.match(generated, /^Hi \{first_name\} 👋\nHere's your personal program from \*\{zarvo_name\}\* for \*Muscle gain 💪\* — Advanced level/);
    assert.match(generated, /▫️ Squat — 4×8/);
    assert.match(generated, /about \*2860 kcal\*/);

    const linksBefore = server.links.length;
    const raised = await toastAfter(page, () => composer.getByTestId("composer-open").click());
    assert.match(raised, /WhatsApp opened/);
    await composer.waitFor({ state: "detached" });
    const link = server.links[linksBefore];
    assert.ok(link.startsWith("whatsapp://send?phone=201011112222&text="), link);
    assert.match(textOf(link), /^Hi Ali 👋\nHere's your personal program from \*Kestrum\*/);

    const [row] = await until("the chat's log row", async () => {
      const rows = await invoke(server, "get_message_logs", { token, limit: 5 });
      return rows.length > 0 ? rows : null;
    });
    assert.equal(row.memberId, "m-ali");
    assert.equal(row.templateTitle, "Custom program");
    assert.equal(row.body, textOf(link));
    await page.context().close();
  });

  test("a list with an unreachable number: counts, the preview arrows and the chat-by-chat view", async () => {
    const page = await signedInPage(browser, server, "/members", MANAGER);
    for (const name of ["Ali Hassan", "Short Number", "Sara Nabil"]) {
      await page.getByRole("checkbox", { name: `Select ${name}` }).click();
    }
    await page.getByTestId("member-selection").getByRole("button", { name: /^WhatsApp the selected/ }).click();
    const composer = page.getByTestId("composer");
    await page.getByTestId("composer-title").getByText("Bulk WhatsApp message — 3 members", { exact: true }).waitFor();
    assert.equal(await composer.getByTestId("composer-valid-count").innerText(), "2 valid numbers");
    assert.equal(await composer.getByTestId("composer-invalid-count").innerText(), "1 invalid numbers");

    await composer.locator('[data-testid="composer-template"][aria-pressed="true"]').waitFor();
    await composer.getByTestId("composer-text").fill("Hello {first_name}");
    const preview = composer.getByTestId("composer-preview");
    const shownNames = [];
    for (let step = 0; step < 3; step += 1) {
      shownNames.push(await preview.getByTestId("composer-preview-text").innerText());
      if (step < 2) await composer.getByTestId("composer-preview-next").click();
    }
    assert.deepEqual(shownNames.sort(), ["Hello Ali", "Hello Sara", "Hello Short"]);
    assert.equal(await composer.getByTestId("composer-preview-position").innerText(), "3 / 3");

    await composer.getByTestId("composer-start").getByText("Start sending to").waitFor();
    await composer.getByTestId("composer-start").click();
    await composer.getByTestId("composer-sending").waitFor();
    const members = composer.getByTestId("composer-member");
    const invalid = members.filter({ hasText: "Short Number" });
    assert.equal(await invalid.getAttribute("data-status"), "invalid");
    assert.equal(await invalid.isDisabled(), true, "an unreachable member cannot be chosen");
    await composer.getByText("0 of 2 done").waitFor();

    // Choosing a reachable member from the list puts it in front; the list runs in the order it was given.
    const current = composer.getByTestId("composer-current");
    const reachable = [];
    for (const item of await members.all()) {
      if ((await item.getAttribute("data-status")) !== "invalid") reachable.push(item);
    }
    assert.equal(await reachable[0].getAttribute("data-status"), "current");
    const secondName = (await reachable[1].innerText()).includes("Ali Hassan") ? "Ali Hassan" : "Sara Nabil";
    const firstName = secondName === "Ali Hassan" ? "Sara Nabil" : "Ali Hassan";
    await reachable[1].click();
    assert.equal(await reachable[1].getAttribute("data-status"), "current");
    await current.getByText(secondName).waitFor();
    await reachable[0].click();
    await current.getByText(firstName).waitFor();

    // Skipping every reachable member ends the list without a chat opened.
    const linksBefore = server.links.length;
    await composer.getByTestId("composer-skip").click();
    await composer.getByText("1 of 2 done").waitFor();
    const raised = await toastAfter(page, () => composer.getByTestId("composer-skip").click());
    assert.match(raised, /Sending finished 🎉/);
    assert.match(raised, /0 chats opened/);
    await composer.getByTestId("composer-finished-count").getByText("0 chats opened").waitFor();
    assert.equal(server.links.length, linksBefore);
    const statuses = await members.evaluateAll((items) => items.map((item) => item.getAttribute("data-status")));
    assert.deepEqual(statuses.sort(), ["invalid", "skipped", "skipped"]);

    // Back to the text keeps the statuses; starting again puts the first reachable member in front.
    await composer.getByTestId("composer-back").click();
    await composer.getByTestId("composer-start").click();
    await composer.getByText("2 of 2 done").waitFor();
    await current.getByText(firstName).waitFor();
    await page.keyboard.press("Escape");
    await composer.waitFor({ state: "detached" });
    await page.context().close();
  });

  test("a text is kept as a custom template under the name typed into the prompt", async () => {
    const page = await signedInPage(browser, server, "/members", MANAGER);
    await rowOf(page, "Sara Nabil").getByRole("button", { name: "WhatsApp message" }).click();
    const composer = page.getByTestId("composer");
    await composer.locator('[data-testid="composer-template"][aria-pressed="true"]').waitFor();
    await composer.getByTestId("composer-text").fill("See you at {zarvo_name}, {first_name}!");

    // A cancelled prompt saves nothing.
    page.once("dialog", (dialog) => dialog.dismiss());
    await composer.getByTestId("composer-save-template").click();
    page.once("dialog", (dialog) => {
      assert.equal(dialog.message(), "New template name");
      assert.equal(dialog.defaultValue(), "Reminder before the subscription ends");
      void dialog.accept("See you soon");
    });
    assert.equal(await toastAfter(page, () => composer.getByTestId("composer-save-template").click()), "Template saved");

    await composer.getByTestId("composer-category-custom").click();
    const saved = composer.getByTestId("composer-template").filter({ hasText: "See you soon" });
    await saved.waitFor();
    const templates = await invoke(server, "get_templates", { token });
    const mine = templates.filter((template) => !template.isSystem);
    assert.deepEqual(
      mine.map(({ category, title, body }) => ({ category, title, body })),
      [{ category: "custom", title: "See you soon", body: "See you at {zarvo_name}, {first_name}!" }],
    );
    await page.context().close();
  });
});

describe("Cloud API sending from the composer and the settings card", { skip }, () => {
  const ACCESS_TOKEN = "EAAG-composer-token-4417";
  let browser;
  let server;
  let token;
  let fake;

  before(async () => {
    browser = await launchBrowser();
    fake = await startCloudStandIn();
    ({ server, token } = await openClub(MANAGER, { serverArgs: ["--wa-base-url", fake.url] }));
    await addMember(server, token, memberInput("m-ali", "Ali Hassan", "01011112222", 3));
    await addMember(server, token, memberInput("m-short", "Short Number", "0101111", 4));
    await addMember(server, token, memberInput("m-sara", "Sara Nabil", "01233334444", 5));
  });

  after(async () => {
    await browser?.close();
    stopServers();
    await fake?.close();
  });

  test("the settings card saves, then tests the stored details, a kept token too", async () => {
    const page = await signedInPage(browser, server, "/settings", MANAGER);
    await page.locator("#wa-phone-id").fill("109876543210");
    await page.locator("#wa-token").fill(ACCESS_TOKEN);
    const saveAndTest = page.getByRole("button", { name: "Save and test the connection" });
    assert.equal(
      await toastAfter(page, () => saveAndTest.click()),
      "WhatsApp connected successfully ✅\nIron Hall +20 100 000 0000",
    );
    assert.deepEqual(fake.requests.at(-1), {
      method: "GET", path: "/v21.0/109876543210?fields=display_phone_number,verified_name",
      authorization: `Bearer ${ACCESS_TOKEN}`, body: null,
    });

    // Opened again, the card shows the stored details without the token; testing them needs no retyping.
    await page.reload();
    await page.getByTestId("wa-token-saved").waitFor();
    assert.equal(await page.locator("#wa-phone-id").inputValue(), "109876543210");
    assert.equal(await page.locator("#wa-token").inputValue(), "");
    const requestsBefore = fake.requests.length;
    await toastAfter(page, () => saveAndTest.click());
    assert.equal(fake.requests.length, requestsBefore + 1);
    assert.equal(fake.requests.at(-1).authorization, `Bearer ${ACCESS_TOKEN}`);

    fake.refuse = "token";
    assert.equal(await toastAfter(page, () => saveAndTest.click()), "Saved, but the connection failed\nInvalid OAuth access token");
    fake.refuse = null;
    await page.context().close();
  });

  test("the composer sends to the reachable members, and a second run only to those not reached", async () => {
    await invoke(server, "save_wa_config", {
      token, config: { phoneNumberId: "109876543210", token: ACCESS_TOKEN, templateName: "", templateLang: "ar" },
    });
    await invoke(server, "save_settings", { token, values: { wa_api_mode: "cloud" } });
    const page = await signedInPage(browser, server, "/members", MANAGER);
    for (const name of ["Ali Hassan", "Short Number", "Sara Nabil"]) {
      await page.getByRole("checkbox", { name: `Select ${name}` }).click();
    }
    await page.getByTestId("member-selection").getByRole("button", { name: /^WhatsApp the selected/ }).click();
    const composer = page.getByTestId("composer");
    // The category's first template arrives first; the text typed then replaces it.
    await composer.locator('[data-testid="composer-template"][aria-pressed="true"]').waitFor();
    await composer.getByTestId("composer-text").fill("Hello {first_name}");
    const send = composer.getByTestId("composer-send");
    assert.equal(await send.innerText(), "Send automatically to 2");
    assert.equal(await composer.getByTestId("composer-start").count(), 0, "no chat-by-chat sending in cloud mode");

    const sentTo = () => fake.requests.filter((request) => request.method === "POST").map((request) => [request.body.to, request.body.text.body]);
    // The run pauses after every message, so the clock keeps running and its toast is read as it comes.
    const runToast = async () => {
      await page.locator("li.toast").evaluateAll((shown) => shown.forEach((toast) => toast.setAttribute("data-seen", "")));
      await send.click();
      await send.getByText(/^Sending… \d\/\d$/).waitFor();
      const raised = page.locator("li.toast:not([data-seen])").filter({ hasText: "Sent automatically" });
      await raised.waitFor();
      return raised.innerText();
    };
    fake.refuse = "201233334444";
    assert.equal(await runToast(), "Sent automatically to 1 members ✅\n1 failed — No WhatsApp account for 201233334444");
    assert.deepEqual(sentTo().sort(), [["201011112222", "Hello Ali"], ["201233334444", "Hello Sara"]]);

    fake.refuse = null;
    assert.equal(await runToast(), "Sent automatically to 1 members ✅");
    assert.deepEqual(sentTo().slice(2), [["201233334444", "Hello Sara"]]);
    const logged = await invoke(server, "get_message_logs", { token, limit: 10 });
    assert.deepEqual(logged.map((row) => [row.memberId, row.body]).sort(), [["m-ali", "Hello Ali"], ["m-sara", "Hello Sara"]]);
    await page.context().close();
  });
});

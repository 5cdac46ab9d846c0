// Browser test of sending through the WhatsApp Cloud API against zarvo-devserver, whose requests
// go to a small stand-in of the service started here: today's messages sent all at once, a
// refused access token, the template fallback, and the daily run that happens once a day and
// never after the list of members already messaged could not be read. The access token is seen
// by the stand-in only, and no request of the page leaves this computer.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/messaging-cloud.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, commandsSent, invoke, launchBrowser, localDateText, newPage, openClub,
  skipWithoutDevserver as skip, stopServers, submitSignIn,
} from "./harness.mjs";
import { memberInput, startCloudStandIn } from "./messaging-support.mjs";

const ACCESS_TOKEN = "EAAG-secret-access-token-7731";
const PHONE_NUMBER_ID = "109876543210";

/**
 * Every request the page makes, kept with its body, and every notification it shows, kept in the
 * page as it appears: a run's toast comes after pauses the test must not stop the clock over.
 */
async function watchPage(page) {
  const requests = [];
  page.on("request", (request) => requests.push({ url: request.url(), body: request.postData() ?? "" }));
  await page.addInitScript(() => {
    const seen = [];
    Object.defineProperty(window, "__toasts", { value: seen });
    new MutationObserver(() => {
      for (const toast of document.querySelectorAll("li.toast:not([data-kept])")) {
        toast.setAttribute("data-kept", "");
        seen.push(toast.innerText);
      }
    }).observe(document, { childList: true, subtree: true });
  });
  return requests;
}

const toastWith = (page, text) =>
  page.waitForFunction((wanted) => window.__toasts.find((shown) => shown.includes(wanted)) ?? false, text).then((handle) => handle.jsonValue());

function assertStaysLocal(requests) {
  assert.ok(requests.length > 0);
  for (const { url, body } of requests) {
    const { protocol, hostname } = new URL(url);
    if (protocol === "data:" || protocol === "blob:") continue;
    assert.ok(["127.0.0.1", "localhost"].includes(hostname), `a page request left this computer: ${url}`);
    assert.ok(!url.includes(ACCESS_TOKEN) && !body.includes(ACCESS_TOKEN), `the access token went through the page: ${url}`);
  }
}

const sentMessages = (fake) => fake.requests.filter((request) => request.path === `/v21.0/${PHONE_NUMBER_ID}/messages`);

describe("Cloud API sending in the browser", { skip }, () => {
  let browser;
  let server;
  let token;
  let fake;

  before(async () => {
    browser = await launchBrowser();
    fake = await startCloudStandIn();
    ({ server, token } = await openClub(MANAGER, { serverArgs: ["--wa-base-url", fake.url] }));
    await invoke(server, "save_settings", { token, values: { wa_api_mode: "cloud" } });
    await invoke(server, "save_wa_config", {
      token, config: { phoneNumberId: PHONE_NUMBER_ID, token: ACCESS_TOKEN, templateName: "club_notice", templateLang: "" },
    });
    await addMember(server, token, memberInput("c-1", "Laila Nabil", "01020000001", 2));
    await addMember(server, token, memberInput("c-2", "Hoda Samir", "01020000002", 2));
  });

  after(async () => {
    await browser?.close();
    stopServers();
    await fake?.close();
  });

  test("today's messages go out at once, with the token only on the server's side", async () => {
    const page = await newPage(browser);
    const requests = await watchPage(page);
    await submitSignIn(page, server, MANAGER);
    await page.locator("aside.app-sidebar").waitFor();
    await page.goto(`${server.url}/messages`);

    const sendAll = page.getByTestId("todays-send-all");
    await page.getByRole("button", { name: "Send all automatically (2 messages)" }).click();
    assert.equal(await toastWith(page, "Sent automatically"), "Sent automatically to 2 members ✅");
    await page.getByTestId("todays-group-ending").getByRole("button", { name: "Done" }).waitFor();
    assert.equal(await sendAll.count(), 0, "nothing left to send");

    const sent = sentMessages(fake);
    assert.deepEqual(sent.map((request) => request.body.to).sort(), ["201020000001", "201020000002"]);
    for (const request of sent) {
      assert.equal(request.authorization, `Bearer ${ACCESS_TOKEN}`);
      assert.equal(request.body.messaging_product, "whatsapp");
      assert.equal(request.body.type, "text");
    }
    const logged = await invoke(server, "get_message_logs", { token, limit: 10 });
    assert.deepEqual(logged.map((row) => row.memberId).sort(), ["c-1", "c-2"]);
    assertStaysLocal(requests);
    await page.context().close();
  });

  test("a refused access token shows the service's reason, and the template goes out where a text is refused", async () => {
    await addMember(server, token, memberInput("c-3", "Mai Fathy", "01020000003", 1));
    const page = await newPage(browser);
    const requests = await watchPage(page);
    await submitSignIn(page, server, MANAGER);
    await page.locator("aside.app-sidebar").waitFor();
    await page.goto(`${server.url}/messages`);

    fake.refuse = "token";
    // Once the members messaged today are read, only the new member is left to send to.
    const sendAll = page.getByRole("button", { name: "Send all automatically (1 messages)" });
    await sendAll.click();
    const refused = await toastWith(page, "Sent automatically");
    assert.match(refused, /Sent automatically to 0 members ✅/);
    assert.match(refused, /1 failed — Invalid OAuth access token/);

    fake.refuse = "text";
    const before = fake.requests.length;
    await sendAll.click();
    await page.waitForFunction(() => window.__toasts.length >= 2);
    assert.equal(await page.evaluate(() => window.__toasts.at(-1)), "Sent automatically to 1 members ✅");
    const [text, template] = fake.requests.slice(before);
    assert.equal(text.body.type, "text");
    assert.equal(template.body.type, "template");
    assert.equal(template.body.to, "201020000003");
    assert.equal(template.body.template.name, "club_notice");
    assert.equal(template.body.template.language.code, "ar");
    assert.equal(template.body.template.components[0].parameters[0].text, text.body.text.body);
    assertStaysLocal(requests);
    await page.context().close();
  });

  test("the daily run sends once a day, and never after the messaged list could not be read", async () => {
    fake.refuse = null;
    await invoke(server, "save_settings", { token, values: { auto_whatsapp_daily: "1" } });
    await addMember(server, token, memberInput("c-4", "Nour Adel", "01020000004", 3));
    const dayKey = `auto_wa_${localDateText(0)}`;

    // A start whose read of today's messaged members fails: nothing sent, the day not marked.
    const blocked = await newPage(browser);
    await watchPage(blocked);
    await blocked.route("**/invoke/get_messaged_today", (route) =>
      route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ ok: false, error: "database is locked" }) }));
    const sentBefore = sentMessages(fake).length;
    await submitSignIn(blocked, server, MANAGER);
    await blocked.getByTestId("todays-messages-badge").waitFor();
    // The frame's own read, then the daily run's read just before it would send.
    await blocked.waitForFunction(() => window.__sentCommands.filter((name) => name === "get_messaged_today").length >= 2);
    await blocked.getByTestId("todays-messages-button").click();
    await blocked.getByTestId("todays-messages-dialog").getByTestId("todays-panel").waitFor();
    assert.equal(await blocked.evaluate((key) => localStorage.getItem(key), dayKey), null);
    assert.ok(!(await commandsSent(blocked)).includes("wa_send_message"));
    assert.equal(sentMessages(fake).length, sentBefore);
    await blocked.context().close();

    // The first start that can read it sends to the one member pending, marking the day first.
    const page = await newPage(browser);
    await watchPage(page);
    await submitSignIn(page, server, MANAGER);
    assert.equal(await toastWith(page, "Auto WhatsApp"), "Auto WhatsApp: 1 messages sent today");
    assert.equal(await page.evaluate((key) => localStorage.getItem(key), dayKey), "1");
    assert.deepEqual(sentMessages(fake).slice(sentBefore).map((request) => request.body.to), ["201020000004"]);

    // Later the same day on this computer: a new member is pending, and nothing goes out by itself.
    await addMember(server, token, memberInput("c-5", "Rana Tarek", "01020000005", 3));
    await page.reload();
    await page.locator("aside.app-sidebar").waitFor();
    await page.getByRole("button", { name: "Today's messages — 1 pending" }).waitFor();
    await page.keyboard.press("F7");
    await page.getByTestId("todays-messages-dialog").getByTestId("todays-group-ending").waitFor();
    assert.ok(!(await commandsSent(page)).includes("wa_send_message"));
    assert.equal(sentMessages(fake).length, sentBefore + 1);
    await page.context().close();
  });
});

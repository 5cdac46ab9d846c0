// Browser test of chats the computer could not open, against zarvo-devserver. In the desktop
// window (its bridge stood in for by one that calls the devserver) nothing else can open the
// link: the desk is told what to do, the message goes on the clipboard and nothing is logged as
// sent. In a browser the link goes to a new window instead.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/messaging-links.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, commandsSent, invoke, launchBrowser, openClub, signedInPage, skipWithoutDevserver as skip, stopServers,
  toastAfter,
} from "./harness.mjs";
import { memberInput, until } from "./messaging-support.mjs";

/** The desktop window's bridge, answering through the devserver as the real one does through the program. */
function standInBridge() {
  const invoke = async (name, args) => {
    const response = await window.fetch(`/invoke/${encodeURIComponent(name)}`, {
      method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(args),
    });
    const reply = await response.json();
    if (reply.ok) return reply.value ?? null;
    throw reply.error;
  };
  Object.defineProperty(window, "__ZARVO__", { value: Object.freeze({ invoke }) });
}

/** Answers every `open_external` of the page as the back end does on a computer with no program for the link. */
const refuseToOpen = (page) =>
  page.route("**/invoke/open_external", (route) =>
    route.fulfill({
      contentType: "application/json",
      body: JSON.stringify({ ok: false, error: "NO_LINK_HANDLER" }),
    }));

const clipboard = { permissions: ["clipboard-read", "clipboard-write"] };
const readClipboard = (page) => page.evaluate(() => navigator.clipboard.readText());

const appMissing =
  "WhatsApp is not installed on this computer\nChoose WhatsApp Web in the settings, or automatic sending (Cloud API). " +
  "The message is on the clipboard: paste it into the chat yourself.";
const noBrowser =
  "No browser could be opened on this computer\nInstall a browser, or choose the WhatsApp app in the settings, or automatic " +
  "sending (Cloud API). The message is on the clipboard: paste it into the chat yourself.";

describe("chats the computer could not open", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addMember(server, token, memberInput("m-ali", "Ali Hassan", "01011112222", 3));
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  async function desktopPage(path) {
    const page = await signedInPage(browser, server, "/about", MANAGER, clipboard);
    await page.context().addInitScript(standInBridge);
    await page.goto(server.url + path);
    return page;
  }

  test("in the desktop window a chat that did not open is said, put on the clipboard and not logged", async () => {
    const page = await desktopPage("/members");
    await refuseToOpen(page);
    await page.locator('[data-testid="member-row"]').filter({ hasText: "Ali Hassan" })
      .getByRole("button", { name: "WhatsApp message" }).click();
    const composer = page.getByTestId("composer");
    // The category's first template arrives first; the text typed then replaces it.
    await composer.locator('[data-testid="composer-template"][aria-pressed="true"]').waitFor();
    await composer.getByTestId("composer-text").fill("Hello {first_name}");

    const raised = await toastAfter(page, () => composer.getByTestId("composer-open").click());
    assert.equal(raised, appMissing);
    assert.equal(await readClipboard(page), "Hello Ali");
    // The dialog stays for another try, with the member still to be sent to.
    assert.equal(await composer.getByTestId("composer-open").isEnabled(), true);

    // Once the computer can open it, the chat opens and is logged: once, for this try alone.
    await page.unroute("**/invoke/open_external");
    const logged = page.waitForResponse((answer) => answer.url().endsWith("/invoke/log_messages"));
    assert.match(await toastAfter(page, () => composer.getByTestId("composer-open").click()), /WhatsApp opened/);
    await composer.waitFor({ state: "detached" });
    await logged;
    assert.equal((await commandsSent(page)).filter((name) => name === "log_messages").length, 1);
    const rows = await until("the chat's log row", async () => {
      const found = await invoke(server, "get_message_logs", { token, limit: 5 });
      return found.length > 0 ? found : null;
    });
    assert.deepEqual(rows.map((row) => [row.memberId, row.body]), [["m-ali", "Hello Ali"]]);
    assert.ok(server.links.at(-1).startsWith("whatsapp://send?phone=201011112222&text="), server.links.at(-1));
    await page.context().close();
  });

  test("the settings' Test button says whether the chat opened, in the way the form chose", async () => {
    const page = await desktopPage("/settings");
    await page.getByPlaceholder("Try it on your number 01xxxxxxxxx").fill("01011112222");
    const testButton = page.getByRole("button", { name: "Test", exact: true });

    assert.equal(await toastAfter(page, () => testButton.click()), "WhatsApp opened\nPress send inside WhatsApp");

    await refuseToOpen(page);
    assert.equal(await toastAfter(page, () => testButton.click()), appMissing);
    assert.equal(await readClipboard(page), "Test message from Kestrum ✅");

    await page.getByRole("button", { name: "WhatsApp Web", exact: true }).click();
    assert.equal(await toastAfter(page, () => testButton.click()), noBrowser);
    await page.context().close();
  });

  test("in a browser a link the computer could not open goes to a new window", async () => {
    const page = await signedInPage(browser, server, "/settings", MANAGER);
    await refuseToOpen(page);
    // The new window's page is answered here: the test reaches no outside site.
    await page.context().route("https://wa.me/**", (route) => route.fulfill({ contentType: "text/html", body: "<p>chat</p>" }));
    await page.getByPlaceholder("Try it on your number 01xxxxxxxxx").fill("01011112222");
    await page.getByRole("button", { name: "wa.me link", exact: true }).click();

    const popup = page.waitForEvent("popup");
    const raised = await toastAfter(page, () => page.getByRole("button", { name: "Test", exact: true }).click());
    assert.equal(raised, "WhatsApp opened\nPress send inside WhatsApp");
    const chat = await popup;
    await chat.waitForURL(/^https:\/\/wa\.me\//);
    assert.equal(chat.url(), "https://wa.me/201011112222?text=Test%20message%20from%20Kestrum%20%E2%9C%85");
    assert.equal(await chat.evaluate(() => window.opener), null);
    await page.context().close();
  });
});

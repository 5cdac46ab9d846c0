// Browser tests of the member contract and the challenges page against zarvo-devserver: a
// contract signed with the mouse, printed once and shown again; a challenge made in the editor,
// its leader after a check-in and the congratulation handed to the message composer; and the
// look of both in either language at both window sizes.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/features-contracts-challenges.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, addPackage, invoke, launchBrowser, localDateText, openClub, signedInPage,
  skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { languages, managerPage, windowChecks, windowSizes, withLanguage } from "./layout-support.mjs";
import { memberInput, until } from "./messaging-support.mjs";

// Runs in every frame, the hidden print frame included: a print is noted in the top page with
// the printed document's title, its text and its signature picture as the frame shows it.
function keepPrints() {
  window.print = () => {
    const signature = document.querySelector("img.signature");
    (window.top.__printed ??= []).push({
      title: document.title,
      text: document.body?.innerText ?? "",
      signature: signature?.getAttribute("src") ?? null,
      signatureShown: Boolean(signature?.complete && signature.naturalWidth > 0),
    });
  };
}

const TERMS = "1. {name} trains at {zarvo_name}.\n2. The {package} plan ends on {end_date}; {name} keeps it personal.";

/** Draws a zigzag across the signature area with the mouse. */
async function drawSignature(page, pad) {
  const box = await pad.boundingBox();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + 30, y);
  await page.mouse.down();
  for (let step = 1; step <= 8; step += 1) await page.mouse.move(box.x + 30 + step * 25, y + (step % 2 ? -20 : 20));
  await page.mouse.up();
}

const lastDayOfMonth = () => {
  const today = new Date();
  return localDateText(new Date(today.getFullYear(), today.getMonth() + 1, 0).getDate() - today.getDate());
};

// A 1×1 picture, as a signature drawn elsewhere would come.
const DOT_PNG = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

let browser;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  stopServers();
});

describe("the member contract in the browser", { skip }, () => {
  let server;
  let token;

  before(async () => {
    ({ server, token } = await openClub(MANAGER));
    await addPackage(server, token, { id: "PKG-G", name: "Gold", price: 900, durationDays: 30 });
    await addMember(server, token, { ...memberInput("M-ALI", "Ali Hassan", "01011112222", 30), packageId: "PKG-G" });
    await invoke(server, "save_settings", { token, values: { contract_terms: TERMS } });
  });

  const openContract = async (page) => {
    const sheet = page.getByTestId("member-profile");
    await sheet.getByRole("button", { name: "More" }).click();
    await page.getByRole("menuitem", { name: "Subscription contract & signature" }).click();
    const dialog = page.getByTestId("contract-dialog");
    await dialog.getByRole("heading", { name: "Subscription contract — Ali Hassan" }).waitFor();
    return dialog;
  };

  test("a contract signed with the mouse is saved, printed once, and shown as signed when opened again", async () => {
    const page = await signedInPage(browser, server, "/members?member=M-ALI", MANAGER);
    await page.addInitScript(keepPrints);
    // The profile's address key is dropped once read, so the page is opened at it again.
    await page.goto(`${server.url}/members?member=M-ALI`);
    let dialog = await openContract(page);
    await dialog.getByText("Let the member read the terms and sign with the mouse or a finger on the screen").waitFor();
    const terms = await dialog.getByTestId("contract-terms").innerText();
    const endDate = localDateText(30);
    assert.match(terms, new RegExp(`^1\\. Ali Hassan trains at .+\\.\\n2\\. The Gold plan ends on ${endDate}; Ali Hassan keeps it personal\\.$`));

    const save = dialog.getByRole("button", { name: "Save contract" });
    assert.equal(await save.isDisabled(), true, "nothing drawn, nothing to save");
    const pad = dialog.getByTestId("signature-pad");
    // The bitmap is twice the area's size each way.
    const sizes = await pad.evaluate((canvas) => [canvas.width, canvas.height, canvas.clientWidth * 2, canvas.clientHeight * 2]);
    assert.deepEqual(sizes.slice(0, 2), sizes.slice(2));
    await drawSignature(page, pad);
    await dialog.getByText("Sign here").waitFor({ state: "detached" });
    // "Clear" wipes the drawing: nothing to save until the member signs again.
    await dialog.getByRole("button", { name: "Clear" }).click();
    assert.equal(await save.isDisabled(), true);
    await drawSignature(page, pad);

    assert.equal((await toastAfter(page, () => save.click())).split("\n")[0].trim(), "Signed contract saved ✅");
    await dialog.waitFor({ state: "detached" });
    await page.waitForFunction(() => window.__printed?.length === 1);
    const [printed] = await page.evaluate(() => window.__printed);
    // Named by the day it was signed, reprinted under the same name.
    assert.equal(printed.title, `Ali Hassan contract ${localDateText(0)}`);
    for (const part of ["Member details", "Gold", "Terms & conditions", "The Gold plan ends on", "I, the undersigned, confirm"]) {
      assert.ok(printed.text.includes(part), `the printout lacks "${part}"`);
    }
    assert.match(printed.signature, /^data:image\/png;base64,/);
    assert.equal(printed.signatureShown, true);

    const stored = await invoke(server, "get_member_contract", { token, memberId: "M-ALI" });
    assert.equal(stored.signature, printed.signature);
    assert.equal(stored.terms, terms);
    assert.equal(stored.userName, MANAGER.fullName);

    dialog = await openContract(page);
    await dialog.getByText(/^Signed on \w+ \d+, \d{4} • \d{2}:\d{2} (AM|PM)$/).waitFor();
    assert.equal(await dialog.getByTestId("contract-signature").getAttribute("src"), stored.signature);
    await dialog.getByRole("button", { name: "Print / PDF" }).click();
    await page.waitForFunction(() => window.__printed.length === 2);
    assert.equal((await page.evaluate(() => window.__printed[1])).title, `Ali Hassan contract ${localDateText(0)}`);
    await dialog.getByRole("button", { name: "New signature" }).click();
    assert.equal(await dialog.getByRole("button", { name: "Save contract" }).isDisabled(), true);
    await dialog.getByTestId("signature-pad").waitFor();
    assert.equal(await page.evaluate(() => window.__printed.length), 2);
    await page.context().close();
  });
});

describe("the challenges page in the browser", { skip }, () => {
  let server;
  let token;

  before(async () => {
    ({ server, token } = await openClub(MANAGER));
    await addMember(server, token, memberInput("M-ALI", "Ali Hassan", "01011112222", 30));
  });

  test("a challenge made in the editor shows a checked-in member as its leader, and the winners get a congratulation", async () => {
    const page = await signedInPage(browser, server, "/challenges", MANAGER);
    await page.getByText("No challenges yet").waitFor();
    await page.getByRole("button", { name: "New challenge" }).click();
    const editor = page.getByTestId("challenge-editor");
    const month = new Intl.DateTimeFormat("en-US", { month: "long" }).format(new Date());
    assert.deepEqual(
      await Promise.all(["#challenge-title", "#challenge-start", "#challenge-end", "#challenge-target", "#challenge-prize"]
        .map((field) => editor.locator(field).inputValue())),
      [`${month} challenge`, localDateText(0), lastDayOfMonth(), "20", "A free week + a gift shaker"],
    );
    await editor.getByRole("button", { name: "2 weeks" }).click();
    assert.equal(await editor.locator("#challenge-end").inputValue(), localDateText(13));
    await editor.locator("#challenge-title").fill("Spring sprint");
    await editor.locator("#challenge-target").fill("1");
    await editor.getByRole("button", { name: "Save", exact: true }).click();
    await editor.waitFor({ state: "detached" });

    const card = page.getByTestId("challenge-card").filter({ hasText: "Spring sprint" });
    await card.getByText("Nobody has come in during the challenge period yet").waitFor();
    assert.equal(await card.getByTestId("challenge-status").innerText(), "Active");

    await invoke(server, "log_checkin", { token, memberId: "M-ALI", method: "manual" });
    await page.reload();
    const leaders = card.getByTestId("challenge-leaders").locator("li");
    await leaders.first().getByText("Ali Hassan").waitFor();
    assert.equal(await leaders.count(), 1);
    assert.equal(await leaders.first().locator(".num").last().innerText(), "1/1");
    assert.deepEqual(await card.getByTestId("challenge-figures").locator(".num").allInnerTexts(), ["1", "1", "1"]);

    await card.getByRole("button", { name: "Congratulate the winners" }).click();
    const composer = page.getByTestId("composer");
    await page.getByTestId("composer-title").getByText("WhatsApp message to Ali Hassan", { exact: true }).waitFor();
    assert.equal(
      await composer.getByTestId("composer-text").inputValue(),
      "🏆 Congratulations {first_name}!\nYou finished *Spring sprint* — 1 days of attendance.\nYour prize (A free week + a gift shaker) is waiting at reception 🎁",
    );
    assert.match(await composer.getByTestId("composer-preview-text").innerText(), /^🏆 Congratulations Ali!/);
    await page.keyboard.press("Escape");
    await composer.waitFor({ state: "detached" });

    await card.getByRole("button", { name: "Edit" }).click();
    assert.equal(await editor.locator("#challenge-title").inputValue(), "Spring sprint");
    await editor.getByRole("button", { name: "Cancel" }).click();
    await editor.waitFor({ state: "detached" });
    await card.getByRole("button", { name: "Delete" }).click();
    const question = page.getByRole("alertdialog");
    assert.equal(await question.getByRole("heading").innerText(), "Delete the challenge Spring sprint?");
    await question.getByText("The challenge and its standings are removed (1 taking part, 1 finished). The members' visits stay.").waitFor();
    await question.getByRole("button", { name: "Delete" }).click();
    await page.getByText("No challenges yet").waitFor();
    assert.deepEqual(await invoke(server, "get_challenges", { token }), []);
    await page.context().close();
  });

  test("an end before the start and a target below 1 are refused by name under their fields, and nothing is saved", async () => {
    const page = await signedInPage(browser, server, "/challenges", MANAGER);
    await page.getByRole("button", { name: "New challenge" }).first().click();
    const editor = page.getByTestId("challenge-editor");
    const save = editor.getByRole("button", { name: "Save", exact: true });
    await editor.locator("#challenge-end").fill(localDateText(-1));
    await editor.getByTestId("challenge-end-problem").getByText("The end date is before the start").waitFor();
    await editor.locator("#challenge-target").fill("0");
    await editor.getByTestId("challenge-target-problem").getByText("The target must be at least 1").waitFor();
    assert.equal(await save.isDisabled(), true);
    await editor.locator("#challenge-end").fill(localDateText(10));
    await editor.locator("#challenge-target").fill("5");
    assert.equal(await editor.getByRole("alert").count(), 0);
    assert.equal(await save.isDisabled(), false);
    await editor.getByRole("button", { name: "Cancel" }).click();
    assert.deepEqual(await invoke(server, "get_challenges", { token }), []);
    await page.context().close();
  });
});

describe("contracts and challenges on screen", { skip }, () => {
  let server;

  before(async () => {
    let token;
    ({ server, token } = await openClub(MANAGER));
    await addPackage(server, token, { id: "PKG-G", name: "Gold", price: 900, durationDays: 30 });
    const people = [["M-1", "Ali Hassan", "01011112222"], ["M-2", "Mariam Fouad", "01022223333"], ["M-3", "Karim Nabil", "01044445555"]];
    for (const [id, name, phone] of people) await addMember(server, token, { ...memberInput(id, name, phone, 60), packageId: "PKG-G" });
    await invoke(server, "sign_contract", { token, memberId: "M-2", signature: DOT_PNG, terms: "1. Be kind to the equipment." });
    const challenge = { title: "Ramadan streak", startDate: localDateText(-5), endDate: localDateText(20), prize: "A protein shaker" };
    await invoke(server, "save_challenge", { token, id: null, target: 1, ...challenge });
    await invoke(server, "save_challenge", {
      token, id: null, title: "Summer 30", target: 30, startDate: localDateText(10), endDate: localDateText(40), prize: null,
    });
    for (const id of ["M-1", "M-3"]) await invoke(server, "log_checkin", { token, memberId: id, method: "manual" });
  });

  for (const lang of languages) {
    for (const size of windowSizes) {
      test(`${lang} at ${size.width}×${size.height}`, async () => {
        const checks = windowChecks(lang, size);
        const page = await managerPage(browser, server, "/challenges", lang, size);
        await page.getByTestId("challenge-leaders").locator("li").nth(1).waitFor();
        assert.equal(await page.getByTestId("challenge-card").count(), 2);
        await checks.noSideways(page);
        await checks.shot(page, "features-challenges");

        await page.goto(withLanguage(`${server.url}/members?member=M-1`, lang));
        const sheet = page.getByTestId("member-profile");
        await sheet.getByRole("button", { name: lang === "ar" ? "المزيد" : "More" }).click();
        await page.getByRole("menuitem", { name: lang === "ar" ? "عقد الاشتراك والتوقيع" : "Subscription contract & signature" }).click();
        const dialog = page.getByTestId("contract-dialog");
        const pad = dialog.getByTestId("signature-pad");
        await pad.waitFor();
        await drawSignature(page, pad);
        await until("the save button", async () => !(await dialog.getByRole("button", { name: lang === "ar" ? "حفظ العقد" : "Save contract" }).isDisabled()));
        await checks.fitsWindow(dialog, "the contract dialog");
        await checks.shot(page, "features-contract");
        await page.keyboard.press("Escape");
        await dialog.waitFor({ state: "detached" });

        // A stored contract shows its signature and its own terms.
        await page.goto(withLanguage(`${server.url}/members?member=M-2`, lang));
        await page.getByTestId("member-profile").getByRole("button", { name: lang === "ar" ? "المزيد" : "More" }).click();
        await page.getByRole("menuitem", { name: lang === "ar" ? "عقد الاشتراك والتوقيع" : "Subscription contract & signature" }).click();
        await dialog.getByTestId("contract-signature").waitFor();
        assert.equal(await dialog.getByTestId("contract-terms").innerText(), "1. Be kind to the equipment.");
        await checks.fitsWindow(dialog, "the signed contract");
        await page.context().close();
      });
    }
  }
});

// Browser test of the families dialog of the members screen and of the family discount it
// brings to a renewal, against zarvo-devserver.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/features-families.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, addPackage, invoke, launchBrowser, localDateText as dateText, openClub, signedInPage,
  skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";
import { languages, managerPage, windowChecks, windowSizes } from "./layout-support.mjs";

function memberInput(id, fullName, phoneNumber, remainingAmount) {
  return {
    id, fullName, gender: "male", phoneNumber, subscriptionPrice: 1000, subscriptionStartDate: dateText(-20),
    subscriptionEndDate: dateText(10), packageId: "PKG-M", offerId: null, qrCode: null, photo: null,
    paidAmount: 1000 - remainingAmount, remainingAmount,
  };
}

describe("the families dialog in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    await addPackage(server, token, { id: "PKG-M", name: "Monthly", price: 1000, durationDays: 30 });
    const add = (member) => addMember(server, token, member, "cash");
    await add(memberInput("m-ali", "Ali Hassan", "01011111111", 200));
    await add(memberInput("m-mona", "Mona Hassan", "01022222222", 0));
    await add(memberInput("m-karim", "Karim Adel", "01033333333", 0));
    await add(memberInput("m-nour", "Nour Adel", "01044444444", 0));
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  const discountOf = (memberId) => invoke(server, "get_member_family_discount", { token, memberId });
  const cardOf = (dialog, name) => dialog.getByTestId("family-card").filter({ hasText: name });
  async function openFamilies(page, label = "Families") {
    await page.getByRole("button", { name: label, exact: true }).click();
    const dialog = page.getByTestId("families-dialog");
    await dialog.waitFor();
    return dialog;
  }

  test("a 10% group of two made in the dialog gives Ali's renewal its discount", async () => {
    const page = await signedInPage(browser, server, "/members", MANAGER);
    const dialog = await openFamilies(page);
    await dialog.getByText("No groups yet").waitFor();
    await dialog.getByRole("button", { name: "New group" }).click();

    const editor = dialog.getByTestId("family-editor");
    await editor.getByLabel("Group name").fill("Hassan family");
    assert.equal(await editor.locator("#family-discount").inputValue(), "10");
    const search = editor.getByLabel("Add a member by name or mobile");
    const suggestions = editor.getByTestId("family-suggestions").getByRole("button");
    await search.fill("HASSAN");
    // Each suggestion shows the avatar's initials, then the name.
    const suggested = (await suggestions.allInnerTexts()).map((text) => text.split("\n").pop());
    assert.deepEqual(suggested.sort(), ["Ali Hassan", "Mona Hassan"]);
    await suggestions.filter({ hasText: "Ali Hassan" }).click();
    assert.equal(await search.inputValue(), "");
    // One member is no group yet.
    const save = editor.getByRole("button", { name: "Save" });
    assert.ok(await save.isDisabled());
    // By a piece of the phone; a member already chosen is not offered again.
    await search.fill("0101");
    assert.equal(await editor.getByTestId("family-suggestions").count(), 0);
    await search.fill("01022");
    await suggestions.filter({ hasText: "Mona Hassan" }).click();
    await editor.getByText("Members (2)").waitFor();

    const saved = await toastAfter(page, () => save.click());
    assert.match(saved, /Family saved ✅/);
    assert.match(saved, /A 10% discount applies automatically on renewal/);
    const card = cardOf(dialog, "Hassan family");
    await card.getByText("10% off").waitFor();
    await card.getByText("Owe 200 EGP").waitFor();
    await card.getByText(/^Ali Hassan • until /).waitFor();
    assert.deepEqual(await discountOf("m-mona"), [10, "Hassan family"]);

    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    const row = page.locator('[data-testid="member-row"]').filter({ hasText: "Ali Hassan" });
    await row.getByRole("button", { name: "Renew" }).click();
    const renewal = page.getByTestId("renew-dialog");
    const family = renewal.getByTestId("renew-family");
    await family.waitFor();
    assert.equal(await family.innerText(), "Family discount 10% (Hassan family) — applied");
    assert.equal(await renewal.getByTestId("renew-discount").innerText(), "100 EGP");
    await page.context().close();
  });

  test("the editor waits across a closing; deleting frees the members and a vanished group is reported", async () => {
    const friends = await invoke(server, "save_family", {
      token, id: null, name: "Adel friends", discountPct: 5, memberIds: ["m-karim", "m-nour"],
    });
    const cousins = await invoke(server, "save_family", {
      token, id: null, name: "Adel cousins", discountPct: 0, memberIds: [],
    });
    const page = await signedInPage(browser, server, "/members", MANAGER);
    let dialog = await openFamilies(page);

    // Newest first; no chip for a group without a discount.
    const names = dialog.getByTestId("family-card").locator("span.font-semibold");
    await cardOf(dialog, "Adel cousins").waitFor();
    assert.deepEqual((await names.allInnerTexts()).slice(0, 2), ["Adel cousins", "Adel friends"]);
    assert.equal(await cardOf(dialog, "Adel cousins").getByText("% off").count(), 0);

    // The question names the group, its members and its discount; cancelling keeps it.
    await cardOf(dialog, "Adel friends").getByRole("button", { name: "Delete" }).click();
    const question = page.getByRole("alertdialog");
    assert.equal(await question.getByRole("heading").innerText(), "Delete the group Adel friends?");
    await question.getByText("Its 2 members leave the group and the 5% discount no longer applies to their renewals. The members themselves are not deleted.").waitFor();
    await question.getByRole("button", { name: "Cancel" }).click();
    await question.waitFor({ state: "detached" });
    assert.equal((await discountOf("m-karim"))[0], 5, "a cancelled question frees nobody");
    await cardOf(dialog, "Adel friends").getByRole("button", { name: "Delete" }).click();
    await question.getByRole("button", { name: "Delete" }).click();
    await cardOf(dialog, "Adel friends").waitFor({ state: "detached" });
    assert.deepEqual(await discountOf("m-karim"), [0, null]);
    assert.equal((await invoke(server, "get_families", { token })).some((group) => group.id === friends), false);

    await invoke(server, "delete_family", { token, id: cousins });
    await cardOf(dialog, "Adel cousins").getByRole("button", { name: "Delete" }).click();
    await question.getByText("The group is empty: no member is affected.").waitFor();
    const refused = await toastAfter(page, () => question.getByRole("button", { name: "Delete" }).click());
    assert.match(refused, /Couldn't delete/);
    assert.match(refused, /Family not found/);

    await dialog.getByRole("button", { name: "New group" }).click();
    await dialog.getByLabel("Group name").fill("Draft");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    dialog = await openFamilies(page);
    assert.equal(await dialog.getByLabel("Group name").inputValue(), "Draft");
    await dialog.getByRole("button", { name: "Back" }).click();
    // Read again on this opening: the group deleted behind the page's back is gone.
    await cardOf(dialog, "Hassan family").waitFor();
    assert.equal(await cardOf(dialog, "Adel cousins").count(), 0);
    await page.context().close();
  });

  test("the list and the editor fit the window in both languages", async () => {
    for (const lang of languages) {
      const ar = lang === "ar";
      for (const size of windowSizes) {
        const { fitsWindow, noSideways, shot } = windowChecks(lang, size);
        const page = await managerPage(browser, server, "/members", lang, size);
        await page.locator('[data-testid="member-row"]').first().waitFor();
        const dialog = await openFamilies(page, ar ? "العائلات" : "Families");
        await cardOf(dialog, "Hassan family").waitFor();
        await fitsWindow(dialog, "the families list");
        await noSideways(page);
        await shot(page, "features-families");

        await cardOf(dialog, "Hassan family").getByRole("button", { name: ar ? "تعديل" : "Edit" }).click();
        const editor = dialog.getByTestId("family-editor");
        await editor.getByLabel(ar ? "ضيف عضو بالاسم أو الموبايل" : "Add a member by name or mobile").fill("adel");
        await editor.getByTestId("family-suggestions").waitFor();
        await fitsWindow(dialog, "the family editor");
        await noSideways(page);
        await shot(page, "features-families-editor");
        await page.context().close();
      }
    }
  });
});

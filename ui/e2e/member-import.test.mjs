// Browser test of the member import dialog as the club manager uses it, against
// zarvo-devserver.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/member-import.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, invoke, launchBrowser, openClub, screenshot, signedInPage, skipWithoutDevserver as skip, stopServers,
  toastAfter,
} from "./harness.mjs";

let browser;

// Day-first dates, a thousands separator, a country code, a blank line, and every status.
const sheet = [
  "Name,Mobile,Gender,Start date,End date,Price,Paid,Package",
  "Salma Nabil,01012345678,F,05/11/2026,,\"1,500\",500,",
  "Stored Twin,+20 111 222 3333,,,,,,",
  ",01234567890,,,,,,",
  "",
  "Late Twin,01234567890,,,,,,",
  "Short Number,0101,,,,,,",
  "Omar Said,01099998888,Male,2026-11-01,2026-12-01,400,400,Month",
].join("\r\n");

const csv = (name, text) => ({ name, mimeType: "text/csv", buffer: Buffer.from(text, "utf8") });

/** Opens the members screen's import dialog and chooses a file through its file chooser. */
async function openImport(page) {
  await page.getByRole("button", { name: /^(Import|استيراد)$/ }).click();
  const dialog = page.getByTestId("member-import-dialog");
  await dialog.waitFor();
  return dialog;
}

async function chooseFile(page, dialog, file) {
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), dialog.getByTestId("member-import-choose").click()]);
  await chooser.setFiles(file);
}

describe("member import dialog in the browser", { skip }, () => {
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    const member = {
      id: "stored-1", fullName: "Karim Fathy", gender: "male", phoneNumber: "01112223333", subscriptionPrice: 0,
      subscriptionStartDate: "2026-01-01", subscriptionEndDate: "2026-01-31", packageId: null, offerId: null, qrCode: null, photo: null,
    };
    await addMember(server, token, member, "cash");
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("a CSV file is read, its rows judged, and only the ready ones imported", async () => {
    const page = await signedInPage(browser, server, "/members", MANAGER, { acceptDownloads: true });
    const dialog = await openImport(page);

    // The old format is named, not silently ignored.
    assert.match(
      await toastAfter(page, () => chooseFile(page, dialog, { name: "old.xls", mimeType: "application/vnd.ms-excel", buffer: Buffer.from("x") })),
      /This old Excel format \(\.xls\) can't be read/,
    );
    assert.match(await toastAfter(page, () => chooseFile(page, dialog, csv("empty.csv", "Name,Mobile\r\n"))), /The file is empty/);

    // The template follows the interface language.
    const [template] = await Promise.all([page.waitForEvent("download"), dialog.getByRole("button", { name: "Download a ready template" }).click()]);
    assert.equal(template.suggestedFilename(), "members-import-template.xlsx");

    await chooseFile(page, dialog, csv("members.csv", sheet));
    const status = dialog.getByTestId("member-import-status");
    await status.getByText("members.csv").waitFor();
    await status.getByText("2 ready", { exact: true }).waitFor();
    await status.getByText("2 duplicates (will be skipped)").waitFor();
    await status.getByText("2 missing name/number").waitFor();
    const rows = dialog.getByTestId("member-import-row");
    assert.deepEqual(
      await rows.evaluateAll((shown) => shown.map((row) => row.getAttribute("data-status"))),
      ["ok", "dup", "bad", "dup", "bad", "ok"],
    );
    const first = rows.first();
    assert.deepEqual(
      await first.locator("td").allInnerTexts(),
      ["✓", "Salma Nabil", "01012345678", "2026-11-05", "By package", "1,500", "500", "—"],
    );
    assert.equal(await rows.nth(1).locator("td").first().innerText(), "Duplicate");
    assert.equal(await rows.nth(2).locator("td").first().innerText(), "Incomplete");

    // Without a Mobile column nothing can be sent.
    const send = dialog.getByTestId("member-import-send");
    assert.equal((await send.innerText()).trim(), "Import 2 members");
    await dialog.getByRole("combobox", { name: "Mobile *" }).click();
    await page.getByRole("option", { name: "— not present —" }).click();
    assert.equal(await send.isDisabled(), true);
    await dialog.getByRole("combobox", { name: "Mobile *" }).click();
    await page.getByRole("option", { name: "Mobile", exact: true }).click();
    await page.waitForFunction(() => !document.querySelector('[data-testid="member-import-send"]').disabled);
    await screenshot(page, "member-import-en");

    assert.match(await toastAfter(page, () => send.click()), /2 members imported ✅/);
    const result = dialog.getByTestId("member-import-result");
    await result.getByText("2 members imported", { exact: true }).waitFor();
    await result.getByRole("button", { name: "Done" }).click();
    await dialog.waitFor({ state: "detached" });

    // The list is read again and shows the new members.
    await page.getByTestId("member-row").filter({ hasText: "Salma Nabil" }).waitFor();
    await page.getByTestId("member-row").filter({ hasText: "Omar Said" }).waitFor();
    const members = await invoke(server, "get_members", { token, withPhotos: false });
    const salma = members.find((member) => member.fullName === "Salma Nabil");
    assert.equal(salma.gender, "female");
    assert.equal(salma.subscriptionStartDate, "2026-11-05");
    assert.deepEqual([salma.subscriptionPrice, salma.paidAmount, salma.remainingAmount], [1500, 500, 1000]);
    assert.equal(members.length, 3);
    await page.context().close();
  });

  test("the dialog with rows in Arabic", async () => {
    await invoke(server, "set_language", { lang: "ar" });
    try {
      const page = await signedInPage(browser, server, "/members", MANAGER);
      const dialog = await openImport(page);
      await chooseFile(page, dialog, csv("أعضاء.csv", [
        "الاسم,الموبايل,النوع,تاريخ البداية,تاريخ الانتهاء,السعر,المدفوع,الباقة",
        "منى عادل,01055554444,أنثى,٠١/١٢/٢٠٢٦,,٤٠٠,,",
        "كريم فتحي,01112223333,ذكر,,,,,",
        "سارة,0100,,,,,,",
      ].join("\n")));
      const status = dialog.getByTestId("member-import-status");
      await status.getByText("1 جاهز", { exact: true }).waitFor();
      await status.getByText("1 مكرر (هيتخطى)").waitFor();
      assert.equal(await dialog.getByTestId("member-import-row").count(), 3);
      assert.equal(await page.locator("html").getAttribute("dir"), "rtl");
      await screenshot(page, "member-import-ar");
      await page.context().close();
    } finally {
      await invoke(server, "set_language", { lang: "en" });
    }
  });
});

// Browser test of files handed to the user and of screens that must not look dead while they
// work, against zarvo-devserver: the members export written by its worker and the message that
// says where the file went (in a browser, and as the desktop program reports a save), the
// challenges page's frame before its list, and date fields that read in one order in Arabic.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/exports.test.mjs
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import ExcelJS from "exceljs";
import {
  MANAGER, addMember, holdClock, launchBrowser, localDateText, openClub, signedInPage, skipWithoutDevserver as skip,
  stopServers,
} from "./harness.mjs";
import { withLanguage } from "./layout-support.mjs";

const exportName = () => `members-${new Date().toISOString().slice(0, 10)}.xlsx`;

/** The desktop program's side of a save, as the window offers it: the folders it was asked to open are noted. */
function deskFiles() {
  window.__openedFolders = [];
  window.__ZARVO_DESK__ = {
    openFolder: async (path) => {
      window.__openedFolders.push(path);
    },
  };
}

describe("files handed to the user in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser();
    ({ server, token } = await openClub(MANAGER));
    for (const [i, fullName] of ["Salma Nour", "Karim Adel", "Dina Samir"].entries()) {
      await addMember(server, token, {
        id: `m${i}`, fullName, gender: "male", phoneNumber: `0100000000${i}`, subscriptionPrice: 400,
        subscriptionStartDate: localDateText(-10), subscriptionEndDate: localDateText(20),
        packageId: null, offerId: null, qrCode: null, photo: null,
      });
    }
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  /** Clicks the members page's "Excel" and gives the download with the worker that wrote it. */
  async function exportMembers(page) {
    const [download, worker] = await Promise.all([
      page.waitForEvent("download"),
      page.waitForEvent("worker", (started) => started.url().includes("sheet.worker")),
      page.getByRole("button", { name: "Excel" }).click(),
    ]);
    assert.ok(worker);
    return download;
  }

  test("the members export is written by its worker and its message names the file", async () => {
    const page = await signedInPage(browser, server, "/members", MANAGER, { acceptDownloads: true });
    await page.getByText("Dina Samir").waitFor();
    // Held, the clock keeps the message on screen until it is read.
    await holdClock(page);
    const download = await exportMembers(page);
    assert.equal(download.suggestedFilename(), exportName());
    const message = page.getByTestId("file-saved");
    assert.equal(await message.getByTestId("file-saved-text").innerText(), `Saved “${exportName()}” in Downloads`);
    // A browser keeps its downloads where it likes: no folder to open.
    assert.equal(await message.getByTestId("file-saved-open-folder").count(), 0);

    const workbook = new ExcelJS.Workbook();
    await workbook.xlsx.load(readFileSync(await download.path()));
    const sheet = workbook.getWorksheet("Members");
    assert.equal(sheet.views[0].rightToLeft, true);
    assert.equal(sheet.rowCount, 4);
    assert.deepEqual(sheet.getColumn(2).values.slice(1).sort(), ["01000000000", "01000000001", "01000000002", "Mobile"]);
    await page.close();
  });

  test("in the desktop the message names the file and folder the program saved to, and opens it", async () => {
    const page = await signedInPage(browser, server, "/members", MANAGER, { acceptDownloads: true });
    await page.addInitScript(deskFiles);
    await page.reload();
    await page.getByText("Dina Samir").waitFor();
    await holdClock(page);
    const announce = (detail) => page.evaluate((sent) => window.dispatchEvent(new CustomEvent("zarvo-download", { detail: sent })), detail);

    // The same list twice: the program says of each, in turn, under the name it suggested.
    await exportMembers(page);
    await exportMembers(page);
    assert.equal(await page.getByTestId("file-saved").count(), 0);
    const folder = "/home/reception/Downloads";
    const second = exportName().replace(".xlsx", " (2).xlsx");
    await announce({ suggested: "not-ours.xlsx", ok: true, name: "not-ours.xlsx", folder, path: `${folder}/not-ours.xlsx` });
    await announce({ suggested: exportName(), ok: true, name: exportName(), folder, path: `${folder}/${exportName()}` });
    await page.getByTestId("file-saved-text").filter({ hasText: `Saved “${exportName()}” in ${folder}` }).waitFor();
    await announce({ suggested: exportName(), ok: true, name: second, folder, path: `${folder}/${second}` });
    const message = page.getByTestId("file-saved");
    await message.getByTestId("file-saved-text").filter({ hasText: `Saved “${second}” in ${folder}` }).waitFor();
    assert.equal(await message.getByTestId("file-saved-open-folder").innerText(), "Open folder");
    await message.getByTestId("file-saved-open-folder").click();
    assert.deepEqual(await page.evaluate(() => window.__openedFolders), [`${folder}/${second}`]);

    await exportMembers(page);
    await announce({ suggested: exportName(), ok: false, error: "No space left on the disk" });
    const failed = page.getByTestId("file-save-failed");
    await failed.waitFor();
    assert.match(await failed.innerText(), new RegExp(`^Couldn't save “${exportName()}”\\s+No space left on the disk`));
    await page.close();
  });

  test("the challenges page shows its frame at once, and its list when read", async () => {
    const page = await signedInPage(browser, server, "/", MANAGER);
    await page.locator("aside.app-sidebar").waitFor();
    let release;
    const held = new Promise((resolve) => (release = resolve));
    await page.route("**/invoke/get_challenges", async (route) => {
      await held;
      await route.continue();
    });
    await page.goto(`${server.url}/challenges`);
    await page.getByRole("heading", { name: "Challenges" }).waitFor();
    await page.getByRole("button", { name: "New challenge" }).waitFor();
    await page.getByTestId("challenges-loading").waitFor();
    assert.equal(await page.getByText("No challenges yet").count(), 0);
    release();
    await page.getByText("No challenges yet").waitFor();
    assert.equal(await page.getByTestId("challenges-loading").count(), 0);
    await page.close();
  });

  test("date fields read left to right in Arabic, their text at the start of the line", async () => {
    // The field is a flex box: its parts go to the end of the box by justification, not by text alignment.
    for (const [lang, align] of [["ar", ["right", "flex-end"]], ["en", ["start", "normal"]]]) {
      const page = await signedInPage(browser, server, withLanguage("/users", lang), MANAGER);
      const fields = page.getByTestId("staff-attendance").locator('input[type="date"]');
      await fields.first().waitFor();
      const laidOut = await fields.evaluateAll((inputs) =>
        inputs.map((input) => {
          const style = getComputedStyle(input);
          return [style.direction, style.textAlign, style.justifyContent];
        }));
      assert.deepEqual(laidOut, [["ltr", ...align], ["ltr", ...align]], lang);
      await page.close();
    }
  });
});

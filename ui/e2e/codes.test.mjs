// Browser test of the codes and cards screen as the club manager uses it,
// against zarvo-devserver.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/codes.test.mjs
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { unzipSync } from "fflate";
import {
  MANAGER, addMember, addStaff, invoke, launchBrowser, localDateText, openClub, screenshot, signedInPage,
  skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";

let browser;

const managerPage = (server, path) =>
  signedInPage(browser, server, path, MANAGER, { viewport: { width: 1600, height: 1000 }, acceptDownloads: true });

const batchRow = (page, name) => page.getByTestId("codes-batch").filter({ hasText: name });
const tableRows = (page) => page.getByTestId("codes-row");

async function download(page, buttonName) {
  const [file] = await Promise.all([
    page.waitForEvent("download"),
    page.getByRole("button", { name: buttonName, exact: true }).click(),
  ]);
  return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
}

describe("codes and cards screen in the browser", { skip }, () => {
  let server;

  before(async () => {
    browser = await launchBrowser();
    ({ server } = await openClub(MANAGER));
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("the manager makes a batch, looks through it, exports it and deletes the unused codes of another", async () => {
    // A printed batch whose first card already went to a member.
    const { token } = await invoke(server, "login", { req: MANAGER });
    await invoke(server, "generate_qr_codes", { token, count: 5, batchId: "Spring", format: "qr" });
    const today = localDateText(0);
    const member = {
      id: "member-1", fullName: "Karim Fathy", gender: "male", phoneNumber: "01012345678", subscriptionPrice: 0,
      subscriptionStartDate: today, subscriptionEndDate: today, packageId: null, offerId: null, qrCode: null, photo: null,
    };
    await addMember(server, token, member, "cash");
    assert.equal(await invoke(server, "generate_unique_qr_for_member", { token, memberId: "member-1" }), "MEM-000001");

    const page = await managerPage(server, "/qr");
    await batchRow(page, "Spring").waitFor();
    assert.equal(await batchRow(page, "Spring").getByTestId("codes-batch-count").textContent(), "5");
    await page.getByText("Choose a batch or create a new one").waitFor();

    // Out-of-range counts never reach the back end.
    await page.locator("#codes-count").fill("2001");
    assert.match(await toastAfter(page, () => page.getByTestId("codes-create").click()), /Choose a number between 1 and 2000/);

    await page.locator("#codes-batch-name").fill("November cards");
    await page.getByRole("button", { name: "20", exact: true }).click();
    assert.equal((await page.getByTestId("codes-create").textContent()).replace(/\s+/g, " ").trim(), "Create 20 codes");
    // One code, and a count big enough to group.
    await page.locator("#codes-count").fill("1");
    assert.equal((await page.getByTestId("codes-create").textContent()).replace(/\s+/g, " ").trim(), "Create 1 code");
    await page.locator("#codes-count").fill("2000");
    assert.equal((await page.getByTestId("codes-create").textContent()).replace(/\s+/g, " ").trim(), "Create 2,000 codes");
    await page.getByRole("button", { name: "20", exact: true }).click();
    assert.match(await toastAfter(page, () => page.getByTestId("codes-create").click()), /20 codes generated MEM/);
    await page.getByRole("heading", { name: "Batch: November cards" }).waitFor();
    assert.equal(await tableRows(page).count(), 20);
    assert.equal(await batchRow(page, "November cards").getByTestId("codes-batch-count").textContent(), "20");
    assert.equal(await tableRows(page).first().locator("td").nth(1).textContent(), "MEM-000006");

    // Searching narrows the table; the preview shows the chosen code.
    await page.getByPlaceholder("Search by code").fill("mem-00001");
    assert.equal(await tableRows(page).count(), 10);
    await page.getByRole("button", { name: "Barcode preview MEM-000012" }).click();
    const preview = page.getByRole("dialog");
    await preview.getByRole("heading", { name: "Barcode" }).waitFor();
    // Both the drawn barcode's caption and the large code line name the code.
    assert.equal(await preview.getByText("MEM-000012", { exact: true }).count(), 2);
    await preview.getByRole("button", { name: "Close", exact: true }).first().click();
    await page.getByPlaceholder("Search by code").fill("");

    const zip = await download(page, "SVG images");
    assert.equal(zip.name, "svg-package-November cards.zip");
    const files = Object.keys(unzipSync(new Uint8Array(zip.bytes)));
    assert.equal(files.filter((name) => name.startsWith("qr_codes/") && name.endsWith(".svg")).length, 20);
    assert.equal(files.filter((name) => name.startsWith("barcodes/") && name.endsWith(".svg")).length, 20);
    const excel = await download(page, "Excel for printing");
    assert.equal(excel.name, "qr-package-November cards.xlsx");
    assert.ok(excel.bytes.length > 10_000, "the workbook carries the pictures");

    // Opening the other batch shows its linked card.
    await batchRow(page, "Spring").click();
    await page.getByRole("heading", { name: "Batch: Spring" }).waitFor();
    assert.equal(await page.locator("#codes-batch-name").inputValue(), "Spring");
    const summary = page.getByTestId("codes-summary");
    await summary.getByText("Linked to members: 1").waitFor();
    await summary.getByText("Available: 4").waitFor();
    await tableRows(page).filter({ hasText: "Linked to a member" }).filter({ hasText: "MEM-000001" }).waitFor();

    // Deleting asks first; cancelling keeps everything.
    await batchRow(page, "Spring").hover();
    await page.getByRole("button", { name: "Delete batch Spring" }).click();
    const confirm = page.getByRole("alertdialog");
    await confirm.getByText("Delete batch Spring?").waitFor();
    await confirm.getByRole("button", { name: "Cancel" }).click();
    assert.equal(await tableRows(page).count(), 5);

    await batchRow(page, "Spring").hover();
    await page.getByRole("button", { name: "Delete batch Spring" }).click();
    assert.match(
      await toastAfter(page, () => page.getByRole("alertdialog").getByRole("button", { name: "Delete", exact: true }).click()),
      /Batch deleted successfully/,
    );
    await page.getByText("Choose a batch or create a new one").waitFor();
    assert.equal(await page.locator("#codes-batch-name").inputValue(), "");
    // The member's card stays, so the batch stays listed with it alone.
    await page.waitForFunction(() =>
      [...document.querySelectorAll('[data-testid="codes-batch"]')].some(
        (row) => row.textContent.includes("Spring") && row.querySelector('[data-testid="codes-batch-count"]').textContent === "1"));
    assert.equal(await batchRow(page, "November cards").getByTestId("codes-batch-count").textContent(), "20");

    // A blank name takes the generated batch id, so a second press adds to it.
    await page.getByRole("button", { name: "50", exact: true }).click();
    await page.getByRole("button", { name: "Barcode only" }).click();
    assert.match(await toastAfter(page, () => page.getByTestId("codes-create").click()), /50 codes generated BAR/);
    const generatedId = await page.locator("#codes-batch-name").inputValue();
    assert.match(generatedId, /^batch-\d+$/);
    assert.equal(await tableRows(page).first().locator("td").nth(1).textContent(), "BAR-000001");
    assert.equal(await tableRows(page).first().locator("td").nth(2).textContent(), "—");
  });

  test("codes printed elsewhere come in from a CSV file, and a batch of 2,000 draws only the rows in view", async () => {
    // The size the screenshots are taken at: one column, the codes under the panels.
    const page = await signedInPage(browser, server, "/qr", MANAGER, { acceptDownloads: true });
    await batchRow(page, "November cards").waitFor();

    await page.getByRole("button", { name: "Import from Excel" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("heading", { name: "Import codes from Excel" }).waitFor();
    const choose = async (file) => {
      const [chooser] = await Promise.all([page.waitForEvent("filechooser"), dialog.getByTestId("codes-drop-zone").click()]);
      await chooser.setFiles(file);
    };
    assert.match(
      await toastAfter(page, () => choose({ name: "cards.xls", mimeType: "application/vnd.ms-excel", buffer: Buffer.from("old") })),
      /This old Excel format \(\.xls\) can't be read/,
    );
    // Column B below the header, trimmed, blanks dropped, each value once; the first value is an existing code.
    const text = ["#,Code", "1,PRN-0001", "2,MEM-000006", "3, PRN-0002 ", "4,", "5,PRN-0001", "6,a/b", ""].join("\n");
    assert.match(
      await toastAfter(page, () => choose({ name: "Cards (March).csv", mimeType: "text/csv", buffer: Buffer.from(text) })),
      /4 unique codes extracted/,
    );
    assert.equal(await dialog.locator("#codes-import-name").inputValue(), "Cards March");
    assert.deepEqual(
      await dialog.getByTestId("codes-read").locator("li").evaluateAll((items) => items.map((item) => item.textContent)),
      ["1PRN-0001", "2MEM-000006", "3PRN-0002", "4a/b"],
    );
    await screenshot(page, "codes-import-en");
    // The codes read are registered as they are; one already known is left where it is.
    assert.match(
      await toastAfter(page, () => dialog.getByRole("button", { name: /^Import\s*\(4\)$/ }).click()),
      /3 codes generated in batch: Cards March/,
    );
    await page.getByRole("heading", { name: "Batch: Cards March" }).waitFor();
    assert.deepEqual(await tableRows(page).evaluateAll((rows) => rows.map((row) => row.cells[1].textContent)), [
      "PRN-0001", "PRN-0002", "a/b",
    ]);
    assert.equal(await page.locator("#codes-batch-name").inputValue(), "Cards March");
    const zip = await download(page, "SVG images");
    assert.equal(zip.name, "svg-package-Cards March.zip");
    assert.deepEqual(Object.keys(unzipSync(new Uint8Array(zip.bytes))).filter((name) => name.startsWith("qr_codes/")).sort(), [
      "qr_codes/", "qr_codes/PRN-0001.svg", "qr_codes/PRN-0002.svg", "qr_codes/ab.svg",
    ]);

    const { token } = await invoke(server, "login", { req: MANAGER });
    const big = await invoke(server, "generate_qr_codes", { token, count: 2000, batchId: "Big", format: "both" });
    await page.getByRole("button", { name: "Refresh" }).click();
    await batchRow(page, "Big").click();
    await page.getByRole("heading", { name: "Batch: Big" }).waitFor();
    await page.getByTestId("codes-summary").getByText("Total: 2,000").waitFor();
    const drawn = await tableRows(page).count();
    assert.ok(drawn > 0 && drawn < 60, `${drawn} rows drawn of 2000`);

    // Scrolling to the end brings the last rows in, numbered by their place in the batch.
    await page.getByTestId("codes-table").evaluate((table) => {
      const scroller = table.parentElement;
      scroller.scrollTop = scroller.scrollHeight;
    });
    const last = tableRows(page).filter({ hasText: big.at(-1).code });
    await last.waitFor();
    assert.equal(await last.locator("td").first().textContent(), "2,000");
    assert.ok((await tableRows(page).count()) < 60);
    await page.getByTestId("codes-summary").scrollIntoViewIfNeeded();
    await screenshot(page, "codes-en");
    await page.context().close();
  });

  test("the screen in Arabic", async () => {
    await invoke(server, "set_language", { lang: "ar" });
    try {
      const page = await signedInPage(browser, server, "/qr", MANAGER);
      await batchRow(page, "Big").click();
      await page.getByRole("heading", { name: "دفعة: Big" }).waitFor();
      assert.equal(await page.locator("html").getAttribute("dir"), "rtl");
      await page.getByTestId("codes-summary").scrollIntoViewIfNeeded();
      await screenshot(page, "codes-ar");
      await page.getByRole("button", { name: "استيراد من Excel" }).click();
      const dialog = page.getByRole("dialog");
      const [chooser] = await Promise.all([page.waitForEvent("filechooser"), dialog.getByTestId("codes-drop-zone").click()]);
      await chooser.setFiles({ name: "كروت.csv", mimeType: "text/csv", buffer: Buffer.from("#,الكود\n1,K-1\n2,K-2\n") });
      await dialog.getByText("الأكواد اللي اتقرت").waitFor();
      assert.equal(await dialog.locator("#codes-import-name").inputValue(), "كروت");
      await screenshot(page, "codes-import-ar");
      await page.context().close();
    } finally {
      await invoke(server, "set_language", { lang: "en" });
    }
  });

  test("the front desk is offered only what its role allows, and a refusal says which permission is missing", async () => {
    const { token } = await invoke(server, "login", { req: MANAGER });
    const roles = await invoke(server, "get_roles", { token });
    const desk = { fullName: "Dina Desk", email: "dina@club.test", password: "strong-pass-3" };
    await invoke(server, "add_user", {
      token,
      user: {
        email: desk.email, fullName: desk.fullName, phone: null, password: desk.password,
        roleIds: [roles.find((role) => role.name === "Reception").id], isSuperAdmin: false, active: true, genderScope: "all",
      },
    });

    // Reception may look at the codes, not make or delete them: no batch form, no import, no delete.
    const page = await signedInPage(browser, server, "/qr", desk, { viewport: { width: 1600, height: 1000 } });
    await batchRow(page, "Spring").waitFor();
    await page.getByTestId("codes-create-refused")
      .getByText("Making new codes needs the permission to create codes — ask the manager for it").waitFor();
    assert.equal(await page.getByTestId("codes-create").count(), 0);
    assert.equal(await page.getByRole("button", { name: "Import from Excel" }).count(), 0);
    await batchRow(page, "Spring").hover();
    assert.equal(await page.getByRole("button", { name: /^Delete batch / }).count(), 0);
    await batchRow(page, "Spring").click();
    await page.getByRole("heading", { name: "Batch: Spring" }).waitFor();
    await screenshot(page, "codes-reception-en");
    await page.context().close();

    // A permission taken away after sign-in: the screen still offers the form, and the refusal is worded.
    const keeper = { fullName: "Karim Keeper", email: "karim@club.test", password: "strong-pass-4" };
    const roleId = await addStaff(server, token, keeper, "Card keeper", ["qr:view", "qr:create", "qr:delete"]);
    const keeperPage = await signedInPage(browser, server, "/qr", keeper, { viewport: { width: 1600, height: 1000 } });
    await keeperPage.getByTestId("codes-create").waitFor();
    await invoke(server, "update_role_permissions", { token, roleId, keys: ["qr:view"] });
    const refused = await toastAfter(keeperPage, () => keeperPage.getByTestId("codes-create").click());
    assert.deepEqual(refused.split("\n").map((line) => line.trim()).filter(Boolean), [
      "Couldn't generate QR codes", "You don't have permission to create codes",
    ]);
    await batchRow(keeperPage, "Spring").hover();
    await keeperPage.getByRole("button", { name: "Delete batch Spring" }).click();
    const deleteRefused = await toastAfter(keeperPage, () =>
      keeperPage.getByRole("alertdialog").getByRole("button", { name: "Delete", exact: true }).click());
    assert.match(deleteRefused, /Couldn't delete the batch\s+You don't have permission to delete codes/);
    await keeperPage.context().close();

    await invoke(server, "set_language", { lang: "ar" });
    try {
      const arabic = await signedInPage(browser, server, "/qr", desk, { viewport: { width: 1600, height: 1000 } });
      await arabic.getByTestId("codes-create-refused")
        .getByText("عمل أكواد جديدة محتاج صلاحية إنشاء الأكواد — اطلبها من المدير").waitFor();
      await batchRow(arabic, "Spring").click();
      await arabic.getByRole("heading", { name: "دفعة: Spring" }).waitFor();
      await screenshot(arabic, "codes-reception-ar");
      await arabic.context().close();

      await invoke(server, "update_role_permissions", { token, roleId, keys: ["qr:view", "qr:create"] });
      const keeperArabic = await signedInPage(browser, server, "/qr", keeper, { viewport: { width: 1600, height: 1000 } });
      await keeperArabic.getByTestId("codes-create").waitFor();
      await invoke(server, "update_role_permissions", { token, roleId, keys: ["qr:view"] });
      const refusedArabic = await toastAfter(keeperArabic, () => keeperArabic.getByTestId("codes-create").click());
      assert.match(refusedArabic, /فشل توليد QR codes\s+ليس لديك صلاحية إنشاء الأكواد/);
      await keeperArabic.context().close();
    } finally {
      await invoke(server, "set_language", { lang: "en" });
    }
  });
});

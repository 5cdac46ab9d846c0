// Browser test of what every members screen shares: pictures that fetch their own photo,
// and the print rules that keep the frame off the paper.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/shared-front.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, invoke, launchBrowser, localDateText as dateText, openClub, signedInPage, skipWithoutDevserver as skip,
  stopServers,
} from "./harness.mjs";

// A 1 × 1 PNG: small, and a real picture the page can draw.
const PHOTO = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

function memberInput(id, fullName, phoneNumber, photo) {
  return {
    id, fullName, gender: "male", phoneNumber, subscriptionPrice: 0,
    subscriptionStartDate: dateText(-5), subscriptionEndDate: dateText(25),
    packageId: null, offerId: null, qrCode: null, photo,
  };
}

describe("shared members front-end in the browser", { skip }, () => {
  let browser;
  let server;

  before(async () => {
    browser = await launchBrowser();
    let token;
    ({ server, token } = await openClub(MANAGER));
    const add = (member) => addMember(server, token, member);
    await add(memberInput("m-ali", "Ali Hassan", "01011111111", PHOTO));
    await add(memberInput("m-omar", "Omar Said", "01022222222", null));
    for (const memberId of ["m-ali", "m-omar"]) await invoke(server, "log_checkin", { token, memberId, method: "manual" });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("lists come without photos and each member's photo is asked for once", async () => {
    const page = await signedInPage(browser, server, "/", MANAGER);
    const asked = [];
    const listReads = [];
    await page.route("**/invoke/*", async (route) => {
      const name = decodeURIComponent(new URL(route.request().url()).pathname.split("/").pop());
      const args = route.request().postDataJSON() ?? {};
      if (name === "get_member_photo") asked.push(args.memberId);
      if (name === "get_members") listReads.push(args);
      await route.continue();
    });
    await page.goto(server.url + "/attendance");

    const rowOf = (name) => page.locator('[data-testid="attendance-row"]').filter({ hasText: name });
    await rowOf("Ali Hassan").locator(`img[src="${PHOTO}"]`).waitFor();
    // Omar has no photo: his initials stay.
    assert.equal(await rowOf("Omar Said").locator("img").count(), 0);
    assert.match(await rowOf("Omar Said").innerText(), /OS/);

    // Away and back within the page: the pictures are drawn anew from what the page kept.
    await page.locator('aside a[href="/checkin"]').click();
    await page.waitForURL("**/checkin");
    await page.locator('aside a[href="/attendance"]').click();
    await rowOf("Ali Hassan").locator(`img[src="${PHOTO}"]`).waitFor();

    assert.equal(asked.filter((id) => id === "m-ali").length, 1, `photo requests: ${asked.join(", ")}`);
    assert.ok(listReads.length > 0);
    for (const args of listReads) assert.equal(args.withPhotos, false);
  });

  test("a printed page leaves out the sidebar, the top bar and the page's buttons", async () => {
    const page = await signedInPage(browser, server, "/attendance", MANAGER);
    await page.locator('[data-testid="attendance-row"]').first().waitFor();
    const noPrint = page.locator(".no-print").first();
    await noPrint.waitFor();

    await page.emulateMedia({ media: "print" });
    assert.equal(await page.locator("aside.app-sidebar").isVisible(), false);
    assert.equal(await page.locator("header.app-topbar").isVisible(), false);
    assert.equal(await noPrint.isVisible(), false);
    assert.equal(await page.locator("main").evaluate((main) => getComputedStyle(main).overflowY), "visible");
    assert.equal(await page.locator("body").evaluate((body) => getComputedStyle(body).backgroundColor), "rgb(255, 255, 255)");
    assert.equal(await page.locator('[data-testid="attendance-row"]').first().isVisible(), true);

    await page.emulateMedia({ media: "screen" });
    assert.equal(await page.locator("aside.app-sidebar").isVisible(), true);
  });
});

// Browser test of the check-in station as the front desk uses it: cards read
// into the code field, and the outcome the receptionist sees for each.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/checkin.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, commandsSent, holdClock, invoke, launchBrowser, openClub, screenshot, signedInPage,
  skipWithoutDevserver as skip, stopServers,
} from "./harness.mjs";

const memberInput = (id, fullName, qrCode, over = {}) => ({
  id, fullName, gender: "male", phoneNumber: "0100000" + id.slice(-4), subscriptionPrice: 500,
  subscriptionStartDate: "2024-01-01", subscriptionEndDate: "2099-12-31", packageId: null, offerId: null,
  qrCode, qrCardFee: 0, vipStatus: 0, totalLoyaltyPoints: 0, paidAmount: 500, remainingAmount: 0,
  paymentStatus: "paid", photo: null, birthDate: null, goal: null, notes: null, discountAmount: 0, ...over,
});

// A picture on file: a plain figure on a coloured square (a 96 × 96 PNG).
const PHOTO =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAGAAAABgCAIAAABt+uBvAAABCUlEQVR42u3asRHCQAwEQFVA/w3QFykp" +
  "BTDkBCbgX5bknbkKdhy8dRe3+1MOEggAAQIECBAgQIAEECBAgAABAgRICgM9Xm9A3yLHuSjQT5ciUtFF5yyj6EJzFlO000k2io46" +
  "mUbRVCfNCFABoE06OUbRWifBCBCgykAJOruNAAECBGgoUJrOViNfECBAgABdFsi/GCBALopu0oD0YvN7Mc2qbt66wz7IwsxG0coV" +
  "ECBAgADVfkwPBHIP0qyW19lnFDNo9jHFMJ3lRjFPZ61RjNRZaAQoBaigziqjGKyzxAgQoHOBiuv8bwQIECBAbYFa6AACBAgQIECA" +
  "AAECBAgQIECAAAECBGgd0AesM2i23OfeLgAAAABJRU5ErkJggg==";

describe("check-in station in the browser", { skip }, () => {
  let browser;
  let server;

  before(async () => {
    browser = await launchBrowser();
    let token;
    ({ server, token } = await openClub(MANAGER));
    await addMember(server, token, memberInput("m-0001", "Omar Said", "MEM-000042"), "cash");
    await addMember(server, token, memberInput("m-0002", "Hany Fawzy", "MEM-000043"), "cash");
    await invoke(server, "set_member_block", { token, memberId: "m-0002", blocked: true, reason: "Unpaid fees" });
    await addMember(server, token, memberInput("m-0003", "Tarek Nabil", "MEM-000044", { subscriptionEndDate: "2024-06-30" }), "cash");
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("cards read at the desk: welcome, repeat, duplicate, blocked, expired and unknown", async () => {
    const page = await signedInPage(browser, server, "/checkin", MANAGER);
    const code = page.locator("#checkin-code");
    await code.waitFor();
    await page.getByText("Waiting for a card scan").waitFor();
    // The field is ready for the reader as soon as the page opens.
    assert.equal(await code.evaluate((el) => el === document.activeElement), true);
    const card = page.locator('[data-testid="last-scan"]');
    const outcome = card.locator('[data-testid="scan-outcome"]');
    const scan = async (text) => {
      await code.fill(text);
      await code.press("Enter");
    };
    const shows = async (kind, title) => {
      await card.locator(`[data-testid="scan-outcome"][data-kind="${kind}"]`).waitFor();
      assert.equal((await outcome.textContent()).trim(), title);
    };
    const lookups = async () => (await commandsSent(page)).filter((name) => name === "get_member_by_qr").length;

    // The repeat window and the toast run on the page's clock, which moves only when the test moves it.
    await holdClock(page);
    // A scanner's payload with a trailing control character, in lower case.
    await scan("mem-000042\u0003");
    await shows("recorded", "Check-in recorded");
    await card.getByText("Omar Said", { exact: true }).waitFor();
    const toast = page.locator("li.toast").filter({ hasText: "Check-in recorded" });
    assert.match(await toast.textContent(), /Omar Said/);
    assert.equal(await code.evaluate((el) => el === document.activeElement), true);
    assert.equal(await lookups(), 1);

    // The reader firing twice for one swipe, and once more a second later: inside the
    // 1.5-second repeat window both reads are dropped, and no lookup is sent for them.
    await scan("MEM-000042");
    assert.equal(await lookups(), 1);
    await page.clock.runFor(1_000);
    await scan("MEM-000042");
    assert.equal(await lookups(), 1);
    // Two seconds after the visit the same card is sent again: inside the cool-down, a duplicate.
    await page.clock.runFor(1_000);
    await scan("MEM-000042");
    await shows("duplicate", "Already checked in");
    await card.getByText(/^Last check-in at \d\d:\d\d (AM|PM)$/).waitFor();
    assert.equal(await lookups(), 2);
    await page.clock.resume();

    // A bare card number stands for its card.
    await scan("43");
    await shows("blocked", "Member blocked from entry");
    assert.equal(
      (await card.locator('[data-testid="scan-detail"]').textContent()).trim(),
      "Unpaid fees — Check with management before letting them in.",
    );

    await scan("MEM-000044");
    await shows("expired", "Subscription expired");
    await card.getByRole("link", { name: "Open the member's profile to renew" }).waitFor();
    assert.equal(
      await card.getByRole("link", { name: "Open the member's profile to renew" }).getAttribute("href"),
      "/members?member=m-0003",
    );

    await scan("https://club.example/cards/MEM-999999");
    await shows("notFound", "Member not found");
    await card.getByText("Check the code or mobile number and try again.").waitFor();

    // Only the recorded visit was written: the expired member was never sent to log_checkin.
    const { token } = await invoke(server, "login", { req: MANAGER });
    const members = await invoke(server, "get_members", { token });
    const visits = Object.fromEntries(members.map((m) => [m.id, m.totalVisits]));
    assert.deepEqual(visits, { "m-0001": 1, "m-0002": 0, "m-0003": 0 });
    await page.context().close();
  });

  test("the member's photo comes through its own read; the station in English and Arabic", async () => {
    const { token } = await invoke(server, "login", { req: MANAGER });
    await addMember(server, token, memberInput("m-0004", "Laila Samir", "MEM-000045", { photo: PHOTO }), "cash");
    let page = await signedInPage(browser, server, "/checkin", MANAGER);
    const scan = async (text) => {
      await page.locator("#checkin-code").fill(text);
      await page.locator("#checkin-code").press("Enter");
    };
    await page.getByText("Waiting for a card scan").waitFor();
    await scan("45");
    const card = () => page.locator('[data-testid="last-scan"]');
    await card().locator('[data-testid="scan-outcome"][data-kind="recorded"]').waitFor();
    // The lookup's record is not drawn from: the picture arrives through the photo loader.
    await card().getByRole("button", { name: "Enlarge Laila Samir's photo" }).locator("img").waitFor();
    assert.equal((await commandsSent(page)).includes("get_member_photo"), true);
    await screenshot(page, "checkin-en");
    await card().getByRole("button", { name: "Enlarge Laila Samir's photo" }).click();
    const photo = page.getByRole("dialog", { name: "Laila Samir's photo" });
    assert.equal(await photo.locator("img").getAttribute("src"), PHOTO);
    await page.keyboard.press("Escape");
    await photo.waitFor({ state: "detached" });
    await card().getByRole("button", { name: "View member details" }).click();
    await page.getByRole("dialog", { name: "Laila Samir" }).getByText("Member number").waitFor();
    await screenshot(page, "checkin-details-en");
    await page.context().close();

    // The same card again, in Arabic, inside the cool-down: already checked in.
    await invoke(server, "set_language", { lang: "ar" });
    page = await signedInPage(browser, server, "/checkin", MANAGER);
    await page.getByText("في انتظار مسح كارت").waitFor();
    await scan("MEM-000045");
    await card().locator('[data-testid="scan-outcome"][data-kind="duplicate"]').waitFor();
    await card().getByRole("button", { name: "تكبير صورة Laila Samir" }).locator("img").waitFor();
    await screenshot(page, "checkin-ar");
    await card().getByRole("button", { name: "عرض بيانات العضو" }).click();
    await page.getByRole("dialog", { name: "Laila Samir" }).getByText("رقم العضو").waitFor();
    await screenshot(page, "checkin-details-ar");
    await page.context().close();
  });
});

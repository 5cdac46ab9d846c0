// The self check-in kiosk in the browser, against zarvo-devserver.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/kiosk.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { chromium } from "playwright-core";
import { invoke, skipWithoutDevserver as skip, startServer, stopServers } from "./harness.mjs";

const MANAGER = { fullName: "Mona Adel", email: "mona@club.test", password: "strong-pass-1" };
const dayMs = 86_400_000;
const dateText = (offsetDays) => {
  const d = new Date(Date.now() + offsetDays * dayMs);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
};

const member = (id, fullName, qrCode, startOffset, endOffset) => ({
  id, fullName, gender: "male", phoneNumber: `0100${id}`, subscriptionPrice: 500,
  subscriptionStartDate: dateText(startOffset), subscriptionEndDate: dateText(endOffset),
  packageId: null, offerId: null, qrCode, photo: null, paidAmount: 500,
});

describe("the kiosk in the browser", { skip }, () => {
  let browser;
  let server;
  let token;

  before(async () => {
    browser = await chromium.launch({
      executablePath: "/usr/bin/chromium",
      args: ["--no-sandbox", "--headless", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
    });
    server = await startServer();
    await invoke(server, "set_language", { lang: "en" });
    await invoke(server, "create_first_admin", { req: MANAGER });
    token = (await invoke(server, "login", { req: { email: MANAGER.email, password: MANAGER.password } })).token;
    await invoke(server, "add_member", { token, member: member("1001", "Omar Adel", "MEM-000007", -10, 20), paymentMethod: "cash" });
    await invoke(server, "add_member", { token, member: member("1002", "Sara Nabil", "MEM-000008", -40, -2), paymentMethod: "cash" });
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("members scan in, the duplicate, the ended subscription and the unknown card; staff leave with their password", async () => {
    const page = await browser.newPage({ viewport: { width: 1366, height: 820 } });
    await page.goto(`${server.url}/login`);
    await page.locator("#email").fill(MANAGER.email);
    await page.locator("#password").fill(MANAGER.password);
    await page.locator('form[data-testid="login-form"] button[type="submit"]').click();
    await page.locator("aside.app-sidebar").waitFor();
    await page.goto(`${server.url}/kiosk`);
    await page.getByTestId("kiosk-clock").waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("kiosk_tried")), "1");

    const scanner = page.getByTestId("kiosk-scanner");
    const result = page.getByTestId("kiosk-result");
    const scan = async (typed) => {
      await scanner.fill(typed);
      await scanner.press("Enter");
    };

    await scan("7");
    await result.getByText("Welcome Omar", { exact: true }).waitFor();
    await result.getByText("Left on subscription").waitFor();
    await result.getByText("Your visits this month").waitFor();
    await page.getByTestId("kiosk-leaderboard").getByText("Omar Adel").waitFor();
    await page.getByText("Checked in from this screen today:").waitFor();

    await scan("mem-000007");
    await result.getByText("Already checked in", { exact: true }).waitFor();

    await scan("8");
    await result.getByText("Not allowed", { exact: true }).waitFor();
    await result.getByText("Subscription expired — renew at reception").waitFor();

    await scan("999999");
    await result.getByText("Card not registered — please see reception").waitFor();

    // Only the first scan recorded a visit.
    const visits = await invoke(server, "get_attendance_logs", { token, memberId: null });
    assert.equal(visits.length, 1);
    assert.equal(visits[0].memberId, "1001");

    await page.getByRole("button", { name: "Exit" }).click();
    const password = page.getByLabel("Your account password");
    await password.fill("wrong-pass");
    await page.keyboard.press("Enter");
    await page.getByText("Incorrect password").waitFor();
    // The scanner does not take the focus back while the dialog is open.
    await page.waitForTimeout(1_700);
    assert.equal(await password.evaluate((el) => el === document.activeElement), true);
    await password.fill(MANAGER.password);
    await page.keyboard.press("Enter");
    await page.waitForURL(`${server.url}/checkin`);
  });
});

// What the page itself refuses, against zarvo-devserver: a picture from any address but the
// program's own never loads, so a photo or logo naming one cannot make the window call out.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/page-policy.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { MANAGER, launchBrowser, openClub, signedInPage, skipWithoutDevserver as skip, stopServers } from "./harness.mjs";

describe("the page's own policy in the browser", { skip }, () => {
  let browser;
  let server;

  before(async () => {
    browser = await launchBrowser();
    ({ server } = await openClub(MANAGER));
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("pictures load from the program, data and blobs only", async () => {
    const page = await signedInPage(browser, server, "/", MANAGER);
    const failed = [];
    page.on("requestfailed", (request) => failed.push([request.url(), request.failure()?.errorText]));
    const loads = await page.evaluate(async (own) => {
      const blocked = [];
      document.addEventListener("securitypolicyviolation", (event) => blocked.push(event.blockedURI));
      const tryImage = (src) => new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve("loaded");
        image.onerror = () => resolve("refused");
        image.src = src;
      });
      const pixel = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";
      const blob = URL.createObjectURL(await (await fetch(pixel)).blob());
      return {
        outside: await tryImage("http://127.0.0.2:9/p.png?who=member"),
        data: await tryImage(pixel),
        blob: await tryImage(blob),
        blocked,
      };
    }, server.url);
    assert.deepEqual(loads, {
      outside: "refused", data: "loaded", blob: "loaded", blocked: ["http://127.0.0.2:9/p.png?who=member"],
    });
    // Refused by the page before any connection was tried.
    assert.deepEqual(failed, [["http://127.0.0.2:9/p.png?who=member", "csp"]]);
    await page.context().close();
  });
});

// Browser test of face check-in with the real models, against zarvo-devserver: enrolment
// from stored photos and from the camera, the check-in page's and the kiosk's recognizer,
// and an ended subscription. The camera is Chromium's fake device: its test pattern, or a
// video file this test writes from a fixture picture.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/features-faces.test.mjs
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import {
  MANAGER, addMember, invoke, launchBrowser, leaveKiosk, localDateText, openClub, screenshot, signedInPage,
  skipWithoutDevserver as skip, stopServers,
} from "./harness.mjs";
import { managerPage } from "./layout-support.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const fixture = (name) => join(here, "fixtures", "faces", name);
const jpegDataUrl = (name) => "data:image/jpeg;base64," + readFileSync(fixture(name)).toString("base64");
const modelsDir = join(here, "..", "public", "models");

// The first detection loads 6.7 MB of weights and warms the network up; on a busy machine
// without a graphics card that can take a minute or more.
const detectionWait = 240_000;

const fakeCamera = ["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream"];

const A = { id: "M-A", name: "Eileen Collins" };
const B = { id: "M-B", name: "Grace Hopper" };
const GREY = { id: "M-GREY", name: "Grey Picture" };
const ENDED = { id: "M-ENDED", name: "Ended Member" };

function member({ id, name }, photo, endInDays = 30) {
  return {
    id, fullName: name, gender: "female", phoneNumber: "0101111" + id.length + "222", goal: null, subscriptionPrice: 0,
    subscriptionStartDate: localDateText(-40), subscriptionEndDate: localDateText(endInDays),
    packageId: null, offerId: null, qrCode: null, photo,
  };
}

/** A 640 × 480 I420 video of `picture`, centred on grey, as Chromium's fake camera reads it. */
async function writeVideo(browser, picture, path) {
  const page = await browser.newPage();
  const rgba = await page.evaluate(async (source) => {
    const image = new Image();
    image.src = source;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = 640;
    canvas.height = 480;
    const context = canvas.getContext("2d");
    context.fillStyle = "rgb(128,128,128)";
    context.fillRect(0, 0, 640, 480);
    const side = 440;
    context.drawImage(image, (640 - side) / 2, (480 - side) / 2, side, side);
    return Array.from(context.getImageData(0, 0, 640, 480).data);
  }, jpegDataUrl(picture));
  await page.close();
  const width = 640;
  const height = 480;
  const y = Buffer.alloc(width * height);
  const u = Buffer.alloc((width / 2) * (height / 2));
  const v = Buffer.alloc((width / 2) * (height / 2));
  const clamp = (n) => Math.max(0, Math.min(255, Math.round(n)));
  for (let row = 0; row < height; row++) {
    for (let col = 0; col < width; col++) {
      const i = (row * width + col) * 4;
      y[row * width + col] = clamp(0.299 * rgba[i] + 0.587 * rgba[i + 1] + 0.114 * rgba[i + 2]);
    }
  }
  for (let row = 0; row < height / 2; row++) {
    for (let col = 0; col < width / 2; col++) {
      let r = 0, g = 0, b = 0;
      for (const [dy, dx] of [[0, 0], [0, 1], [1, 0], [1, 1]]) {
        const i = ((row * 2 + dy) * width + col * 2 + dx) * 4;
        r += rgba[i] / 4;
        g += rgba[i + 1] / 4;
        b += rgba[i + 2] / 4;
      }
      u[row * (width / 2) + col] = clamp(-0.168736 * r - 0.331264 * g + 0.5 * b + 128);
      v[row * (width / 2) + col] = clamp(0.5 * r - 0.418688 * g - 0.081312 * b + 128);
    }
  }
  const frame = Buffer.concat([Buffer.from("FRAME\n"), y, u, v]);
  writeFileSync(path, Buffer.concat([Buffer.from(`YUV4MPEG2 W${width} H${height} F10:1 Ip A1:1 C420jpeg\n`), frame, frame]));
}

const distance = (a, b) => Math.sqrt(a.reduce((sum, x, i) => sum + (x - b[i]) ** 2, 0));
const storedFaces = async (server, token) =>
  Object.fromEntries((await invoke(server, "get_face_descriptors", { token })).map((row) => [row.memberId, JSON.parse(row.descriptor)]));
const visitsOf = async (server, token, memberId) => invoke(server, "get_attendance_logs", { token, memberId });

/** Waits until the member has a visit by `method`, as the back end has it. */
async function waitForVisit(server, token, memberId, method) {
  const deadline = Date.now() + detectionWait;
  while (!(await visitsOf(server, token, memberId)).some((visit) => visit.method === method)) {
    if (Date.now() > deadline) throw new Error(`no ${method} visit for ${memberId}`);
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
}

// Every notification the page shows, kept in `window.__toasts`: a detection on the CPU holds
// the page for seconds, long enough for a notification to come and go between two looks.
function recordToasts() {
  window.__toasts ??= [];
  const watch = () =>
    new MutationObserver((changes) => {
      for (const change of changes) {
        for (const node of change.addedNodes) {
          if (node instanceof Element && node.matches("li.toast")) window.__toasts.push(node.textContent ?? "");
        }
      }
    }).observe(document.documentElement, { childList: true, subtree: true });
  if (document.documentElement) watch();
  else document.addEventListener("DOMContentLoaded", watch, { once: true });
}

/** Every action on a page with the recognizer running waits as long as a detection may take. */
function patient(page) {
  page.context().setDefaultTimeout(detectionWait);
  return page;
}

/** Records the page's notifications from now on, across its later loads too. */
async function watchToasts(page) {
  await page.addInitScript(recordToasts);
  await page.evaluate(recordToasts);
}

/** Waits for a notification holding `text`; the page's clock keeps running, since the recognizer ticks on it. */
const toastWith = (page, text) =>
  page.waitForFunction((wanted) => (window.__toasts ?? []).some((shown) => shown.includes(wanted)), text, {
    timeout: detectionWait,
    polling: 500,
  });

async function openEnrolment(page, server, who, lang = "en") {
  await page.goto(`${server.url}/members?member=${who.id}${lang === "ar" ? "&lang=ar" : ""}`);
  const sheet = page.getByTestId("member-profile");
  await sheet.waitFor();
  await sheet.getByRole("button", { name: lang === "ar" ? "المزيد" : "More" }).click();
  await page.getByRole("menuitem", { name: lang === "ar" ? "سجّل الوش للدخول" : "Register face for check-in" }).click();
  const dialog = page.getByTestId("face-enroll");
  await dialog.waitFor();
  return dialog;
}

let patternBrowser;
let faceBrowser;
let videoDir;

before(async () => {
  patternBrowser = await launchBrowser(fakeCamera);
  videoDir = mkdtempSync(join(tmpdir(), "zarvo-faces-"));
  const video = join(videoDir, "astronaut-variant.y4m");
  await writeVideo(patternBrowser, "astronaut-variant.jpg", video);
  faceBrowser = await launchBrowser([...fakeCamera, `--use-file-for-fake-video-capture=${video}`]);
});

after(async () => {
  await patternBrowser?.close();
  await faceBrowser?.close();
  stopServers();
  if (videoDir) rmSync(videoDir, { recursive: true, force: true });
});

describe("face check-in in the browser", { skip }, () => {
  let server;
  let token;

  before(async () => {
    ({ server, token } = await openClub(MANAGER));
    await addMember(server, token, member(A, jpegDataUrl("astronaut.jpg")));
    await addMember(server, token, member(B, jpegDataUrl("grace_hopper.jpg")));
    await addMember(server, token, member(GREY, jpegDataUrl("grey.jpg")));
    await addMember(server, token, member(ENDED, null, -3));
  });

  test("the three models are served as themselves", async () => {
    const files = [
      ["tiny_face_detector_model-weights_manifest.json", "application/json"],
      ["tiny_face_detector_model.bin", "application/octet-stream"],
      ["face_landmark_68_tiny_model-weights_manifest.json", "application/json"],
      ["face_landmark_68_tiny_model.bin", "application/octet-stream"],
      ["face_recognition_model-weights_manifest.json", "application/json"],
      ["face_recognition_model.bin", "application/octet-stream"],
    ];
    for (const [name, type] of files) {
      const response = await fetch(`${server.url}/models/${name}`);
      assert.equal(response.status, 200, name);
      assert.equal(response.headers.get("content-type")?.split(";")[0], type, name);
      const body = Buffer.from(await response.arrayBuffer());
      assert.equal(body.length, statSync(join(modelsDir, name)).size, name);
      assert.deepEqual(body, readFileSync(join(modelsDir, name)), name);
    }
  });

  test("enrolment from stored photos and from the camera's test pattern", async () => {
    const page = patient(await signedInPage(patternBrowser, server, "/members", MANAGER));
    await watchToasts(page);
    for (const who of [A, B]) {
      const dialog = await openEnrolment(page, server, who);
      const started = Date.now();
      await dialog.getByRole("button", { name: "From the member's photo" }).click({ timeout: detectionWait });
      await toastWith(page, "Member's face registered ✅");
      await dialog.waitFor({ state: "detached" });
      console.log(`enrolled ${who.name} from the photo in ${Date.now() - started} ms`);
    }
    const faces = await storedFaces(server, token);
    assert.deepEqual(Object.keys(faces).sort(), [A.id, B.id]);
    assert.equal(faces[A.id].length, 128);

    const grey = await openEnrolment(page, server, GREY);
    await grey.getByRole("button", { name: "From the member's photo" }).click({ timeout: detectionWait });
    await grey.getByText("The member's photo isn't clear enough — capture from the camera").waitFor({ timeout: detectionWait });
    const capture = grey.getByRole("button", { name: "Capture (0/3)" });
    await capture.click({ timeout: detectionWait });
    await grey.getByText("No clear face detected — move closer and keep the light on the face").waitFor({ timeout: detectionWait });
    await grey.getByRole("button", { name: "Capture (0/3)" }).waitFor();
    assert.deepEqual(Object.keys(await storedFaces(server, token)).sort(), [A.id, B.id]);
    await page.context().close();
  });

  test("the camera sees A: the check-in page, the kiosk, an ended subscription, and three captures", async () => {
    const page = patient(await signedInPage(faceBrowser, server, "/checkin", MANAGER));
    await watchToasts(page);
    await page.getByRole("button", { name: "Face check-in" }).click();
    assert.equal(await page.evaluate(() => localStorage.getItem("checkin_face")), "1");
    let started = Date.now();
    await toastWith(page, `✅ Checked in by face: ${A.name}`);
    console.log(`check-in page: recognised in ${Date.now() - started} ms from switching on`);
    await page.getByTestId("face-caption").getByText(A.name).waitFor();
    await screenshot(page, "features-face-checkin-en");
    const aVisits = await visitsOf(server, token, A.id);
    assert.deepEqual(aVisits.map((visit) => visit.method), ["face"]);
    assert.deepEqual(await visitsOf(server, token, B.id), []);
    // Detection on the CPU holds the page for seconds at a time: the click waits its turn.
    await page.getByRole("button", { name: "Stop face check-in" }).click({ timeout: detectionWait });
    assert.equal(await page.evaluate(() => localStorage.getItem("checkin_face")), "0");
    await page.getByTestId("face-recognizer").waitFor({ state: "detached", timeout: detectionWait });

    // Stored on: the page opens with the recognizer running.
    const arabic = patient(await managerPage(faceBrowser, server, "/checkin", "ar"));
    await arabic.evaluate(() => localStorage.setItem("checkin_face", "1"));
    await arabic.reload();
    await arabic.getByTestId("face-caption").getByText(A.name).waitFor({ timeout: detectionWait });
    await screenshot(arabic, "features-face-checkin-ar");
    await arabic.context().close();

    // No cool-down, so the kiosk records a visit of its own.
    await invoke(server, "save_settings", { token, values: { checkin_cooldown_min: "0" } });
    const kiosk = patient(await signedInPage(faceBrowser, server, "/kiosk", MANAGER));
    await kiosk.getByRole("button", { name: "By face" }).click();
    assert.equal(await kiosk.evaluate(() => localStorage.getItem("kiosk_face")), "1");
    await kiosk.getByText("Look at the camera or scan your card").waitFor();
    started = Date.now();
    // The result card stays a few seconds only, and a detection can hold the page longer than
    // that: the visit itself is what the kiosk must leave behind.
    await waitForVisit(server, token, A.id, "kiosk");
    console.log(`kiosk: recognised in ${Date.now() - started} ms`);
    const methods = (await visitsOf(server, token, A.id)).map((visit) => visit.method);
    assert.deepEqual([...new Set(methods)].sort(), ["face", "kiosk"]);
    assert.equal(methods.filter((method) => method === "face").length, 1);
    assert.deepEqual(await visitsOf(server, token, B.id), []);
    await kiosk.context().close();
    // The kiosk locked the club on opening: its exit dialog's password lets the desk carry on.
    await leaveKiosk(server, token, MANAGER.password);

    // A's face now belongs to a member whose subscription has ended.
    const faces = await storedFaces(server, token);
    await invoke(server, "set_face_descriptor", { token, memberId: ENDED.id, descriptor: JSON.stringify(faces[A.id]) });
    await invoke(server, "set_face_descriptor", { token, memberId: A.id, descriptor: null });
    await page.getByRole("button", { name: "Face check-in" }).click();
    await toastWith(page, `${ENDED.name}: Subscription expired`);
    assert.deepEqual(await visitsOf(server, token, ENDED.id), []);
    // Detection on the CPU holds the page for seconds at a time: the click waits its turn.
    await page.getByRole("button", { name: "Stop face check-in" }).click({ timeout: detectionWait });

    // Three captures of the camera register A again, as the mean of the three.
    const dialog = await openEnrolment(page, server, A);
    for (const shot of [1, 2]) {
      await dialog.getByRole("button", { name: `Capture (${shot - 1}/3)` }).click({ timeout: detectionWait });
      await dialog.getByText(`Good — shot ${shot} of 3. Turn your head slightly and capture again`).waitFor({ timeout: detectionWait });
    }
    await screenshot(page, "features-face-enroll-en");
    await dialog.getByRole("button", { name: "Capture (2/3)" }).click({ timeout: detectionWait });
    await toastWith(page, "Member's face registered ✅");
    const enrolled = await storedFaces(server, token);
    console.log(
      `distances: A photo to A-variant camera ${distance(faces[A.id], enrolled[A.id]).toFixed(4)}, ` +
        `A photo to B photo ${distance(faces[A.id], faces[B.id]).toFixed(4)}, ` +
        `A-variant camera to B photo ${distance(enrolled[A.id], faces[B.id]).toFixed(4)}`,
    );
    assert.ok(enrolled[A.id].every((n) => Number.isFinite(n) && Math.round(n * 100_000) / 100_000 === n));
    await page.context().close();

    const enrolAr = patient(await managerPage(faceBrowser, server, "/members", "ar"));
    const arDialog = await openEnrolment(enrolAr, server, B, "ar");
    await arDialog.getByRole("button", { name: "التقط (0/3)" }).waitFor();
    await enrolAr.waitForFunction(() => !document.querySelector('[data-testid="face-enroll"] .animate-spin'), null, {
      timeout: detectionWait,
    });
    await screenshot(enrolAr, "features-face-enroll-ar");
    await enrolAr.context().close();
  });
});

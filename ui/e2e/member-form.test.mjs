// Browser test of the member form as the front desk uses it, against zarvo-devserver,
// with Chromium's built-in fake camera standing in for the club's webcam.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/member-form.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, addMember, addPackage, commandsSent, invoke, launchBrowser, localDateText, openClub, screenshot, signedInPage,
  skipWithoutDevserver as skip, stopServers, toastAfter,
} from "./harness.mjs";

const fakeCamera = ["--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream"];
let browser;

const toastLines = (text) => text.split("\n").map((line) => line.trim()).filter(Boolean);

/** A desk account holding the club's built-in Reception role, as the owner sets one up. */
const DESK = { fullName: "Dina Desk", email: "dina@club.test", password: "strong-pass-3" };

async function addReceptionist(server, token, account) {
  const roles = await invoke(server, "get_roles", { token });
  const reception = roles.find((role) => role.name === "Reception").id;
  await invoke(server, "add_user", {
    token,
    user: {
      email: account.email, fullName: account.fullName, phone: null, password: account.password,
      roleIds: [reception], isSuperAdmin: false, active: true, genderScope: "all",
    },
  });
}

/** The width and height of a picture given as a data address, as the browser decodes it. */
const pictureSize = (page, address) =>
  page.evaluate(
    (src) =>
      new Promise((resolve, reject) => {
        const image = new Image();
        image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
        image.onerror = () => reject(new Error("not a picture"));
        image.src = src;
      }),
    address,
  );

/** A 1280 × 720 PNG whose left half is red and right half blue, drawn by the page itself. */
async function halvesPicture(page) {
  const address = await page.evaluate(() => {
    const canvas = document.createElement("canvas");
    canvas.width = 1280;
    canvas.height = 720;
    const context = canvas.getContext("2d");
    context.fillStyle = "#ff0000";
    context.fillRect(0, 0, 640, 720);
    context.fillStyle = "#0000ff";
    context.fillRect(640, 0, 640, 720);
    return canvas.toDataURL("image/png");
  });
  return Buffer.from(address.split(",")[1], "base64");
}

/** Whether the left and the right quarter of a picture's middle row are mostly red or blue. */
const dominantColours = (page, address) =>
  page.evaluate(
    (src) =>
      new Promise((resolve) => {
        const image = new Image();
        image.onload = () => {
          const canvas = document.createElement("canvas");
          canvas.width = image.naturalWidth;
          canvas.height = image.naturalHeight;
          const context = canvas.getContext("2d");
          context.drawImage(image, 0, 0);
          const colourAt = (x) => {
            const [red, , blue] = context.getImageData(x, image.naturalHeight / 2, 1, 1).data;
            return red > blue ? "red" : "blue";
          };
          resolve([colourAt(image.naturalWidth / 8), colourAt((image.naturalWidth * 7) / 8)]);
        };
        image.src = src;
      }),
    address,
  );

describe("member form in the browser", { skip }, () => {
  let server;
  let token;

  before(async () => {
    browser = await launchBrowser(fakeCamera);
    ({ server, token } = await openClub(MANAGER));
    await addPackage(server, token, { id: "PKG-M", name: "Monthly", price: 1000, durationDays: 30 });
    await invoke(server, "add_offer", {
      token, offer: { id: "OFF-10", name: "Summer", offerType: "percent", value: 10, active: true, createdAt: 1 },
    });
    await invoke(server, "set_qr_card_fee", { token, fee: 50 });
    const today = localDateText(0);
    const member = {
      id: "m-ahmed", fullName: "Ahmed Samy", gender: "male", phoneNumber: "01012345678", subscriptionPrice: 500,
      subscriptionStartDate: today, subscriptionEndDate: today, packageId: null, offerId: null, qrCode: null, photo: null,
    };
    await addMember(server, token, member, "cash");
    await addReceptionist(server, token, DESK);
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  const memberNamed = async (name) =>
    (await invoke(server, "get_members", { token, withPhotos: false })).find((member) => member.fullName === name);

  async function openEdit(page, name, labels = { actions: "Actions", edit: "Edit details" }) {
    const row = page.locator('[data-testid="member-row"]').filter({ hasText: name });
    await row.getByRole("button", { name: labels.actions }).click();
    await page.getByRole("menuitem", { name: labels.edit }).click();
    return page.getByTestId("member-form");
  }

  test("a new club without codes: the form says so before anything is typed", async () => {
    // The manager may make codes, so she is pointed at the codes page.
    let page = await signedInPage(browser, server, "/members?new=1", MANAGER);
    let form = page.getByTestId("member-form");
    const notice = form.getByTestId("no-free-codes");
    await notice.getByText("No codes available. Create a batch of codes from the Codes page or untick the card option.").waitFor();
    assert.equal(await form.locator("#member-name").inputValue(), "");
    await form.getByRole("button", { name: "Register without a card" }).click();
    await notice.waitFor({ state: "detached" });
    assert.equal(await form.getByTestId("card-switch").getAttribute("aria-checked"), "false");
    await form.getByTestId("card-switch").click();
    await notice.waitFor();
    await page.context().close();

    // The desk cannot make codes: it is told whom to ask.
    page = await signedInPage(browser, server, "/members?new=1", DESK);
    form = page.getByTestId("member-form");
    await form.getByTestId("no-free-codes")
      .getByText("No codes available. Ask the manager to create a batch of codes, or untick the card option.").waitFor();
    await screenshot(page, "member-form-no-codes-en");
    await page.context().close();

    await invoke(server, "set_language", { lang: "ar" });
    try {
      page = await signedInPage(browser, server, "/members?new=1", DESK);
      form = page.getByTestId("member-form");
      await form.getByTestId("no-free-codes")
        .getByText("لا توجد أكواد متاحة. اطلب من المدير يعمل دفعة أكواد، أو ألغِ خيار الكارت.").waitFor();
      await form.getByRole("button", { name: "سجّل من غير كارت" }).waitFor();
      await screenshot(page, "member-form-no-codes-ar");
      await page.context().close();
    } finally {
      await invoke(server, "set_language", { lang: "en" });
    }
  });

  test("a new member: the checks, the bill, the card stock and a photo from the camera", async () => {
    const page = await signedInPage(browser, server, "/members?new=1", MANAGER);
    const form = page.getByTestId("member-form");
    await form.getByRole("heading", { name: "Register a new member" }).waitFor();
    const submit = form.getByTestId("member-form-submit");
    const bill = form.getByTestId("member-bill");
    const balance = form.getByTestId("member-balance");

    assert.deepEqual(toastLines(await toastAfter(page, () => submit.click())), ["Name and phone number are required"]);

    await form.locator("#member-name").fill("Nour Hany");
    // The same digits as Ahmed's number, typed with dashes: a warning only.
    await form.locator("#member-phone").fill("010-1234-5678");
    await form.getByText("⚠️ This number is registered to: Ahmed Samy").waitFor();
    await form.locator("#member-phone").fill("0111 222 3334");
    await form.getByTestId("duplicate-phone").waitFor({ state: "detached" });

    // The first package is chosen; 10 % off 1,000 and the card's 50 make 950, all still due.
    assert.equal(await form.getByRole("radio", { name: /Monthly/ }).getAttribute("aria-checked"), "true");
    await form.getByRole("combobox", { name: "Offer" }).click();
    await page.getByRole("option", { name: "Summer (10%)" }).click();
    await bill.getByText("Discount Summer").waitFor();
    assert.match(await bill.innerText(), /Subscription price\s+1,000 EGP\s+Discount Summer\s+- 100 EGP\s+Card fee\s+50 EGP\s+Total\s+950 EGP/);
    assert.match(await balance.innerText(), /Balance due from member\s+950 EGP/);
    await form.getByRole("button", { name: "Full", exact: true }).click();
    assert.equal(await form.locator("#member-paid").inputValue(), "950");
    assert.match(await balance.innerText(), /Paid in full\s+0 EGP/);

    // A custom subscription needs its price; a negative one never reaches the back end.
    await form.getByRole("radio", { name: /Custom subscription/ }).click();
    assert.deepEqual(toastLines(await toastAfter(page, () => submit.click())), ["Choose a package or enter the subscription price"]);
    await form.locator("#member-price").fill("-300");
    assert.deepEqual(toastLines(await toastAfter(page, () => submit.click())), ["Invalid amount"]);
    await form.getByRole("radio", { name: /Monthly/ }).click();
    await form.getByRole("button", { name: "Full", exact: true }).click();

    // No free card code: nothing is saved.
    assert.deepEqual(toastLines(await toastAfter(page, () => submit.click())), [
      "Couldn't save",
      "No codes available. Create a batch of codes from the Codes page or untick the card option.",
    ]);
    assert.equal(await memberNamed("Nour Hany"), undefined);
    await invoke(server, "generate_qr_codes", { token, count: 3, batchId: "Desk", format: "qr" });

    // The member who brought her, found by part of the name.
    await form.locator("#member-referrer").fill("ahm");
    await form.getByRole("button", { name: /Ahmed Samy/ }).click();
    await form.getByTestId("referrer").getByText("They'll get 7 bonus days on their subscription automatically 🎁").waitFor();

    // A photo from the camera, taken from the live preview.
    await form.getByRole("button", { name: "Camera", exact: true }).click();
    await page.waitForFunction(() => {
      const video = document.querySelector('[data-testid="camera-preview"]');
      return video instanceof HTMLVideoElement && video.videoWidth > 0;
    });
    await form.getByRole("button", { name: "Capture" }).click();
    await form.getByTestId("member-photo").waitFor();
    await screenshot(page, "member-form-new-en");

    // His subscription ended today: the week is added to it. Once the club's midnight has passed
    // since the suite began, it ended yesterday, and the week runs from yesterday.
    const endedToday = (await memberNamed("Ahmed Samy")).subscriptionEndDate === localDateText(0);
    const rewardedEnd = localDateText(endedToday ? 7 : 6);
    // The referrer's reward is the notification that needs the desk now, in place of the welcome.
    const [rewardTitle, rewardLine] = toastLines(await toastAfter(page, () => submit.click()));
    assert.equal(rewardTitle, "🤝 Ahmed Samy earned 7 bonus days");
    assert.equal(rewardLine, `Their subscription now runs until ${rewardedEnd}`);
    assert.equal((await memberNamed("Ahmed Samy")).subscriptionEndDate, rewardedEnd);
    await form.waitFor({ state: "detached" });
    const saved = await memberNamed("Nour Hany");
    assert.deepEqual(
      [saved.phoneNumber, saved.qrCode, saved.subscriptionPrice, saved.discountAmount, saved.qrCardFee, saved.paidAmount,
        saved.remainingAmount, saved.paymentStatus, saved.offerId, saved.packageId],
      ["0111 222 3334", "MEM-000001", 1000, 100, 50, 950, 0, "paid", "OFF-10", "PKG-M"],
    );
    const photo = await invoke(server, "get_member_photo", { token, memberId: saved.id });
    assert.match(photo, /^data:image\/jpeg;base64,/);
    assert.deepEqual(await pictureSize(page, photo), [480, 480]);
    await page.context().close();
  });

  test("editing waits for the photo, and a name change keeps it", async () => {
    const saved = await memberNamed("Nour Hany");
    const photo = await invoke(server, "get_member_photo", { token, memberId: saved.id });
    const page = await signedInPage(browser, server, "/members", MANAGER);

    // While the photo cannot be read, saving stays off.
    await page.route("**/invoke/get_member_photo", (route) =>
      route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: false, error: "disk busy" }) }));
    let form = await openEdit(page, "Nour Hany");
    await form.getByText("Couldn't load the photo").waitFor();
    assert.equal(await form.getByTestId("member-form-submit").isDisabled(), true);
    await page.unroute("**/invoke/get_member_photo");
    await form.getByRole("button", { name: "Try again" }).click();
    await form.getByTestId("member-photo").waitFor();
    assert.equal(await form.getByTestId("member-form-submit").isEnabled(), true);
    assert.equal(await form.getByTestId("member-photo").getAttribute("src"), photo);
    await form.getByRole("heading", { name: "Edit Nour Hany's details" }).waitFor();
    const cardLine = await form.getByTestId("card-switch").locator("xpath=ancestor::label").innerText();
    // The code is set apart from the sentence's direction by invisible marks.
    assert.match(cardLine.replace(/[\u2066-\u2069]/g, ""), /Membership card with code \(MEM-000001\)/);
    await screenshot(page, "member-form-edit-en");

    await form.locator("#member-name").fill("Nour Hany Adel");
    assert.deepEqual(toastLines(await toastAfter(page, () => form.getByTestId("member-form-submit").click())), [
      "Member details updated",
      "Membership code: MEM-000001",
    ]);
    await form.waitFor({ state: "detached" });
    const edited = await memberNamed("Nour Hany Adel");
    assert.equal(edited.qrCode, "MEM-000001");
    assert.equal(await invoke(server, "get_member_photo", { token, memberId: saved.id }), photo);
    await page.context().close();
  });

  test("the form in Arabic, new and edited", async () => {
    await invoke(server, "set_language", { lang: "ar" });
    let page = await signedInPage(browser, server, "/members?new=1", MANAGER);
    let form = page.getByTestId("member-form");
    await form.getByRole("heading", { name: "تسجيل عضو جديد" }).waitFor();
    await form.locator("#member-name").fill("سلمى فؤاد");
    await form.locator("#member-phone").fill("01012345678");
    await form.getByText("⚠️ الرقم مسجل باسم: Ahmed Samy").waitFor();

    // A file that is no picture is refused; a wide picture is cut to its centre, unmirrored.
    const fileInput = form.getByTestId("photo-file");
    const refused = await toastAfter(page, () =>
      fileInput.setInputFiles({ name: "notes.png", mimeType: "image/png", buffer: Buffer.from("not a picture") }));
    assert.deepEqual(toastLines(refused), ["الصورة دي مش مدعومة"]);
    await fileInput.setInputFiles({ name: "wide.png", mimeType: "image/png", buffer: await halvesPicture(page) });
    const uploaded = await form.getByTestId("member-photo").getAttribute("src");
    assert.match(uploaded, /^data:image\/jpeg;base64,/);
    assert.deepEqual(await pictureSize(page, uploaded), [480, 480]);
    assert.deepEqual(await dominantColours(page, uploaded), ["red", "blue"]);
    await screenshot(page, "member-form-new-ar");
    await page.context().close();

    page = await signedInPage(browser, server, "/members", MANAGER);
    form = await openEdit(page, "Nour Hany Adel", { actions: "إجراءات", edit: "تعديل البيانات" });
    await form.getByTestId("member-photo").waitFor();
    await form.getByRole("heading", { name: "تعديل بيانات Nour Hany Adel" }).waitFor();
    await screenshot(page, "member-form-edit-ar");
    await page.context().close();
    await invoke(server, "set_language", { lang: "en" });
  });

  test("a referrer typed but not picked stops the save until one is picked or the field is cleared", async () => {
    await invoke(server, "generate_qr_codes", { token, count: 5, batchId: "Desk 2", format: "qr" });
    const page = await signedInPage(browser, server, "/members?new=1", MANAGER);
    const form = page.getByTestId("member-form");
    await form.getByRole("heading", { name: "Register a new member" }).waitFor();
    await form.locator("#member-name").fill("Laila Kamal");
    await form.locator("#member-phone").fill("01099887766");
    await form.getByRole("button", { name: "Full", exact: true }).click();

    // The suggestion is there, but nobody was picked.
    await form.locator("#member-referrer").fill("Ahm");
    await form.getByRole("button", { name: /Ahmed Samy/ }).waitFor();
    await form.getByTestId("member-form-submit").click();
    const problem = form.getByTestId("referrer-problem");
    assert.equal(await problem.textContent(), "Pick the referrer from the list, or clear the field");
    assert.equal(await page.evaluate(() => document.activeElement?.id), "member-referrer");
    assert.equal((await commandsSent(page)).includes("add_member"), false);
    await screenshot(page, "member-form-referrer-problem-en");

    // Clearing the field takes the line away; picking the member saves the referral.
    await form.locator("#member-referrer").fill("");
    await problem.waitFor({ state: "detached" });
    await form.locator("#member-referrer").fill("Ahm");
    await form.getByRole("button", { name: /Ahmed Samy/ }).click();
    const [title] = toastLines(await toastAfter(page, () => form.getByTestId("member-form-submit").click()));
    assert.equal(title, "🤝 Ahmed Samy earned 7 bonus days");
    await form.waitFor({ state: "detached" });
    assert.ok(await memberNamed("Laila Kamal"));
    await page.context().close();
  });

  test("in Arabic, a typed referrer's name alone does not save", async () => {
    await invoke(server, "set_language", { lang: "ar" });
    try {
      const page = await signedInPage(browser, server, "/members?new=1", MANAGER);
      const form = page.getByTestId("member-form");
      await form.getByRole("heading", { name: "تسجيل عضو جديد" }).waitFor();
      await form.locator("#member-name").fill("هالة منير");
      await form.locator("#member-phone").fill("01077665544");
      await form.locator("#member-referrer").fill("أحمد");
      await form.getByTestId("member-form-submit").click();
      await form.getByTestId("referrer-problem").getByText("اختار العضو اللي رشّحه من القايمة، أو امسح الخانة").waitFor();
      assert.equal(await memberNamed("هالة منير"), undefined);
      await form.getByTestId("referrer-problem").scrollIntoViewIfNeeded();
      await screenshot(page, "member-form-referrer-problem-ar");
      await page.context().close();
    } finally {
      await invoke(server, "set_language", { lang: "en" });
    }
  });

  test("a gift card pays the subscription; the card fee is due now, and that is what the drawer takes", async () => {
    await addPackage(server, token, { id: "PKG-B", name: "Basic", price: 500, durationDays: 30 });
    const gift = await invoke(server, "create_gift", {
      token, method: "cash",
      gift: { packageId: "PKG-B", amount: 500, buyerName: "Omar Said", buyerPhone: null, recipientName: "Sara Adel",
        recipientPhone: null, message: null },
    });
    const page = await signedInPage(browser, server, "/members?new=1", MANAGER);
    const form = page.getByTestId("member-form");
    const bill = form.getByTestId("member-bill");
    await form.getByRole("heading", { name: "Register a new member" }).waitFor();
    await form.locator("#member-name").fill("Sara Adel");
    await form.locator("#member-phone").fill("01233334444");
    await form.locator("#member-gift").fill(gift.code);
    assert.equal(toastLines(await toastAfter(page, () => form.getByRole("button", { name: "Check" }).click()))[0], "Valid gift card 🎁");
    await form.getByTestId("gift-checked").waitFor();
    assert.equal(await form.getByRole("radio", { name: /Basic/ }).getAttribute("aria-checked"), "true");

    assert.match(
      await bill.innerText(),
      /Subscription price\s+500 EGP\s+Card fee\s+50 EGP\s+Total\s+550 EGP\s+Paid by the gift card\s+- 500 EGP\s+Due now\s+50 EGP/,
    );
    assert.equal(await form.locator("#member-paid").inputValue(), "50");
    assert.equal(await form.locator("#member-paid").getAttribute("readonly"), "");
    assert.equal(await form.getByRole("button", { name: "Full", exact: true }).isDisabled(), true);
    await bill.getByText("The gift card covers the subscription; the card fee is paid now").waitFor();
    await form.getByRole("button", { name: "Wallet", exact: true }).click();
    await bill.scrollIntoViewIfNeeded();
    await screenshot(page, "member-form-gift-en");

    const [title] = toastLines(await toastAfter(page, () => form.getByTestId("member-form-submit").click()));
    assert.equal(title, "Member registered successfully 🎉");
    await form.waitFor({ state: "detached" });
    const saved = await memberNamed("Sara Adel");
    assert.deepEqual([saved.paidAmount, saved.remainingAmount, saved.qrCardFee], [550, 0, 50]);
    // The ledger holds exactly what the desk was told to take: the card fee, by the method chosen.
    const { payments } = await invoke(server, "get_member_timeline", { token, memberId: saved.id });
    assert.deepEqual(payments.map((payment) => [payment.kind, payment.amount, payment.method]), [["qr_card", 50, "wallet"]]);
    await page.context().close();
  });

  test("the gift card's bill in Arabic", async () => {
    const gift = await invoke(server, "create_gift", {
      token, method: "cash",
      gift: { packageId: "PKG-B", amount: 500, buyerName: "عمر سعيد", buyerPhone: null, recipientName: "منى",
        recipientPhone: null, message: null },
    });
    await invoke(server, "set_language", { lang: "ar" });
    try {
      const page = await signedInPage(browser, server, "/members?new=1", MANAGER);
      const form = page.getByTestId("member-form");
      await form.getByRole("heading", { name: "تسجيل عضو جديد" }).waitFor();
      await form.locator("#member-gift").fill(gift.code);
      await toastAfter(page, () => form.getByRole("button", { name: "تحقق" }).click());
      const giftLines = form.getByTestId("member-bill-gift");
      await giftLines.getByText("مدفوع بكارت الهدية").waitFor();
      await giftLines.getByText("المطلوب دلوقتي").waitFor();
      assert.equal(await form.locator("#member-paid").inputValue(), "50");
      await form.getByTestId("member-bill").scrollIntoViewIfNeeded();
      await screenshot(page, "member-form-gift-ar");
      await page.context().close();
    } finally {
      await invoke(server, "set_language", { lang: "en" });
    }
  });
});

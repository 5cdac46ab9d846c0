import { beforeAll, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { addDays } from "../shared/format";
import { findMembers } from "../shared/memberMatch";
import { applyPreset, durationPresets, isPresetChosen } from "./durationPresets";
import type { Gift } from "../features/types";
import {
  applyGift, canCheckGift, changeStartDate, choosePackage, computeBill, duplicatePhoneMember, genderChoices, initialFormState, memberRecord,
  noChoice, noFreeCodesText, offerChoices, packageCardDetail, packageCards, referralThanksText, referrerProblem,
  referrerRewardText, rewardEarnedTitle, saveProblem, userScope, type MemberFormState,
} from "./memberFormLogic";
import type { Member, Offer, Package } from "./types";

beforeAll(() => applyLanguage("en"));

const pkg = (id: string, price: number, durationDays: number, extra: Partial<Package> = {}): Package => ({
  id, name: `Package ${id}`, price, durationDays, notes: null, createdAt: 1, active: 1, sessions: 0, maxFreezeDays: 0,
  ...extra,
});

const offer = (id: string, offerType: string, value: number, active = true): Offer =>
  ({ id, name: `Offer ${id}`, offerType, value, active, createdAt: 1 });

const member = (id: string, extra: Partial<Member> = {}): Member => ({
  id, fullName: `Member ${id}`, gender: "male", phoneNumber: "01000000000", subscriptionPrice: 500,
  subscriptionStartDate: "2025-01-01", subscriptionEndDate: "2025-01-31", packageId: null, offerId: null,
  qrCode: null, qrCardFee: 0, vipStatus: 0, totalLoyaltyPoints: 0, paidAmount: 500, remainingAmount: 0,
  paymentStatus: "paid", photo: null, birthDate: null, goal: null, notes: null, discountAmount: 0, createdAt: 1,
  sessionsTotal: 0, sessionsUsed: 0, blocked: 0, blockReason: null, frozenUntil: null, lastVisit: null,
  visits30d: 0, totalVisits: 0, ...extra,
});

const newForm = (packages: Package[] = [], extra: Partial<MemberFormState> = {}): MemberFormState => ({
  ...initialFormState({ packages, scope: "all", today: "2025-06-10" }),
  ...extra,
});

describe("a new member's form", () => {
  it("starts on the first package on sale, today, and a card", () => {
    const packages = [pkg("paused", 100, 10, { active: 0 }), pkg("month", 1000, 30), pkg("year", 9000, 365)];
    const form = initialFormState({ packages, scope: "all", today: "2025-01-31" });
    expect(form).toMatchObject({
      packageId: "month", offerId: noChoice, startDate: "2025-01-31", endDate: "2025-03-02",
      cardWanted: true, paid: "", gender: "male", paymentMethod: "cash",
    });
  });

  it.each([
    { scene: "no packages", packages: [], endDate: "2025-07-10" },
    { scene: "a package without `active`", packages: [{ ...pkg("old", 300, 15), active: undefined as unknown as number }], endDate: "2025-06-25" },
  ])("with $scene ends $endDate", ({ packages, endDate }) => {
    expect(initialFormState({ packages, scope: "all", today: "2025-06-10" }).endDate).toBe(endDate);
  });

  it.each([
    { scope: "female" as const, prefill: null, gender: "female", choices: ["female"] },
    { scope: "male" as const, prefill: null, gender: "male", choices: ["male"] },
    { scope: "all" as const, prefill: null, gender: "male", choices: ["male", "female"] },
    { scope: "all" as const, prefill: { gender: "female" }, gender: "female", choices: ["male", "female"] },
  ])("a user who sees $scope starts on $gender", ({ scope, prefill, gender, choices }) => {
    expect(initialFormState({ packages: [], scope, prefill, today: "2025-06-10" }).gender).toBe(gender);
    expect(genderChoices(scope)).toEqual(choices);
  });

  it("takes a sales lead's data", () => {
    const form = initialFormState({
      packages: [], scope: "all", today: "2025-06-10",
      prefill: { leadId: "L1", fullName: "Mona Adel", phone: "01122233344", notes: "evening" },
    });
    expect(form).toMatchObject({ fullName: "Mona Adel", phone: "01122233344", notes: "evening" });
  });

  it.each([
    { user: null, scope: "all" },
    { user: { isSuperAdmin: true, genderScope: "female" }, scope: "all" },
    { user: { isSuperAdmin: false, genderScope: "female" }, scope: "female" },
    { user: { isSuperAdmin: false, genderScope: null }, scope: "all" },
  ])("the user $user sees $scope", ({ user, scope }) => {
    expect(userScope(user)).toBe(scope);
  });
});

describe("an edited member's form", () => {
  it("starts from the member's own values", () => {
    const edited = member("7", {
      packageId: "month", offerId: "summer", qrCode: "MEM-000001", paidAmount: 300, birthDate: "1990-05-01",
      goal: "fitness", subscriptionPrice: 1000,
    });
    const form = initialFormState({ member: edited, packages: [pkg("month", 1000, 30)], scope: "all", today: "2025-06-10" });
    expect(form).toMatchObject({
      packageId: "month", offerId: "summer", customPrice: "1000", startDate: "2025-01-01", endDate: "2025-01-31",
      cardWanted: true, paid: "300", birthDate: "1990-05-01", goal: "fitness",
    });
  });

  it("falls back to a custom subscription when the package is gone", () => {
    const form = initialFormState({ member: member("7", { packageId: "deleted" }), packages: [], scope: "all", today: "2025-06-10" });
    expect(form.packageId).toBe(noChoice);
    expect(form.customPrice).toBe("500");
  });
});

describe("the bill", () => {
  const month = pkg("month", 1000, 30);
  const tenPercent = offer("o", "percent", 10);

  it.each([
    {
      scene: "1,000 with 10 % and a card of 50, nothing paid",
      paid: "", bill: { price: 1000, discount: 100, cardFee: 50, total: 950, paid: 0, balance: 950, status: "unpaid" },
    },
    {
      scene: "the same paid in full",
      paid: "950", bill: { price: 1000, discount: 100, cardFee: 50, total: 950, paid: 950, balance: 0, status: "paid" },
    },
    {
      scene: "the same paid in part",
      paid: "400", bill: { price: 1000, discount: 100, cardFee: 50, total: 950, paid: 400, balance: 550, status: "partial" },
    },
    {
      scene: "paid more than the total",
      paid: "2000", bill: { total: 950, paid: 2000, balance: 0, status: "paid" },
    },
  ])("$scene", ({ paid, bill }) => {
    const form = newForm([month], { offerId: "o", paid });
    expect(computeBill(form, { pkg: month, offer: tenPercent, settingCardFee: 50 })).toMatchObject(bill);
  });

  it.each([
    { scene: "no card", cardWanted: false, edited: null, fee: 0 },
    { scene: "a new card for a new member costs the setting's fee", cardWanted: true, edited: null, fee: 50 },
    { scene: "a new card for a member without one costs the setting's fee", cardWanted: true, edited: member("1"), fee: 50 },
    {
      scene: "a member who holds a card keeps their fee",
      cardWanted: true, edited: member("1", { qrCode: "MEM-000003", qrCardFee: 20 }), fee: 20,
    },
    {
      scene: "a card switched off costs nothing",
      cardWanted: false, edited: member("1", { qrCode: "MEM-000003", qrCardFee: 20 }), fee: 0,
    },
  ])("$scene", ({ cardWanted, edited, fee }) => {
    const form = newForm([], { customPrice: "100", cardWanted });
    expect(computeBill(form, { pkg: null, offer: null, member: edited, settingCardFee: 50 }).cardFee).toBe(fee);
  });

  it("takes the custom price without a package and never goes below the card fee", () => {
    const form = newForm([], { packageId: noChoice, customPrice: "300", offerId: "big", cardWanted: true });
    const bill = computeBill(form, { pkg: null, offer: offer("big", "fixed", 500), settingCardFee: 50 });
    expect(bill).toMatchObject({ price: 300, discount: 500, total: 50 });
  });

  it("ignores an offer that has ended", () => {
    const form = newForm([month]);
    expect(computeBill(form, { pkg: month, offer: offer("o", "percent", 10, false), settingCardFee: 0 }).discount).toBe(0);
  });
});

describe("choosing packages and dates", () => {
  const quarter = pkg("quarter", 2500, 90);

  it("a package card sets the end from the start; the custom card leaves the dates", () => {
    const form = newForm([], { startDate: "2025-01-31", endDate: "2025-02-05" });
    expect(choosePackage(form, quarter)).toMatchObject({ packageId: "quarter", endDate: "2025-05-01" });
    expect(choosePackage(form, null)).toMatchObject({ packageId: noChoice, endDate: "2025-02-05" });
  });

  it("a new start carries the end only while a package is chosen", () => {
    const form = newForm([], { startDate: "2025-01-01", endDate: "2025-01-20" });
    expect(changeStartDate(form, "2025-02-01", quarter).endDate).toBe("2025-05-02");
    expect(changeStartDate(form, "2025-02-01", null).endDate).toBe("2025-01-20");
  });

  it("lists packages on sale and the chosen paused one; active and chosen offers", () => {
    const packages = [pkg("a", 1, 1), pkg("b", 1, 1, { active: 0 }), pkg("c", 1, 1, { active: 0 })];
    expect(packageCards(packages, "c").map((p) => p.id)).toEqual(["a", "c"]);
    const offers = [offer("x", "percent", 5), offer("y", "fixed", 5, false), offer("z", "fixed", 5, false)];
    expect(offerChoices(offers, "z").map((o) => o.id)).toEqual(["x", "z"]);
  });

  it.each([
    [pkg("a", 1, 30), "30 days"],
    [pkg("b", 1, 45, { sessions: 12 }), "12 sessions / 45 days"],
    [pkg("single", 1, 1, { sessions: 1 }), "1 session / 1 day"],
    [pkg("day", 1, 1), "1 day"],
    [pkg("pack", 1, 1000, { sessions: 1200 }), "1,200 sessions / 1,000 days"],
  ])("a package card reads %#", (card, text) => {
    expect(packageCardDetail(card)).toBe(text);
  });

  it("a package card reads the same for one in Arabic", () => {
    applyLanguage("ar");
    try {
      expect(packageCardDetail(pkg("single", 1, 1, { sessions: 1 }))).toBe("1 حصة / 1 يوم");
      expect(packageCardDetail(pkg("b", 1, 45, { sessions: 12 }))).toBe("12 حصة / 45 يوم");
    } finally {
      applyLanguage("en");
    }
  });
});

describe("quick durations", () => {
  const month = durationPresets.find((preset) => preset.days === 30)!;

  it("are offered in order", () => {
    expect(durationPresets.map((preset) => preset.days)).toEqual([10, 15, 30, 60, 90, 180, 365]);
  });

  it.each([
    { start: "2025-01-31", days: 30, end: "2025-03-02" },
    { start: "2024-02-29", days: 365, end: "2025-02-28" },
    { start: "2025-03-25", days: 10, end: "2025-04-04" },
    { start: "2025-10-20", days: 15, end: "2025-11-04" },
  ])("$days days from $start end on $end", ({ start, days, end }) => {
    expect(addDays(start, days)).toBe(end);
  });

  it("'Month' from 31 January ends on 2 March and then shows as chosen", () => {
    const dates = applyPreset(month, "2025-01-31", "2025-06-10");
    expect(dates).toEqual({ startDate: "2025-01-31", endDate: "2025-03-02" });
    expect(isPresetChosen(month, dates.startDate, dates.endDate, "2025-06-10")).toBe(true);
  });

  it("fills an empty start with today", () => {
    expect(applyPreset(month, "", "2025-06-10")).toEqual({ startDate: "2025-06-10", endDate: "2025-07-10" });
    expect(isPresetChosen(month, "", "2025-07-10", "2025-06-10")).toBe(true);
  });
});

describe("duplicate phone", () => {
  const members = [member("1", { phoneNumber: "010-1234-5678", fullName: "Ahmed" }), member("2", { phoneNumber: "0123456" })];

  it.each([
    { scene: "the same digits typed with spaces", phone: "010 1234 5678", edited: null, found: "Ahmed" },
    { scene: "the same digits typed with dashes", phone: "01012345678", edited: null, found: "Ahmed" },
    { scene: "the same digits typed on an Arabic keyboard", phone: "٠١٠١٢٣٤٥٦٧٨", edited: null, found: "Ahmed" },
    { scene: "a number of 7 digits, even when equal", phone: "0123456", edited: null, found: null },
    { scene: "the edited member's own number", phone: "01012345678", edited: "1", found: null },
    { scene: "another number", phone: "01099999999", edited: null, found: null },
    { scene: "an empty field", phone: "", edited: null, found: null },
  ])("$scene", ({ phone, edited, found }) => {
    expect(duplicatePhoneMember(phone, members, edited)?.fullName ?? null).toBe(found);
  });
});

describe("referrer search", () => {
  const members = [
    member("1", { fullName: "Sara Ali", phoneNumber: "01011112222", qrCode: "MEM-000010" }),
    member("2", { fullName: "Omar Said", phoneNumber: "01233334444" }),
    ...Array.from({ length: 8 }, (_, i) => member(`x${i}`, { fullName: `Saber ${i}` })),
  ];

  it.each([
    { query: "s", ids: [] },
    { query: "  SARA ", ids: ["1"] },
    { query: "3333", ids: ["2"] },
    { query: "mem-000010", ids: ["1"] },
    { query: "sa", ids: ["1", "2", "x0", "x1", "x2", "x3"] },
    { query: "+201011112222", ids: ["1"] },
  ])("'$query' offers $ids", ({ query, ids }) => {
    // As the referrer field's chooser asks: six at most, from two characters.
    expect(findMembers(members, query, { limit: 6, minLength: 2 }).map((m) => m.id)).toEqual(ids);
  });
});

describe("saving", () => {
  const month = pkg("month", 1000, 30);
  const filled = (extra: Partial<MemberFormState> = {}) =>
    newForm([month], { fullName: " Mona ", phone: " 01122233344 ", ...extra });
  const billOf = (form: MemberFormState) =>
    computeBill(form, { pkg: form.packageId === noChoice ? null : month, offer: null, settingCardFee: 50 });

  it.each([
    { scene: "an empty name", form: { fullName: "  " }, problem: "Name and phone number are required" },
    { scene: "an empty phone", form: { phone: "" }, problem: "Name and phone number are required" },
    {
      scene: "a custom subscription without a price", form: { packageId: noChoice, customPrice: "" },
      problem: "Choose a package or enter the subscription price",
    },
    {
      scene: "a custom price that is not a number", form: { packageId: noChoice, customPrice: "abc" },
      problem: "Choose a package or enter the subscription price",
    },
    {
      scene: "an end before the start", form: { startDate: "2025-06-10", endDate: "2025-06-09" },
      problem: "The end date is before the start date",
    },
    { scene: "a negative custom price", form: { packageId: noChoice, customPrice: "-5" }, problem: "Invalid amount" },
    { scene: "a fractional custom price", form: { packageId: noChoice, customPrice: "99.5" }, problem: "Invalid amount" },
    { scene: "an absurd custom price", form: { packageId: noChoice, customPrice: "1e13" }, problem: "Invalid amount" },
    { scene: "a negative payment", form: { paid: "-100" }, problem: "Invalid amount" },
    { scene: "an unreadable payment", form: { paid: "12abc" }, problem: "Invalid amount" },
    { scene: "a complete form", form: {}, problem: null },
    { scene: "an end on the start day", form: { startDate: "2025-06-10", endDate: "2025-06-10" }, problem: null },
  ])("$scene", ({ form, problem }) => {
    const state = filled(form);
    expect(saveProblem(state, billOf(state))).toBe(problem);
  });

  it("sends a new member's record in full", () => {
    const state = filled({ paid: "500", goal: "", notes: "", birthDate: "1999-01-02" });
    const record = memberRecord(state, billOf(state), null, 1_750_000_000_000);
    expect(record).toEqual({
      id: "1750000000000", fullName: "Mona", gender: "male", phoneNumber: "01122233344", subscriptionPrice: 1000,
      subscriptionStartDate: "2025-06-10", subscriptionEndDate: "2025-07-10", packageId: "month", offerId: null,
      qrCode: null, qrCardFee: 50, vipStatus: 0, totalLoyaltyPoints: 0, paidAmount: 500, remainingAmount: 550,
      paymentStatus: "partial", photo: null, birthDate: "1999-01-02", goal: null, notes: null, discountAmount: 0,
    });
  });

  it.each([
    { scene: "a card switched off frees the code", cardWanted: false, qrCode: null, qrCardFee: 0 },
    { scene: "a card left on keeps the code", cardWanted: true, qrCode: "MEM-000004", qrCardFee: 25 },
  ])("$scene", ({ cardWanted, qrCode, qrCardFee }) => {
    const edited = member("9", { qrCode: "MEM-000004", qrCardFee: 25, vipStatus: 1, totalLoyaltyPoints: 40, photo: null });
    const state = { ...initialFormState({ member: edited, packages: [], scope: "all", today: "2025-06-10" }), cardWanted };
    const bill = computeBill(state, { pkg: null, offer: null, member: edited, settingCardFee: 50 });
    expect(memberRecord({ ...state, photo: "data:image/jpeg;base64,AAA" }, bill, edited, 5)).toMatchObject({
      id: "9", qrCode, qrCardFee, vipStatus: 1, totalLoyaltyPoints: 40, photo: "data:image/jpeg;base64,AAA",
    });
  });
});

describe("a gift card", () => {
  const month = pkg("month", 1000, 30);
  const quarter = pkg("quarter", 2500, 90);
  const gift = (packageId: string | null): Gift => ({
    code: "GIFT-AB2C-9XYZ", packageId, packageName: null, amount: 2500, buyerName: "Omar", buyerPhone: null,
    recipientName: "Sara", recipientPhone: null, message: null, status: "active", createdAt: 1, expiresAt: null,
    redeemedMemberId: null, redeemedAt: null,
  });

  it("pays the whole bill whatever the paid field shows, on the gift's package", () => {
    const form = applyGift(newForm([month, quarter], { paid: "300", offerId: "o", fullName: "Sara", phone: "0100" }), gift("quarter"), quarter);
    expect(form).toMatchObject({ packageId: "quarter", startDate: "2025-06-10", endDate: "2025-09-08" });
    const bill = computeBill(form, { pkg: quarter, offer: offer("o", "percent", 10), settingCardFee: 50 });
    expect(bill).toMatchObject({ total: 2300, paid: 2300, balance: 0, status: "paid" });
    expect(memberRecord(form, bill, null, 1)).toMatchObject({ paidAmount: 2300, remainingAmount: 0, paymentStatus: "paid" });
  });

  it.each([
    {
      scene: "with a card: the drawer takes the card fee now",
      cardWanted: true, paid: "", bill: { total: 550, giftPaid: 500, paidNow: 50, paid: 550, balance: 0, status: "paid" },
    },
    {
      scene: "with a card, whatever was typed before the gift was checked",
      cardWanted: true, paid: "550", bill: { giftPaid: 500, paidNow: 50, paid: 550, balance: 0 },
    },
    {
      scene: "without a card: nothing is due now",
      cardWanted: false, paid: "200", bill: { total: 500, giftPaid: 500, paidNow: 0, paid: 500, balance: 0, status: "paid" },
    },
  ])("on a 500 package, $scene", ({ cardWanted, paid, bill }) => {
    const five = pkg("five", 500, 30);
    const form = applyGift(newForm([five], { paid, cardWanted }), gift("five"), five);
    const computed = computeBill(form, { pkg: five, offer: null, settingCardFee: 50 });
    expect(computed).toMatchObject(bill);
    // The record still says the whole bill is paid; the ledger gets only the money taken now.
    expect(memberRecord(form, computed, null, 1)).toMatchObject({ paidAmount: computed.total, remainingAmount: 0 });
  });

  it("without a gift, the money taken now is what the paid field says", () => {
    const bill = computeBill(newForm([month], { paid: "400" }), { pkg: month, offer: null, settingCardFee: 50 });
    expect(bill).toMatchObject({ giftPaid: 0, paidNow: 400, paid: 400, balance: 650 });
  });

  it("keeps the chosen package when the gift names none", () => {
    expect(applyGift(newForm([month]), gift(null), null).packageId).toBe("month");
  });

  it.each([
    { code: "GIFT-AB", ok: false },
    { code: "  GIFT-AB  ", ok: false },
    { code: "GIFT-AB2", ok: true },
  ])("'$code' can be checked: $ok", ({ code, ok }) => {
    expect(canCheckGift(code)).toBe(ok);
  });
});

describe("the referrer's thank-you", () => {
  const reward = { referrerName: "Karim Fathy", days: 7, newEndDate: "2025-08-01" };

  it("names both members by first name, with the days and the new end in bold", () => {
    expect(referralThanksText(reward, "Omar Said Hassan")).toBe(
      "Thank you, Karim 🙏\n" +
        "Your friend Omar signed up with us, so we added *7 bonus days* — your subscription now runs until *2025-08-01* 🎁",
    );
  });

  it("keeps its Arabic word order in Arabic", () => {
    applyLanguage("ar");
    try {
      expect(referralThanksText({ ...reward, referrerName: "كريم" }, "عمر سعيد")).toBe(
        "شكرًا يا كريم 🙏\nصاحبك عمر اشترك معانا، وضفنالك *7 أيام هدية* — اشتراكك بقى لحد *2025-08-01* 🎁",
      );
    } finally {
      applyLanguage("en");
    }
  });
});

describe("the referrer field", () => {
  it.each([
    { scene: "left empty", referrerId: null, referrerQuery: "", problem: null },
    { scene: "only spaces typed", referrerId: null, referrerQuery: "   ", problem: null },
    { scene: "a name typed and not picked", referrerId: null, referrerQuery: "أحمد", problem: "Pick the referrer from the list, or clear the field" },
    { scene: "a member picked", referrerId: "m-1", referrerQuery: "", problem: null },
    { scene: "a member picked, text typed again", referrerId: "m-1", referrerQuery: "Ah", problem: null },
  ])("$scene: $problem", ({ referrerId, referrerQuery, problem }) => {
    expect(referrerProblem({ referrerId, referrerQuery })).toBe(problem);
  });

  it("says what stops the save in Arabic too", () => {
    applyLanguage("ar");
    try {
      expect(referrerProblem({ referrerId: null, referrerQuery: "أحمد" })).toBe("اختار العضو اللي رشّحه من القايمة، أو امسح الخانة");
    } finally {
      applyLanguage("en");
    }
  });

  it.each([
    ["7", "They'll get 7 bonus days on their subscription automatically 🎁"],
    ["1", "They'll get 1 bonus day on their subscription automatically 🎁"],
    ["1000", "They'll get 1,000 bonus days on their subscription automatically 🎁"],
    ["a week", "They'll get a week bonus days on their subscription automatically 🎁"],
  ])("a reward setting of %s reads", (setting, text) => {
    expect(referrerRewardText(setting)).toBe(text);
  });

  it("names one earned day in the singular", () => {
    expect(rewardEarnedTitle({ referrerName: "Karim", days: 1 })).toBe("🤝 Karim earned 1 bonus day");
    expect(rewardEarnedTitle({ referrerName: "Karim", days: 14 })).toBe("🤝 Karim earned 14 bonus days");
  });
});

describe("no free card codes", () => {
  it("tells the user who can make codes where, and anyone else whom to ask", () => {
    expect(noFreeCodesText(true)).toBe("No codes available. Create a batch of codes from the Codes page or untick the card option.");
    expect(noFreeCodesText(false)).toBe("No codes available. Ask the manager to create a batch of codes, or untick the card option.");
  });
});

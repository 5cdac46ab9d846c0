import { beforeAll, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import {
  appliedCollection, canConfirmRenewal, choiceId, choiceValue, canRecordCollection, familyDiscountFrom, paidNowRefusal, renewablePackages, renewalAmounts,
  renewalDefaults, renewalStartDate, renewRequest, withPackage, withStartDate, type FamilyDiscount,
} from "./renewalLogic";
import type { Member, Offer, Package } from "./types";

beforeAll(() => applyLanguage("en"));

const pkg = (id: string, price: number, durationDays: number, active = 1): Package => ({
  id, name: id, price, durationDays, notes: null, createdAt: 1, active, sessions: 0, maxFreezeDays: 0,
});
const offer = (offerType: string, value: number): Offer => ({ id: "o1", name: "Summer", offerType, value, active: true, createdAt: 1 });
const member = (patch: Partial<Member> = {}): Member => ({
  id: "m1", fullName: "Mona Adel", gender: "female", phoneNumber: "0100", subscriptionPrice: 350,
  subscriptionStartDate: "2026-02-01", subscriptionEndDate: "2026-03-02", packageId: null, offerId: null, qrCode: null,
  qrCardFee: 0, vipStatus: 0, totalLoyaltyPoints: 0, paidAmount: 0, remainingAmount: 0, paymentStatus: "paid",
  photo: null, birthDate: null, goal: null, notes: null, discountAmount: 0, createdAt: 1, sessionsTotal: 0,
  sessionsUsed: 0, blocked: 0, blockReason: null, frozenUntil: null, lastVisit: null, visits30d: 0, totalVisits: 0,
  ...patch,
});
const family = (percent: number): FamilyDiscount => ({ percent, familyName: "Adel family" });

describe("renewal opening dates", () => {
  const today = "2026-03-10";
  it.each([
    ["ended yesterday: starts today", "2026-03-09", "2026-03-10"],
    ["ends today: starts tomorrow", "2026-03-10", "2026-03-11"],
    ["ends later: starts the day after, across a month", "2026-03-31", "2026-04-01"],
    ["across a year", "2026-12-31", "2027-01-01"],
    ["an end that does not parse: today", "soon", "2026-03-10"],
    ["a day that does not exist: today", "2026-02-30", "2026-03-10"],
    ["no end at all: today", "", "2026-03-10"],
  ])("%s", (_, end, start) => {
    expect(renewalStartDate(end, today)).toBe(start);
  });

  const month = pkg("month", 500, 30);
  const paused = pkg("paused", 800, 90, 0);
  const lookup = new Map([[month.id, month], [paused.id, paused]]);

  it.each([
    ["a member on a package opens on it, 30 days on", { packageId: "month" }, "month", "500", "2026-04-09"],
    ["a paused package is still chosen", { packageId: "paused" }, "paused", "800", "2026-06-08"],
    ["a package that no longer exists opens custom at the old price", { packageId: "gone" }, null, "350", "2026-04-09"],
    ["no package: custom, 30 days", { packageId: null }, null, "350", "2026-04-09"],
  ])("%s", (_, patch, packageId, priceText, endDate) => {
    const form = renewalDefaults(member({ subscriptionEndDate: "2026-03-09", ...patch }), lookup, today);
    expect(form).toMatchObject({ packageId, priceText, startDate: "2026-03-10", endDate, offerId: null, paidText: "" });
  });

  it("carries the old balance by default only when there is one", () => {
    expect(renewalDefaults(member({ remainingAmount: 200 }), lookup, today).carry).toBe(true);
    expect(renewalDefaults(member({ remainingAmount: 0 }), lookup, today).carry).toBe(false);
  });

  it("lists the packages on sale and the chosen paused one, in the provider's order", () => {
    const other = pkg("other", 100, 7, 0);
    expect(renewablePackages([paused, month, other], "paused").map((p) => p.id)).toEqual(["paused", "month"]);
    expect(renewablePackages([paused, month, other], null).map((p) => p.id)).toEqual(["month"]);
  });
});

describe("renewal editing", () => {
  const month = pkg("month", 500, 30);
  const base = renewalDefaults(member(), new Map(), "2026-03-10");

  it("a package brings its price and length; going custom keeps price and end", () => {
    const chosen = withPackage(base, month);
    expect(chosen).toMatchObject({ packageId: "month", priceText: "500", endDate: "2026-04-09" });
    expect(withPackage(chosen, null)).toMatchObject({ packageId: null, priceText: "500", endDate: "2026-04-09" });
  });

  it("a new start moves the end only with a package", () => {
    expect(withStartDate(withPackage(base, month), "2026-05-01", month).endDate).toBe("2026-05-31");
    expect(withStartDate(base, "2026-05-01", null)).toMatchObject({ startDate: "2026-05-01", endDate: base.endDate });
  });
});

describe("renewal amounts", () => {
  const amounts = (patch: Partial<Parameters<typeof renewalAmounts>[0]>) =>
    renewalAmounts({ pkg: null, priceText: "", offer: null, family: null, balance: 0, carry: false, paidText: "", ...patch });

  it.each([
    ["10% offer 45 against 10% family 46 (halves up): family applied", "455", offer("percent", 10), family(10), 45, 46, 46, true],
    ["fixed offer 100 beats 10% family 50", "500", offer("fixed", 100), family(10), 100, 50, 100, false],
    ["equal discounts count as the family's", "500", offer("percent", 10), family(10), 50, 50, 50, true],
    ["family alone", "300", null, family(15), 0, 45, 45, true],
    ["nothing", "300", null, null, 0, 0, 0, true],
  ])("%s", (_, priceText, chosen, fam, fromOffer, fromFamily, discount, familyApplied) => {
    expect(amounts({ priceText, offer: chosen, family: fam })).toMatchObject({
      offerDiscount: fromOffer, familyDiscount: fromFamily, discount, familyApplied,
    });
  });

  it.each([
    ["200 carried on 500: total 700", true, "", 700, 700],
    ["700 paid leaves nothing", true, "700", 700, 0],
    ["carry off: 500", false, "", 500, 500],
    ["paid above the total leaves 0, not a credit", false, "900", 500, 0],
    ["part paid", true, "250", 700, 450],
    ["a refused negative payment counts as nothing paid", true, "-100", 700, 700],
  ])("%s", (_, carry, paidText, total, remaining) => {
    expect(amounts({ priceText: "500", balance: 200, carry, paidText })).toMatchObject({ total, remaining });
  });

  it("a package's price wins over the typed text, and a discount never takes the total below the carried balance", () => {
    expect(amounts({ pkg: pkg("p", 400, 30), priceText: "999" }).basePrice).toBe(400);
    expect(amounts({ priceText: "50", offer: offer("fixed", 80), balance: 200, carry: true }).total).toBe(200);
  });

  it.each([
    ["a price and a later end", 500, "2026-03-10", "2026-04-09", false, true],
    ["one day (same start and end) is allowed", 500, "2026-03-10", "2026-03-10", false, true],
    ["an end before the start", 500, "2026-03-10", "2026-03-09", false, false],
    ["a price of 0", 0, "2026-03-10", "2026-04-09", false, false],
    ["a price that is not a number", Number.NaN, "2026-03-10", "2026-04-09", false, false],
    ["while busy", 500, "2026-03-10", "2026-04-09", true, false],
  ])("confirm: %s", (_, price, start, end, busy, allowed) => {
    expect(canConfirmRenewal(price, start, end, busy)).toBe(allowed);
  });

  it.each([
    ["nothing typed", "", null],
    ["0", "0", null],
    ["the full total", "700", null],
    ["a negative payment", "-100", "Paid now can't be negative"],
    ["not a number", "abc", "Paid now must be a number"],
  ])("paid now: %s", (_, paidText, refusal) => {
    expect(paidNowRefusal(paidText)).toBe(refusal);
    expect(canConfirmRenewal(500, "2026-03-10", "2026-04-09", false, paidText)).toBe(refusal === null);
  });

  it("sends what the dialog shows, with no package or offer as null and the paid amount whole", () => {
    const form = { ...renewalDefaults(member({ remainingAmount: 200 }), new Map(), "2026-03-10"), priceText: "500", paidText: "900" };
    const shown = amounts({ priceText: "500", balance: 200, carry: true, paidText: "900" });
    expect(renewRequest(member(), form, shown, "card")).toEqual({
      memberId: "m1", packageId: null, offerId: null, basePrice: 500, discount: 0, startDate: "2026-03-10",
      endDate: "2026-04-09", paidAmount: 900, paymentMethod: "card", carryDebt: true,
    });
  });
});

describe("list choices", () => {
  it("keep a record whose id is the word none apart from no choice", () => {
    expect(choiceValue(null)).toBe("none");
    expect(choiceId(choiceValue("none"))).toBe("none");
    expect(choiceId("none")).toBeNull();
  });
});

describe("family discount reply", () => {
  it.each([
    ["a family with a discount", [10, "Adel family"], family(10)],
    ["no family", [0, null], null],
    ["a family without a discount", [0, "Adel family"], null],
    ["a discount without a name", [10, ""], null],
    ["not an array", { percent: 10 }, null],
  ])("%s", (_, reply, expected) => {
    expect(familyDiscountFrom(reply)).toEqual(expected);
  });
});

describe("collection", () => {
  it.each([
    ["the whole balance", 300, 0, 300, 300],
    ["part of it", 300, 100, 200, 200],
    ["more than the balance takes only the balance", 300, 0, 500, 300],
    ["a reply without a balance names at most the balance", 300, undefined, 500, 300],
  ])("applied: %s", (_, before, after, typed, applied) => {
    expect(appliedCollection(before, after, typed)).toBe(applied);
  });

  it.each([
    ["an amount", "150", false, true],
    ["empty", "", false, false],
    ["0", "0", false, false],
    ["not a number", "abc", false, false],
    ["busy", "150", true, false],
  ])("record: %s", (_, text, busy, allowed) => {
    expect(canRecordCollection(text, busy)).toBe(allowed);
  });
});

import { beforeAll, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import {
  canSavePackage, checkOfferForm, daysText, freezeAllowance, freshOfferForm, membersOnPackage, newPackage, numberFromField,
  offerDiscount, offerFormFrom, offerValueText, packageToSave, sessionPrice, sessionsText, withKind, type OfferForm,
} from "./plansLogic";
import type { Offer } from "./types";

beforeAll(() => applyLanguage("en"));

const offer = (offerType: string, value: number, active = true): Offer =>
  ({ id: "1", name: "Summer", offerType, value, active, createdAt: 5 });

describe("offerDiscount", () => {
  it.each([
    ["15% on 999 rounds down", 999, offer("percent", 15), 149],
    ["a percentage above 100 counts as 100", 999, offer("percent", 150), 999],
    ["a negative percentage gives nothing", 999, offer("percent", -5), 0],
    ["a fixed amount is not capped at the price", 300, offer("fixed", 500), 500],
    ["a negative fixed amount gives nothing", 300, offer("fixed", -20), 0],
    ["an unknown type is read as a percentage", 200, offer("bogus", 10), 20],
    ["an inactive percentage gives nothing", 999, offer("percent", 15, false), 0],
    ["an inactive fixed amount gives nothing", 999, offer("fixed", 100, false), 0],
    ["no offer gives nothing", 999, null, 0],
  ])("%s", (_, price, chosen, discount) => {
    expect(offerDiscount(price, chosen)).toBe(discount);
  });
});

describe("package dialog", () => {
  it("turns into a duration package when sessions are cleared and proposes 10 for a new pack", () => {
    const pack = { ...newPackage(), sessions: 12 };
    expect(withKind(pack, true).sessions).toBe(12);
    expect(withKind(pack, false).sessions).toBe(0);
    expect(withKind(newPackage(), true).sessions).toBe(10);
    expect(numberFromField("")).toBe(0);
    expect(numberFromField("45")).toBe(45);
  });

  it("saves any name as typed but never a price of 0", () => {
    expect(canSavePackage({ name: "   ", price: 100 })).toBe(true);
    expect(canSavePackage({ name: "Month", price: -50 })).toBe(true);
    expect(canSavePackage({ name: "Month", price: 0 })).toBe(false);
    expect(canSavePackage({ name: "", price: 100 })).toBe(false);
  });

  it("sends every key, with a new id and time for a new package and the old ones kept on edit", () => {
    const fresh = packageToSave({ ...newPackage(), name: "Month", price: 500 }, 1_700_000_000_000);
    expect(fresh).toEqual({
      id: "PKG-1700000000000", name: "Month", price: 500, durationDays: 30, notes: null,
      createdAt: 1_700_000_000_000, active: 1, sessions: 0, maxFreezeDays: 0,
    });
    const edited = packageToSave(
      { id: "PKG-1", name: "Ten", price: 1000, durationDays: 60, notes: "Mornings", createdAt: 42, active: 0, sessions: 10, maxFreezeDays: 7 },
      99,
    );
    expect(edited).toMatchObject({ id: "PKG-1", createdAt: 42, notes: "Mornings", active: 0, sessions: 10 });
  });

  it("shows the session price, freeze allowance and member count of a card", () => {
    expect(sessionPrice(1000, 12)).toBe(83);
    expect(sessionPrice(25, 2)).toBe(13);
    expect(freezeAllowance({ maxFreezeDays: 14 }, "20")).toBe(14);
    expect(freezeAllowance({ maxFreezeDays: 0 }, "20")).toBe(20);
    expect(freezeAllowance({ maxFreezeDays: 0 }, "")).toBe(30);
    expect(freezeAllowance({ maxFreezeDays: 0 }, undefined)).toBe(30);
    expect(freezeAllowance({ maxFreezeDays: 0 }, "a month")).toBe(30);
    expect(membersOnPackage([{ packageId: "A" }, { packageId: null }, { packageId: "A" }, { packageId: "B" }], "A")).toBe(2);
  });

  it.each([
    ["en", 1, "1 day", "1 session"],
    ["en", 1095, "1,095 days", "1,095 sessions"],
    ["ar", 1, "1 يوم", "1 حصة"],
    ["ar", 1095, "1,095 يوم", "1,095 حصة"],
  ] as const)("writes a card's days and sessions grouped, one in the singular (%s, %d)", (language, count, days, sessions) => {
    applyLanguage(language);
    expect([daysText(count), sessionsText(count)]).toEqual([days, sessions]);
    applyLanguage("en");
  });
});

describe("offer form", () => {
  const form = (changes: Partial<OfferForm>): OfferForm => ({ ...freshOfferForm(), name: "Summer", ...changes });
  const invalid = "Please enter a valid name and value";
  const overHundred = "The percentage must be between 0 and 100";

  it.each([
    ["percent 100", form({ value: "100" }), null],
    ["percent 101", form({ value: "101" }), overHundred],
    ["fixed 5000", form({ type: "fixed", value: "5000" }), null],
    ["a name of spaces", form({ name: "   " }), invalid],
    ["a negative value", form({ type: "fixed", value: "-1" }), invalid],
    ["an empty value (0)", form({ value: "" }), null],
    ["an unreadable value", form({ value: "abc" }), invalid],
  ])("%s", (_, filled, refusal) => {
    const checked = checkOfferForm(filled, undefined, 7);
    expect(checked.ok ? null : checked.message).toBe(refusal);
  });

  it("creates with a new id and time, and keeps both while editing", () => {
    const created = checkOfferForm(form({ name: "  Eid  ", type: "fixed", value: "200", active: false }), undefined, 1234);
    expect(created).toEqual({
      ok: true, offer: { id: "1234", name: "Eid", offerType: "fixed", value: 200, active: false, createdAt: 1234 },
    });
    const existing = offer("percent", 15);
    const edited = checkOfferForm({ ...offerFormFrom(existing), value: "20" }, existing, 9999);
    expect(edited).toEqual({
      ok: true, offer: { id: "1", name: "Summer", offerType: "percent", value: 20, active: true, createdAt: 5 },
    });
  });

  it("shows percentages with their sign and fixed amounts bare", () => {
    expect(offerValueText(offer("percent", 15))).toBe("15%");
    expect(offerValueText(offer("fixed", 200))).toBe("200");
    expect(offerValueText(offer("fixed", 2500))).toBe("2,500");
  });
});

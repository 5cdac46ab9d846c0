import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { WhatsAppOptions } from "../data/dataLogic";
import { applyLanguage } from "../lib/i18n";
import type { Member } from "../members/types";
import { setCurrency } from "../shared/format";
import { categoryEmoji, categoryLabel, templateCategories } from "./categories";
import { fillTemplate, placeholderValues, templatePlaceholders } from "./placeholders";

const member = (fields: Partial<Member> = {}): Member =>
  ({
    id: "m1", fullName: "Omar Adel", phoneNumber: "01012345678", subscriptionStartDate: "2026-03-01",
    subscriptionEndDate: "2026-03-20", packageId: null, remainingAmount: 0, totalVisits: 0, totalLoyaltyPoints: 0,
    sessionsTotal: 0, sessionsUsed: 0, frozenUntil: null, ...fields,
  }) as Member;

const wa = (fields: Partial<WhatsAppOptions> = {}): WhatsAppOptions => ({
  countryCode: "20", mode: "app", zarvoName: "Iron Hall", zarvoPhone: "0223456789", referralDays: "10",
  seasonHours: "", openingHours: "7 AM – 12 AM", ...fields,
});

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 2, 15, 10, 30));
  applyLanguage("en");
});

afterEach(() => {
  vi.useRealTimers();
  applyLanguage("en");
});

describe("fillTemplate", () => {
  it.each([
    ["fills a field everywhere it stands", "{first_name}, yes {first_name}!", { first_name: "Omar" }, "Omar, yes Omar!"],
    ["leaves a field the map does not know", "Hi {unknown} {first_name}", { first_name: "Omar" }, "Hi {unknown} Omar"],
    ["returns a text without braces unchanged", "Plain text", { first_name: "Omar" }, "Plain text"],
    ["removes a field whose value is empty", "Hi {first_name}!", { first_name: "" }, "Hi !"],
    ["leaves braces that hold no field name", "{ first_name } {} {a-b}", { first_name: "Omar" }, "{ first_name } {} {a-b}"],
    ["does not fill a value's own braces again", "{name}", { name: "{first_name}", first_name: "X" }, "{first_name}"],
    ["knows no inherited keys of an object", "{toString}", {}, "{toString}"],
  ])("%s", (_case, text, values, expected) => {
    expect(fillTemplate(text, values)).toBe(expected);
  });
});

describe("placeholderValues", () => {
  it("fills all seventeen fields for a member with a package", () => {
    setCurrency("ج.م");
    const values = placeholderValues(
      member({
        fullName: "  Omar   Adel ", remainingAmount: 250, totalVisits: 31, totalLoyaltyPoints: 120,
        sessionsTotal: 12, sessionsUsed: 9, frozenUntil: "2026-03-18",
      }),
      { name: "Gold 3 months" },
      wa(),
    );
    expect(Object.keys(values)).toEqual(templatePlaceholders.map((field) => field.key));
    expect(values).toEqual({
      name: "Omar   Adel", first_name: "Omar", end_date: "Mar 20, 2026", start_date: "Mar 1, 2026", days_left: "5",
      remaining: "250", package: "Gold 3 months", visits: "31", points: "120", sessions_left: "3",
      frozen_until: "Mar 18, 2026", referral_days: "10", season_hours: "7 AM – 12 AM", opening_hours: "7 AM – 12 AM",
      zarvo_name: "Iron Hall", zarvo_phone: "0223456789", currency: "EGP",
    });
  });

  it.each([
    ["an end date five days ago has no days left", { subscriptionEndDate: "2026-03-10" }, "days_left", "0"],
    ["an end date today has none either", { subscriptionEndDate: "2026-03-15" }, "days_left", "0"],
    ["no end date gives 0 and an empty date", { subscriptionEndDate: "" }, "days_left", "0"],
    ["no end date", { subscriptionEndDate: "" }, "end_date", ""],
    ["more sessions used than bought leaves none", { sessionsTotal: 4, sessionsUsed: 6 }, "sessions_left", "0"],
    ["no freeze", { frozenUntil: null }, "frozen_until", ""],
    ["no name at all", { fullName: "" }, "first_name", ""],
  ])("%s", (_case, fields, key, expected) => {
    expect(placeholderValues(member(fields), null, wa())[key]).toBe(expected);
  });

  it("says Subscription, or اشتراك in Arabic, for a member without a package", () => {
    expect(placeholderValues(member(), null, wa()).package).toBe("Subscription");
    applyLanguage("ar");
    expect(placeholderValues(member(), undefined, wa()).package).toBe("اشتراك");
  });

  it("takes the season hours, else the opening hours, else nothing", () => {
    expect(placeholderValues(member(), null, wa({ seasonHours: "9 PM – 2 AM" })).season_hours).toBe("9 PM – 2 AM");
    expect(placeholderValues(member(), null, wa({ seasonHours: "" })).season_hours).toBe("7 AM – 12 AM");
    expect(placeholderValues(member(), null, wa({ seasonHours: "", openingHours: "" })).season_hours).toBe("");
  });

  it("falls back to the club word and 7 referral days without options", () => {
    const values = placeholderValues(member(), null, null);
    expect([values.zarvo_name, values.referral_days, values.zarvo_phone, values.opening_hours]).toEqual(["Zarvo", "7", "", ""]);
    applyLanguage("ar");
    expect(placeholderValues(member(), null, wa({ zarvoName: "" })).zarvo_name).toBe("الزارفو");
  });
});

describe("template categories", () => {
  it("labels a known key in the interface language and an unknown one as itself", () => {
    expect(categoryLabel("renewal")).toBe("Renewal reminders");
    expect(categoryLabel("vip_night")).toBe("vip_night");
    applyLanguage("ar");
    expect(categoryLabel("lead")).toBe("عملاء محتملين");
  });

  it("gives the speech bubble to a key it does not know", () => {
    expect(categoryEmoji("birthday")).toBe("🎂");
    expect(categoryEmoji("vip_night")).toBe("💬");
    expect(templateCategories.map((category) => category.key)).toEqual([
      "renewal", "expired", "welcome", "debt", "absence", "birthday", "milestone", "freeze", "workout", "nutrition",
      "motivation", "offers", "announcement", "referral", "season", "lead", "custom",
    ]);
  });
});

import { describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import {
  canSaveWaConfig, normalizeCategories, startingValues, valuesToSave,
} from "./settingsLogic";

describe("settings values", () => {
  it("shows the nine default expense categories until the club stores its own", () => {
    applyLanguage("en");
    expect(startingValues({}).expense_categories).toBe(
      "Rent, Electricity & water, Salaries, Equipment maintenance, Cleaning, Store purchases, Marketing & ads, Internet & phone, Petty cash",
    );
    applyLanguage("ar");
    expect(startingValues(null).expense_categories.split("، ")).toHaveLength(9);
    expect(valuesToSave(startingValues(null)).expense_categories).toBe(
      "إيجار,كهرباء ومياه,مرتبات,صيانة أجهزة,نظافة,مشتريات للمتجر,تسويق وإعلانات,إنترنت وتليفون,نثريات",
    );
    applyLanguage("en");
    expect(startingValues({ expense_categories: "Rent" }).expense_categories).toBe("Rent");
  });

  it("tidies categories split by either comma, dropping blanks", () => {
    expect(normalizeCategories(" إيجار ،، Rent , ,مرتبات،")).toBe("إيجار,Rent,مرتبات");
    expect(normalizeCategories(undefined)).toBe("");
  });

  it("saves every key it was given, not only the changed ones", () => {
    expect(valuesToSave({ currency: "EGP", zarvo_name: "Kestrum", expense_categories: "a, b" })).toEqual({
      currency: "EGP", zarvo_name: "Kestrum", expense_categories: "a,b",
    });
  });
});

describe("WhatsApp", () => {
  it("lets a stored token stand in for an empty token field", () => {
    const form = { phoneNumberId: "123", token: "", templateName: "", templateLang: "ar" };
    expect(canSaveWaConfig(form, false)).toBe(false);
    expect(canSaveWaConfig(form, true)).toBe(true);
    expect(canSaveWaConfig({ ...form, phoneNumberId: " " }, true)).toBe(false);
  });
});

import { afterAll, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import {
  chooseCategory, dayPassAmountText, enteredAmount, entryMethods, expenseCategories, expenseRequest, incomeRequest,
  openingCategory, typeCategory,
} from "./entryDialogs";

afterAll(() => applyLanguage("en"));

describe("typed amounts", () => {
  it.each([
    ["nothing typed", "", null],
    ["only spaces", "  ", null],
    ["zero", "0", null],
    ["zero with decimals", "0.00", null],
    ["not a number", "12abc", null],
    ["a whole amount", "150", 150],
    // The command is the judge of these: it refuses them with its own text.
    ["a negative amount", "-5", -5],
    ["a fraction, not rounded", "12.5", 12.5],
  ])("%s", (_, text, amount) => {
    expect(enteredAmount(text)).toBe(amount);
  });
});

describe("the day-pass price an income opens with", () => {
  it.each([
    ["set", { day_pass_price: "50" }, "50"],
    ["set with spaces", { day_pass_price: " 75 " }, "75"],
    ["not set", {}, ""],
    ["set empty", { day_pass_price: "" }, ""],
    ["not a number", { day_pass_price: "fifty" }, ""],
  ])("%s", (_, settings, text) => {
    expect(dayPassAmountText(settings)).toBe(text);
  });
});

describe("expense categories", () => {
  const englishDefaults = [
    "Rent", "Electricity & water", "Salaries", "Equipment maintenance", "Cleaning", "Store purchases", "Marketing & ads",
    "Internet & phone", "Petty cash",
  ];
  it.each([
    ["en", "no setting: the built-in list", {}, englishDefaults],
    ["en", "an empty setting", { expense_categories: "" }, englishDefaults],
    ["en", "commas and spaces name nothing", { expense_categories: " , ،, " }, englishDefaults],
    ["ar", "no setting, in Arabic", {}, ["إيجار", "كهرباء ومياه", "مرتبات", "صيانة أجهزة", "نظافة", "مشتريات للمتجر", "تسويق وإعلانات", "إنترنت وتليفون", "نثريات"]],
    ["en", "the club's own list replaces it, trimmed, empty parts dropped", { expense_categories: " Fuel ,, Security " }, ["Fuel", "Security"]],
    ["en", "Arabic commas split too", { expense_categories: "Fuel،Security" }, ["Fuel", "Security"]],
    ["en", "a stored built-in word shows in English", { expense_categories: "إيجار,Fuel" }, ["Rent", "Fuel"]],
    ["ar", "and stays Arabic in Arabic", { expense_categories: "إيجار,Fuel" }, ["إيجار", "Fuel"]],
    ["en", "one word listed twice is one button", { expense_categories: "Rent,إيجار,Fuel,Fuel" }, ["Rent", "Fuel"]],
  ] as const)("%s: %s", (language, _, settings, categories) => {
    applyLanguage(language);
    expect(expenseCategories(settings)).toEqual(categories);
  });
});

describe("the category of the expense dialog", () => {
  const buttons = ["Rent", "Salaries", "Cleaning"];
  it.each([
    ["the first opening takes the first button", null, { category: "Rent", typed: "" }],
    ["a kept button is chosen again, the field empty", "Cleaning", { category: "Cleaning", typed: "" }],
    ["a kept typed category shows in the field", "Generator fuel", { category: "Generator fuel", typed: "Generator fuel" }],
    ["a kept button the club has since removed shows in the field", "Marketing", { category: "Marketing", typed: "Marketing" }],
  ])("%s", (_, kept, choice) => {
    expect(openingCategory(kept, buttons)).toEqual(choice);
  });

  it("typing a button's word keeps the field as typed, so a longer word can follow", () => {
    expect(typeCategory("Rent", buttons)).toEqual({ category: "Rent", typed: "Rent" });
    expect(typeCategory("Rental van", buttons)).toEqual({ category: "Rental van", typed: "Rental van" });
  });

  it("clearing the field goes back to the first button; choosing a button clears it", () => {
    expect(typeCategory("", buttons)).toEqual({ category: "Rent", typed: "" });
    expect(chooseCategory("Salaries")).toEqual({ category: "Salaries", typed: "" });
  });

  it("a list with no buttons leaves nothing chosen, which cannot be recorded", () => {
    const choice = openingCategory(null, []);
    expect(choice).toEqual({ category: "", typed: "" });
    expect(expenseRequest({ category: choice.category, amountText: "100", method: "cash", details: "" })).toBeNull();
  });
});

describe("what the dialogs send", () => {
  it("the entry dialogs offer cash, card, wallet and InstaPay", () => {
    expect(entryMethods).toEqual(["cash", "card", "wallet", "instapay"]);
  });

  it.each([
    ["a visitor with nothing optional", { kind: "day_pass", amountText: "50", method: "cash", note: "", customerName: "" },
      { kind: "day_pass", amount: 50, method: "cash", note: null, customerName: null }],
    ["a session with every field", { kind: "pt_session", amountText: "300", method: "instapay", note: "Coach Ali", customerName: "Hany" },
      { kind: "pt_session", amount: 300, method: "instapay", note: "Coach Ali", customerName: "Hany" }],
    ["texts go as typed", { kind: "other", amountText: "20", method: "wallet", note: "  locker key ", customerName: " Sara " },
      { kind: "other", amount: 20, method: "wallet", note: "  locker key ", customerName: " Sara " }],
    ["no amount: nothing to send", { kind: "day_pass", amountText: "", method: "cash", note: "", customerName: "" }, null],
    ["an amount of 0: nothing to send", { kind: "other", amountText: "0", method: "cash", note: "x", customerName: "y" }, null],
  ])("income: %s", (_, entry, request) => {
    expect(incomeRequest(entry)).toEqual(request);
  });

  it.each([
    ["a button's category, no details", { category: "Rent", amountText: "4000", method: "cash", details: "" },
      { category: "Rent", amount: 4000, method: "cash", note: null }],
    ["a typed category goes as typed; the command trims it", { category: "  Fuel ", amountText: "90", method: "card", details: "Generator" },
      { category: "  Fuel ", amount: 90, method: "card", note: "Generator" }],
    ["a category of spaces only", { category: "   ", amountText: "90", method: "cash", details: "" }, null],
    ["no amount", { category: "Rent", amountText: "", method: "cash", details: "" }, null],
  ])("expense: %s", (_, entry, request) => {
    expect(expenseRequest(entry)).toEqual(request);
  });
});

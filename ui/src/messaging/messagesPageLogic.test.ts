import { describe, expect, it } from "vitest";
import { sentTodayCount, shownTemplates } from "./messagesPageLogic";
import type { Template } from "./types";

const template = (id: string, category: string, title: string, body: string): Template =>
  ({ id, category, title, body, isSystem: true, createdAt: 0 });

const templates = [
  template("1", "renewal", "Renewal reminder", "Hi {first_name}, your subscription ends on {end_date}"),
  template("2", "renewal", "Last day", "Today is your last day"),
  template("3", "welcome", "Welcome", "Welcome! Your subscription starts {start_date}"),
];

describe("the templates tab's list", () => {
  it.each([
    ["all, no search", "all", "", ["1", "2", "3"]],
    ["a chip alone", "renewal", "", ["1", "2"]],
    ["a chip and a text found in a body", "renewal", "subscription", ["1"]],
    ["all and a text found in a title", "all", "Welcome", ["3"]],
    ["a search is case-sensitive", "all", "welcome", []],
    ["a search in another category", "welcome", "last day", []],
    ["a chip without templates", "birthday", "", []],
  ])("%s", (_case, category, search, ids) => {
    expect(shownTemplates(templates, category, search).map((shown) => shown.id)).toEqual(ids);
  });
});

describe("messages sent today", () => {
  it("counts rows after today's local midnight only", () => {
    const now = new Date(2025, 2, 12, 10, 0).getTime();
    const midnight = new Date(2025, 2, 12).getTime();
    expect(sentTodayCount([{ createdAt: midnight - 1 }, { createdAt: midnight }, { createdAt: midnight + 1 }, { createdAt: now }], now)).toBe(2);
  });
});

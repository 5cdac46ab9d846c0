import { describe, expect, it } from "vitest";
import type { Member } from "../members/types";
import {
  cursorForMember, doneCount, donePercent, handleCurrent, initialStatuses, openingTemplate, sentCount, usedCategories,
  validPositions, visibleTemplates, type SendingState,
} from "./composerLogic";
import type { Template } from "./types";

const member = (id: string, phoneNumber: string) => ({ id, fullName: id, phoneNumber }) as Member;

// Three members, the second with a phone of 8 digits.
const trio = [member("a", "01011111111"), member("b", "0101-111-1"), member("c", "01033333333")];

const template = (id: string, category: string, title: string, body = `${title} body`): Template => ({
  id, category, title, body, isSystem: true, createdAt: 0,
});

const templates = [
  template("1", "renewal", "Reminder before the subscription ends", "Hi {first_name}\nYour plan ends {end_date}\nRenew!"),
  template("2", "renewal", "Your sessions are almost used up"),
  template("3", "absence", "We miss you — absence"),
  template("4", "absence", "We miss you — come back with an offer"),
  template("5", "custom", "Ramadan reminder", "Our Ramadan hours"),
];

describe("statuses and counts", () => {
  it("counts two valid numbers and one invalid in a list of three with one short phone", () => {
    const statuses = initialStatuses(trio);
    expect(statuses).toEqual(["pending", "invalid", "pending"]);
    expect(validPositions(statuses)).toEqual([0, 2]);
    expect(trio.length - validPositions(statuses).length).toBe(1);
  });

  it("counts done and sent among the valid members", () => {
    expect(doneCount(["sent", "invalid", "skipped", "pending"])).toBe(2);
    expect(sentCount(["sent", "invalid", "skipped", "sent"])).toBe(2);
    expect([donePercent(1, 3), donePercent(2, 3), donePercent(0, 0)]).toEqual([33, 67, 0]);
  });
});

describe("chat by chat", () => {
  const start = (): SendingState => ({ statuses: initialStatuses(trio), cursor: 0 });

  it("skipping every member finishes the list with no chat opened", () => {
    const first = handleCurrent(start(), "skipped");
    expect(first).toEqual({ statuses: ["skipped", "invalid", "pending"], cursor: 1, finished: false });
    const last = handleCurrent(first, "skipped");
    expect(last.finished).toBe(true);
    expect(last.cursor).toBe(2);
    expect(sentCount(last.statuses)).toBe(0);
  });

  it("opening the last pending member finishes with a count that includes it", () => {
    const skipped = handleCurrent(start(), "skipped");
    const done = handleCurrent(skipped, "sent");
    expect(done.finished).toBe(true);
    expect(sentCount(done.statuses)).toBe(1);
  });

  it("moves on past members already handled, to the next pending one", () => {
    const four = [...trio, member("d", "01044444444")];
    // The third member was opened from the list before; the cursor came back to the first.
    const state: SendingState = { statuses: ["pending", "invalid", "sent", "pending"], cursor: 0 };
    expect(handleCurrent(state, "sent")).toEqual({ statuses: ["sent", "invalid", "sent", "pending"], cursor: 2, finished: false });
    expect(validPositions(state.statuses).map((position) => four[position].id)).toEqual(["a", "c", "d"]);
  });

  it("a cursor moved back to a handled member marks it again and still finds the pending rest", () => {
    const state: SendingState = { statuses: ["sent", "invalid", "pending"], cursor: 0 };
    expect(handleCurrent(state, "skipped")).toEqual({ statuses: ["skipped", "invalid", "pending"], cursor: 1, finished: false });
  });

  it("does nothing past the end of the list", () => {
    const state: SendingState = { statuses: ["sent", "invalid", "sent"], cursor: 2 };
    expect(handleCurrent(state, "sent")).toEqual({ ...state, finished: true });
  });

  it("lets a valid member be chosen from the list but never one with an invalid number", () => {
    const statuses = initialStatuses(trio);
    expect(cursorForMember(statuses, 2)).toBe(1);
    expect(cursorForMember(statuses, 0)).toBe(0);
    expect(cursorForMember(statuses, 1)).toBeNull();
  });
});

describe("the template a composer opens on", () => {
  it.each([
    ["the title it was asked for", "We miss you — come back with an offer", "absence", "4"],
    ["the category's first when no template has that title", "No such title", "absence", "3"],
    ["the category's first without a title", undefined, "renewal", "1"],
    ["none when the category has no template", undefined, "birthday", null],
  ])("%s", (_case, title, category, expected) => {
    expect(openingTemplate(templates, title, category)?.id ?? null).toBe(expected);
  });
});

describe("the template list", () => {
  it("shows the chosen category without a search, and searches every category case-sensitively", () => {
    expect(visibleTemplates(templates, "", "absence").map((item) => item.id)).toEqual(["3", "4"]);
    expect(visibleTemplates(templates, "  Ramadan ", "absence").map((item) => item.id)).toEqual(["5"]);
    expect(visibleTemplates(templates, "end_date", "absence").map((item) => item.id)).toEqual(["1"]);
    expect(visibleTemplates(templates, "ramadan", "absence")).toEqual([]);
  });

  it("offers chips only for categories that hold a template, in the vocabulary's order", () => {
    expect(usedCategories(templates).map((category) => category.key)).toEqual(["renewal", "absence", "custom"]);
  });
});

import { describe, expect, it } from "vitest";
import {
  frameKeyAction, opensQuickActions, opensTodaysMessages, permittedPaletteActions, permittedQuickActions, shortcutTarget,
} from "./shortcuts";

const holding = (...keys: string[]) => (resource: string, action: string) => keys.includes(`${resource}:${action}`);

describe("the frame's keys and quick actions", () => {
  it.each([
    ["F4", ["pos:view"], "/pos"],
    ["F4", ["pos:create"], null],
    ["F2", ["checkin:view"], "/checkin"],
    ["F2", ["pos:view"], null],
    ["F3", ["members:create", "pos:view"], "/members?new=1"],
    ["F3", ["members:view", "members:edit"], null],
    ["F6", ["checkin:create"], "/kiosk"],
    ["F6", ["checkin:view"], null],
    ["p", ["pos:view"], null],
  ])("%s with %j goes to %j", (key, keys, to) => {
    expect(shortcutTarget({ key }, holding(...keys))).toBe(to);
  });

  it("offers the store sale only with pos:create, so F4 alone may reach the point of sale", () => {
    const labels = (keys: string[]) => permittedQuickActions(holding(...keys)).map((entry) => [entry.label, entry.to, entry.keyHint]);
    expect(labels(["pos:view"])).toEqual([]);
    expect(shortcutTarget({ key: "F4" }, holding("pos:view"))).toBe("/pos");
    expect(permittedPaletteActions(holding("pos:view"))).toEqual([]);
    expect(labels(["pos:create", "checkin:view"])).toEqual([
      ["تسجيل دخول عضو", "/checkin", "F2"], ["بيع من المتجر", "/pos", "F4"],
    ]);
  });

  it.each([
    // Whoever may send the owner's report gets it without dashboard:view, and nobody else with it.
    [["reports:view"], ["تقرير اليوم للمالك"]],
    [["cashbox:view_all"], ["تقرير اليوم للمالك"]],
    [["dashboard:view"], []],
    [["dashboard:view", "cashbox:create", "expenses:create"], ["تسجيل مصروف", "إيراد إضافي للخزنة"]],
    [["members:edit", "reports:view", "leads:create"], ["تجديد اشتراك", "عميل محتمل (سأل عن الأسعار)", "تقرير اليوم للمالك"]],
  ])("quick actions for %j: %j", (keys, labels) => {
    expect(permittedQuickActions(holding(...keys)).map((entry) => entry.label)).toEqual(labels);
  });

  it("keeps the quick actions in their order, each going somewhere", () => {
    const all = permittedQuickActions(() => true);
    expect(all.map((entry) => entry.to ?? entry.opens)).toEqual([
      "/members?new=1", "/checkin", "palette", "/leads?new=1", "/pos", "expense", "income", "ownerReport",
    ]);
  });

  it.each([
    [{ key: "n", altKey: true }, true], [{ key: "N", altKey: true }, true], [{ key: "n" }, false], [{ key: "m", altKey: true }, false],
  ])("%j opens the quick actions: %s", (press, opens) => {
    expect(opensQuickActions(press)).toBe(opens);
  });

  it.each([
    ["F7", ["messages:create"], true],
    ["F7", ["messages:view", "messages:edit"], false],
    ["F6", ["messages:create"], false],
  ])("%s with %j opens today's messages: %s", (key, keys, opens) => {
    expect(opensTodaysMessages({ key }, holding(...keys))).toBe(opens);
    expect(shortcutTarget({ key }, holding(...keys))).toBeNull();
  });

  const field = { tagName: "INPUT" };
  const editable = { tagName: "DIV", isContentEditable: true };
  const button = { tagName: "BUTTON" };
  const everything = () => true;

  it.each([
    // Ctrl/Meta+K toggles the palette anywhere, also inside its own input.
    [{ key: "k", ctrlKey: true, target: field }, everything, { kind: "palette" }],
    [{ key: "K", metaKey: true, target: button }, everything, { kind: "palette" }],
    [{ key: "k", target: button }, everything, null],
    // The function keys and Alt+N act while typing.
    [{ key: "F2", target: field }, everything, { kind: "go", to: "/checkin" }],
    [{ key: "F3", target: editable }, everything, { kind: "go", to: "/members?new=1" }],
    [{ key: "F6", target: field }, everything, { kind: "go", to: "/kiosk" }],
    [{ key: "F7", target: field }, everything, { kind: "todaysMessages" }],
    [{ key: "n", altKey: true, target: field }, everything, { kind: "quickActions" }],
    // "?" is typed into a field, and opens the shortcut list elsewhere.
    [{ key: "?", target: field }, everything, null],
    [{ key: "?", target: { tagName: "TEXTAREA" } }, everything, null],
    [{ key: "?", target: { tagName: "SELECT" } }, everything, null],
    [{ key: "?", target: editable }, everything, null],
    [{ key: "?", target: button }, everything, { kind: "shortcuts" }],
    [{ key: "?", target: null }, everything, { kind: "shortcuts" }],
    // A missing permission leaves the key to the web view.
    [{ key: "F2", target: button }, holding("checkin:create"), null],
    [{ key: "F6", target: button }, holding("checkin:view"), null],
    [{ key: "F7", target: button }, holding("messages:view"), null],
  ])("%j does %j", (press, can, action) => {
    expect(frameKeyAction(press, can)).toEqual(action);
  });
});

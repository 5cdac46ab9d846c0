import { describe, expect, it } from "vitest";
import { opensQuickActions, opensTodaysMessages, permittedQuickActions, shortcutTarget } from "./shortcuts";

const holding = (...keys: string[]) => (resource: string, action: string) => keys.includes(`${resource}:${action}`);

describe("the frame's keys and quick actions", () => {
  it.each([
    ["F4", ["pos:view"], "/pos"],
    ["F4", ["pos:create"], null],
    ["F2", ["checkin:view"], "/checkin"],
    ["F2", ["pos:view"], null],
    ["F3", ["members:create", "pos:view"], null],
    ["p", ["pos:view"], null],
  ])("%s with %j goes to %j", (key, keys, to) => {
    expect(shortcutTarget({ key }, holding(...keys))).toBe(to);
  });

  it("offers the store sale only with pos:create, so F4 alone may reach the point of sale", () => {
    const labels = (keys: string[]) => permittedQuickActions(holding(...keys)).map((entry) => [entry.label, entry.to, entry.keyHint]);
    expect(labels(["pos:view"])).toEqual([]);
    expect(labels(["pos:create", "checkin:view"])).toEqual([
      ["تسجيل دخول عضو", "/checkin", "F2"], ["بيع من المتجر", "/pos", "F4"],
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
});

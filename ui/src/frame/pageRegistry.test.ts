import { describe, expect, it } from "vitest";
import { dashboardWidgets, pageForPath, pageGroups, pageRegistry } from "./pageRegistry";

describe("page registry", () => {
  it("holds the 27 pages and 23 widgets of the permission vocabulary", () => {
    expect(pageRegistry).toHaveLength(27);
    expect(dashboardWidgets).toHaveLength(23);
    expect(pageRegistry.filter((p) => p.hidden).map((p) => p.key)).toEqual(["progress"]);
    for (const page of pageRegistry) {
      expect(page.actions[0]).toBe("view");
      expect(pageGroups.some((g) => g.key === page.group)).toBe(true);
    }
  });

  it.each([
    ["/", "dashboard"],
    ["/members", "members"],
    ["/members/42", "members"],
    ["/members?member=5", "members"],
    ["/settingsx", "settings"],
    ["/progress", "progress"],
    ["/day-pass", "daypass"],
    ["/about", undefined],
    ["/kiosk", undefined],
  ])("finds the page of %s", (path, key) => {
    expect(pageForPath(path)?.key).toBe(key);
  });
});

import { describe, expect, it } from "vitest";
import { brandingDefaults, isBrandingDirty, isTextReadable, readBrandingSettings, windowTitle } from "./branding";

describe("branding editor rules", () => {
  it("is dirty exactly when a field differs, whatever order the fields were built in", () => {
    const saved = { ...brandingDefaults, appName: "Iron Temple" };
    const reordered = Object.fromEntries(Object.entries(saved).reverse()) as typeof saved;
    expect(isBrandingDirty(reordered, saved)).toBe(false);
    expect(isBrandingDirty({ ...saved, primary: "#8b5cf6" }, saved)).toBe(true);
    // Going back to the saved colour ends the preview.
    expect(isBrandingDirty({ ...saved, primary: "#f5b82e" }, saved)).toBe(false);
    expect(isBrandingDirty({ ...saved, fontScale: 1.1 }, saved)).toBe(true);
    expect(isBrandingDirty({ ...brandingDefaults }, brandingDefaults)).toBe(false);
  });

  it.each([
    ["", "dark", true],
    ["", "light", true],
    ["#ffffff", "dark", true],
    ["#ffffff", "light", false],
    ["#f1f5f9", "light", false],
    ["#3f3f46", "light", true],
    ["#3f3f46", "dark", false],
    ["#0f172a", "dark", false],
  ] as const)("text colour %j in %s mode readable: %s", (color, mode, readable) => {
    expect(isTextReadable(color, mode)).toBe(readable);
  });
});

describe("reading the stored size and corners", () => {
  it.each([
    ["1.1", "0.375", 1.1, 0.375],
    ["0.9", "1.25", 0.9, 1.25],
    ["3", "0.5", 1, 0.875],
    ["", "abc", 1, 0.875],
    ["-1", "Infinity", 1, 0.875],
  ])("scale %j and radius %j read as %s and %s", (scale, radius, fontScale, readRadius) => {
    const branding = readBrandingSettings({ brand_font_scale: scale, brand_radius: radius });
    expect([branding.fontScale, branding.radius]).toEqual([fontScale, readRadius]);
  });
});

describe("window title", () => {
  it("keeps the page the frame put in front of the previous name", () => {
    expect(windowTitle("الأعضاء • Kestrum", "Kestrum", "Iron Temple")).toBe("الأعضاء • Iron Temple");
    expect(windowTitle("Members • A • B", "A • B", "C")).toBe("Members • C");
    expect(windowTitle("Kestrum", "Kestrum", "Iron Temple")).toBe("Iron Temple");
    expect(windowTitle("Members • Other", "Kestrum", "Kestrum")).toBe("Kestrum");
    expect(windowTitle("", "", "Kestrum")).toBe("Kestrum");
  });
});

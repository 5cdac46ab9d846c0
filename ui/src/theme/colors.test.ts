import { describe, expect, it } from "vitest";
import { brandingDefaults, readBrandingSettings, themeVariables, withDisplayNameFallback } from "./branding";
import { contrastRatio, hexToHsl, hslToHex, isHexColor } from "./colors";

const themeOf = (primary: string, mode: "dark" | "light") => themeVariables({ ...brandingDefaults, primary }, mode);

describe("colour helpers", () => {
  it("reads the default amber as 42 91% 57%", () => {
    expect(hexToHsl("#f5b82e")).toEqual({ h: 42, s: 91, l: 57 });
  });

  it("derives the dark and light theme of the default amber", () => {
    const dark = themeOf("#f5b82e", "dark");
    expect(dark["--primary"]).toBe("42 91% 57%");
    expect(dark["--primary-foreground"]).toBe("222 30% 8%");
    expect(dark["--primary-soft"]).toBe("42 81% 79%");
    expect(dark["--primary-ink"]).toBe("42 91% 57%");
    const light = themeOf("#f5b82e", "light");
    expect(light["--primary"]).toBe("42 91% 48%");
    expect(light["--primary-foreground"]).toBe("0 0% 100%");
    expect(light["--primary-soft"]).toBe("42 81% 70%");
    expect(light["--primary-ink"]).toBe("42 91% 30%");
  });

  it("gives a light violet dark text and a lighter ink in dark mode", () => {
    const dark = themeOf("#8b5cf6", "dark");
    expect(dark["--primary-foreground"]).toBe("222 30% 8%");
    expect(dark["--primary-ink"]).toBe("258 90% 68%");
    expect(themeOf("#8b5cf6", "light")["--primary"]).toBe("258 90% 48%");
  });

  it("keeps white and black primaries usable", () => {
    const white = themeOf("#ffffff", "light");
    expect(white["--primary"]).toBe("0 0% 48%");
    expect(white["--primary-soft"]).toBe("0 30% 70%");
    expect(themeOf("#000000", "dark")["--primary"]).toBe("0 0% 45%");
  });

  it("measures text-colour contrast against the page", () => {
    expect(contrastRatio("#f1f5f9", "#0c0f15")).toBeGreaterThan(17);
    expect(contrastRatio("#f1f5f9", "#f6f7f9")).toBeLessThan(3);
    expect(contrastRatio("#3f3f46", "#f6f7f9")).toBeGreaterThanOrEqual(3);
    expect(contrastRatio("#3f3f46", "#0c0f15")).toBeLessThan(3);
  });

  it("converts back from hsl", () => {
    expect(hslToHex(0, 0, 100)).toBe("#ffffff");
    expect(hslToHex(0, 100, 50)).toBe("#ff0000");
  });

  it("accepts only # with six hexadecimal digits", () => {
    expect(isHexColor("#AbCdEf")).toBe(true);
    for (const text of ["abcdef", "#abcde", "#abcdef0", "#ghijkl", undefined]) expect(isHexColor(text)).toBe(false);
  });
});

describe("reading the branding settings", () => {
  it("falls back field by field", () => {
    const branding = readBrandingSettings({
      brand_primary: "f5b82e", brand_mode: "Light", brand_font_scale: "abc", brand_radius: "1.25", brand_font: "comic",
    });
    expect(branding.primary).toBe("#f5b82e");
    expect(branding.mode).toBe("dark");
    expect(branding.fontScale).toBe(1);
    expect(branding.radius).toBe(1.25);
    expect(branding.font).toBe("plex");
    expect(branding.tagline).toBe(brandingDefaults.tagline);
    expect(readBrandingSettings({ brand_tagline: "" }).tagline).toBe("");
    expect(readBrandingSettings({ brand_font_scale: "1.1" }).fontScale).toBe(1.1);
  });

  it("takes the club's name when the branding has none", () => {
    expect(withDisplayNameFallback(readBrandingSettings({}), "Iron Club").appName).toBe("Iron Club");
    expect(withDisplayNameFallback(readBrandingSettings({ brand_app_name: "Mine" }), "Iron Club").appName).toBe("Mine");
  });
});

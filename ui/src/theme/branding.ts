// The club's look (stored in the settings under brand_ keys) and this
// computer's display preferences, turned into the style sheet's variables.
import { translate } from "../lib/i18n";
import { readStorage, writeStorage } from "../lib/storage";
import {
  contrastRatio, findInkLightness, hexToHsl, hslTriplet, isHexColor, relativeLuminance,
  themeBackground, type ColorMode,
} from "./colors";

export interface Branding {
  appName: string;
  tagline: string;
  logo: string;
  primary: string;
  font: string;
  textColor: string;
  fontScale: number;
  radius: number;
  mode: ColorMode;
}

export interface DisplayPrefs {
  mode?: "light" | "dark" | "system";
  fontScale?: number;
  reduceMotion?: boolean;
}

export const brandingDefaults: Branding = {
  appName: "",
  tagline: translate("نظام إدارة الصالة"),
  logo: "",
  primary: "#f5b82e",
  font: "plex",
  textColor: "",
  fontScale: 1,
  radius: 0.875,
  mode: "dark",
};

export const fontTable = [
  { key: "plex", label: translate("IBM Plex عربي"), family: "Plex Arabic", sample: translate("واضح ورسمي") },
  { key: "cairo", label: translate("القاهرة Cairo"), family: "Cairo Var", sample: translate("عصري ومشهور") },
  { key: "tajawal", label: translate("تجوّل Tajawal"), family: "Tajawal", sample: translate("خفيف وأنيق") },
  { key: "almarai", label: translate("المراعي Almarai"), family: "Almarai", sample: translate("بسيط وسهل القراءة") },
  { key: "kufi", label: translate("نوتو كوفي"), family: "Noto Kufi Var", sample: translate("كوفي هندسي") },
  { key: "readex", label: translate("ريدكس Readex"), family: "Readex Var", sample: translate("مريح للعين") },
  { key: "alexandria", label: translate("الإسكندرية"), family: "Alexandria Var", sample: translate("عريض وقوي") },
] as const;

export const fontScaleOptions = [
  { value: 0.9, label: translate("صغير") },
  { value: 1, label: translate("عادي") },
  { value: 1.1, label: translate("كبير") },
  { value: 1.2, label: translate("كبير جدًا") },
] as const;

export const radiusOptions = [
  { value: 0.375, label: translate("حاد") },
  { value: 0.625, label: translate("خفيف") },
  { value: 0.875, label: translate("ناعم") },
  { value: 1.25, label: translate("دائري") },
] as const;

const fallbackFonts = `"Plex Arabic", "Segoe UI", Tahoma, sans-serif`;

/** The stored number when it is one of the offered choices, else the fallback. */
function readChoice(text: string | undefined, choices: ReadonlyArray<{ value: number }>, fallback: number): number {
  if (text === undefined || text.trim() === "") return fallback;
  const value = Number(text);
  return choices.some((choice) => choice.value === value) ? value : fallback;
}

export function readBrandingSettings(values: Record<string, string | undefined>): Branding {
  const branding: Branding = {
    appName: values.brand_app_name ?? "",
    tagline: values.brand_tagline ?? brandingDefaults.tagline,
    logo: values.brand_logo ?? "",
    primary: isHexColor(values.brand_primary) ? values.brand_primary : brandingDefaults.primary,
    font: fontTable.some((row) => row.key === values.brand_font) ? (values.brand_font as string) : "plex",
    textColor: isHexColor(values.brand_text_color) ? values.brand_text_color : "",
    fontScale: readChoice(values.brand_font_scale, fontScaleOptions, 1),
    radius: readChoice(values.brand_radius, radiusOptions, 0.875),
    mode: values.brand_mode === "light" ? "light" : "dark",
  };
  return branding;
}

/** An unnamed branding takes the club's name from the general settings. */
export function withDisplayNameFallback(branding: Branding, clubName?: string): Branding {
  return !branding.appName && clubName ? { ...branding, appName: clubName } : branding;
}

export function toBrandingSettings(branding: Branding): Record<string, string> {
  return {
    brand_app_name: branding.appName.trim(),
    brand_tagline: branding.tagline.trim(),
    brand_logo: branding.logo,
    brand_primary: branding.primary,
    brand_font: branding.font,
    brand_text_color: branding.textColor,
    brand_font_scale: String(branding.fontScale),
    brand_radius: String(branding.radius),
    brand_mode: branding.mode,
  };
}

export const logoSrc = (branding: Branding): string => branding.logo || "/logo.png";

export function resolveMode(branding: Branding, prefs?: DisplayPrefs): ColorMode {
  const mode = prefs?.mode;
  if (mode === "dark" || mode === "light") return mode;
  if (mode === "system") {
    try {
      return window.matchMedia("(prefers-color-scheme: light)").matches ? "light" : "dark";
    } catch {
      return "dark";
    }
  }
  return branding.mode;
}

/** The theme variables for a branding in a mode; kept apart from the DOM so it can be checked. */
export function themeVariables(branding: Branding, mode: ColorMode): Record<string, string> {
  const { h, s, l } = hexToHsl(branding.primary);
  const used = mode === "light" ? Math.min(l, 48) : Math.max(l, 45);
  const primary = hslTriplet({ h, s, l: used });
  const darkInk =
    (relativeLuminance(branding.primary) > 0.45 && mode === "dark") || used > 62;
  const foreground = darkInk ? "222 30% 8%" : "0 0% 100%";
  return {
    "--primary": primary,
    "--primary-foreground": foreground,
    "--primary-soft": hslTriplet({ h, s: Math.max(s - 10, 30), l: Math.min(used + 22, 85) }),
    "--ring": primary,
    "--sidebar-primary": primary,
    "--sidebar-primary-foreground": foreground,
    "--sidebar-ring": primary,
    "--radius": `${branding.radius}rem`,
    "--primary-ink": hslTriplet(findInkLightness(h, s, used, mode)),
  };
}

export function applyTheme(branding: Branding, prefs: DisplayPrefs = readDisplayPrefs()): void {
  const root = document.documentElement;
  const mode = resolveMode(branding, prefs);
  root.classList.toggle("light", mode === "light");
  root.classList.toggle("dark", mode === "dark");
  root.classList.toggle("reduce-motion", prefs.reduceMotion === true);

  for (const [name, value] of Object.entries(themeVariables(branding, mode))) {
    root.style.setProperty(name, value);
  }

  const textVariables = ["--foreground", "--card-foreground", "--popover-foreground"];
  if (branding.textColor && isTextReadable(branding.textColor, mode)) {
    const triplet = hslTriplet(hexToHsl(branding.textColor));
    for (const name of textVariables) root.style.setProperty(name, triplet);
  } else {
    for (const name of textVariables) root.style.removeProperty(name);
  }

  const font = fontTable.find((row) => row.key === branding.font) ?? fontTable[0];
  root.style.setProperty("--app-font", `"${font.family}", ${fallbackFonts}`);

  const scale = prefs.fontScale ?? branding.fontScale ?? 1;
  root.style.fontSize = `${Math.round(16 * scale * 100) / 100}px`;

  const name = branding.appName || "Kestrum";
  document.title = windowTitle(document.title, titleName, name);
  titleName = name;

  const icon = document.querySelector<HTMLLinkElement>('link[rel="icon"]');
  if (icon) icon.href = logoSrc(branding);
}

const titleSeparator = " • ";
// The name the theme last put into the title, to find it again behind a page label.
let titleName = "";

/**
 * The window title for a new display name: a page label the frame put in front of the
 * previous name stays, so a change of theme never drops the page from the title.
 */
export function windowTitle(current: string, previousName: string, name: string): string {
  const suffix = `${titleSeparator}${previousName}`;
  if (previousName && current.endsWith(suffix) && current.length > suffix.length) {
    return `${current.slice(0, -suffix.length)}${titleSeparator}${name}`;
  }
  return name;
}

export const primarySwatches = [
  { label: translate("ذهبي"), color: "#f5b82e" },
  { label: translate("برتقالي"), color: "#f97316" },
  { label: translate("أحمر"), color: "#ef4444" },
  { label: translate("وردي"), color: "#ec4899" },
  { label: translate("بنفسجي"), color: "#8b5cf6" },
  { label: translate("أزرق"), color: "#3b82f6" },
  { label: translate("سماوي"), color: "#06b6d4" },
  { label: translate("أخضر"), color: "#22c55e" },
  { label: translate("زيتي"), color: "#84cc16" },
] as const;

/** Four light inks for the dark mode, then three dark ones for the light mode. */
export const textColorSwatches = ["#f1f5f9", "#ffffff", "#e7e5e4", "#fde68a", "#0f172a", "#1f2937", "#3f3f46"] as const;

const brandingFields = Object.keys(brandingDefaults) as (keyof Branding)[];

/** Whether a working copy differs from the saved branding in any field (compared as JSON, fields in one order). */
export const isBrandingDirty = (working: Branding, saved: Branding): boolean =>
  JSON.stringify(working, brandingFields) !== JSON.stringify(saved, brandingFields);

/** Whether a text colour is used in a mode: none chosen, or clear enough on that mode's page. */
export const isTextReadable = (textColor: string, mode: ColorMode): boolean =>
  !textColor || contrastRatio(textColor, themeBackground[mode]) >= 3;

export function readDisplayPrefs(): DisplayPrefs {
  try {
    const parsed = JSON.parse(readStorage("ui_prefs") ?? "{}");
    return parsed && typeof parsed === "object" ? parsed : {};
  } catch {
    return {};
  }
}

export function writeDisplayPrefs(prefs: DisplayPrefs): void {
  writeStorage("ui_prefs", JSON.stringify(prefs));
}

export function readBrandingCache(): Branding {
  try {
    const text = readStorage("branding_cache");
    if (!text) return { ...brandingDefaults };
    const parsed = JSON.parse(text);
    return { ...brandingDefaults, ...(parsed && typeof parsed === "object" ? parsed : {}) };
  } catch {
    return { ...brandingDefaults };
  }
}

export function writeBrandingCache(branding: Branding): void {
  writeStorage("branding_cache", JSON.stringify(branding));
}

/** Scales a chosen image into a square PNG with transparent margins. */
export function fitLogo(file: File, size = 256): Promise<string> {
  return new Promise((resolve, reject) => {
    if (!file.type.startsWith("image/")) {
      reject(new Error(translate("اختار صورة (PNG أو JPG أو SVG)")));
      return;
    }
    const reader = new FileReader();
    reader.onerror = () => reject(new Error(translate("تعذر قراءة الصورة")));
    reader.onload = () => {
      const image = new Image();
      image.onerror = () => reject(new Error(translate("صيغة الصورة غير مدعومة")));
      image.onload = () => {
        const canvas = document.createElement("canvas");
        canvas.width = size;
        canvas.height = size;
        const factor = Math.min(size / image.width, size / image.height);
        const width = image.width * factor;
        const height = image.height * factor;
        canvas.getContext("2d")?.drawImage(image, (size - width) / 2, (size - height) / 2, width, height);
        resolve(canvas.toDataURL("image/png"));
      };
      image.src = String(reader.result);
    };
    reader.readAsDataURL(file);
  });
}

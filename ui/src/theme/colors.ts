// Colour arithmetic for the theme: colours travel as "#rrggbb" and reach the
// style sheet as "h s% l%" triplets.

export interface Hsl {
  h: number;
  s: number;
  l: number;
}

export const isHexColor = (text: unknown): text is string =>
  typeof text === "string" && /^#[0-9a-fA-F]{6}$/.test(text);

export function hexToRgb(hex: string): { r: number; g: number; b: number } {
  const value = parseInt(hex.slice(1), 16);
  return { r: (value >> 16) & 255, g: (value >> 8) & 255, b: value & 255 };
}

// Math.round rounds halves up, as the stored triplets expect.
export function hexToHsl(hex: string): Hsl {
  const { r: r8, g: g8, b: b8 } = hexToRgb(hex);
  const r = r8 / 255;
  const g = g8 / 255;
  const b = b8 / 255;
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  let h = 0;
  let s = 0;
  if (max !== min) {
    const d = max - min;
    s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (max === g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h *= 60;
  }
  return { h: Math.round(h), s: Math.round(s * 100), l: Math.round(l * 100) };
}

export const hslTriplet = ({ h, s, l }: Hsl): string => `${h} ${s}% ${l}%`;

export function relativeLuminance(hex: string): number {
  const { r, g, b } = hexToRgb(hex);
  const linear = (channel: number) => {
    const c = channel / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

export function contrastRatio(a: string, b: string): number {
  const la = relativeLuminance(a);
  const lb = relativeLuminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

export function hslToHex(h: number, s: number, l: number): string {
  const a = (s / 100) * Math.min(l / 100, 1 - l / 100);
  const channel = (n: number) => {
    const k = (n + h / 30) % 12;
    const value = l / 100 - a * Math.max(-1, Math.min(k - 3, 9 - k, 1));
    return Math.round(value * 255).toString(16).padStart(2, "0");
  };
  return `#${channel(0)}${channel(8)}${channel(4)}`;
}

export type ColorMode = "dark" | "light";

export const themeBackground: Record<ColorMode, string> = { dark: "#0c0f15", light: "#f6f7f9" };
export const themeCard: Record<ColorMode, string> = { dark: "#13171f", light: "#ffffff" };

/** The lightness at which the brand colour is readable as text on cards and on the page. */
export function findInkLightness(h: number, s: number, l: number, mode: ColorMode): Hsl {
  const readable = (lightness: number) => {
    const hex = hslToHex(h, s, lightness);
    return contrastRatio(hex, themeCard[mode]) >= 4.5 && contrastRatio(hex, themeBackground[mode]) >= 4.5;
  };
  let lightness = l;
  while (!readable(lightness) && lightness > 5 && lightness < 95) {
    lightness += mode === "light" ? -1 : 1;
  }
  return { h, s, l: lightness };
}

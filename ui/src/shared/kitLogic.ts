// Small rules of the component kit, kept apart from the components so they can be checked alone.

/** The first letters of the first two words of a name, "?" for no name. */
export function initials(name?: string | null): string {
  const words = (name && name.trim() ? name : "?").trim().split(/\s+/);
  return words
    .slice(0, 2)
    .map((word) => Array.from(word)[0] ?? "")
    .join("");
}

/** The change against a base, in per cent of the base's size; none without a usable base. */
export function percentChange(current?: number | null, previous?: number | null): number | undefined {
  if (current === undefined || current === null || previous === undefined || previous === null) return undefined;
  if (previous === 0) return undefined;
  return ((current - previous) / Math.abs(previous)) * 100;
}

/** The figure of a trend chip: rounded, halves towards positive infinity, without its sign. */
export function trendFigure(trend: number): string {
  return `${Math.abs(Math.floor(trend + 0.5))}%`;
}

/** The app's display name: the shown branding's name, else the fall-back, else the product name. */
export function displayName(brandingName: string, fallback?: string | null): string {
  return brandingName || fallback || "Kestrum";
}

/**
 * Every how many labels an axis of `count` labels of about `labelWidth` pixels shows one, to fit
 * `width` pixels, as the chart's `interval` (0 shows them all). A fixed interval spares the chart
 * measuring each label's text on the page.
 */
export function labelInterval(count: number, width: number, labelWidth: number): number {
  if (count <= 1 || width <= 0) return 0;
  return Math.max(0, Math.ceil((count * labelWidth) / width) - 1);
}

// The key under a chart of more than one series: each series' colour, drawn as the chart draws
// it, and its name. It follows the page's reading direction, unlike the chart's own drawing.
import type { CSSProperties } from "react";

export interface LegendEntry {
  name: string;
  color: string;
  /** How the series is filled: plain, pale (a light area under a line) or striped. */
  fill?: "solid" | "pale" | "striped";
}

function swatchStyle({ color, fill = "solid" }: LegendEntry): CSSProperties {
  if (fill === "pale") return { background: `color-mix(in srgb, ${color} 30%, transparent)`, border: `1.5px solid ${color}` };
  if (fill === "striped") {
    return { background: `repeating-linear-gradient(45deg, ${color} 0 2px, transparent 2px 4px)`, border: `1px solid ${color}` };
  }
  return { background: color };
}

export function ChartLegend({ entries, testId }: { entries: readonly LegendEntry[]; testId?: string }) {
  return (
    <ul className="mt-2 flex flex-wrap justify-center gap-x-4 gap-y-1 text-xs text-muted-foreground" data-testid={testId}>
      {entries.map((entry) => (
        <li key={entry.name} className="flex items-center gap-1.5" data-testid="legend-entry">
          <span className="print-keep-colour h-2.5 w-2.5 shrink-0 rounded-sm" style={swatchStyle(entry)} aria-hidden />
          <span>{entry.name}</span>
        </li>
      ))}
    </ul>
  );
}

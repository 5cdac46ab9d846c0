// The branding editor's colour pickers: a round swatch and a chip with the system's colour input.
import { Check } from "lucide-react";
import { cn } from "../lib/cn";
import { t } from "../lib/i18n";
import { Tip } from "../shared/ui/tooltip";
import { isHexColor } from "./colors";

export function ColorSwatch({
  color, active, onClick, tooltip,
}: { color: string; active: boolean; onClick: () => void; tooltip?: string }) {
  const swatch = (
    <button
      type="button"
      aria-label={tooltip ?? color}
      aria-pressed={active}
      data-color={color}
      onClick={onClick}
      style={{ backgroundColor: color }}
      className={cn(
        "relative flex h-9 w-9 shrink-0 items-center justify-center rounded-full ring-2 ring-offset-2 ring-offset-background transition-transform hover:scale-110",
        active ? "ring-foreground" : "ring-transparent",
      )}
    >
      {active ? <Check className="h-4 w-4 text-white mix-blend-difference" strokeWidth={3} /> : null}
    </button>
  );
  return tooltip ? <Tip label={tooltip}>{swatch}</Tip> : swatch;
}

export function CustomColorPicker({
  value, onChange, label,
}: { value: string; onChange: (color: string) => void; label?: string }) {
  const known = isHexColor(value);
  return (
    <Tip label={t("لون مخصص")}>
      <label className="inline-flex h-9 cursor-pointer items-center gap-2 rounded-full border bg-muted/40 px-2 text-xs">
        <input
          type="color"
          aria-label={label ?? t("لون مخصص")}
          value={known ? value.toLowerCase() : "#888888"}
          onChange={(event) => onChange(event.target.value)}
          className="h-6 w-6 cursor-pointer rounded-full border-0 bg-transparent p-0"
        />
        <span dir="ltr" className="num tabular-nums">{known ? value : t("مخصص")}</span>
      </label>
    </Tip>
  );
}

// A small muted label above its value, as the profile's details grid shows them.
import type { ReactNode } from "react";
import { cn } from "../lib/cn";

export function LabeledValue({ label, value, className }: { label: ReactNode; value: ReactNode; className?: string }) {
  return (
    <div className={cn("min-w-0", className)}>
      <div className="text-[11px] text-muted-foreground">{label}</div>
      <div className="break-words font-medium">{value}</div>
    </div>
  );
}

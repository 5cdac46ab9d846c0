// The small building blocks of the settings cards: a labelled field bound to
// one settings key, and a labelled on/off row.
import type { ReactNode } from "react";
import { cn } from "../lib/cn";
import { Switch } from "../shared/ui/controls";
import { Input, Label, Textarea } from "../shared/ui/input";
import type { SettingsValues } from "./settingsLogic";

export interface Binding {
  values: SettingsValues;
  set: (key: string, value: string) => void;
  disabled: boolean;
}

export function SettingField({
  binding, settingKey, label, hint, type = "text", placeholder, ltr, wide, rows, fallback,
}: {
  binding: Binding; settingKey: string; label?: ReactNode; hint?: ReactNode; type?: "text" | "number" | "time" | "tel";
  placeholder?: string; ltr?: boolean; wide?: boolean; rows?: number; fallback?: string;
}) {
  const id = `setting-${settingKey}`;
  const value = binding.values[settingKey] ?? fallback ?? "";
  return (
    <div className={cn("grid content-start gap-1.5", wide && "sm:col-span-2")}>
      {label ? <Label htmlFor={id}>{label}</Label> : null}
      {rows ? (
        <Textarea
          id={id}
          rows={rows}
          value={value}
          placeholder={placeholder}
          disabled={binding.disabled}
          onChange={(event) => binding.set(settingKey, event.target.value)}
        />
      ) : (
        <Input
          id={id}
          type={type}
          dir={ltr ? "ltr" : undefined}
          value={value}
          placeholder={placeholder}
          disabled={binding.disabled}
          onChange={(event) => binding.set(settingKey, event.target.value)}
        />
      )}
      {hint ? <p className="text-[11px] leading-relaxed text-muted-foreground">{hint}</p> : null}
    </div>
  );
}

export function SwitchRow({
  title, detail, checked, disabled, onChange, testId,
}: {
  title: ReactNode; detail?: ReactNode; checked: boolean; disabled?: boolean; onChange: (on: boolean) => void; testId?: string;
}) {
  return (
    <div className="flex items-center justify-between gap-3 rounded-xl border p-3">
      <div>
        <div className="text-sm">{title}</div>
        {detail ? <div className="text-[11px] text-muted-foreground">{detail}</div> : null}
      </div>
      <Switch checked={checked} disabled={disabled} onCheckedChange={onChange} data-testid={testId} />
    </div>
  );
}

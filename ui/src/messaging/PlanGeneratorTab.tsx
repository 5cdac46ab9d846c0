// The composer's plan generator: a goal, a level, training days and a weight give a workout
// program and diet as one message, which then goes into the composer's text.
import { Sparkles } from "lucide-react";
import { cn } from "../lib/cn";
import { t } from "../lib/i18n";
import { bodyValueRefusal } from "../training/bodyRanges";
import { SegmentedControl } from "../shared/components";
import { Button } from "../shared/ui/button";
import { Switch } from "../shared/ui/controls";
import { Field, Input } from "../shared/ui/input";
import { planDayCounts, planGoals, planLevels, type PlanGoal, type PlanLevel } from "./planMessage";

export interface PlanForm {
  goal: PlanGoal;
  level: PlanLevel;
  days: number;
  /** As typed, so that the field can be emptied. */
  weight: string;
  includeWorkout: boolean;
  includeNutrition: boolean;
  includeTips: boolean;
}

export const startingPlanForm = (goal: PlanGoal = "weight_loss"): PlanForm => ({
  goal, level: "beginner", days: 3, weight: "", includeWorkout: true, includeNutrition: true, includeTips: true,
});

/** The weight field as a number; empty, unreadable or 0 gives none. */
export function readPlanWeight(text: string): number | null {
  const value = Number(text.trim().replace(",", "."));
  return text.trim() !== "" && Number.isFinite(value) && value !== 0 ? value : null;
}

/** Why the typed weight cannot make a plan, or nothing: the field may stay empty, but a weight typed is a body's. */
export function planWeightRefusal(text: string): string | null {
  if (text.trim() === "") return null;
  return bodyValueRefusal("weight", Number(text.trim().replace(",", ".")));
}

function SwitchLine({ label, checked, onChange, testId }: { label: string; checked: boolean; onChange: (on: boolean) => void; testId: string }) {
  return (
    <label className="flex items-center justify-between gap-3 rounded-xl border px-3 py-2 text-sm">
      {label}
      <Switch checked={checked} onCheckedChange={onChange} data-testid={testId} />
    </label>
  );
}

export function PlanGeneratorTab({
  form, onChange, onGenerate,
}: { form: PlanForm; onChange: (form: PlanForm) => void; onGenerate: () => void }) {
  const set = <K extends keyof PlanForm>(key: K, value: PlanForm[K]) => onChange({ ...form, [key]: value });
  const weightRefusal = planWeightRefusal(form.weight);
  return (
    <div className="grid gap-3" data-testid="composer-plan">
      <p className="text-xs text-muted-foreground">
        {t("اعمل برنامج تمارين + نظام غذائي مخصص للعضو في ثانية، جاهز للإرسال على الواتساب.")}
      </p>
      <Field label={t("الهدف")}>
        <SegmentedControl
          value={form.goal}
          onChange={(value) => set("goal", value as PlanGoal)}
          options={planGoals.map((goal) => ({ value: goal.key, label: t(goal.label) }))}
          className="w-full [&>button]:flex-1"
        />
      </Field>
      <Field label={t("المستوى")}>
        <SegmentedControl
          value={form.level}
          onChange={(value) => set("level", value as PlanLevel)}
          options={planLevels.map((level) => ({ value: level.key, label: t(level.label) }))}
          className="w-full [&>button]:flex-1"
        />
      </Field>
      <div className="grid grid-cols-[1fr_7rem] gap-3">
        <Field label={t("أيام التمرين")}>
          <SegmentedControl
            value={String(form.days)}
            onChange={(value) => set("days", Number(value))}
            options={planDayCounts.map((days) => ({ value: String(days), label: t("{d} أيام", { d: days }) }))}
            className="w-full [&>button]:flex-1"
          />
        </Field>
        <Field label={t("الوزن")} htmlFor="composer-plan-weight">
          <Input
            id="composer-plan-weight"
            type="number"
            inputMode="decimal"
            className={cn("num", weightRefusal && "border-destructive ring-1 ring-destructive")}
            placeholder={t("كجم")}
            value={form.weight}
            aria-invalid={weightRefusal !== null}
            onChange={(event) => set("weight", event.target.value)}
            data-testid="composer-plan-weight"
          />
        </Field>
      </div>
      {weightRefusal ? <p className="text-xs text-destructive" role="status" data-testid="composer-plan-refusal">{weightRefusal}</p> : null}
      <SwitchLine label={t("برنامج التمرين")} checked={form.includeWorkout} onChange={(on) => set("includeWorkout", on)} testId="composer-plan-workout" />
      <SwitchLine label={t("النظام الغذائي والسعرات")} checked={form.includeNutrition} onChange={(on) => set("includeNutrition", on)} testId="composer-plan-diet" />
      <SwitchLine label={t("نصايح ذهبية")} checked={form.includeTips} onChange={(on) => set("includeTips", on)} testId="composer-plan-tips" />
      <Button onClick={onGenerate} disabled={weightRefusal !== null} data-testid="composer-plan-generate">
        <Sparkles />
        {t("توليد البرنامج")}
      </Button>
    </div>
  );
}

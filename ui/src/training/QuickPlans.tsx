// The workouts page's quick plans: the form that writes one and the cards that show them.
import { Plus, Trash2 } from "lucide-react";
import { cn } from "../lib/cn";
import { t } from "../lib/i18n";
import { Panel } from "../shared/components";
import { Button } from "../shared/ui/button";
import { Input, Label } from "../shared/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import {
  blankExercise, numberFieldText, planCreatedText, quickPlanBadge, quickPlanGoals, quickPlanRefusals, readDecimalNumber,
  readWholeNumber, storedValueText, type PlanForm,
} from "./quickPlansLogic";
import type { WorkoutExercise, WorkoutPlan } from "./types";

/** A choice among keyed entries, each shown by its translated label. */
export function KeyedSelect({
  id, value, onChange, options,
}: { id: string; value: string; onChange: (value: string) => void; options: ReadonlyArray<{ key: string; label: string }> }) {
  return (
    <Select value={value} onValueChange={onChange}>
      <SelectTrigger id={id}>
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        {options.map((option) => (
          <SelectItem key={option.key} value={option.key}>
            {t(option.label)}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

/** A row's number field, labelled by its placeholder; zero and no number show empty. */
function NumberCell({
  label, value, step = "1", refused, onChange,
}: { label: string; value: number | null; step?: string; refused: boolean; onChange: (text: string) => void }) {
  return (
    <Input
      type="number"
      inputMode={step === "1" ? "numeric" : "decimal"}
      step={step}
      className={cn("num", refused && "border-destructive ring-1 ring-destructive")}
      aria-label={label}
      aria-invalid={refused}
      placeholder={label}
      value={numberFieldText(value)}
      onChange={(event) => onChange(event.target.value)}
    />
  );
}

export function QuickPlanForm({
  form, onChange, onSave, onCancel,
}: { form: PlanForm; onChange: (form: PlanForm) => void; onSave: () => void; onCancel: () => void }) {
  const setExercise = (index: number, patch: Partial<WorkoutExercise>) =>
    onChange({ ...form, exercises: form.exercises.map((row, at) => (at === index ? { ...row, ...patch } : row)) });
  const refusals = quickPlanRefusals(form);
  const refused = (row: number, field: string) => refusals.some((refusal) => refusal.row === row && refusal.field === field);

  return (
    <Panel title={t("اعمل خطة تمرين")} className="mb-4" level={4}>
      <div data-testid="quick-plan-form" className="space-y-4">
        <div className="grid gap-3 md:grid-cols-2">
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="quick-plan-name">{t("اسم الخطة")}</Label>
            <Input
              id="quick-plan-name"
              placeholder={t("مثلاً: تضخيم صدر...")}
              value={form.name}
              onChange={(event) => onChange({ ...form, name: event.target.value })}
            />
          </div>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="quick-plan-goal">{t("هدف الخطة")}</Label>
            <KeyedSelect id="quick-plan-goal" value={form.goal} onChange={(goal) => onChange({ ...form, goal })} options={quickPlanGoals} />
          </div>
        </div>

        <div>
          <div className="mb-2 flex items-center justify-between gap-2">
            <span className="text-sm font-semibold">{t("التمارين والمجموعات")}</span>
            <Button
              size="sm"
              variant="outline"
              onClick={() => onChange({ ...form, exercises: [...form.exercises, blankExercise()] })}
            >
              <Plus />
              {t("ضيف تمرين")}
            </Button>
          </div>
          <div className="space-y-2">
            {form.exercises.map((exercise, index) => (
              <div key={index} className="grid grid-cols-[minmax(0,2fr)_repeat(3,minmax(0,1fr))] gap-2" data-testid="quick-plan-row">
                <Input
                  aria-label={t("اسم التمرين...")}
                  placeholder={t("اسم التمرين...")}
                  value={exercise.exerciseName}
                  onChange={(event) => setExercise(index, { exerciseName: event.target.value })}
                />
                <NumberCell
                  label={t("المجموعات")}
                  refused={refused(index, "sets")}
                  value={exercise.sets}
                  onChange={(text) => setExercise(index, { sets: readWholeNumber(text) })}
                />
                <NumberCell
                  label={t("العدات")}
                  refused={refused(index, "reps")}
                  value={exercise.reps}
                  onChange={(text) => setExercise(index, { reps: readWholeNumber(text) })}
                />
                <NumberCell
                  label={t("الوزن (كجم)")}
                  refused={refused(index, "weightKg")}
                  value={exercise.weightKg}
                  step="0.5"
                  onChange={(text) => setExercise(index, { weightKg: readDecimalNumber(text) })}
                />
              </div>
            ))}
          </div>
        </div>

        {refusals.length > 0 ? (
          <ul className="grid gap-0.5 text-xs text-destructive" role="status" data-testid="quick-plan-refusals">
            {refusals.map((refusal) => <li key={`${refusal.row}-${refusal.field}`}>{refusal.text}</li>)}
          </ul>
        ) : null}
        <div className="flex flex-wrap gap-2">
          <Button onClick={onSave} disabled={refusals.length > 0}>{t("احفظ الخطة")}</Button>
          <Button variant="outline" onClick={onCancel}>
            {t("إلغاء")}
          </Button>
        </div>
      </div>
    </Panel>
  );
}

export function QuickPlanCard({ plan, onDelete }: { plan: WorkoutPlan; onDelete: () => void }) {
  return (
    <div className="surface flex min-w-0 flex-col p-4" data-testid="quick-plan-card">
      <div className="mb-3 flex items-start justify-between gap-2">
        <div className="min-w-0">
          <div className="break-words font-semibold">{plan.name}</div>
          <span className="chip-primary mt-1">{t(quickPlanBadge(plan.goal))}</span>
        </div>
        <Button size="icon-sm" variant="ghost" aria-label={t("حذف")} title={t("حذف")} onClick={onDelete}>
          <Trash2 className="text-red-400" />
        </Button>
      </div>
      <ol className="flex-1 space-y-1.5 text-sm">
        {plan.exercises.map((exercise, index) => (
          <li key={exercise.id ?? index} className="flex flex-wrap items-baseline gap-x-3 gap-y-0.5 rounded-lg bg-muted/40 px-2.5 py-1.5">
            <span className="num text-muted-foreground">{index + 1}.</span>
            <span className="min-w-0 flex-1 font-medium">{exercise.exerciseName}</span>
            <span className="text-xs text-muted-foreground">
              {t("مجموعات:")} <b className="num text-foreground">{storedValueText(exercise.sets)}</b>
            </span>
            <span className="text-xs text-muted-foreground">
              {t("عدات:")} <b className="num text-foreground">{storedValueText(exercise.reps)}</b>
            </span>
            <span className="text-xs text-muted-foreground">
              {t("وزن:")} <b className="num text-foreground">{storedValueText(exercise.weightKg)}</b>
            </span>
          </li>
        ))}
      </ol>
      <div className="mt-3 text-xs text-muted-foreground">{t("اتعملت: {v0}", { v0: planCreatedText(plan.createdAt) })}</div>
    </div>
  );
}

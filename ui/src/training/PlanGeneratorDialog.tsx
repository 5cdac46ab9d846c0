// The personal plan generator: body data in, calories, macros, a training week and meals out,
// recomputed on every change; printed, sent on WhatsApp or handed to the program editor.
import { Dumbbell, Flame, Printer, Save, Utensils, type LucideIcon } from "lucide-react";
import { useMemo, useState, type ReactNode } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { cn } from "../lib/cn";
import { t } from "../lib/i18n";
import { formatNumber } from "../shared/format";
import { Sentence } from "../shared/Sentence";
import type { Member } from "../members/types";
import { openWhatsAppChat } from "../messaging/chat";
import { SegmentedControl, StatCard, useAppDisplayName, WhatsAppIcon } from "../shared/components";
import { Button } from "../shared/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Field, Input } from "../shared/ui/input";
import { logoSrc } from "../theme/branding";
import { useBranding } from "../theme/BrandingProvider";
import {
  activityLevels, defaultPlanInput, generatePersonalPlan, planToProgramDraft, planWhatsAppText, trainingDayCounts,
  type PlanInput,
} from "./planGenerator";
import { bodyValueRefusal, type BodyField } from "./bodyRanges";
import { printPlan } from "./printPlan";
import { ProgramEditor } from "./ProgramEditor";
import { KeyedSelect } from "./QuickPlans";
import { readDecimalNumber } from "./quickPlansLogic";
import type { ProgramEditorState } from "./types";
import { programGoals, programLevels, weekDayLabel } from "./vocabularies";

export interface PlanGeneratorDialogProps {
  member: Member | null;
  onClose: () => void;
  /** Runs with the program's id once the editor has saved a program made from the plan. */
  onSaved?: (id: string) => void;
}

/** The form keeps the number fields as typed, so that one can be emptied; empty counts as 0. */
type NumberField = BodyField;
type FormState = Omit<PlanInput, NumberField> & Record<NumberField, string>;

const bodyFields: readonly NumberField[] = ["age", "weight", "height"];

const readNumber = (text: string): number => readDecimalNumber(text) ?? 0;

function startingForm(member: Member | null): FormState {
  const input = defaultPlanInput(member);
  return { ...input, age: String(input.age), weight: String(input.weight), height: String(input.height) };
}


function ResultSection({
  icon: Icon, title, className, testId, children,
}: { icon: LucideIcon; title: string; className: string; testId: string; children: ReactNode }) {
  return (
    <section>
      <h3 className="section-title mb-2">
        <Icon className="h-4 w-4 text-primary" />
        {title}
      </h3>
      <div className={className} data-testid={testId}>
        {children}
      </div>
    </section>
  );
}

export function PlanGeneratorDialog({ member, onClose, onSaved }: PlanGeneratorDialogProps) {
  const { hasPermission } = useAuth();
  const { members, settings, wa } = useData();
  const { shown } = useBranding();
  const clubName = useAppDisplayName(settings.zarvo_name);
  const [form, setForm] = useState<FormState>(() => startingForm(member));
  const [draft, setDraft] = useState<ProgramEditorState | null>(null);

  const plan = useMemo(
    () =>
      generatePersonalPlan({
        ...form, age: readNumber(form.age), weight: readNumber(form.weight), height: readNumber(form.height),
      }),
    [form],
  );
  const set = <K extends keyof FormState>(key: K, value: FormState[K]) => setForm((current) => ({ ...current, [key]: value }));
  const bmi = Number.isFinite(plan.bmi) ? String(plan.bmi) : "—";
  // A plan from a body no one has would read as advice: nothing is shown or sent until each value is plausible.
  const refusals = bodyFields.flatMap((key) => {
    const text = bodyValueRefusal(key, readNumber(form[key]));
    return text === null ? [] : [{ key, text }];
  });
  const plausible = refusals.length === 0;

  const numberInput = (key: NumberField, label: string) => {
    const refused = refusals.some((refusal) => refusal.key === key);
    return (
      <Field label={label} htmlFor={`plan-${key}`}>
        <Input
          id={`plan-${key}`}
          type="number"
          inputMode="decimal"
          value={form[key]}
          aria-invalid={refused}
          onChange={(event) => set(key, event.target.value)}
          className={cn("num", refused && "border-destructive ring-1 ring-destructive")}
        />
      </Field>
    );
  };

  return (
    <>
      <Dialog open onOpenChange={(open) => (open ? undefined : onClose())}>
        <DialogContent
          className="max-h-[calc(100vh-2rem)] w-[calc(100vw-2rem)] max-w-5xl overflow-y-auto"
          data-testid="plan-generator"
        >
          <DialogHeader>
            <DialogTitle className="flex items-center gap-2">
              <Dumbbell className="h-5 w-5 text-primary" />
              {t("مولّد برنامج التمرين والتغذية")}
            </DialogTitle>
            <DialogDescription>
              {t("بيحسب السعرات والماكروز من بيانات العضو ويعمل جدول تمارين ونظام أكل — اطبعه أو ابعته على واتساب")}
            </DialogDescription>
          </DialogHeader>

          <div className="grid grid-cols-2 gap-3 md:grid-cols-4" data-testid="plan-inputs">
            <Field label={t("الاسم")} htmlFor="plan-name">
              <Input id="plan-name" value={form.name} onChange={(event) => set("name", event.target.value)} />
            </Field>
            <Field label={"\u00a0"}>
              <SegmentedControl
                value={form.gender}
                onChange={(value) => set("gender", value)}
                options={[
                  { value: "male", label: t("ذكر") },
                  { value: "female", label: t("أنثى") },
                ]}
                className="w-full [&>button]:flex-1"
              />
            </Field>
            {numberInput("age", t("السن"))}
            {numberInput("weight", t("الوزن"))}
            {numberInput("height", t("الطول"))}
            <Field label={t("الهدف")} htmlFor="plan-goal">
              <KeyedSelect id="plan-goal" value={form.goal} onChange={(value) => set("goal", value)} options={programGoals} />
            </Field>
            <Field label={t("المستوى")} htmlFor="plan-level">
              <KeyedSelect id="plan-level" value={form.level} onChange={(value) => set("level", value)} options={programLevels} />
            </Field>
            <Field label={t("أيام التمرين في الأسبوع")}>
              <SegmentedControl
                value={String(form.days)}
                onChange={(value) => set("days", Number(value))}
                options={trainingDayCounts.map((count) => ({ value: String(count), label: <span className="num">{count}</span> }))}
                className="w-full [&>button]:flex-1"
              />
            </Field>
            <div className="col-span-2 md:col-span-4">
              <Field label={t("النشاط اليومي برة الجيم")}>
                <SegmentedControl
                  value={form.activity}
                  onChange={(value) => set("activity", value)}
                  options={activityLevels.map((level) => ({ value: level.key, label: t(level.label) }))}
                />
              </Field>
            </div>
          </div>

          {plausible ? (
            <>
            <div className="grid grid-cols-2 gap-3 md:grid-cols-4" data-testid="plan-figures">
              <StatCard label={t("السعرات")} value={<span data-testid="plan-calories">{formatNumber(plan.calories)}</span>} icon={Flame} tone="amber" />
              <StatCard label={t("بروتين")} value={<span data-testid="plan-protein">{t("{v0} جم", { v0: plan.protein })}</span>} tone="red" />
              <StatCard label={t("كارب")} value={<span data-testid="plan-carbs">{t("{v0} جم", { v0: plan.carbs })}</span>} tone="blue" />
              <StatCard label={t("دهون")} value={<span data-testid="plan-fat">{t("{v0} جم", { v0: plan.fat })}</span>} tone="purple" />
            </div>
            <p className="text-sm text-muted-foreground" data-testid="plan-body-line">
              <Sentence
                text={t("مؤشر كتلة الجسم {bmi} • الاحتياج اليومي {tdee} سعرة • مياه {water} لتر")}
                pieces={{
                  bmi: <b className="num text-foreground">{bmi}</b>,
                  tdee: <b className="num text-foreground">{formatNumber(plan.tdee)}</b>,
                  water: <b className="num text-foreground">{plan.water}</b>,
                }}
              />
            </p>

            <ResultSection icon={Dumbbell} title={t("التمارين")} className="grid gap-3 md:grid-cols-2" testId="plan-week">
              {plan.week.map((day, index) => (
                <div key={index} className="rounded-xl border p-3" data-testid="plan-day">
                  <div className="mb-1.5 font-semibold">{`${weekDayLabel(day.day)} — ${day.title}`}</div>
                  <ul className="space-y-1 text-sm">
                    {day.exercises.map((exercise, position) => (
                      <li key={position} className="flex justify-between gap-3">
                        <span className="min-w-0">{exercise.name}</span>
                        <span className="shrink-0 tabular-nums text-muted-foreground" dir="ltr">{exercise.sets}</span>
                      </li>
                    ))}
                  </ul>
                  {day.cardio ? <div className="mt-2 text-xs text-primary">{day.cardio}</div> : null}
                </div>
              ))}
            </ResultSection>

            <ResultSection icon={Utensils} title={t("الأكل")} className="space-y-2" testId="plan-meals">
              {plan.meals.map((meal, index) => (
                <div key={index} className="rounded-xl border p-3 text-sm">
                  <div className="font-semibold">{meal.title}</div>
                  <div className="mt-1 text-muted-foreground">{meal.options.join(t(" • أو • "))}</div>
                </div>
              ))}
            </ResultSection>
            </>
          ) : (
            <ul className="grid gap-1 rounded-xl border border-destructive/40 bg-destructive/5 p-3 text-sm text-destructive" role="status" data-testid="plan-refusals">
              {refusals.map((refusal) => <li key={refusal.key}>{refusal.text}</li>)}
            </ul>
          )}

          <DialogFooter className="sm:flex-wrap">
            {hasPermission("workouts", "create") ? (
              <Button disabled={!plausible} onClick={() => setDraft(planToProgramDraft(plan, member?.id ?? null))}>
                <Save />
                {t("عدّل واحفظ للعضو")}
              </Button>
            ) : null}
            <Button variant="outline" disabled={!plausible} onClick={() => printPlan(plan, { clubName, logo: logoSrc(shown), primary: shown.primary })}>
              <Printer />
              {t("طباعة / PDF")}
            </Button>
            {member ? (
              <Button
                variant="whatsapp"
                disabled={!plausible}
                onClick={() => void openWhatsAppChat(member.phoneNumber, planWhatsAppText(plan, clubName), wa)}
              >
                <WhatsAppIcon className="h-4 w-4" />
                {t("ابعت على واتساب")}
              </Button>
            ) : null}
          </DialogFooter>
        </DialogContent>
      </Dialog>
      {draft ? (
        <ProgramEditor
          initial={draft}
          members={members}
          onClose={() => setDraft(null)}
          onSaved={(id) => {
            onSaved?.(id);
            onClose();
          }}
        />
      ) : null}
    </>
  );
}

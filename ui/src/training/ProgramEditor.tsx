// The program editor: the header fields, then the week pattern, the food and the tips, each
// on its own tab. It edits a copy of the state it was opened with and saves it whole.
import { ArrowDown, ArrowUp, BookOpen, Copy, LoaderCircle, Plus, Trash2 } from "lucide-react";
import { useState } from "react";
import { failureText, invokeCommand } from "../lib/commands";
import { t, textDirection } from "../lib/i18n";
import type { Member } from "../members/types";
import { MemberChooser } from "../shared/MemberChooser";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Popover, PopoverContent, PopoverTrigger, Switch, Tabs, TabsContent, TabsList, TabsTrigger } from "../shared/ui/controls";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Field, Input, Textarea } from "../shared/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import {
  blankExercise, clampWeeks, namedExerciseCount, toProgramInput,
} from "./programLogic";
import type { ProgramDay, ProgramEditorState, ProgramExercise, ProgramMacros, ProgramMeal } from "./types";
import {
  exerciseLibrary, exerciseNames, programGoals, programLevels, programWeekDays, type VocabularyEntry,
} from "./vocabularies";

export interface ProgramEditorProps {
  initial: ProgramEditorState;
  members: readonly Member[];
  onClose: () => void;
  onSaved: (id: string) => void;
}

const suggestionsId = "program-exercise-names";

/** Swaps the item at `index` with its neighbour `by` places away; nothing at either end. */
function moved<T>(items: readonly T[], index: number, by: -1 | 1): T[] {
  const other = index + by;
  if (other < 0 || other >= items.length) return [...items];
  const next = [...items];
  [next[index], next[other]] = [next[other], next[index]];
  return next;
}


function VocabularyField({
  label, entries, value, onChange,
}: { label: string; entries: readonly VocabularyEntry[]; value: string; onChange: (key: string) => void }) {
  return (
    <Field label={label}>
      <Select value={value} onValueChange={onChange}>
        <SelectTrigger aria-label={label}><SelectValue /></SelectTrigger>
        <SelectContent>
          {entries.map((entry) => <SelectItem key={entry.key} value={entry.key}>{t(entry.label)}</SelectItem>)}
        </SelectContent>
      </Select>
    </Field>
  );
}

export function ProgramEditor({ initial, members, onClose, onSaved }: ProgramEditorProps) {
  const [state, setState] = useState<ProgramEditorState>(initial);
  const [saving, setSaving] = useState(false);
  const set = (patch: Partial<ProgramEditorState>) => setState((current) => ({ ...current, ...patch }));
  const setDays = (change: (days: ProgramDay[]) => ProgramDay[]) =>
    setState((current) => ({ ...current, data: { ...current.data, days: change(current.data.days) } }));
  const setDay = (index: number, patch: Partial<ProgramDay>) =>
    setDays((days) => days.map((day, at) => (at === index ? { ...day, ...patch } : day)));
  const setMeals = (change: (meals: ProgramMeal[]) => ProgramMeal[]) =>
    setState((current) => ({ ...current, data: { ...current.data, meals: change(current.data.meals) } }));
  const setMacro = (key: keyof ProgramMacros, typed: string) =>
    setState((current) => ({
      ...current,
      data: { ...current.data, macros: { ...current.data.macros, [key]: Number(typed) || 0 } },
    }));

  async function save() {
    const refusal = !state.title.trim()
      ? t("اكتب اسم البرنامج")
      : !state.isTemplate && !state.memberId
        ? t("اختار عضو أو خليه قالب")
        : namedExerciseCount(state.data) === 0
          ? t("ضيف تمرين واحد على الأقل")
          : null;
    if (refusal) {
      toast({ title: refusal, variant: "destructive" });
      return;
    }
    setSaving(true);
    try {
      const id = await invokeCommand<string>("save_program", { program: toProgramInput(state) });
      toast({
        title: state.id ? t("اتحفظت التعديلات") : t("اتحفظ البرنامج"),
        description: state.isTemplate ? t("اتحفظ كقالب تقدر تستخدمه لأي عضو") : t("تقدر تتابع العضو بيه دلوقتي"),
      });
      onSaved(id);
      onClose();
    } catch (failure) {
      toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
    } finally {
      setSaving(false);
    }
  }

  const macroField = (key: keyof ProgramMacros, label: string) => (
    <Field label={label} htmlFor={`program-macro-${key}`}>
      <Input
        id={`program-macro-${key}`}
        type="number"
        dir="ltr"
        value={state.data.macros[key] === 0 ? "" : String(state.data.macros[key])}
        onChange={(e) => setMacro(key, e.target.value)}
      />
    </Field>
  );

  return (
    <Dialog open onOpenChange={(open) => (open ? undefined : onClose())}>
      <DialogContent
        className="max-h-[calc(100vh-2rem)] max-w-5xl overflow-y-auto"
        data-testid="program-editor"
        dir={textDirection()}
        onInteractOutside={(event) => event.preventDefault()}
      >
        <DialogHeader>
          <DialogTitle>{state.id ? t("تعديل البرنامج") : t("احفظ وعدّل البرنامج")}</DialogTitle>
          <DialogDescription>
            {t("عدّل التمارين والأوزان والأكل براحتك — بعد الحفظ تقدر تعلّم اللي العضو خلّصه كل أسبوع")}
          </DialogDescription>
        </DialogHeader>

        <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-3">
          <Field label={t("اسم البرنامج")} htmlFor="program-title">
            <Input id="program-title" value={state.title} onChange={(e) => set({ title: e.target.value })} />
          </Field>
          <Field label={t("العضو")}>
            <MemberChooser
              members={members}
              value={state.memberId}
              disabled={state.isTemplate}
              onChange={(chosen) => set({ memberId: chosen?.id ?? null })}
              placeholder={t("— من غير عضو —")}
              noneLabel={t("— من غير عضو —")}
              aria-label={t("العضو")}
              data-testid="program-member"
            />
          </Field>
          <div className="grid grid-cols-2 gap-3">
            <Field label={t("عدد الأسابيع")} htmlFor="program-weeks">
              <Input
                id="program-weeks"
                type="number"
                dir="ltr"
                min={1}
                max={52}
                value={state.weeks}
                onChange={(e) => set({ weeks: clampWeeks(e.target.value) })}
              />
            </Field>
            <Field label={t("يبدأ في")} htmlFor="program-start">
              <Input id="program-start" type="date" dir="ltr" value={state.startDate} onChange={(e) => set({ startDate: e.target.value })} />
            </Field>
          </div>
          <VocabularyField label={t("الهدف")} entries={programGoals} value={state.goal} onChange={(goal) => set({ goal })} />
          <VocabularyField label={t("المستوى")} entries={programLevels} value={state.level} onChange={(level) => set({ level })} />
          <label className="flex items-center justify-between gap-3 self-end rounded-xl border px-3 py-2 text-sm">
            <span>{t("احفظه كقالب (تستخدمه لأي عضو بعدين)")}</span>
            <Switch
              aria-label={t("احفظه كقالب (تستخدمه لأي عضو بعدين)")}
              checked={state.isTemplate}
              onCheckedChange={(on) => set(on ? { isTemplate: true, memberId: null } : { isTemplate: false })}
            />
          </label>
        </div>

        <Tabs defaultValue="workouts" dir={textDirection()}>
          <TabsList className="flex-wrap">
            <TabsTrigger value="workouts">{t("التمارين")} ({namedExerciseCount(state.data)})</TabsTrigger>
            <TabsTrigger value="food">{t("الأكل والماكروز")}</TabsTrigger>
            <TabsTrigger value="tips">{t("نصايح وملاحظات")}</TabsTrigger>
          </TabsList>

          <TabsContent value="workouts" className="mt-3 grid gap-3">
            <datalist id={suggestionsId}>
              {exerciseNames.map((name) => <option key={name} value={t(name)} />)}
            </datalist>
            {state.data.days.map((day, index) => (
              <DayEditor
                key={index}
                day={day}
                index={index}
                onChange={(patch) => setDay(index, patch)}
                onMove={(by) => setDays((days) => moved(days, index, by))}
                onDuplicate={() =>
                  setDays((days) => [...days.slice(0, index + 1), structuredClone(days[index]), ...days.slice(index + 1)])
                }
                onDelete={() => setDays((days) => days.filter((_, at) => at !== index))}
              />
            ))}
            <Button
              variant="outline"
              className="justify-self-start"
              onClick={() =>
                setDays((days) => [
                  ...days,
                  {
                    day: t(programWeekDays[Math.min(days.length, 6)]),
                    title: t("يوم {v0}", { v0: days.length + 1 }),
                    exercises: [blankExercise()],
                  },
                ])
              }
            >
              <Plus />
              {t("ضيف يوم تمرين")}
            </Button>
          </TabsContent>

          <TabsContent value="food" className="mt-3 grid gap-4">
            <div className="grid grid-cols-2 gap-3 sm:grid-cols-5">
              {macroField("calories", t("السعرات"))}
              {macroField("protein", t("بروتين (جم)"))}
              {macroField("carbs", t("كارب (جم)"))}
              {macroField("fat", t("دهون (جم)"))}
              {macroField("water", t("مياه (لتر)"))}
            </div>
            {state.data.meals.map((meal, index) => (
              <div key={index} className="grid gap-2 rounded-xl border p-3" data-testid="program-meal">
                <div className="flex items-center gap-2">
                  <Input
                    aria-label={t("وجبة")}
                    placeholder={t("وجبة")}
                    value={meal.title}
                    onChange={(e) => setMeals((meals) => meals.map((m, at) => (at === index ? { ...m, title: e.target.value } : m)))}
                  />
                  <Input
                    aria-label={t("الوقت")}
                    placeholder={t("الوقت")}
                    className="w-40 shrink-0"
                    value={meal.time}
                    onChange={(e) => setMeals((meals) => meals.map((m, at) => (at === index ? { ...m, time: e.target.value } : m)))}
                  />
                  <Button
                    size="icon-sm"
                    variant="ghost"
                    aria-label={t("حذف")}
                    onClick={() => setMeals((meals) => meals.filter((_, at) => at !== index))}
                  >
                    <Trash2 className="text-destructive" />
                  </Button>
                </div>
                <Textarea
                  aria-label={t("اختيار في كل سطر")}
                  placeholder={t("اختيار في كل سطر")}
                  rows={3}
                  value={(meal.options ?? []).join("\n")}
                  onChange={(e) =>
                    setMeals((meals) => meals.map((m, at) => (at === index ? { ...m, options: e.target.value.split("\n") } : m)))
                  }
                />
              </div>
            ))}
            <Button
              variant="outline"
              className="justify-self-start"
              onClick={() => setMeals((meals) => [...meals, { title: t("وجبة"), time: "", options: [""] }])}
            >
              <Plus />
              {t("ضيف وجبة")}
            </Button>
          </TabsContent>

          <TabsContent value="tips" className="mt-3 grid gap-4">
            <Field label={t("نصايح للعضو (واحدة في كل سطر)")} htmlFor="program-tips">
              <Textarea
                id="program-tips"
                rows={5}
                value={state.data.tips.join("\n")}
                onChange={(e) => setState((current) => ({ ...current, data: { ...current.data, tips: e.target.value.split("\n") } }))}
              />
            </Field>
            <Field label={t("ملاحظات المدرب")} htmlFor="program-notes">
              <Textarea
                id="program-notes"
                rows={4}
                placeholder={t("إصابات، تعليمات خاصة، أهداف الشهر…")}
                value={state.notes}
                onChange={(e) => set({ notes: e.target.value })}
              />
            </Field>
          </TabsContent>
        </Tabs>

        <div className="flex flex-wrap gap-2">
          <Button disabled={saving} onClick={() => void save()}>
            {saving ? <LoaderCircle className="animate-spin" /> : null}
            {t("احفظ البرنامج")}
          </Button>
          <Button variant="outline" onClick={onClose}>{t("إلغاء")}</Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}

const exerciseColumns = "grid grid-cols-[minmax(0,1fr)_5.5rem_5rem_5rem_minmax(0,8rem)_auto] items-center gap-1.5";

function DayEditor({
  day, index, onChange, onMove, onDuplicate, onDelete,
}: {
  day: ProgramDay; index: number; onChange: (patch: Partial<ProgramDay>) => void;
  onMove: (by: -1 | 1) => void; onDuplicate: () => void; onDelete: () => void;
}) {
  const weekDays = programWeekDays.map((name) => t(name));
  const dayChoices = weekDays.includes(day.day) || day.day === "" ? weekDays : [day.day, ...weekDays];
  const setExercises = (change: (exercises: ProgramExercise[]) => ProgramExercise[]) => onChange({ exercises: change(day.exercises) });
  const setExercise = (at: number, patch: Partial<ProgramExercise>) =>
    setExercises((exercises) => exercises.map((exercise, i) => (i === at ? { ...exercise, ...patch } : exercise)));
  const append = (name: string) => setExercises((exercises) => [...exercises, blankExercise(name, exercises[exercises.length - 1])]);

  return (
    <section className="grid gap-2 rounded-xl border p-3" data-testid="program-day">
      <div className="flex flex-wrap items-center gap-2">
        <span className="num flex h-7 w-7 shrink-0 items-center justify-center rounded-lg bg-primary/15 text-xs font-bold text-primary">
          {index + 1}
        </span>
        <div className="w-36">
          <Select value={day.day} onValueChange={(value) => onChange({ day: value })}>
            <SelectTrigger className="h-9" aria-label={t("يوم الأسبوع")}><SelectValue /></SelectTrigger>
            <SelectContent>
              {dayChoices.map((name) => <SelectItem key={name} value={name}>{name}</SelectItem>)}
            </SelectContent>
          </Select>
        </div>
        <Input
          className="h-9 min-w-[10rem] flex-1"
          aria-label={t("اسم اليوم (مثلاً صدر وتراي)")}
          placeholder={t("اسم اليوم (مثلاً صدر وتراي)")}
          value={day.title}
          onChange={(e) => onChange({ title: e.target.value })}
        />
        <div className="flex flex-wrap gap-1">
          <Button size="sm" variant="ghost" onClick={() => onMove(-1)}><ArrowUp />{t("لفوق")}</Button>
          <Button size="sm" variant="ghost" onClick={() => onMove(1)}><ArrowDown />{t("لتحت")}</Button>
          <Button size="sm" variant="ghost" onClick={onDuplicate}><Copy />{t("كرر اليوم")}</Button>
          <Button size="sm" variant="ghost" className="text-destructive" onClick={onDelete}><Trash2 />{t("احذف اليوم")}</Button>
        </div>
      </div>

      <div className={`${exerciseColumns} px-0.5 text-[11px] font-medium text-muted-foreground`}>
        <span>{t("التمرين")}</span>
        <span className="truncate">{t("مجموعات×عدات")}</span>
        <span className="truncate">{t("الراحة")}</span>
        <span className="truncate">{t("الوزن (كجم)")}</span>
        <span>{t("ملاحظة")}</span>
        <span className="w-[6.25rem]" />
      </div>
      {day.exercises.map((exercise, at) => (
        <div key={at} className={exerciseColumns} data-testid="program-exercise">
          <Input
            className="h-9"
            list={suggestionsId}
            aria-label={t("اسم التمرين")}
            placeholder={t("اسم التمرين")}
            value={exercise.name ?? ""}
            onChange={(e) => setExercise(at, { name: e.target.value })}
          />
          <Input className="h-9 px-2" dir="ltr" placeholder="3×12" aria-label={t("مجموعات×عدات")} value={exercise.sets ?? ""} onChange={(e) => setExercise(at, { sets: e.target.value })} />
          <Input className="h-9 px-2" dir="auto" placeholder={t("60 ث")} aria-label={t("الراحة")} value={exercise.rest ?? ""} onChange={(e) => setExercise(at, { rest: e.target.value })} />
          <Input
            className="h-9 px-2"
            type="number"
            step={0.5}
            dir="ltr"
            aria-label={t("الوزن (كجم)")}
            value={exercise.weight ?? ""}
            onChange={(e) => {
              const typed = e.target.value === "" ? null : Number(e.target.value);
              setExercise(at, { weight: typed === null || Number.isNaN(typed) ? null : typed });
            }}
          />
          <Input className="h-9 px-2" placeholder={t("ملاحظة (اختياري)")} aria-label={t("ملاحظة (اختياري)")} value={exercise.notes ?? ""} onChange={(e) => setExercise(at, { notes: e.target.value })} />
          <div className="flex w-[6.25rem] gap-0.5">
            <Button size="icon-sm" variant="ghost" aria-label={t("لفوق")} onClick={() => setExercises((list) => moved(list, at, -1))}><ArrowUp /></Button>
            <Button size="icon-sm" variant="ghost" aria-label={t("لتحت")} onClick={() => setExercises((list) => moved(list, at, 1))}><ArrowDown /></Button>
            <Button size="icon-sm" variant="ghost" aria-label={t("حذف")} onClick={() => setExercises((list) => list.filter((_, i) => i !== at))}>
              <Trash2 className="text-destructive" />
            </Button>
          </div>
        </div>
      ))}
      <div className="flex flex-wrap gap-2">
        <Button size="sm" variant="soft" onClick={() => append("")}><Plus />{t("تمرين")}</Button>
        <Popover>
          <PopoverTrigger asChild>
            <Button size="sm" variant="outline"><BookOpen />{t("من المكتبة")}</Button>
          </PopoverTrigger>
          <PopoverContent className="max-h-[60vh] w-[min(34rem,90vw)] overflow-y-auto" dir={textDirection()} data-testid="exercise-library">
            <div className="grid gap-3 sm:grid-cols-2">
              {exerciseLibrary.map((group) => (
                <div key={group.key}>
                  <div className="field-label mb-1">{t(group.label)}</div>
                  <div className="flex flex-wrap gap-1">
                    {group.exercises.map((name) => (
                      <button
                        key={name}
                        type="button"
                        className="rounded-lg border px-2 py-1 text-xs hover:border-primary/60 hover:bg-primary/10"
                        onClick={() => append(t(name))}
                      >
                        {t(name)}
                      </button>
                    ))}
                  </div>
                </div>
              ))}
            </div>
          </PopoverContent>
        </Popover>
      </div>
      <Input
        className="h-9"
        aria-label={t("كارديو بعد التمرين (اختياري)")}
        placeholder={t("كارديو بعد التمرين (اختياري)")}
        value={day.cardio ?? ""}
        onChange={(e) => onChange({ cardio: e.target.value })}
      />
    </section>
  );
}

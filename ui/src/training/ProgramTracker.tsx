// Following a member through a program: one week at a time, each exercise ticked with the
// weight and reps done, the week's and the whole program's progress, a printout and the two
// WhatsApp messages.
import { Check, LoaderCircle, Pencil, Printer, Send } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { cn } from "../lib/cn";
import { failureText, invokeCommand } from "../lib/commands";
import { t, textDirection } from "../lib/i18n";
import { Sentence } from "../shared/Sentence";
import { openWhatsAppChat } from "../messaging/chat";
import { WhatsAppIcon, useAppDisplayName } from "../shared/components";
import { formatDate, formatNumber, formatPercent, weekdayName } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Progress } from "../shared/ui/controls";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Input } from "../shared/ui/input";
import { Checkbox, Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import { logoSrc } from "../theme/branding";
import { useBranding } from "../theme/BrandingProvider";
import { printProgram } from "./printProgram";
import {
  checkKey, checkMap, currentProgramWeek, firstOpenDay, goalLabel, levelLabel, parseProgramData, percentDone,
  programStatusLabel, programStatuses, progressFigures, tickValues, titleWithoutMember, todayDayIndex, toProgramEditorState, weightHint,
  type CheckMap,
} from "./programLogic";
import { progressReportText, todayWorkoutText } from "./programTexts";
import type { ProgramDetail, ProgramEditorState } from "./types";
import { weekDayLabel } from "./vocabularies";

export interface ProgramTrackerProps {
  programId: string;
  onClose: () => void;
  onEdit?: (state: ProgramEditorState) => void;
  onChanged: () => void;
}

interface Typed {
  weight?: string;
  reps?: string;
}

function LoadingDialog({ onClose }: { onClose: () => void }) {
  return (
    <Dialog open onOpenChange={(open) => (open ? undefined : onClose())}>
      <DialogContent className="max-w-sm" data-testid="program-tracker-loading" aria-describedby={undefined}>
        <DialogTitle className="sr-only">{t("جاري التحميل")}</DialogTitle>
        <div className="flex justify-center py-8"><LoaderCircle className="h-6 w-6 animate-spin text-primary" /></div>
      </DialogContent>
    </Dialog>
  );
}

export function ProgramTracker({ programId, onClose, onEdit, onChanged }: ProgramTrackerProps) {
  const { hasPermission } = useAuth();
  const { settings, wa } = useData();
  const { shown } = useBranding();
  const appName = useAppDisplayName(settings.zarvo_name);
  const canEdit = hasPermission("workouts", "edit");
  const canTick = canEdit || hasPermission("workouts", "create") || hasPermission("progress", "create");

  const [detail, setDetail] = useState<ProgramDetail | null>(null);
  const [checks, setChecks] = useState<CheckMap>(new Map());
  const [week, setWeek] = useState(1);
  const [status, setStatus] = useState("active");
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());
  const [typed, setTyped] = useState<Record<string, Typed>>({});
  const [finishing, setFinishing] = useState(false);
  // The latest checks, for a day finished tick after tick.
  const checksRef = useRef(checks);
  checksRef.current = checks;

  useEffect(() => {
    let current = true;
    invokeCommand<ProgramDetail>("get_program", { id: programId })
      .then((read) => {
        if (!current) return;
        setDetail(read);
        setChecks(checkMap(read.checks));
        setStatus(read.status);
        setWeek(currentProgramWeek(read.startDate, read.weeks));
      })
      .catch((failure) => {
        if (!current) return;
        toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
        onClose();
      });
    return () => {
      current = false;
    };
    // Read once per program; the callbacks may change identity on every render of the section.
  }, [programId]);

  const data = useMemo(() => parseProgramData(detail?.data), [detail]);
  if (!detail) return <LoadingDialog onClose={onClose} />;

  const days = data.days;
  const figures = progressFigures(data, detail.weeks, checks.values());
  const nowWeek = currentProgramWeek(detail.startDate, detail.weeks);
  const todayIndex = todayDayIndex(days, weekdayName(new Date().getDay()));
  const openIndex = firstOpenDay(days, week, checks);
  const sendIndex = todayIndex >= 0 ? todayIndex : openIndex >= 0 ? openIndex : 0;
  const weekDone = figures.byWeek[week - 1] ?? 0;
  const remaining = figures.total - figures.done;
  const textSource = { title: detail.title, data, weeks: detail.weeks };

  async function tick(day: number, ex: number, done: boolean) {
    const key = checkKey(week, day, ex);
    const entered = typed[key] ?? {};
    const { weight, reps } = tickValues({
      typedWeight: entered.weight,
      typedReps: entered.reps,
      stored: checksRef.current.get(key),
      lastWeek: checksRef.current.get(checkKey(week - 1, day, ex)),
      planned: days[day]?.exercises[ex]?.weight,
    });
    setBusy((cells) => new Set(cells).add(key));
    try {
      await invokeCommand("toggle_program_check", { programId, week, day, ex, done, weight, reps, note: null });
      setChecks((map) => {
        const next = new Map(map);
        if (done) next.set(key, { week, day, ex, weight, reps, note: null, doneAt: Date.now() });
        else next.delete(key);
        checksRef.current = next;
        return next;
      });
      onChanged();
    } catch (failure) {
      toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
    } finally {
      setBusy((cells) => {
        const next = new Set(cells);
        next.delete(key);
        return next;
      });
    }
  }

  async function finishDay(day: number) {
    setFinishing(true);
    try {
      for (let ex = 0; ex < (days[day]?.exercises.length ?? 0); ex += 1) {
        if (!checksRef.current.has(checkKey(week, day, ex))) await tick(day, ex, true);
      }
    } finally {
      setFinishing(false);
    }
  }

  async function changeStatus(next: string) {
    try {
      await invokeCommand("set_program_status", { id: programId, status: next });
      setStatus(next);
      onChanged();
    } catch (failure) {
      toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
    }
  }

  const typeInto = (key: string, patch: Typed) => setTyped((all) => ({ ...all, [key]: { ...all[key], ...patch } }));
  // Leaving a field of a ticked cell stores what was typed there.
  const leaveField = (day: number, ex: number, field: keyof Typed) => {
    const key = checkKey(week, day, ex);
    if (typed[key]?.[field] !== undefined && checks.has(key) && !busy.has(key)) void tick(day, ex, true);
  };

  const print = () =>
    printProgram(toProgramEditorState(detail), {
      appName, logo: logoSrc(shown), primary: shown.primary, memberName: detail.memberName, checks,
    });

  return (
    <Dialog open onOpenChange={(open) => (open ? undefined : onClose())}>
      <DialogContent className="max-h-[calc(100vh-2rem)] max-w-5xl overflow-y-auto" data-testid="program-tracker" dir={textDirection()}>
        <DialogHeader>
          <DialogTitle className="flex flex-wrap items-center gap-2 pe-6 leading-snug">
            <bdi>{titleWithoutMember(detail.title, detail.memberName)}</bdi>
            {detail.memberName ? <> — <bdi>{detail.memberName}</bdi></> : null}
            {detail.goal ? <span className="chip-primary text-xs">{goalLabel(detail.goal)}</span> : null}
            {detail.level ? <span className="chip-muted text-xs">{levelLabel(detail.level)}</span> : null}
          </DialogTitle>
          <DialogDescription>{t("علّم على كل تمرين العضو خلّصه وسجّل الوزن — الأخضر خلصان والباقي لسه")}</DialogDescription>
        </DialogHeader>

        <div className="grid gap-3 rounded-xl border bg-muted/30 p-3" data-testid="tracker-progress">
          <div className="flex flex-wrap items-center justify-between gap-2 text-sm">
            <span className="font-semibold">{t("التقدم الكلي")}</span>
            <span className="num font-bold">
              {formatPercent(percentDone(figures.done, figures.total))} <span className="font-normal text-muted-foreground">({formatNumber(figures.done)}/{formatNumber(figures.total)})</span>
            </span>
          </div>
          <Progress value={percentDone(figures.done, figures.total)} className="h-2" />
          <p className="text-xs text-muted-foreground" data-testid="tracker-schedule">
            <Sentence
              text={t("بدأ {start} • المفروض دلوقتي في الأسبوع {nowWeek} من {weeks}")}
              pieces={{
                start: <span className="num">{detail.startDate ? formatDate(detail.startDate) : "—"}</span>,
                nowWeek: <b className="num text-foreground">{nowWeek}</b>,
                weeks: <span className="num">{detail.weeks}</span>,
              }}
            />
            {remaining > 0 ? (
              <Sentence text={t(" • فاضل {remaining} تمرين")} pieces={{ remaining: <span className="num">{remaining}</span> }} />
            ) : null}
          </p>
        </div>

        <div className="flex flex-wrap items-center gap-2">
          <div className="w-40">
            <Select value={status} disabled={!canEdit} onValueChange={(next) => void changeStatus(next)}>
              <SelectTrigger className="h-9" aria-label={t("الحالة")} data-testid="tracker-status"><SelectValue /></SelectTrigger>
              <SelectContent>
                {programStatuses.map((key) => <SelectItem key={key} value={key}>{programStatusLabel(key)}</SelectItem>)}
              </SelectContent>
            </Select>
          </div>
          {onEdit && canEdit ? (
            <Button size="sm" variant="outline" onClick={() => onEdit(toProgramEditorState(detail))}><Pencil />{t("تعديل")}</Button>
          ) : null}
          <Button size="sm" variant="outline" onClick={print}><Printer />{t("طباعة")}</Button>
          {detail.memberPhone ? (
            <>
              <Button
                size="sm"
                variant="whatsapp"
                disabled={days.length === 0}
                onClick={() => void openWhatsAppChat(detail.memberPhone ?? "", todayWorkoutText(textSource, sendIndex, week, detail.memberName), wa)}
              >
                <WhatsAppIcon />
                <span>
                  {days[sendIndex] ? (
                    <Sentence
                      text={todayIndex >= 0 ? t("ابعت تمرين النهارده ({day})") : t("ابعت التمرين الجاي ({day})")}
                      pieces={{ day: <bdi>{weekDayLabel(days[sendIndex].day)}</bdi> }}
                    />
                  ) : t("ابعت التمرين الجاي")}
                </span>
              </Button>
              <Button
                size="sm"
                variant="outline"
                onClick={() => void openWhatsAppChat(detail.memberPhone ?? "", progressReportText(textSource, figures, nowWeek, detail.memberName), wa)}
              >
                <Send />
                {t("ابعت تقرير التقدم")}
              </Button>
            </>
          ) : null}
        </div>

        <div className="grid grid-cols-[repeat(auto-fill,minmax(6.5rem,1fr))] gap-2" data-testid="tracker-weeks">
          {Array.from({ length: detail.weeks }, (_, index) => index + 1).map((w) => {
            const percent = percentDone(figures.byWeek[w - 1] ?? 0, figures.perWeek);
            return (
              <button
                key={w}
                type="button"
                aria-pressed={w === week}
                onClick={() => setWeek(w)}
                className={cn(
                  "grid gap-1 rounded-xl border p-2 text-start text-xs transition-colors hover:border-primary/60",
                  w === week && "border-primary bg-primary/10",
                )}
              >
                <span className="flex items-center justify-between gap-1 font-semibold">
                  {t("أسبوع {w}", { w })}
                  {percent === 100 ? <Check className="h-3.5 w-3.5 text-emerald-400" /> : null}
                  {w === nowWeek ? <span className="h-2 w-2 rounded-full bg-primary" aria-hidden="true" /> : null}
                </span>
                <Progress value={percent} className="h-1.5" />
                <span className="num text-muted-foreground">{formatPercent(percent)}</span>
              </button>
            );
          })}
        </div>
        <p className="text-sm" data-testid="tracker-week-line">
          <Sentence
            text={t("أسبوع {week}: خلص {done} والباقي {left}")}
            pieces={{
              week: <b className="num">{week}</b>,
              done: <b className="num">{weekDone}</b>,
              left: <b className="num">{figures.perWeek - weekDone}</b>,
            }}
          />
        </p>

        <div className="grid gap-3 lg:grid-cols-2">
          {days.map((day, dayIndex) => {
            const dayDone = day.exercises.filter((_, ex) => checks.has(checkKey(week, dayIndex, ex))).length;
            const complete = day.exercises.length > 0 && dayDone === day.exercises.length;
            const isToday = dayIndex === todayIndex && week === nowWeek;
            return (
              <section
                key={dayIndex}
                data-testid="tracker-day"
                className={cn(
                  "grid content-start gap-2 rounded-xl border p-3",
                  complete && "border-emerald-500/40 bg-emerald-500/10",
                  isToday && !complete && "border-primary ring-1 ring-primary",
                )}
              >
                <div className="flex flex-wrap items-center gap-2">
                  <h3 className="font-semibold"><bdi>{weekDayLabel(day.day)}</bdi> — <bdi>{day.title}</bdi></h3>
                  {isToday ? <span className="chip-primary text-xs">{t("اليوم")}</span> : null}
                  <span className="num ms-auto text-xs text-muted-foreground">{dayDone}/{day.exercises.length}</span>
                  {canTick && !complete && day.exercises.length > 0 ? (
                    <Button size="sm" variant="soft" disabled={finishing} onClick={() => void finishDay(dayIndex)}>{t("خلّص اليوم")}</Button>
                  ) : null}
                </div>
                {day.exercises.map((exercise, ex) => {
                  const key = checkKey(week, dayIndex, ex);
                  const check = checks.get(key);
                  const lastWeek = checks.get(checkKey(week - 1, dayIndex, ex));
                  const hint = weightHint(lastWeek?.weight, check !== undefined);
                  return (
                    <div key={ex} className="flex flex-wrap items-start gap-2 border-t pt-2" data-testid="tracker-exercise">
                      <Checkbox
                        className="mt-1"
                        aria-label={exercise.name}
                        checked={check !== undefined}
                        disabled={!canTick || busy.has(key)}
                        onCheckedChange={(on) => void tick(dayIndex, ex, on === true)}
                      />
                      <div className="min-w-0 flex-1 basis-40">
                        <div className={cn("text-sm font-medium", check && "text-muted-foreground line-through")}><bdi>{exercise.name}</bdi></div>
                        <div className="text-xs text-muted-foreground">
                          <bdi>{exercise.sets}</bdi>
                          {exercise.rest ? t(" • راحة {rest}", { rest: exercise.rest }) : null}
                          {typeof exercise.weight === "number" ? (
                            <Sentence text={t(" • المخطط {weight} كجم")} pieces={{ weight: <span className="num">{exercise.weight}</span> }} />
                          ) : null}
                          {typeof lastWeek?.weight === "number" ? (
                            <Sentence text={t(" • الأسبوع اللي فات {weight} كجم")} pieces={{ weight: <span className="num">{lastWeek.weight}</span> }} />
                          ) : null}
                          {exercise.notes ? <> • <bdi>{exercise.notes}</bdi></> : null}
                        </div>
                        {hint !== null ? (
                          <div className="text-xs text-amber-400" data-testid="weight-hint">
                            <Sentence text={t("جرّب {weight} كجم المرة دي")} pieces={{ weight: <span className="num">{hint}</span> }} />
                          </div>
                        ) : null}
                      </div>
                      {canTick ? (
                        <div className="flex gap-1">
                          <Input
                            className="h-8 w-20 px-2 text-xs"
                            type="number"
                            step={0.5}
                            dir="ltr"
                            placeholder={t("كجم")}
                            aria-label={t("كجم")}
                            value={typed[key]?.weight ?? (check?.weight ?? "")}
                            onChange={(e) => typeInto(key, { weight: e.target.value })}
                            onBlur={() => leaveField(dayIndex, ex, "weight")}
                          />
                          <Input
                            asciiDigits
                            className="h-8 w-20 px-2 text-xs"
                            dir="ltr"
                            placeholder={t("عدات")}
                            aria-label={t("عدات")}
                            value={typed[key]?.reps ?? (check?.reps ?? "")}
                            onChange={(e) => typeInto(key, { reps: e.target.value })}
                            onBlur={() => leaveField(dayIndex, ex, "reps")}
                          />
                        </div>
                      ) : null}
                    </div>
                  );
                })}
                {day.cardio && day.cardio.trim() !== "" ? <div className="border-t pt-2 text-sm">🏃 <bdi>{day.cardio}</bdi></div> : null}
              </section>
            );
          })}
        </div>

        {detail.notes ? (
          <div className="rounded-xl border p-3 text-sm">
            <span className="font-semibold">{t("ملاحظات المدرب:")}</span>{" "}
            <span className="whitespace-pre-wrap"><bdi>{detail.notes}</bdi></span>
          </div>
        ) : null}
      </DialogContent>
    </Dialog>
  );
}

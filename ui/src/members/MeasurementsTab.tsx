// The member's body measurements inside the profile: a new measurement, first against
// latest, the body mass index, weight and body fat over time, and the progress report.
import { Ruler, Trash2, TrendingDown, TrendingUp } from "lucide-react";
import { lazy, Suspense, useCallback, useEffect, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { cn } from "../lib/cn";
import { failureText, invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { DeleteQuestion, EmptyState, WhatsAppIcon } from "../shared/components";
import { formatShortDate } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Input, Label } from "../shared/ui/input";
import {
  bmiBand, bodyMassIndex, chartPoints, comparisons, deltaText, emptyMeasureTexts, implausibleMeasures, latestHeight,
  measureFields, measurementLine, progressEntry, progressReportText, type Comparison, type MeasureTexts, type ProgressRow,
} from "./measurementsLogic";
import { useCommandRun } from "./RenewDialog";
import type { Member } from "./types";

// The chart library is big and most profiles are opened for other things: it comes when a
// member with two measurements or more shows the measurements tab.
const ProgressChart = lazy(() => import("./ProgressChart"));

/** `onChanged` tells the host that a measurement was saved or deleted, for it to read what it shows again. */
export function MeasurementsTab({
  member, onWhatsApp, onChanged,
}: { member: Member; onWhatsApp?: (text: string) => void; onChanged?: () => void }) {
  const { hasPermission } = useAuth();
  const [rows, setRows] = useState<ProgressRow[]>([]);
  const [formOpen, setFormOpen] = useState(false);
  const [typed, setTyped] = useState<MeasureTexts>(emptyMeasureTexts);
  const [note, setNote] = useState("");
  const [deleting, setDeleting] = useState<ProgressRow | null>(null);
  const [saving, run] = useCommandRun();

  const load = useCallback(async (memberId: string, isCurrent: () => boolean = () => true) => {
    try {
      const read = await invokeCommand<ProgressRow[]>("get_progress", { memberId });
      if (isCurrent()) setRows(Array.isArray(read) ? read : []);
    } catch {
      if (isCurrent()) setRows([]);
    }
  }, []);

  useEffect(() => {
    let current = true;
    setTyped(emptyMeasureTexts());
    setNote("");
    void load(member.id, () => current);
    return () => {
      current = false;
    };
  }, [member.id, load]);

  const compared = comparisons(rows, member.goal);
  const bmi = bodyMassIndex(rows);
  const height = latestHeight(rows);
  const points = chartPoints(rows);
  const canReport = compared.length > 0 && Boolean(onWhatsApp) && hasPermission("messages", "create");
  const implausible = implausibleMeasures(typed);
  const refused = new Set(implausible.map((problem) => problem.key));

  async function save() {
    const entry = progressEntry(member.id, typed, note);
    if (!entry || saving || implausible.length > 0) return;
    await run(t("تعذر الحفظ"), async () => {
      await invokeCommand("add_progress", { entry });
      toast({ title: t("تم حفظ القياس 📏") });
      setTyped(emptyMeasureTexts());
      setNote("");
      setFormOpen(false);
      await load(member.id);
      onChanged?.();
    });
  }

  async function remove(row: ProgressRow) {
    try {
      await invokeCommand("delete_progress", { id: row.id });
      await load(member.id);
      onChanged?.();
    } catch (failure) {
      toast({ title: t("فشل حذف القياس"), description: failureText(failure), variant: "destructive" });
    }
  }

  return (
    <div className="grid gap-4" data-testid="measurements-tab">
      <div className="flex flex-wrap items-center gap-2">
        {hasPermission("progress", "create") ? (
          <Button size="sm" variant={formOpen ? "outline" : "default"} onClick={() => setFormOpen((was) => !was)}>
            <Ruler />
            {t("قياس جديد")}
          </Button>
        ) : null}
        {canReport ? (
          <Button size="sm" variant="whatsapp" onClick={() => onWhatsApp?.(progressReportText(rows, member.goal))}>
            <WhatsAppIcon />
            {t("ابعت تقرير التطور")}
          </Button>
        ) : null}
      </div>

      {formOpen ? (
        <form
          className="grid gap-3 rounded-xl border p-3"
          data-testid="measurement-form"
          onSubmit={(event) => {
            event.preventDefault();
            void save();
          }}
        >
          <div className="grid grid-cols-3 gap-3">
            {measureFields.map((field) => {
              const shownHeight = field.key === "heightCm" && typed.heightCm === "" && height !== null ? String(height) : "";
              return (
                <div key={field.key} className="grid gap-1">
                  <Label htmlFor={`measure-${field.key}`} className="text-xs">
                    {t(field.label)} ({t(field.unit)})
                  </Label>
                  <Input
                    id={`measure-${field.key}`}
                    type="number"
                    step={0.1}
                    min={field.lowest}
                    max={field.highest}
                    dir="ltr"
                    aria-invalid={refused.has(field.key)}
                    className={cn(refused.has(field.key) && "border-destructive ring-1 ring-destructive")}
                    value={typed[field.key] || shownHeight}
                    onChange={(e) => setTyped((current) => ({ ...current, [field.key]: e.target.value }))}
                  />
                </div>
              );
            })}
          </div>
          {implausible.length > 0 ? (
            <ul className="grid gap-0.5 text-xs text-destructive" role="status" data-testid="measurement-refusals">
              {implausible.map((problem) => <li key={problem.key}>{problem.text}</li>)}
            </ul>
          ) : null}
          <Input aria-label={t("ملاحظة")} placeholder={t("ملاحظة")} value={note} onChange={(e) => setNote(e.target.value)} />
          <Button type="submit" className="w-full" disabled={saving || implausible.length > 0}>{t("حفظ القياس")}</Button>
        </form>
      ) : null}

      {rows.length === 0 ? (
        <EmptyState
          icon={Ruler}
          title={t("لا توجد قياسات بعد")}
          description={t("سجّل وزن ومقاسات العضو كل شهر وشوف تطوره بالرسم")}
        />
      ) : (
        <>
          {compared.length > 0 ? (
            <div className="grid grid-cols-3 gap-2" data-testid="measurement-cards">
              {compared.slice(0, 6).map((comparison) => <ComparisonCard key={comparison.field.key} comparison={comparison} />)}
            </div>
          ) : null}

          {bmi !== null ? (
            <p className="text-sm" data-testid="measurement-bmi">
              {t("مؤشر كتلة الجسم (BMI):")} <b className="num">{bmi}</b> {t(bmiBand(bmi))}
            </p>
          ) : null}

          {points.length >= 2 ? (
            <Suspense fallback={<div className="h-[11rem]" />}>
              <ProgressChart points={points} />
            </Suspense>
          ) : null}

          <ul className="grid gap-1.5" data-testid="measurement-list">
            {[...rows].reverse().map((row) => (
              <li key={row.id} className="flex items-center justify-between gap-2 rounded-lg bg-muted/40 px-3 py-2 text-sm">
                <div className="min-w-0">
                  <div className="text-xs text-muted-foreground">{formatShortDate(row.recordedAt)}</div>
                  <div className="break-words">{measurementLine(row)}</div>
                </div>
                {hasPermission("progress", "delete") ? (
                  <Button size="icon-sm" variant="ghost" aria-label={t("حذف")} onClick={() => setDeleting(row)}>
                    <Trash2 className="text-destructive" />
                  </Button>
                ) : null}
              </li>
            ))}
          </ul>
        </>
      )}

      <DeleteQuestion
        record={deleting}
        onClose={() => setDeleting(null)}
        title={(row) => t("حذف قياس {date}؟", { date: formatShortDate(row.recordedAt) })}
        description={measurementLine}
        onConfirm={remove}
      />
    </div>
  );
}

function ComparisonCard({ comparison }: { comparison: Comparison }) {
  const { field, delta, good } = comparison;
  const Icon = delta < 0 ? TrendingDown : TrendingUp;
  return (
    <div
      className={cn(
        "rounded-xl border p-3",
        good === true && "border-emerald-500/40 bg-emerald-500/10",
        good === false && "border-red-500/40 bg-red-500/10",
      )}
      data-good={good === null ? "none" : String(good)}
    >
      <div className="text-[11px] text-muted-foreground">{t(field.label)}</div>
      <div
        className={cn(
          "num mt-1 flex items-center gap-1 font-bold",
          good === true && "text-emerald-400",
          good === false && "text-red-400",
        )}
      >
        <Icon className="h-4 w-4" />
        <span dir="ltr">{deltaText(delta)}</span> {t(field.unit)}
      </div>
    </div>
  );
}


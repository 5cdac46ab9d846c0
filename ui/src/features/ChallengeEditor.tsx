// Creating or changing a challenge: its name, dates, target and prize.
import { useState } from "react";
import { invokeCommand } from "../lib/commands";
import { t, textDirection } from "../lib/i18n";
import { Button } from "../shared/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Field, Input } from "../shared/ui/input";
import { challengeInput, challengeProblems, quickRanges, rangeFrom, type ChallengeForm } from "./challengesLogic";
import { FieldProblem } from "./FieldProblem";
import { showFailure } from "./notify";

export function ChallengeEditor({
  form: initial, onClose, onSaved,
}: { form: ChallengeForm; onClose: () => void; onSaved: () => void }) {
  const [form, setForm] = useState(initial);
  const [busy, setBusy] = useState(false);
  const set = (patch: Partial<ChallengeForm>) => setForm((current) => ({ ...current, ...patch }));
  const problems = challengeProblems(form);
  const blocked = Object.keys(problems).length > 0;

  async function save() {
    setBusy(true);
    try {
      await invokeCommand("save_challenge", challengeInput(form));
      onSaved();
    } catch (failure) {
      showFailure(failure);
      setBusy(false);
    }
  }

  return (
    <Dialog open onOpenChange={(open) => { if (!open) onClose(); }}>
      <DialogContent className="max-h-[calc(100vh-2rem)] max-w-lg overflow-y-auto" data-testid="challenge-editor" dir={textDirection()}>
        <DialogHeader>
          <DialogTitle>{form.id ? t("تعديل التحدي") : t("تحدي جديد")}</DialogTitle>
          <DialogDescription>{t("التقدم بيتحسب لوحده من أيام الحضور")}</DialogDescription>
        </DialogHeader>
        <div className="grid gap-3">
          <Field htmlFor="challenge-title" label={t("الاسم")}>
            <Input id="challenge-title" autoFocus value={form.title} onChange={(e) => set({ title: e.target.value })} />
            {problems.title ? <FieldProblem testId="challenge-title-problem">{problems.title}</FieldProblem> : null}
          </Field>
          <div className="flex flex-wrap gap-2" data-testid="challenge-ranges">
            {quickRanges.map((range) => (
              <Button key={range.label} type="button" size="sm" variant="outline" onClick={() => set(rangeFrom(range, new Date()))}>
                {t(range.label)}
              </Button>
            ))}
          </div>
          <div className="grid gap-3 sm:grid-cols-2">
            <Field htmlFor="challenge-start" label={t("من")}>
              <Input id="challenge-start" type="date" dir="ltr" value={form.startDate} onChange={(e) => set({ startDate: e.target.value })} />
            </Field>
            <Field htmlFor="challenge-end" label={t("لحد")}>
              <Input id="challenge-end" type="date" dir="ltr" value={form.endDate} onChange={(e) => set({ endDate: e.target.value })} />
              {problems.endDate ? <FieldProblem testId="challenge-end-problem">{problems.endDate}</FieldProblem> : null}
            </Field>
            <Field htmlFor="challenge-target" label={t("أيام الحضور المطلوبة")}>
              <Input
                id="challenge-target" type="number" dir="ltr" min={1}
                value={form.target} onChange={(e) => set({ target: e.target.value })}
              />
              {problems.target ? <FieldProblem testId="challenge-target-problem">{problems.target}</FieldProblem> : null}
            </Field>
            <Field htmlFor="challenge-prize" label={t("الجايزة")}>
              <Input id="challenge-prize" value={form.prize} onChange={(e) => set({ prize: e.target.value })} />
            </Field>
          </div>
        </div>
        <DialogFooter>
          <Button disabled={busy || blocked} onClick={() => void save()}>{t("حفظ")}</Button>
          <Button variant="outline" onClick={onClose}>{t("إلغاء")}</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

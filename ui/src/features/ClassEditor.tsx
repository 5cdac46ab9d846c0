// Creating a class (copied forward over the weeks chosen) or changing one occurrence.
import { useState } from "react";
import { invokeCommand } from "../lib/commands";
import { t, textDirection } from "../lib/i18n";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Field, Input } from "../shared/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import type { Trainer } from "../training/types";
import { showFailure } from "./notify";
import { canSaveClass, classInput, defaultCapacity, defaultDurationMin, repeatChoices, type ClassForm } from "./classesLogic";

// The list cannot carry an empty value, so "no trainer" has a name of its own.
const noTrainer = "none";

export function ClassEditor({
  form: initial, trainers, onClose, onDone,
}: { form: ClassForm; trainers: readonly Trainer[]; onClose: () => void; onDone: () => void }) {
  const [form, setForm] = useState(initial);
  const [busy, setBusy] = useState(false);
  const set = (patch: Partial<ClassForm>) => setForm((current) => ({ ...current, ...patch }));
  const isNew = !form.id;

  async function save() {
    setBusy(true);
    try {
      await invokeCommand("save_class", { class: classInput(form) });
      toast({ title: t("اتحفظت الحصة ✅") });
      onDone();
    } catch (failure) {
      showFailure(failure);
    } finally {
      setBusy(false);
    }
  }

  return (
    <Dialog open onOpenChange={(open) => { if (!open) onClose(); }}>
      <DialogContent className="max-h-[calc(100vh-2rem)] max-w-lg overflow-y-auto" data-testid="class-editor" dir={textDirection()}>
        <DialogHeader>
          <DialogTitle>{isNew ? t("حصة جديدة") : t("تعديل الحصة")}</DialogTitle>
          <DialogDescription>{t("زومبا، كروس فيت، يوجا، سبينينج…")}</DialogDescription>
        </DialogHeader>
        <div className="grid gap-3">
          <Field htmlFor="class-title" label={t("اسم الحصة")}>
            <Input id="class-title" autoFocus value={form.title} onChange={(e) => set({ title: e.target.value })} />
          </Field>
          <div className="grid gap-3 sm:grid-cols-2">
            <Field htmlFor="class-date" label={t("اليوم")}>
              <Input id="class-date" type="date" dir="ltr" value={form.date} onChange={(e) => set({ date: e.target.value })} />
            </Field>
            <Field htmlFor="class-time" label={t("الساعة")}>
              <Input id="class-time" type="time" dir="ltr" value={form.time} onChange={(e) => set({ time: e.target.value })} />
            </Field>
            <Field htmlFor="class-duration" label={t("المدة (بالدقايق)")}>
              <Input
                id="class-duration" type="number" dir="ltr" min={15}
                value={form.durationMin ?? defaultDurationMin} onChange={(e) => set({ durationMin: e.target.value })}
              />
            </Field>
            <Field htmlFor="class-capacity" label={t("عدد الأماكن")}>
              <Input
                id="class-capacity" type="number" dir="ltr" min={1}
                value={form.capacity ?? defaultCapacity} onChange={(e) => set({ capacity: e.target.value })}
              />
            </Field>
            <Field htmlFor="class-trainer" label={t("المدرب")}>
              <Select value={form.trainerId || noTrainer} onValueChange={(id) => set({ trainerId: id === noTrainer ? null : id })}>
                <SelectTrigger id="class-trainer"><SelectValue /></SelectTrigger>
                <SelectContent>
                  <SelectItem value={noTrainer}>{t("بدون")}</SelectItem>
                  {trainers.map((trainer) => (
                    <SelectItem key={trainer.id} value={trainer.id}>{trainer.fullName}</SelectItem>
                  ))}
                </SelectContent>
              </Select>
            </Field>
            <Field htmlFor="class-price" label={t("السعر (0 = مجاني للأعضاء)")}>
              <Input id="class-price" type="number" dir="ltr" min={0} value={form.price} onChange={(e) => set({ price: e.target.value })} />
            </Field>
          </div>
          {isNew ? (
            <Field htmlFor="class-repeat" label={t("كرر كل أسبوع لمدة")}>
              <Select value={String(form.repeatWeeks || 0)} onValueChange={(value) => set({ repeatWeeks: Number(value) })}>
                <SelectTrigger id="class-repeat"><SelectValue /></SelectTrigger>
                <SelectContent>
                  {repeatChoices.map((weeks) => (
                    <SelectItem key={weeks} value={String(weeks)}>
                      {weeks === 0 ? t("مرة واحدة") : t("{v0} أسابيع", { v0: weeks + 1 })}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
            </Field>
          ) : null}
        </div>
        <DialogFooter>
          <Button disabled={busy || !canSaveClass(form)} onClick={() => void save()}>{t("حفظ")}</Button>
          <Button variant="outline" onClick={onClose}>{t("إلغاء")}</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

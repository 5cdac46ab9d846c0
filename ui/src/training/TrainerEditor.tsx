// The trainer editor: a new trainer or an existing one, with its active switch.
import { useState } from "react";
import { failureText, invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { FormDialog } from "../shared/components";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Switch } from "../shared/ui/controls";
import { DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Field, Input, Textarea } from "../shared/ui/input";
import { canSaveTrainer, isSavedTrainer, trainerRecord, type TrainerDraft } from "./trainersLogic";

/** `trainer` null: closed; without an id: a new trainer. */
export function TrainerEditor({
  trainer, onClose, onSaved,
}: { trainer: TrainerDraft | null; onClose: () => void; onSaved: () => void }) {
  return (
    <FormDialog open={trainer !== null} onClose={onClose} testId="trainer-editor" className="max-w-lg">
      {trainer ? <TrainerForm initial={trainer} onClose={onClose} onSaved={onSaved} /> : null}
    </FormDialog>
  );
}

function TrainerForm({ initial, onClose, onSaved }: { initial: TrainerDraft; onClose: () => void; onSaved: () => void }) {
  const [draft, setDraft] = useState<TrainerDraft>(initial);
  const [busy, setBusy] = useState(false);
  const editing = isSavedTrainer(initial);
  const set = (patch: Partial<TrainerDraft>) => setDraft((current) => ({ ...current, ...patch }));

  async function save() {
    if (!canSaveTrainer(draft)) return;
    setBusy(true);
    try {
      await invokeCommand(editing ? "update_trainer" : "add_trainer", { trainer: trainerRecord(draft, Date.now()) });
      toast({ title: t("تم الحفظ") });
      onClose();
      onSaved();
    } catch (failure) {
      toast({ title: t("تعذر الحفظ"), description: failureText(failure), variant: "destructive" });
    } finally {
      setBusy(false);
    }
  }

  return (
    <>
      <DialogHeader>
        <DialogTitle>{editing ? t("تعديل مدرب") : t("مدرب جديد")}</DialogTitle>
      </DialogHeader>
      <div className="grid gap-3">
        <Field htmlFor="trainer-name" label={t("الاسم")}>
          <Input id="trainer-name" autoFocus value={draft.fullName} onChange={(e) => set({ fullName: e.target.value })} />
        </Field>
        <Field htmlFor="trainer-specialty" label={t("التخصص")}>
          <Input
            id="trainer-specialty"
            placeholder={t("كمال أجسام، فيتنس، كروس فيت...")}
            value={draft.specialty ?? ""}
            onChange={(e) => set({ specialty: e.target.value })}
          />
        </Field>
        <Field htmlFor="trainer-phone" label={t("الموبايل")}>
          <Input id="trainer-phone" type="tel" dir="ltr" value={draft.phone ?? ""} onChange={(e) => set({ phone: e.target.value })} />
        </Field>
        <Field htmlFor="trainer-bio" label={t("نبذة")}>
          <Textarea id="trainer-bio" rows={3} value={draft.bio ?? ""} onChange={(e) => set({ bio: e.target.value })} />
        </Field>
        <label className="flex items-center justify-between gap-3 rounded-xl border px-3 py-2.5 text-sm">
          <span>{t("نشط")}</span>
          <Switch
            aria-label={t("نشط")}
            checked={(draft.active ?? 1) === 1}
            onCheckedChange={(on) => set({ active: on ? 1 : 0 })}
          />
        </label>
      </div>
      <Button disabled={!canSaveTrainer(draft) || busy} onClick={() => void save()}>
        {t("حفظ")}
      </Button>
    </>
  );
}

// Recording a walk-in visitor's pass: valid today only, and the money goes into the cashbox.
import { Check, LoaderCircle } from "lucide-react";
import { useState } from "react";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { genderChoices, type GenderScope } from "../members/memberFormLogic";
import { useCommandRun } from "../members/RenewDialog";
import { FormDialog, SegmentedControl } from "../shared/components";
import { formatMoney, formatNumber, formatShortDate, todayText } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Field, Input, Textarea } from "../shared/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import {
  dayPassFormProblem, dayPassInput, dayPassMethods, genderText, methodLabel, newDayPassForm, quickPrices, shownPrice,
  type DayPassForm,
} from "./dayPassLogic";

export function AddDayPassDialog({ open, scope, defaultPrice, onClose, onRecorded }: {
  open: boolean; scope: GenderScope; defaultPrice: number; onClose: () => void; onRecorded: () => void;
}) {
  return (
    <FormDialog open={open} onClose={onClose} testId="daypass-add" className="max-w-lg">
      <AddDayPassForm scope={scope} defaultPrice={defaultPrice} onClose={onClose} onRecorded={onRecorded} />
    </FormDialog>
  );
}

function AddDayPassForm({ scope, defaultPrice, onClose, onRecorded }: {
  scope: GenderScope; defaultPrice: number; onClose: () => void; onRecorded: () => void;
}) {
  // Mounted afresh at each opening, so every opening starts from the defaults.
  const [form, setForm] = useState<DayPassForm>(() => newDayPassForm(scope, defaultPrice));
  const [saving, run] = useCommandRun();
  const set = (change: Partial<DayPassForm>) => setForm((current) => ({ ...current, ...change }));
  const price = shownPrice(form.price);

  function record() {
    const problem = dayPassFormProblem(form);
    if (problem) {
      toast({ title: problem, variant: "destructive" });
      return;
    }
    void run(t("خطأ"), async () => {
      await invokeCommand<string>("add_day_pass", { pass: dayPassInput(form, todayText()) });
      toast({
        title: t("الحصة اتسجلت"),
        description: t("{fullName} • {price} — اتسجلت في الخزنة", { fullName: form.fullName, price: formatMoney(price) }),
      });
      onRecorded();
    });
  }

  return (
    <form
      className="grid gap-4"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        record();
      }}
    >
      <DialogHeader>
        <DialogTitle>{t("تسجيل حصة يومية")}</DialogTitle>
        <DialogDescription>
          {t("الحصة صالحة النهارده بس ({v0}) — المبلغ بيدخل الخزنة", { v0: formatShortDate(new Date()) })}
        </DialogDescription>
      </DialogHeader>
      <Field label={t("الاسم *")} htmlFor="daypass-name">
        <Input id="daypass-name" autoFocus value={form.fullName} onChange={(event) => set({ fullName: event.target.value })} />
      </Field>
      <div className="grid grid-cols-2 gap-3">
        <Field label={t("الموبايل (واتساب)")} htmlFor="daypass-phone">
          <Input
            id="daypass-phone"
            dir="ltr"
            inputMode="tel"
            placeholder="01xxxxxxxxx"
            value={form.phone}
            onChange={(event) => set({ phone: event.target.value })}
          />
        </Field>
        <div className="grid content-start gap-1.5">
          <span className="text-sm font-medium">{t("الجنس")}</span>
          <SegmentedControl
            className="flex w-full"
            value={form.gender}
            onChange={(gender) => set({ gender })}
            options={genderChoices(scope).map((gender) => ({ value: gender, label: genderText(gender) }))}
          />
        </div>
        <PriceField id="daypass-price" label={t("سعر الحصة")} value={form.price} onChange={(price) => set({ price })} />
        <Field label={t("طريقة الدفع")}>
          <MethodSelect value={form.method} onChange={(method) => set({ method })} label={t("طريقة الدفع")} />
        </Field>
      </div>
      <div className="flex flex-wrap gap-1.5" data-testid="daypass-quick-prices">
        {quickPrices(defaultPrice).map((quick) => (
          <Button
            key={quick}
            type="button"
            size="sm"
            variant={price === quick ? "default" : "outline"}
            aria-pressed={price === quick}
            onClick={() => set({ price: String(quick) })}
          >
            <span className="num">{formatNumber(quick)}</span>
          </Button>
        ))}
      </div>
      <Field label={t("ملاحظات")} htmlFor="daypass-notes">
        <Textarea
          id="daypass-notes"
          rows={2}
          className="min-h-0"
          placeholder={t("جه مع مين، عرف الزارفو منين…")}
          value={form.notes}
          onChange={(event) => set({ notes: event.target.value })}
        />
      </Field>
      <DialogFooter className="gap-2">
        <Button type="submit" disabled={saving}>
          {saving ? <LoaderCircle className="animate-spin" /> : <Check />}
          {t("سجّل ({amount})", { amount: formatMoney(price) })}
        </Button>
        <Button type="button" variant="outline" onClick={onClose}>
          {t("إلغاء")}
        </Button>
      </DialogFooter>
    </form>
  );
}

/** A pass's price as typed: a whole number from 0, checked when the pass is recorded. */
export function PriceField({ id, label, value, onChange }: { id: string; label: string; value: string; onChange: (price: string) => void }) {
  return (
    <Field label={label} htmlFor={id}>
      <Input id={id} type="number" min={0} inputMode="numeric" value={value} onChange={(event) => onChange(event.target.value)} />
    </Field>
  );
}

/** The payment method of a pass, over the methods both dialogs offer. */
export function MethodSelect({ value, onChange, label }: { value: string; onChange: (method: string) => void; label: string }) {
  return (
    <Select value={value} onValueChange={onChange}>
      <SelectTrigger aria-label={label}>
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        {dayPassMethods.map((method) => (
          <SelectItem key={method} value={method}>
            {methodLabel(method)}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

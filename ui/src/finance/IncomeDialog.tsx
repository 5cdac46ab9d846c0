// Money into the cashbox that belongs to no membership: a walk-in visitor, a personal
// training session, anything else.
import { ArrowDownToLine } from "lucide-react";
import { useState } from "react";
import { useData } from "../data/DataProvider";
import { t } from "../lib/i18n";
import { SegmentedControl } from "../shared/components";
import { Input, Label } from "../shared/ui/input";
import { dayPassAmountText, incomeKinds, incomeRequest } from "./entryDialogs";
import { AmountField, EntryDialog, MethodChoice, useEachOpening, useEntryRecorder, useKeptMethod, type EntryDialogProps } from "./entryDialogsKit";

export function IncomeDialog({ open, onOpenChange, onDone }: EntryDialogProps) {
  const { settings } = useData();
  const [kind, setKind] = useState("day_pass");
  const [amountText, setAmountText] = useState("");
  const [customerName, setCustomerName] = useState("");
  const [note, setNote] = useState("");
  const [method, chooseMethod] = useKeptMethod("incomeMethod");
  const { busy, record } = useEntryRecorder("add_income", t("تم تسجيل الإيراد ✅"), { open, onOpenChange, onDone });

  useEachOpening(open, () => {
    setKind("day_pass");
    setAmountText(dayPassAmountText(settings));
    setCustomerName("");
    setNote("");
  });

  const request = incomeRequest({ kind, amountText, method, note, customerName });

  const chooseKind = (next: string) => {
    setKind(next);
    // Choosing the visitor again puts the day-pass price back after an edit.
    if (next === "day_pass") setAmountText(dayPassAmountText(settings));
  };

  return (
    <EntryDialog
      open={open}
      onOpenChange={onOpenChange}
      icon={ArrowDownToLine}
      iconClassName="text-emerald-400"
      title={t("تسجيل إيراد")}
      testId="income-dialog"
      submitLabel={t("تسجيل")}
      submitVariant="success"
      canSubmit={!busy && request !== null}
      onSubmit={() => record(request)}
    >
      <SegmentedControl
        className="grid w-full grid-cols-3"
        value={kind}
        onChange={chooseKind}
        options={incomeKinds.map((option) => ({ value: option.kind, label: t(option.label) }))}
      />
      <AmountField id="income-amount" value={amountText} onChange={setAmountText} />
      <div className="grid gap-1.5">
        <Label htmlFor="income-customer">{t("اسم العميل (اختياري)")}</Label>
        <Input id="income-customer" value={customerName} onChange={(e) => setCustomerName(e.target.value)} />
      </div>
      <MethodChoice value={method} onChange={chooseMethod} />
      <div className="grid gap-1.5">
        <Label htmlFor="income-note">{t("ملاحظة")}</Label>
        <Input id="income-note" value={note} onChange={(e) => setNote(e.target.value)} />
      </div>
    </EntryDialog>
  );
}

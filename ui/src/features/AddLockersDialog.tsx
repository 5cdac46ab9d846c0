// A range of lockers added at once, all of one size and monthly price.
import { Plus } from "lucide-react";
import { useState } from "react";
import { invokeCommand } from "../lib/commands";
import { t, translateCount } from "../lib/i18n";
import { formatNumber } from "../shared/format";
import { FormDialog } from "../shared/components";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Field, Input } from "../shared/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import { lockerRangeProblem, lockerSizeLabel, lockerSizes, numberFromText } from "./lockersLogic";
import { FieldProblem } from "./FieldProblem";
import { showFailure } from "./notify";

export function AddLockersDialog({ open, onClose, onAdded }: { open: boolean; onClose: () => void; onAdded: () => unknown }) {
  return (
    <FormDialog open={open} onClose={onClose} testId="add-lockers" className="max-w-md">
      <AddLockersForm onClose={onClose} onAdded={onAdded} />
    </FormDialog>
  );
}

function AddLockersForm({ onClose, onAdded }: { onClose: () => void; onAdded: () => unknown }) {
  const [from, setFrom] = useState("1");
  const [to, setTo] = useState("20");
  const [size, setSize] = useState("small");
  const [price, setPrice] = useState("100");
  const [busy, setBusy] = useState(false);
  const rangeProblem = lockerRangeProblem(from, to);

  async function add() {
    setBusy(true);
    try {
      const added = await invokeCommand<number>("add_lockers", {
        from: numberFromText(from), to: numberFromText(to), size, priceMonth: numberFromText(price),
      });
      toast({ title: translateCount("تمت إضافة {n} خزنة ✅", added, { n: formatNumber(added) }) });
      await onAdded();
      onClose();
    } catch (failure) {
      showFailure(failure);
    } finally {
      setBusy(false);
    }
  }

  const numberField = (id: string, label: string, value: string, onChange: (text: string) => void) => (
    <Field label={label} htmlFor={id}>
      <Input id={id} type="number" dir="ltr" className="num" value={value} onChange={(event) => onChange(event.target.value)} />
    </Field>
  );

  return (
    <>
      <DialogHeader>
        <DialogTitle>{t("إضافة خزن")}</DialogTitle>
        <DialogDescription>{t("الأرقام اللي موجودة قبل كده مش هتتكرر")}</DialogDescription>
      </DialogHeader>
      <div className="grid grid-cols-2 gap-3">
        {numberField("lockers-from", t("من رقم"), from, setFrom)}
        {numberField("lockers-to", t("لحد رقم"), to, setTo)}
        <Field label={t("المقاس")}>
          <Select value={size} onValueChange={setSize}>
            <SelectTrigger aria-label={t("المقاس")}>
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              {lockerSizes.map((key) => (
                <SelectItem key={key} value={key}>
                  {lockerSizeLabel(key)}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </Field>
        {numberField("lockers-price", t("سعر الشهر"), price, setPrice)}
      </div>
      {rangeProblem ? <FieldProblem testId="lockers-range-problem">{rangeProblem}</FieldProblem> : null}
      <DialogFooter>
        <Button disabled={busy || rangeProblem !== null} onClick={() => void add()}>
          <Plus />
          {t("إضافة")}
        </Button>
        <Button variant="outline" onClick={onClose}>
          {t("إلغاء")}
        </Button>
      </DialogFooter>
    </>
  );
}

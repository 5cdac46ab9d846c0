// Selling a returning visitor another pass for today, with a nudge towards a subscription
// once they have come more than once.
import { Check, LoaderCircle } from "lucide-react";
import { useState } from "react";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { useCommandRun } from "../members/RenewDialog";
import type { Package } from "../members/types";
import { FormDialog } from "../shared/components";
import { formatMoney, formatNumber, todayText } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Field } from "../shared/ui/input";
import { MethodSelect, PriceField } from "./AddDayPassDialog";
import { cameBeforeText, paidSoFar, repeatOpening, shownPrice } from "./dayPassLogic";
import type { DayPassRow } from "./types";

export function RepeatDayPassDialog({ row, defaultPrice, cheapest, onClose, onRecorded }: {
  row: DayPassRow | null; defaultPrice: number; cheapest: Package | null; onClose: () => void; onRecorded: () => void;
}) {
  return (
    <FormDialog open={row !== null} onClose={onClose} testId="daypass-repeat" className="max-w-md">
      {row ? <RepeatForm row={row} defaultPrice={defaultPrice} cheapest={cheapest} onClose={onClose} onRecorded={onRecorded} /> : null}
    </FormDialog>
  );
}

function RepeatForm({ row, defaultPrice, cheapest, onClose, onRecorded }: {
  row: DayPassRow; defaultPrice: number; cheapest: Package | null; onClose: () => void; onRecorded: () => void;
}) {
  const [opening] = useState(() => repeatOpening(row, defaultPrice));
  const [price, setPrice] = useState(opening.price);
  const [method, setMethod] = useState(opening.method);
  const [saving, run] = useCommandRun();

  const record = () =>
    run(t("خطأ"), async () => {
      await invokeCommand<string>("repeat_day_pass", { id: row.id, visitDate: todayText(), price: shownPrice(price), method });
      toast({ title: t("اتسجلت حصة جديدة"), description: t("{fullName} — الزيارة رقم {v1}", { fullName: row.fullName, v1: formatNumber(row.visits + 1) }) });
      onRecorded();
    });

  return (
    <>
      <DialogHeader>
        <DialogTitle>
          {t("حصة كمان لـ")} <bdi>{row.fullName}</bdi>
        </DialogTitle>
        <DialogDescription>{cameBeforeText(row.visits)}</DialogDescription>
      </DialogHeader>
      <div className="grid grid-cols-2 gap-3">
        <PriceField id="daypass-repeat-price" label={t("السعر")} value={price} onChange={setPrice} />
        <Field label={t("الدفع")}>
          <MethodSelect value={method} onChange={setMethod} label={t("الدفع")} />
        </Field>
      </div>
      {row.visits >= 2 && cheapest ? (
        <div className="rounded-xl bg-amber-500/10 p-3 text-sm text-amber-600 dark:text-amber-400" data-testid="daypass-offer-hint">
          {t("💡 دفع لحد دلوقتي حوالي {v0} — باقة {name} بـ {price}. اعرض عليه يشترك!", {
            v0: formatMoney(paidSoFar(row)), name: cheapest.name, price: formatMoney(cheapest.price),
          })}
        </div>
      ) : null}
      <DialogFooter className="gap-2">
        <Button disabled={saving} onClick={() => void record()}>
          {saving ? <LoaderCircle className="animate-spin" /> : <Check />}
          {t("سجّل الحصة")}
        </Button>
        <Button variant="outline" onClick={onClose}>
          {t("إلغاء")}
        </Button>
      </DialogFooter>
    </>
  );
}

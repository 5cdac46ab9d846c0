// Selling a private session with a trainer: the money goes into the cashbox, and the trainer's
// commission is fixed with the session.
import { Check } from "lucide-react";
import { useState, type ReactNode } from "react";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { useCommandRun } from "../members/RenewDialog";
import type { Member } from "../members/types";
import { FormDialog, SegmentedControl } from "../shared/components";
import { formatMoney, formatNumber, paymentMethodLabels } from "../shared/format";
import { InlineMemberChooser } from "../shared/MemberChooser";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Field, Input } from "../shared/ui/input";
import {
  defaultSessionAmount, privateSessionMethods, privateSessionRequest, sessionAmountProblem, sessionCommission,
  type TrainerPayout,
} from "./trainerPayLogic";
import { FieldProblem } from "./FieldProblem";

const shownMatches = 5;

export function PrivateSessionDialog({
  payout, onClose, onRecorded,
}: { payout: TrainerPayout | null; onClose: () => void; onRecorded: () => void }) {
  return (
    <FormDialog open={payout !== null} onClose={onClose} testId="private-session" className="max-w-md">
      {payout ? <PrivateSessionForm payout={payout} onClose={onClose} onRecorded={onRecorded} /> : null}
    </FormDialog>
  );
}

function PrivateSessionForm({ payout, onClose, onRecorded }: { payout: TrainerPayout; onClose: () => void; onRecorded: () => void }) {
  const [member, setMember] = useState<Member | null>(null);
  const [amount, setAmount] = useState(defaultSessionAmount);
  const [method, setMethod] = useState<string>("cash");
  const [busy, run] = useCommandRun();
  const amountProblem = sessionAmountProblem(amount);

  const record = () =>
    run(t("خطأ"), async () => {
      const commission = await invokeCommand<number>(
        "record_pt_session",
        privateSessionRequest(payout.trainerId, member?.id ?? null, amount, method),
      );
      toast({
        title: t("اتسجلت الحصة ✅"),
        description: commission !== 0 ? t("عمولة المدرب {c}", { c: formatNumber(commission) }) : undefined,
      });
      onClose();
      onRecorded();
    });

  return (
    <TrainerPayForm
      title={t("حصة تدريب خاص — {name}", { name: payout.name })}
      subtitle={t("المبلغ بيدخل الخزنة، وعمولة المدرب بتتحسب له لوحدها")}
      confirmText={t("تسجيل")}
      busy={busy}
      blocked={amountProblem !== null}
      onConfirm={() => void record()}
      onCancel={onClose}
    >
      <InlineMemberChooser
        label={t("العضو (اختياري)")}
        placeholder={t("ابحث بالاسم")}
        inputId="pt-member"
        listTestId="pt-matches"
        chosen={member && { id: member.id, name: member.fullName }}
        chosenTestId="pt-chosen"
        onPick={setMember}
        onClear={() => setMember(null)}
        limit={shownMatches}
      />
      <Field label={t("المبلغ")} htmlFor="pt-amount">
        <Input id="pt-amount" type="number" min={0} step={1} inputMode="numeric" value={amount} onChange={(e) => setAmount(e.target.value)} />
        {amountProblem ? <FieldProblem testId="pt-amount-problem">{amountProblem}</FieldProblem> : null}
      </Field>
      <SegmentedControl
        value={method}
        onChange={setMethod}
        options={privateSessionMethods.map((key) => ({ value: key, label: paymentMethodLabels[key] }))}
      />
      {payout.commissionPct > 0 ? (
        <div className="rounded-xl bg-muted/40 p-3 text-sm" data-testid="pt-commission">
          <span className="text-muted-foreground">{t("العمولة")}</span>{" "}
          <span className="num">{formatNumber(payout.commissionPct)}%</span> ={" "}
          <span className="num font-bold">{formatMoney(sessionCommission(Number(amount), payout.commissionPct))}</span>
        </div>
      ) : null}
    </TrainerPayForm>
  );
}

/**
 * What both trainer-pay dialogs show around their fields: the heading, then confirm beside Cancel.
 * `blocked`: a field holds a value that cannot be saved, said under that field.
 */
export function TrainerPayForm({
  title, subtitle, confirmText, busy, blocked = false, onConfirm, onCancel, children,
}: {
  title: string; subtitle: string; confirmText: string; busy: boolean; blocked?: boolean; onConfirm: () => void;
  onCancel: () => void; children: ReactNode;
}) {
  return (
    <>
      <DialogHeader>
        <DialogTitle>{title}</DialogTitle>
        <DialogDescription>{subtitle}</DialogDescription>
      </DialogHeader>
      {children}
      <DialogFooter className="gap-2">
        <Button disabled={busy || blocked} onClick={onConfirm}>
          <Check />
          {confirmText}
        </Button>
        <Button variant="outline" onClick={onCancel}>
          {t("إلغاء")}
        </Button>
      </DialogFooter>
    </>
  );
}

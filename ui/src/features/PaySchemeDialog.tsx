// A trainer's pay terms: any mix of a monthly salary, a percentage of each private session and a
// fixed amount per session. A change counts from now on for commissions, and at once for the rest.
import { useState } from "react";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { useCommandRun } from "../members/RenewDialog";
import { FormDialog } from "../shared/components";
import { Field, Input } from "../shared/ui/input";
import { TrainerPayForm } from "./PrivateSessionDialog";
import { FieldProblem } from "./FieldProblem";
import { payRequest, paySchemeFor, paySchemeProblems, type PayScheme, type TrainerPayout } from "./trainerPayLogic";

export function PaySchemeDialog({
  payout, onClose, onSaved,
}: { payout: TrainerPayout | null; onClose: () => void; onSaved: () => void }) {
  return (
    <FormDialog open={payout !== null} onClose={onClose} testId="pay-scheme-dialog" className="max-w-md">
      {payout ? <PaySchemeForm payout={payout} onClose={onClose} onSaved={onSaved} /> : null}
    </FormDialog>
  );
}

const schemeFields = (): ReadonlyArray<{ key: keyof PayScheme; label: string; id: string }> => [
  { key: "salary", label: t("المرتب الشهري"), id: "pay-salary" },
  { key: "commissionPct", label: t("نسبة على الحصص الخاصة %"), id: "pay-commission" },
  { key: "ptRate", label: t("مبلغ ثابت على كل حصة خاصة"), id: "pay-rate" },
];

function PaySchemeForm({ payout, onClose, onSaved }: { payout: TrainerPayout; onClose: () => void; onSaved: () => void }) {
  const [scheme, setScheme] = useState(() => paySchemeFor(payout));
  const [busy, run] = useCommandRun();
  const problems = paySchemeProblems(scheme);

  // A refused save keeps the dialog and what was typed, so it can be corrected and sent again.
  const save = () =>
    run(t("خطأ"), async () => {
      await invokeCommand("set_trainer_pay", payRequest(payout.trainerId, scheme));
      onClose();
      onSaved();
    });

  return (
    <TrainerPayForm
      title={t("نظام حساب {name}", { name: payout.name })}
      subtitle={t("اختار أي مزيج: مرتب ثابت، ونسبة من الحصص الخاصة، ومبلغ ثابت على كل حصة")}
      confirmText={t("حفظ")}
      busy={busy}
      blocked={Object.keys(problems).length > 0}
      onConfirm={() => void save()}
      onCancel={onClose}
    >
      {schemeFields().map((field) => (
        <Field key={field.key} label={field.label} htmlFor={field.id}>
          <Input
            id={field.id}
            type="number"
            min={0}
            step={1}
            inputMode="numeric"
            value={scheme[field.key]}
            onChange={(e) => setScheme({ ...scheme, [field.key]: e.target.value })}
          />
          {problems[field.key] ? <FieldProblem testId={`${field.id}-problem`}>{problems[field.key]}</FieldProblem> : null}
        </Field>
      ))}
    </TrainerPayForm>
  );
}

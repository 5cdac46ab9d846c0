// Taking an instalment against a member's balance due, straight into the cashbox.
import { HandCoins } from "lucide-react";
import { useState } from "react";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { SegmentedControl } from "../shared/components";
import { formatMoney } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Input, Label } from "../shared/ui/input";
import { MemberDialogFrame, MemberStrip, methodOptions, useCommandRun, useOpening, type MoneyDialogProps } from "./RenewDialog";
import { amountFromText, appliedCollection, canRecordCollection, collectMethods } from "./renewalLogic";
import type { Member } from "./types";

export function CollectBalanceDialog({ open, onOpenChange, member, onDone }: MoneyDialogProps) {
  const [amountText, setAmountText] = useState("");
  const [note, setNote] = useState("");
  // Kept across openings, like the renewal's.
  const [method, setMethod] = useState<string>("cash");
  const [busy, run] = useCommandRun();

  useOpening(open, member, (opened) => {
    setAmountText(String(opened.remainingAmount));
    setNote("");
  });

  if (!member) return null;
  const balance = member.remainingAmount;
  const canRecord = canRecordCollection(amountText, busy);

  const record = (paying: Member) => run(t("تعذر التسجيل"), async () => {
    const typed = amountFromText(amountText);
    const updated = await invokeCommand<Member | null>("collect_member_payment", {
      memberId: paying.id,
      amount: typed,
      method,
      note: note === "" ? null : note,
    });
    const applied = appliedCollection(balance, updated?.remainingAmount, typed);
    toast({
      title: t("تم تسجيل السداد ✅"),
      description: t("{v0} من {fullName}", { v0: formatMoney(applied), fullName: paying.fullName }),
    });
    onDone();
    onOpenChange(false);
  });

  return (
    <MemberDialogFrame
      open={open}
      onOpenChange={onOpenChange}
      icon={HandCoins}
      title={t("تحصيل مبلغ متبقي")}
      className="max-w-md"
      testId="collect-dialog"
    >
      <MemberStrip member={member}>
        <div className="text-xs text-muted-foreground">{t("المتبقي عليه")}</div>
        <div className="num text-xl font-bold text-red-400" data-testid="collect-balance">{formatMoney(balance)}</div>
      </MemberStrip>

      <div className="grid gap-1.5">
        <Label htmlFor="collect-amount">{t("المبلغ المحصّل")}</Label>
        <Input
          id="collect-amount"
          type="number"
          dir="ltr"
          min={1}
          max={balance}
          className="h-12 text-lg font-semibold md:text-lg"
          value={amountText}
          onChange={(e) => setAmountText(e.target.value)}
        />
      </div>

      <div className="grid gap-1.5">
        <Label>{t("طريقة الدفع")}</Label>
        <SegmentedControl className="grid w-full grid-cols-4" value={method} onChange={setMethod} options={methodOptions(collectMethods)} />
      </div>

      <Input aria-label={t("ملاحظة (اختياري)")} placeholder={t("ملاحظة (اختياري)")} value={note} onChange={(e) => setNote(e.target.value)} />

      <Button size="lg" className="w-full" disabled={!canRecord} onClick={() => void record(member)}>
        {t("تسجيل في الخزنة")}
      </Button>
    </MemberDialogFrame>
  );
}

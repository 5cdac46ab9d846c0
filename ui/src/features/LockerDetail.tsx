// One locker: who has it until when, renting or renewing it for some months, freeing it, and
// deleting a free one.
import { Check, Lock, LockOpen, Trash2 } from "lucide-react";
import { useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { cn } from "../lib/cn";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { openWhatsAppChat } from "../messaging/chat";
import { ConfirmDialog, FormDialog, WhatsAppIcon } from "../shared/components";
import { formatDate, formatMoney, paymentMethodLabels } from "../shared/format";
import { MemberAvatar } from "../shared/MemberAvatar";
import { InlineMemberChooser } from "../shared/MemberChooser";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { ChoiceField } from "./ChoiceField";
import {
  freeLockerQuestion, lockerPaymentMethods, lockerReminderText, lockerSizeLabel, lockerStatus, monthsLabel, rentalMonths,
} from "./lockersLogic";
import { showFailure } from "./notify";
import type { LockerRow } from "./types";

export function LockerDetail({
  locker, onClose, onChanged,
}: { locker: LockerRow | null; onClose: () => void; onChanged: () => unknown }) {
  return (
    <FormDialog open={locker !== null} onClose={onClose} testId="locker-detail" className="max-w-lg">
      {locker ? <LockerDetailBody locker={locker} onClose={onClose} onChanged={onChanged} /> : null}
    </FormDialog>
  );
}

interface Renter {
  id: string;
  name: string;
}

function LockerDetailBody({ locker, onClose, onChanged }: { locker: LockerRow; onClose: () => void; onChanged: () => unknown }) {
  const { hasPermission } = useAuth();
  const { membersById, wa } = useData();
  // Renting, renewing and freeing are one right: a user without it only looks.
  const canRent = hasPermission("lockers", "create");
  const canDelete = hasPermission("lockers", "delete");
  const rented = locker.memberId !== null;
  const late = lockerStatus(locker) === "late";
  const [chosen, setChosen] = useState<Renter | null>(null);
  const [months, setMonths] = useState(1);
  const [method, setMethod] = useState("cash");
  const [busy, setBusy] = useState(false);
  const [askingToFree, setAskingToFree] = useState(false);
  const renter: Renter | null = locker.memberId ? { id: locker.memberId, name: locker.memberName ?? "" } : chosen;
  const amount = locker.priceMonth * months;

  // Every outcome closes the dialog and shows the page anew; a failure keeps both.
  async function run(call: () => Promise<unknown>, done: () => void) {
    setBusy(true);
    try {
      await call();
      done();
      onClose();
      await onChanged();
    } catch (failure) {
      showFailure(failure);
    } finally {
      setBusy(false);
    }
  }

  const rent = () => {
    if (!renter) return;
    let end = "";
    void run(
      async () => {
        end = await invokeCommand<string>("assign_locker", { id: locker.id, memberId: renter.id, months, amount, method });
      },
      () =>
        toast({
          title: t("خزنة {number} ✅", { number: locker.number }),
          description: t("مع {fullName} لحد {end}", {
            fullName: membersById.get(renter.id)?.fullName ?? renter.name, end: formatDate(end),
          }),
        }),
    );
  };
  const release = () =>
    void run(
      () => invokeCommand("release_locker", { id: locker.id }),
      () => toast({ title: t("خزنة {number} بقت فاضية", { number: locker.number }) }),
    );
  const remove = () => void run(() => invokeCommand("delete_locker", { id: locker.id }), () => undefined);

  return (
    <>
      <DialogHeader>
        <DialogTitle className="flex items-center gap-2">
          {rented ? <Lock className="h-5 w-5 text-primary" /> : <LockOpen className="h-5 w-5 text-emerald-500" />}
          {t("خزنة رقم")} <span className="num">{locker.number}</span>
        </DialogTitle>
        <DialogDescription>
          {t("{v0} • {priceMonth} في الشهر", { v0: lockerSizeLabel(locker.size), priceMonth: formatMoney(locker.priceMonth) })}
        </DialogDescription>
      </DialogHeader>

      {rented && renter ? (
        <div className="flex items-center gap-3 rounded-xl border p-3" data-testid="locker-renter">
          <MemberAvatar memberId={renter.id} name={renter.name} size={40} />
          <div className="min-w-0 flex-1">
            <div dir="auto" className="truncate font-semibold text-match-parent">{renter.name}</div>
            <div className={cn("text-xs", late ? "font-semibold text-red-500" : "text-muted-foreground")}>
              {late
                ? t("متأخرة من {v0}", { v0: formatDate(locker.endDate) })
                : t("لحد {v0}", { v0: formatDate(locker.endDate) })}
            </div>
          </div>
          {locker.memberPhone ? (
            <Button
              size="sm"
              variant="whatsapp"
              onClick={() => void openWhatsAppChat(locker.memberPhone ?? "", lockerReminderText(locker, late), wa)}
            >
              <WhatsAppIcon />
              {t("فكّره")}
            </Button>
          ) : null}
        </div>
      ) : canRent ? (
        <InlineMemberChooser
          label={t("العضو")}
          placeholder={t("ابحث بالاسم أو الموبايل")}
          inputId="locker-member"
          listTestId="locker-matches"
          chosen={chosen}
          chosenTestId="locker-chosen"
          onPick={(member) => setChosen({ id: member.id, name: member.fullName })}
          onClear={() => setChosen(null)}
        />
      ) : null}

      {/* How long, paid how, and what it comes to. */}
      {canRent ? (
        <>
          <ChoiceField
            label={rented ? t("جدّد لمدة") : t("المدة")}
            value={String(months)}
            onChange={(value) => setMonths(Number(value))}
            options={rentalMonths.map((n) => ({ value: String(n), label: monthsLabel(n) }))}
          />
          <ChoiceField
            label={t("الدفع")}
            value={method}
            onChange={setMethod}
            options={lockerPaymentMethods.map((key) => ({ value: key, label: paymentMethodLabels[key] }))}
          />
          <div className="flex items-center justify-between rounded-xl bg-muted/40 p-3 text-sm" data-testid="locker-due">
            <span className="text-muted-foreground">{t("المستحق:")}</span>
            <span className="num font-bold">{formatMoney(amount)}</span>
          </div>
        </>
      ) : null}

      {canRent || (!rented && canDelete) ? (
        <DialogFooter className="flex-wrap gap-2">
          {canRent ? (
            <Button disabled={!renter || busy} onClick={rent}>
              <Check />
              {rented ? t("تجديد") : t("أجّر الخزنة")}
            </Button>
          ) : null}
          {rented && canRent ? (
            <Button variant="outline" disabled={busy} onClick={() => setAskingToFree(true)}>
              <LockOpen />
              {t("فضّي الخزنة")}
            </Button>
          ) : null}
          {!rented && canDelete ? (
            <Button variant="ghost" className="text-destructive" disabled={busy} onClick={remove}>
              <Trash2 />
              {t("حذف")}
            </Button>
          ) : null}
        </DialogFooter>
      ) : null}
      {rented ? (
        <ConfirmDialog
          open={askingToFree}
          onOpenChange={setAskingToFree}
          {...freeLockerQuestion(locker)}
          confirmText={t("فضّي الخزنة")}
          destructive
          onConfirm={release}
        />
      ) : null}
    </>
  );
}

// Selling the next subscription period to a member: a package or a custom price, an offer
// or the family discount, a payment now and the old balance carried over.
import { RefreshCw, type LucideIcon } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { useData } from "../data/DataProvider";
import { cn } from "../lib/cn";
import { failureText, invokeCommand } from "../lib/commands";
import { t, translateCount } from "../lib/i18n";
import { SegmentedControl } from "../shared/components";
import { formatDate, formatMoney, formatNumber, paymentMethodLabels, todayText } from "../shared/format";
import { MemberAvatar } from "../shared/MemberAvatar";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Switch } from "../shared/ui/controls";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Input, Label } from "../shared/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import {
  canConfirmRenewal, choiceId, choiceValue, familyDiscountFrom, noChoice, paidNowRefusal, renewablePackages, renewalAmounts, renewalDefaults, renewMethods,
  renewRequest, withPackage, withStartDate, type FamilyDiscount, type RenewalForm,
} from "./renewalLogic";
import { Sentence } from "../shared/Sentence";
import type { Member, Package } from "./types";

export interface MoneyDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  member: Member | null;
  onDone: () => void;
}

/**
 * Which member the entries were filled for. The entries are filled when the dialog opens or
 * is handed another member, and only then: the provider re-reads its lists every minute, and
 * a re-read must not wipe what the user has typed.
 */
export function useOpening(open: boolean, member: Member | null, fill: (member: Member) => void): string | null {
  const target = open && member ? member.id : null;
  const [filledFor, setFilledFor] = useState<string | null>(null);
  if (target !== filledFor) {
    setFilledFor(target);
    if (target && member) fill(member);
  }
  return target;
}

/** The frame the member dialogs share: a titled dialog with its icon. */
export function MemberDialogFrame({
  open, onOpenChange, icon: Icon, iconClassName = "text-primary", title, className, testId, children,
}: {
  open: boolean; onOpenChange: (open: boolean) => void; icon: LucideIcon; iconClassName?: string; title: string;
  className: string; testId: string; children: ReactNode;
}) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className={className} data-testid={testId}>
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Icon className={cn("h-5 w-5", iconClassName)} />
            {title}
          </DialogTitle>
        </DialogHeader>
        {children}
      </DialogContent>
    </Dialog>
  );
}

export function MemberStrip({ member, children }: { member: Member; children: ReactNode }) {
  return (
    <div className="flex items-center gap-3 rounded-xl bg-muted/40 p-3">
      <MemberAvatar memberId={member.id} name={member.fullName} size={40} />
      <div className="min-w-0 flex-1">
        <div className="truncate font-semibold">{member.fullName}</div>
        {children}
      </div>
    </div>
  );
}

/**
 * One command at a time per dialog: busy while it runs, and a failure shown as a destructive
 * toast under the given title with the error as the command client words it.
 */
export function useCommandRun(): [boolean, (failureTitle: string, work: () => Promise<void>) => Promise<void>] {
  const [busy, setBusy] = useState(false);
  async function run(failureTitle: string, work: () => Promise<void>) {
    setBusy(true);
    try {
      await work();
    } catch (failure) {
      toast({ title: failureTitle, description: failureText(failure), variant: "destructive" });
    } finally {
      setBusy(false);
    }
  }
  return [busy, run];
}

export const methodOptions = (keys: readonly string[]) =>
  keys.map((key) => ({ value: key, label: paymentMethodLabels[key] ?? key }));

export function RenewDialog({ open, onOpenChange, member, onDone }: MoneyDialogProps) {
  const { packages, packagesById, offers, offersById } = useData();
  const [form, setForm] = useState<RenewalForm | null>(null);
  const [family, setFamily] = useState<FamilyDiscount | null>(null);
  // Kept across openings: the desk usually takes the same method all day.
  const [method, setMethod] = useState<string>("cash");
  const [busy, run] = useCommandRun();

  const openedFor = useOpening(open, member, (opened) => {
    setForm(renewalDefaults(opened, packagesById, todayText()));
    setFamily(null);
  });

  useEffect(() => {
    if (!openedFor) return;
    let current = true;
    invokeCommand("get_member_family_discount", { memberId: openedFor }).then(
      (result) => {
        if (current) setFamily(familyDiscountFrom(result));
      },
      () => {
        // Without the family service the renewal simply offers no family discount.
      },
    );
    return () => {
      current = false;
    };
  }, [openedFor]);

  if (!member || !form) return null;

  const pkg: Package | null = form.packageId === null ? null : packagesById.get(form.packageId) ?? null;
  const offer = form.offerId === null ? null : offersById.get(form.offerId) ?? null;
  const balance = member.remainingAmount;
  const amounts = renewalAmounts({
    pkg, priceText: form.priceText, offer, family, balance, carry: form.carry, paidText: form.paidText,
  });
  const canConfirm = canConfirmRenewal(amounts.basePrice, form.startDate, form.endDate, busy, form.paidText);
  const paidRefusal = paidNowRefusal(form.paidText);
  const set = (patch: Partial<RenewalForm>) => setForm((current) => (current ? { ...current, ...patch } : current));

  const confirm = (renewing: Member, entries: RenewalForm) => run(t("تعذر التجديد"), async () => {
    await invokeCommand("renew_member", { req: renewRequest(renewing, entries, amounts, method) });
    toast({
      title: t("تم تجديد الاشتراك ✅"),
      description: t("{fullName} حتى {end}", { fullName: renewing.fullName, end: formatDate(entries.endDate) }),
    });
    onDone();
    onOpenChange(false);
  });

  return (
    <MemberDialogFrame
      open={open}
      onOpenChange={onOpenChange}
      icon={RefreshCw}
      title={t("تجديد اشتراك")}
      className="max-h-[92vh] max-w-2xl overflow-y-auto"
      testId="renew-dialog"
    >
      <MemberStrip member={member}>
        <div className="flex flex-wrap items-center gap-2 text-xs text-muted-foreground">
          <span>{t("ينتهي الاشتراك الحالي: {subscriptionEndDate}", { subscriptionEndDate: formatDate(member.subscriptionEndDate) })}</span>
          {balance > 0 ? <span className="chip-danger">{t("عليه {remainingAmount}", { remainingAmount: formatMoney(balance) })}</span> : null}
        </div>
      </MemberStrip>

      <div className="grid gap-3 sm:grid-cols-2">
        <div className="grid gap-1.5 sm:col-span-2">
          <Label>{t("الباقة")}</Label>
          <Select
            value={choiceValue(form.packageId)}
            onValueChange={(value) => {
              const id = choiceId(value);
              setForm((current) => current && withPackage(current, id === null ? null : packagesById.get(id) ?? null));
            }}
          >
            <SelectTrigger aria-label={t("الباقة")} data-testid="renew-package"><SelectValue /></SelectTrigger>
            <SelectContent>
              <SelectItem value={noChoice}>{t("اشتراك مخصص")}</SelectItem>
              {renewablePackages(packages, form.packageId).map((choice) => (
                <SelectItem key={choice.id} value={choiceValue(choice.id)}>
                  <bdi>{choice.name}</bdi> — <bdi>{formatMoney(choice.price)}</bdi>
                  {choice.sessions > 0 ? translateCount(" ({sessions} حصة)", choice.sessions, { sessions: formatNumber(choice.sessions) }) : ""}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </div>

        {pkg ? null : (
          <div className="grid gap-1.5">
            <Label htmlFor="renew-price">{t("السعر")}</Label>
            <Input id="renew-price" type="number" dir="ltr" value={form.priceText} onChange={(e) => set({ priceText: e.target.value })} />
          </div>
        )}

        {/* Beside the price when there is one; alone it takes the row, so the dates pair up below. */}
        <div className={cn("grid gap-1.5", pkg && "sm:col-span-2")}>
          <Label>{t("العرض")}</Label>
          <Select value={choiceValue(form.offerId)} onValueChange={(value) => set({ offerId: choiceId(value) })}>
            <SelectTrigger aria-label={t("العرض")}><SelectValue /></SelectTrigger>
            <SelectContent>
              <SelectItem value={noChoice}>{t("بدون")}</SelectItem>
              {offers.filter((choice) => choice.active).map((choice) => (
                <SelectItem key={choice.id} value={choiceValue(choice.id)}>{choice.name}</SelectItem>
              ))}
            </SelectContent>
          </Select>
        </div>

        <div className="grid gap-1.5">
          <Label htmlFor="renew-from">{t("من")}</Label>
          <Input
            id="renew-from"
            type="date"
            dir="ltr"
            value={form.startDate}
            onChange={(e) => setForm((current) => current && withStartDate(current, e.target.value, pkg))}
          />
        </div>
        <div className="grid gap-1.5">
          <Label htmlFor="renew-to">{t("إلى")}</Label>
          <Input id="renew-to" type="date" dir="ltr" value={form.endDate} onChange={(e) => set({ endDate: e.target.value })} />
        </div>
      </div>

      {balance > 0 ? (
        <label className="flex items-center justify-between gap-3 rounded-xl border border-red-500/30 bg-red-500/5 p-3 text-sm">
          <span>
            <Sentence
              text={t("ترحيل المديونية القديمة ({balance}) على الاشتراك الجديد")}
              pieces={{ balance: <span className="num font-semibold">{formatMoney(balance)}</span> }}
            />
          </span>
          <Switch data-testid="renew-carry" checked={form.carry} onCheckedChange={(on) => set({ carry: on })} />
        </label>
      ) : null}

      <div className="grid gap-3 sm:grid-cols-2">
        <div className="grid gap-1.5">
          <Label htmlFor="renew-paid">{t("المدفوع الآن")}</Label>
          <div className="flex gap-2">
            <Input
              id="renew-paid"
              type="number"
              dir="ltr"
              min={0}
              placeholder="0"
              value={form.paidText}
              aria-invalid={paidRefusal !== null}
              aria-describedby={paidRefusal ? "renew-paid-refusal" : undefined}
              onChange={(e) => set({ paidText: e.target.value })}
            />
            <Button type="button" variant="outline" onClick={() => set({ paidText: String(amounts.total) })}>
              {t("كامل")}
            </Button>
          </div>
          {paidRefusal ? (
            <p id="renew-paid-refusal" className="text-xs text-destructive" role="status" data-testid="renew-paid-refusal">{paidRefusal}</p>
          ) : null}
        </div>
        <div className="grid gap-1.5">
          <Label>{t("طريقة الدفع")}</Label>
          <SegmentedControl className="grid w-full grid-cols-3" value={method} onChange={setMethod} options={methodOptions(renewMethods)} />
        </div>
      </div>

      {/* In source order the family line follows Total; the dense flow lifts the two boxes beside it. */}
      <div className="grid grid-flow-row-dense grid-cols-3 gap-2" data-testid="renew-summary">
        <SummaryBox label={t("الإجمالي")} value={formatMoney(amounts.total)} testId="renew-total" />
        {family ? (
          <div className="col-span-3 rounded-xl bg-emerald-500/10 px-3 py-2 text-xs text-emerald-400" data-testid="renew-family">
            <Sentence
              text={t("خصم عائلي {percent}% ({familyName})")}
              pieces={{ percent: <span className="num">{family.percent}</span>, familyName: <bdi>{family.familyName}</bdi> }}
            />
            {amounts.familyApplied ? t(" — مطبّق") : t(" — العرض أكبر فاتطبّق العرض")}
          </div>
        ) : null}
        <SummaryBox label={t("الخصم")} value={formatMoney(amounts.discount)} tone="good" testId="renew-discount" />
        <SummaryBox
          label={t("المتبقي")}
          value={formatMoney(amounts.remaining)}
          tone={amounts.remaining > 0 ? "bad" : "good"}
          testId="renew-remaining"
        />
      </div>

      <Button size="lg" className="w-full" disabled={!canConfirm} onClick={() => void confirm(member, form)}>
        {t("تأكيد التجديد")}
      </Button>
    </MemberDialogFrame>
  );
}

function SummaryBox({ label, value, tone, testId }: { label: string; value: string; tone?: "good" | "bad"; testId: string }) {
  return (
    <div className="rounded-xl border p-3 text-center">
      <div className="text-[11px] text-muted-foreground">{label}</div>
      <div
        data-testid={testId}
        className={cn("num mt-1 font-bold", tone === "good" && "text-emerald-400", tone === "bad" && "text-red-400")}
      >
        {value}
      </div>
    </div>
  );
}

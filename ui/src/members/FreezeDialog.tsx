// Freezing a member's subscription for some days, ending a freeze when the member comes
// back early, and the member's past freezes against the allowance of the subscription.
import { Play, Snowflake } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { cn } from "../lib/cn";
import { invokeCommand } from "../lib/commands";
import { t, translateCount } from "../lib/i18n";
import { WhatsAppIcon } from "../shared/components";
import { formatDate, formatDateRange, formatNumber, todayText } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Progress } from "../shared/ui/controls";
import { Input, Label } from "../shared/ui/input";
import {
  allowanceUsedPercent, canConfirmFreeze, freezeDefaultDays, freezePreview, freezeRefusal, freezeStatusChips, quickPicksFor,
  runningFreeze, type FreezeRow, type FreezeSummary,
} from "./freezeLogic";
import { MemberDialogFrame, MemberStrip, useCommandRun, useOpening } from "./RenewDialog";
import { Sentence } from "../shared/Sentence";
import type { Member } from "./types";

export { freezeStatusChips };

export interface FreezeDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  member: Member | null;
  onDone: (member: Member | null, notify: boolean) => void;
}

export function FreezeDialog({ open, onOpenChange, member, onDone }: FreezeDialogProps) {
  const [summary, setSummary] = useState<FreezeSummary | null>(null);
  const [startDate, setStartDate] = useState(todayText);
  const [daysText, setDaysText] = useState(freezeDefaultDays);
  const [reason, setReason] = useState("");
  const [busy, run] = useCommandRun();

  const openedFor = useOpening(open, member, () => {
    setSummary(null);
    setStartDate(todayText());
    setDaysText(freezeDefaultDays);
    setReason("");
  });

  const loadSummary = useCallback(async (memberId: string, isCurrent: () => boolean = () => true) => {
    try {
      const read = await invokeCommand<FreezeSummary>("get_member_freezes", { memberId });
      if (isCurrent()) setSummary(read);
    } catch {
      // Without a summary the form still works; the back end keeps to the allowance.
      if (isCurrent()) setSummary(null);
    }
  }, []);

  useEffect(() => {
    if (!openedFor) return;
    let current = true;
    void loadSummary(openedFor, () => current);
    return () => {
      current = false;
    };
  }, [openedFor, loadSummary]);

  if (!member) return null;

  const today = todayText();
  const preview = freezePreview(startDate, daysText, member.subscriptionEndDate);
  const running = runningFreeze(summary, today);
  const canConfirm = canConfirmFreeze(preview.days, summary, busy);
  const refusal = freezeRefusal(preview.days, summary);

  const confirm = (freezing: Member, notify: boolean) => run(t("تعذر التجميد"), async () => {
    const updated = await invokeCommand<Member>("freeze_member", {
      memberId: freezing.id,
      startDate,
      days: preview.days,
      reason: reason === "" ? null : reason,
    });
    toast({ title: t("تم تجميد الاشتراك ❄️"), description: t("الانتهاء الجديد: {newEnd}", { newEnd: formatDate(preview.newEnd) }) });
    // The reply is the member as stored; the list fills the freeze's days, so they are set here for the host.
    onDone({ ...updated, frozenFrom: startDate, frozenUntil: preview.freezeEnd }, notify);
    onOpenChange(false);
  });

  const endNow = (freezing: Member, freeze: FreezeRow) => run(t("تعذر"), async () => {
    await invokeCommand("unfreeze_member", { freezeId: freeze.id });
    toast({ title: t("تم إنهاء التجميد"), description: t("الأيام اللي ما اتستخدمتش اتشالت من تاريخ الانتهاء") });
    await loadSummary(freezing.id);
    onDone(null, false);
  });

  return (
    <MemberDialogFrame
      open={open}
      onOpenChange={onOpenChange}
      icon={Snowflake}
      iconClassName="text-sky-400"
      title={t("تجميد الاشتراك")}
      className="max-h-[92vh] max-w-[32rem] overflow-y-auto"
      testId="freeze-dialog"
    >
      <MemberStrip member={member}>
        <div className="text-xs text-muted-foreground">
          {t("ينتهي حاليًا: {subscriptionEndDate}", { subscriptionEndDate: formatDate(member.subscriptionEndDate) })}
        </div>
      </MemberStrip>

      {summary ? (
        <div className="grid gap-2 rounded-xl border p-3" data-testid="freeze-allowance">
          <div className="flex items-center justify-between gap-2 text-sm">
            <span className="text-muted-foreground">{t("رصيد التجميد في الاشتراك الحالي")}</span>
            <span className="num font-semibold">
              {translateCount("{remainingDays} من {maxDays} يوم", summary.maxDays, {
                remainingDays: formatNumber(summary.remainingDays),
                maxDays: formatNumber(summary.maxDays),
              })}
            </span>
          </div>
          <Progress className="h-2" value={allowanceUsedPercent(summary)} />
        </div>
      ) : null}

      {running ? (
        <div className="grid gap-3">
          <div className="rounded-xl border border-sky-500/30 bg-sky-500/10 p-3 text-sm" data-testid="freeze-running">
            {/* A freeze that starts later is booked, not running: the member still trains until then. */}
            <Sentence
              text={running.startDate > today
                ? translateCount("تجميد مجدول من {start} حتى {end} ({days} يوم)", running.days)
                : translateCount("العضو مجمّد من {start} حتى {end} ({days} يوم)", running.days)}
              pieces={{
                start: <b>{formatDate(running.startDate)}</b>,
                end: <b>{formatDate(running.endDate)}</b>,
                days: <span className="num">{formatNumber(running.days)}</span>,
              }}
            />
            {running.reason ? <> — <bdi>{running.reason}</bdi></> : null}
          </div>
          <Button variant="outline" className="w-full" disabled={busy} onClick={() => void endNow(member, running)}>
            <Play />
            {t("إنهاء التجميد الآن (رجوع العضو)")}
          </Button>
          <p className="text-xs text-muted-foreground">
            {t("ملحوظة: لو العضو جه ومسح الكارت أثناء التجميد، التجميد بينتهي لوحده.")}
          </p>
        </div>
      ) : (
        <div className="grid gap-3">
          <div className="grid grid-cols-2 gap-3">
            <div className="grid gap-1.5">
              <Label htmlFor="freeze-start">{t("يبدأ من")}</Label>
              <Input id="freeze-start" type="date" dir="ltr" min={today} value={startDate} onChange={(e) => setStartDate(e.target.value)} />
            </div>
            <div className="grid gap-1.5">
              <Label htmlFor="freeze-days">{t("عدد الأيام")}</Label>
              <Input
                id="freeze-days"
                type="number"
                dir="ltr"
                min={1}
                max={summary ? summary.remainingDays : undefined}
                value={daysText}
                onChange={(e) => setDaysText(e.target.value)}
              />
            </div>
          </div>
          <div className="flex flex-wrap gap-1.5" data-testid="freeze-picks">
            {quickPicksFor(summary).map((days) => (
              <Button
                key={days}
                type="button"
                size="sm"
                variant={preview.days === days ? "default" : "outline"}
                onClick={() => setDaysText(String(days))}
              >
                {t("{d} يوم", { d: days })}
              </Button>
            ))}
          </div>
          <Input
            aria-label={t("السبب (سفر، إصابة، امتحانات...)")}
            placeholder={t("السبب (سفر، إصابة، امتحانات...)")}
            value={reason}
            onChange={(e) => setReason(e.target.value)}
          />
          <p className="rounded-xl bg-sky-500/10 p-3 text-sm" data-testid="freeze-preview">
            <Sentence
              text={t("❄️ مجمّد من {start} حتى {end} — الانتهاء الجديد للاشتراك: {newEnd}")}
              pieces={{ start: formatDate(startDate), end: formatDate(preview.freezeEnd), newEnd: <b>{formatDate(preview.newEnd)}</b> }}
            />
          </p>
          <div className="grid grid-cols-2 gap-2">
            <Button disabled={!canConfirm} onClick={() => void confirm(member, false)}>
              <Snowflake />
              {t("تأكيد التجميد")}
            </Button>
            <Button variant="whatsapp" disabled={!canConfirm} onClick={() => void confirm(member, true)}>
              <WhatsAppIcon />
              {t("تأكيد + إبلاغ العضو")}
            </Button>
          </div>
          {refusal ? (
            <p className="text-xs text-amber-500" role="status" data-testid="freeze-refusal">{refusal}</p>
          ) : null}
        </div>
      )}

      {summary && summary.freezes.length > 0 ? (
        <div className="grid gap-1.5">
          <div className="field-label">{t("سجل التجميد")}</div>
          <ul className="grid gap-1" data-testid="freeze-history">
            {summary.freezes.map((freeze) => {
              const chip = freezeStatusChips(freeze.status);
              return (
                <li key={freeze.id} className="flex items-center justify-between gap-2 rounded-lg bg-muted/40 px-3 py-2 text-xs">
                  <span className="min-w-0 break-words">
                    {translateCount("{range} • {days} يوم {v3}", freeze.days, {
                      range: formatDateRange(freeze.startDate, freeze.endDate),
                      days: formatNumber(freeze.days),
                      v3: freeze.reason ? `• ${freeze.reason}` : "",
                    })}
                  </span>
                  {chip ? <span className={cn(chip.className, "shrink-0")}>{chip.label}</span> : null}
                </li>
              );
            })}
          </ul>
        </div>
      ) : null}
    </MemberDialogFrame>
  );
}

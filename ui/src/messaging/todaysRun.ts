// Sending today's messages automatically, for the panel's send-all button and the frame's daily
// run alike: one run at a time in the window, and only against a list of who was messaged today
// that was read just before, so nobody gets the same message twice because a read failed.
import type { WhatsAppOptions } from "../data/dataLogic";
import { failureText } from "../lib/commands";
import { t } from "../lib/i18n";
import type { Package } from "../members/types";
import { toDateText } from "../shared/format";
import { toast } from "../shared/toast";
import { autoSendTodaysMessages } from "./autoSend";
import { runExclusive } from "./autoRun";
import { showLogStopToast } from "./cloudRun";
import { pendingAgainst } from "./todaysMessages";
import type { AutoSendResult, TodaysBrief } from "./types";

export type TodaysRunOutcome =
  /** Another automatic run held the window's slot; nothing was read or sent. */
  | { kind: "busy" }
  /** Today's messaged list couldn't be read; nothing was sent. */
  | { kind: "unread" }
  /** The run could not start (the templates couldn't be read); nothing was sent. */
  | { kind: "failed"; error: string }
  | { kind: "sent"; result: AutoSendResult };

/**
 * Reads the brief's messaged set afresh and, when that worked, calls `beforeSending` (the daily
 * run marks its day there) and sends to every member still pending against it. The brief is read
 * again afterwards whatever happened, so the screens show what went out.
 */
export async function sendTodaysAutomatically(
  brief: Pick<TodaysBrief, "groups" | "refresh">,
  packagesById: ReadonlyMap<string, Package>,
  wa: WhatsAppOptions,
  beforeSending?: () => void,
): Promise<TodaysRunOutcome> {
  const outcome = await runExclusive(async (): Promise<TodaysRunOutcome> => {
    const messaged = await brief.refresh();
    if (!messaged) return { kind: "unread" };
    beforeSending?.();
    try {
      const result = await autoSendTodaysMessages(pendingAgainst(brief.groups, messaged), packagesById, wa);
      return { kind: "sent", result };
    } catch (failure) {
      return { kind: "failed", error: failureText(failure) };
    } finally {
      await brief.refresh();
    }
  });
  return outcome ?? { kind: "busy" };
}

const failuresLine = (result: AutoSendResult): string | undefined =>
  result.failed > 0 ? t("{failed} فشلوا — {lastErr}", { failed: result.failed, lastErr: result.lastErr }) : undefined;

/** What the panel's send-all button reports. */
export function toastPanelOutcome(outcome: TodaysRunOutcome): void {
  if (outcome.kind === "busy") return;
  if (outcome.kind === "unread") {
    toast({ title: t("تعذر قراءة رسائل النهارده — ما اتبعتش حاجة"), variant: "destructive" });
  } else if (outcome.kind === "failed") {
    toast({ title: t("خطأ"), description: outcome.error, variant: "destructive" });
  } else if (outcome.result.stoppedOnLog !== undefined) {
    showLogStopToast(outcome.result.stoppedOnLog);
  } else {
    toast({
      title: t("اتبعت تلقائي لـ {sent} عضو ✅", { sent: outcome.result.sent }),
      description: failuresLine(outcome.result),
      variant: outcome.result.failed > 0 && outcome.result.sent === 0 ? "destructive" : "default",
    });
  }
}

/** What the daily run reports: only a run that sent or tried to send something speaks up. */
export function toastDailyOutcome(outcome: TodaysRunOutcome): void {
  if (outcome.kind === "failed") {
    toast({ title: t("واتساب التلقائي"), description: outcome.error, variant: "destructive" });
    return;
  }
  if (outcome.kind !== "sent") return;
  const { result } = outcome;
  if (result.stoppedOnLog !== undefined) {
    showLogStopToast(result.stoppedOnLog);
    return;
  }
  if (result.sent === 0 && result.failed === 0) return;
  toast({
    title: t("واتساب التلقائي: اتبعت {sent} رسالة النهارده", { sent: result.sent }),
    description: failuresLine(result),
    variant: result.failed > 0 && result.sent === 0 ? "destructive" : "default",
  });
}

/** The local-storage key that marks the daily run as started on this computer on the day of `now`. */
export const dailyRunKey = (now: number = Date.now()): string => `auto_wa_${toDateText(new Date(now))}`;

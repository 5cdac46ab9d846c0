// One automatic run through the Cloud API: messages go one at a time, each one recorded in the
// send log before the next leaves. The composer and today's messages both send through here;
// the caller holds the window's run slot (`runExclusive`) around it.
import { failureText, invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import type { Member } from "../members/types";
import { toast } from "../shared/toast";
import { sendCloudMessage } from "./cloud";
import type { AutoSendResult, LogEntry } from "./types";

export interface CloudRunItem {
  member: Member;
  /** The text as it goes out, its fields already filled for this member. */
  text: string;
  templateTitle: string | null;
}

export interface CloudRunProgress {
  done: number;
  failed: number;
  total: number;
}

export interface CloudRunOptions {
  countryCode: string;
  /** After each member, with the counts so far. */
  onProgress?: (progress: CloudRunProgress) => void;
  /** After a member's message went out and was recorded. */
  onSent?: (item: CloudRunItem) => void;
  /** Stands in for the real pause in tests. */
  sleep?: (ms: number) => Promise<void>;
}

// The service throttles a number that sends in bursts; a short pause after every message keeps
// a long list going out, at the cost of about a minute per 65 members.
export const cloudSendPauseMs = 900;

const realSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export const logEntryFor = (item: CloudRunItem): LogEntry => ({
  memberId: item.member.id,
  memberName: item.member.fullName,
  phone: item.member.phoneNumber,
  templateTitle: item.templateTitle,
  body: item.text,
});

/**
 * Sends the items in order. A message that went out but could not be recorded stops the run
 * there: going on would send messages that today's list and the member's history never show,
 * and the next run would send them again.
 */
export async function runCloudSend(items: readonly CloudRunItem[], options: CloudRunOptions): Promise<AutoSendResult> {
  const sleep = options.sleep ?? realSleep;
  const progress: CloudRunProgress = { done: 0, failed: 0, total: items.length };
  let lastErr = "";
  for (const item of items) {
    let sent = false;
    try {
      await sendCloudMessage(item.member.phoneNumber, item.text, options.countryCode);
      sent = true;
    } catch (failure) {
      progress.failed += 1;
      lastErr = failureText(failure);
    }
    if (sent) {
      try {
        await invokeCommand("log_messages", { entries: [logEntryFor(item)] });
      } catch (failure) {
        progress.done += 1;
        options.onSent?.(item);
        options.onProgress?.({ ...progress });
        return { sent: progress.done, failed: progress.failed, lastErr, stoppedOnLog: failureText(failure) };
      }
      progress.done += 1;
      options.onSent?.(item);
    }
    options.onProgress?.({ ...progress });
    await sleep(cloudSendPauseMs);
  }
  return { sent: progress.done, failed: progress.failed, lastErr };
}

/** What a caller shows instead of its result when a run stopped on an unrecorded message. */
export function showLogStopToast(error: string): void {
  toast({
    title: t("الإرسال وقف: رسالة اتبعتت بس ما اتسجلتش — {v0}", { v0: error }),
    variant: "destructive",
  });
}

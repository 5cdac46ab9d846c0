// The end-of-day reminder to send the owner today's report: once a day per computer, at
// the first check at or after the report time, and never once the report went out that day.
import { createElement, useEffect } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { t } from "../lib/i18n";
import { readStorage, writeStorage } from "../lib/storage";
import { toDateText } from "../shared/format";
import { ToastAction } from "../shared/ToastHost";
import { toast } from "../shared/toast";

export const reminderPeriodMs = 60_000;

/** The flag the dialog sets once the report was sent on the day `date` ("YYYY-MM-DD"). */
export const ownerReportSentKey = (date: string): string => `owner_report_${date}`;
/** The flag the reminder sets once it was shown on that day. */
export const ownerReportNagKey = (date: string): string => `${ownerReportSentKey(date)}_nag`;

/**
 * Minutes after midnight of the report time "HH:MM": "22:00" when it is not set, and a part
 * that is missing or not a number counts 0, so "7:5" is 07:05 and "abc" midnight.
 */
export function reminderMinutes(reportTime: string | undefined): number {
  const time = (reportTime ?? "").trim() || "22:00";
  const [hour, minute] = time.split(":").map((part) => {
    const value = Number(part);
    return Number.isFinite(value) ? value : 0;
  });
  return (hour ?? 0) * 60 + (minute ?? 0);
}

export interface FlagStore {
  read: (key: string) => string | null;
  write: (key: string, value: string) => void;
}

/** One check: true when the reminder is due now, in which case it is marked shown for today. */
export function reminderDue(now: Date, reportTime: string | undefined, flags: FlagStore): boolean {
  if (now.getHours() * 60 + now.getMinutes() < reminderMinutes(reportTime)) return false;
  const today = toDateText(now);
  if (flags.read(ownerReportSentKey(today)) !== null || flags.read(ownerReportNagKey(today)) !== null) return false;
  flags.write(ownerReportNagKey(today), "1");
  return true;
}

/** Checks at once and every minute after; the result stops the checks. */
export function startOwnerReportReminder(reportTime: string | undefined, flags: FlagStore, remind: () => void): () => void {
  const check = () => {
    if (reminderDue(new Date(), reportTime, flags)) remind();
  };
  check();
  const timer = setInterval(check, reminderPeriodMs);
  return () => clearInterval(timer);
}

const localFlags: FlagStore = { read: readStorage, write: writeStorage };

/** Reminds a user who may send the owner's report once a day, after the report time. */
export function useOwnerReportReminder(openOwnerReport: () => void): void {
  const { user, hasPermission } = useAuth();
  const { settings } = useData();
  const mayReport = Boolean(user) && (hasPermission("cashbox", "view_all") || hasPermission("reports", "view"));
  const ownerPhone = (settings.owner_phone ?? "").trim();
  const reportTime = settings.owner_report_time;
  useEffect(() => {
    if (!mayReport || ownerPhone === "") return;
    return startOwnerReportReminder(reportTime, localFlags, () => {
      const action = t("جهّز التقرير");
      toast({
        title: t("📊 وقت تقرير آخر اليوم"),
        description: t("ابعت ملخص النهارده للمالك على واتساب"),
        action: createElement(
          ToastAction,
          { altText: action, onClick: openOwnerReport, className: toastActionClass },
          action,
        ),
      });
    });
  }, [mayReport, ownerPhone, reportTime, openOwnerReport]);
}

const toastActionClass =
  "inline-flex h-8 shrink-0 items-center justify-center rounded-md border bg-transparent px-3 text-sm font-medium hover:bg-secondary";

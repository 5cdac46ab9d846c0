// The frame's way into today's messages: the top-bar button with its badge of members still to
// message, the key F7, the dialog around the panel, and the once-a-day automatic run at start.
import { MessageSquareHeart } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { onKioskAddress, opensTodaysMessages } from "../frame/shortcuts";
import { badgeText } from "../frame/alertsLogic";
import { t, textDirection } from "../lib/i18n";
import { readStorage, writeStorage } from "../lib/storage";
import { Button } from "../shared/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Tip } from "../shared/ui/tooltip";
import { useAutoRunBusy } from "./autoRun";
import { TodaysMessagesPanel } from "./TodaysMessagesPanel";
import { pendingCount, useTodaysMessages } from "./todaysMessages";
import { dailyRunKey, sendTodaysAutomatically, toastDailyOutcome } from "./todaysRun";
import type { TodaysBrief } from "./types";

/**
 * Once a local day per computer, at the first moment everything it needs is there, sends today's
 * messages through the Cloud API. The day's mark is written just before sending, so a run cut
 * short is not repeated; a run that could not read who was already messaged sends nothing and
 * leaves the day unmarked.
 */
function useDailyRun(brief: TodaysBrief, allowed: boolean) {
  const { loaded, settings, packagesById, wa } = useData();
  const busy = useAutoRunBusy();
  const latest = useRef({ brief, packagesById, wa });
  latest.current = { brief, packagesById, wa };
  // The day this page has already tried; an unread list is not retried in a loop of failures.
  const tried = useRef<string | null>(null);
  const due = loaded && allowed && settings.wa_api_mode === "cloud" && settings.auto_whatsapp_daily === "1" && brief.total > 0;

  useEffect(() => {
    if (!due || busy) return;
    const key = dailyRunKey();
    if (tried.current === key || readStorage(key) !== null) return;
    tried.current = key;
    const { brief: current, packagesById: packages, wa: options } = latest.current;
    void sendTodaysAutomatically(current, packages, options, () => writeStorage(key, "1")).then((outcome) => {
      // Another run held the slot: try again once it is free.
      if (outcome.kind === "busy") tried.current = null;
      toastDailyOutcome(outcome);
    });
  }, [due, busy]);
}

export function TodaysMessagesButton() {
  const { hasPermission } = useAuth();
  const allowed = hasPermission("messages", "create");
  const brief = useTodaysMessages(allowed);
  const [open, setOpen] = useState(false);
  const opener = useRef<HTMLElement | null>(null);
  useDailyRun(brief, allowed);

  const { refresh } = brief;
  const show = useCallback(() => {
    opener.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    void refresh();
    setOpen(true);
  }, [refresh]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (onKioskAddress() || !opensTodaysMessages(event, hasPermission)) return;
      event.preventDefault();
      // Pressed again while it is open: the dialog stays, and so does where focus goes back to.
      if (!open) show();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [hasPermission, show, open]);

  // Losing the permission (a role changed on another computer) takes the dialog away with it.
  useEffect(() => {
    if (!allowed) setOpen(false);
  }, [allowed]);

  if (!allowed) return null;
  const pending = pendingCount(brief);
  const label = t("رسائل النهارده{v0}", { v0: pending > 0 ? t(" — {briefPending} مستنية", { briefPending: pending }) : "" });

  return (
    <>
      <Tip label={t("رسائل النهارده")}>
        <Button variant="ghost" size="icon" className="relative" aria-label={label} onClick={show} data-testid="todays-messages-button">
          <MessageSquareHeart />
          {pending > 0 ? (
            <span
              className="num absolute -end-0.5 -top-0.5 flex h-[18px] min-w-[18px] items-center justify-center rounded-full bg-[#10b981] px-1 text-[10px] font-bold leading-none text-white"
              data-testid="todays-messages-badge"
            >
              {badgeText(pending)}
            </span>
          ) : null}
        </Button>
      </Tip>
      <Dialog open={open && allowed} onOpenChange={setOpen}>
        <DialogContent
          className="max-h-[calc(100vh-2rem)] max-w-3xl overflow-y-auto"
          dir={textDirection()}
          data-testid="todays-messages-dialog"
          onCloseAutoFocus={(event) => {
            // Back to whatever opened it (the button, or the field F7 was pressed in), if still there.
            event.preventDefault();
            if (opener.current?.isConnected) opener.current.focus();
          }}
        >
          <DialogHeader>
            <DialogTitle>{t("رسائل النهارده")}</DialogTitle>
            <DialogDescription>{t("راجع الرسائل الجاهزة قبل الإرسال.")}</DialogDescription>
          </DialogHeader>
          <TodaysMessagesPanel brief={brief} />
        </DialogContent>
      </Dialog>
    </>
  );
}

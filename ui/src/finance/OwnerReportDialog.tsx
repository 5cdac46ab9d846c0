// The owner's end-of-day report: today's summary prepared as one WhatsApp message, which a
// manager may edit, then send to the owner's number or copy.
import { Copy, LoaderCircle, Send } from "lucide-react";
import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { failureText, invokeCommand, tzOffset } from "../lib/commands";
import { t, textDirection } from "../lib/i18n";
import { writeStorage } from "../lib/storage";
import { openWhatsAppChat } from "../messaging/chat";
import { useAppDisplayName } from "../shared/components";
import { todayText } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Textarea } from "../shared/ui/input";
import { prepareOwnerReport } from "./ownerReport";
import { ownerReportSentKey } from "./ownerReportReminder";

export function OwnerReportDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const { hasPermission } = useAuth();
  const { members, settings, wa } = useData();
  const brand = useAppDisplayName(settings.zarvo_name);
  const navigate = useNavigate();
  const [text, setText] = useState("");
  const [preparing, setPreparing] = useState(true);
  const [sending, setSending] = useState(false);
  const ownerPhone = (settings.owner_phone ?? "").trim();

  // Prepared once per opening, from what is loaded at that moment; later edits are the user's.
  useEffect(() => {
    if (!open) return;
    let current = true;
    setPreparing(true);
    prepareOwnerReport({ call: invokeCommand, hasPermission, brand, members, now: new Date(), tzOffset: tzOffset() })
      .then((report) => {
        if (current) setText(report);
      })
      .catch((failure) => {
        if (current) setText(t("تعذر تجهيز التقرير: {message}", { message: failureText(failure) }));
      })
      .finally(() => {
        if (current) setPreparing(false);
      });
    return () => {
      current = false;
    };
    // Not again when the members are re-read: that would overwrite the user's edits.
  }, [open]);

  async function send() {
    // Held while the link is handed over, so a double click opens one chat.
    setSending(true);
    let opened: boolean;
    try {
      opened = await openWhatsAppChat(ownerPhone, text, wa);
    } finally {
      setSending(false);
    }
    // Not counted as sent when the chat did not open: the reminder stays, and so does the text.
    if (!opened) return;
    writeStorage(ownerReportSentKey(todayText()), "1");
    onOpenChange(false);
  }

  async function copy() {
    try {
      await navigator.clipboard.writeText(text);
      toast({ title: t("اتنسخ ✅") });
    } catch {
      toast({ title: t("النسخ مش متاح هنا — علّم النص وانسخه بنفسك"), variant: "destructive" });
    }
  }

  function openSettings() {
    onOpenChange(false);
    navigate("/settings");
  }

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-h-[calc(100vh-2rem)] max-w-xl overflow-y-auto" data-testid="owner-report-dialog">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Send className="rtl-flip h-5 w-5 text-[#25D366]" />
            {t("تقرير آخر اليوم للمالك")}
          </DialogTitle>
          <DialogDescription>{t("اليوم كله في رسالة واتساب واحدة — تقدر تعدّلها قبل ما تبعت")}</DialogDescription>
        </DialogHeader>

        <div className="relative">
          <Textarea
            rows={16}
            dir={textDirection()}
            aria-label={t("تقرير آخر اليوم للمالك")}
            aria-busy={preparing}
            readOnly={preparing}
            className="text-[13px] leading-relaxed"
            value={preparing ? "" : text}
            onChange={(event) => setText(event.target.value)}
            data-testid="owner-report-text"
          />
          {preparing ? (
            <div className="absolute inset-0 flex items-center justify-center" role="status" aria-label={t("جاري التحميل")}>
              <LoaderCircle className="h-6 w-6 animate-spin text-primary" />
            </div>
          ) : null}
        </div>

        {ownerPhone === "" ? (
          <p className="rounded-xl border border-amber-500/40 bg-amber-500/10 p-3 text-sm" data-testid="owner-phone-warning">
            {t("مفيش رقم للمالك —")}{" "}
            {hasPermission("settings", "edit") ? (
              <button type="button" className="font-semibold text-primary underline underline-offset-4" onClick={openSettings}>
                {t("ضيفه من الإعدادات")}
              </button>
            ) : (
              t("اطلب من المدير يضيفه في الإعدادات")
            )}{" "}
            {t("عشان التقرير يوصله على طول.")}
          </p>
        ) : null}

        <DialogFooter>
          <Button variant="whatsapp" disabled={preparing || sending || ownerPhone === ""} onClick={() => void send()}>
            <Send className="rtl-flip" />
            {t("ابعت للمالك")}
          </Button>
          <Button variant="outline" disabled={preparing} onClick={() => void copy()}>
            <Copy />
            {t("نسخ")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

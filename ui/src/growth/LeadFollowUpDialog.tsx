// A WhatsApp message to a lead, and the contact it records with the next follow-up date.
import { useEffect, useState } from "react";
import { useData } from "../data/DataProvider";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { openWhatsAppChat } from "../messaging/chat";
import { fillTemplate } from "../messaging/placeholders";
import type { Template } from "../messaging/types";
import { FormDialog, WhatsAppIcon } from "../shared/components";
import { Button } from "../shared/ui/button";
import { DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Textarea } from "../shared/ui/input";
import { Chip } from "./LeadEditor";
import { dateInDays, leadMessageValues, leadTemplates, nextContactChoices } from "./leadsLogic";
import type { Lead } from "./types";

export function LeadFollowUpDialog({ lead, onClose, onSent }: { lead: Lead; onClose: () => void; onSent: () => void }) {
  const { wa } = useData();
  const [templates, setTemplates] = useState<Template[]>([]);
  const [text, setText] = useState("");
  const [days, setDays] = useState<number | null>(2);
  const [sending, setSending] = useState(false);
  const values = leadMessageValues(lead, wa.zarvoName);

  useEffect(() => {
    let open = true;
    invokeCommand<Template[]>("get_templates").then(
      (listed) => {
        if (!open) return;
        const kept = leadTemplates(listed);
        setTemplates(kept);
        const first = kept.find((template) => template.category === "lead");
        // What was typed while the templates were on their way stays.
        if (first) setText((typed) => typed || fillTemplate(first.body, leadMessageValues(lead, wa.zarvoName)));
      },
      () => {},
    );
    return () => {
      open = false;
    };
  }, [lead, wa.zarvoName]);

  async function send() {
    setSending(true);
    try {
      // A chat that did not open is no follow-up: the dialog stays for another try.
      if (!(await openWhatsAppChat(lead.phone, text, wa))) return;
      // The chat is open whatever the record says: a refused contact record is not the user's problem here.
      await invokeCommand("touch_lead", { id: lead.id, nextFollowUp: days === null ? null : dateInDays(days) }).catch(() => {});
      onSent();
    } finally {
      setSending(false);
    }
  }

  return (
    <FormDialog open onClose={onClose} testId="lead-follow-up" className="max-w-lg">
      <DialogHeader>
        <DialogTitle className="flex items-center gap-2">
          <WhatsAppIcon className="h-5 w-5 text-[#25D366]" />
          <span dir="auto">{t("رسالة لـ {name}", { name: lead.name })}</span>
        </DialogTitle>
        <DialogDescription>{t("اختار رسالة جاهزة أو اكتب رسالتك")}</DialogDescription>
      </DialogHeader>
      {templates.length > 0 ? (
        <div className="flex flex-wrap gap-2" data-testid="lead-templates">
          {templates.map((template) => (
            <Chip key={template.id} chosen={false} onClick={() => setText(fillTemplate(template.body, values))}>
              {template.title}
            </Chip>
          ))}
        </div>
      ) : null}
      <Textarea
        rows={6} dir="auto" aria-label={t("الرسالة")} data-testid="lead-message"
        value={text} onChange={(event) => setText(event.target.value)}
      />
      <div className="grid gap-2">
        <span className="text-sm font-medium">{t("أتابع معاه تاني امتى؟")}</span>
        <div className="flex flex-wrap gap-2">
          {nextContactChoices.map((choice) => (
            <Chip key={choice.label} chosen={days === choice.days} onClick={() => setDays(choice.days)}>{t(choice.label)}</Chip>
          ))}
        </div>
      </div>
      <DialogFooter>
        <Button variant="whatsapp" disabled={sending || !text.trim()} onClick={() => void send()}>
          <WhatsAppIcon />
          {t("افتح واتساب وابعت")}
        </Button>
        <Button variant="outline" onClick={onClose}>{t("إلغاء")}</Button>
      </DialogFooter>
    </FormDialog>
  );
}

// Recording a new lead or changing one; the form keeps a whole copy of the lead and sends all of it.
import { useMemo, useState, type FormEvent, type ReactNode } from "react";
import { useData } from "../data/DataProvider";
import { cn } from "../lib/cn";
import { t } from "../lib/i18n";
import { isPaused } from "../members/plansLogic";
import { FormDialog, SegmentedControl } from "../shared/components";
import { Button } from "../shared/ui/button";
import { DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Field, Input, Textarea } from "../shared/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import {
  dateInDays, followUpPresets, leadSources, leadStatusLabels, leadStatuses, lostReasons, membersByPhone, typedPhoneMatch,
} from "./leadsLogic";
import type { Lead } from "./types";

// The list cannot carry an empty value, so "not decided" has a name of its own.
const undecided = "none";

export function LeadEditor({
  lead, onSave, onClose,
}: { lead: Lead; onSave: (lead: Lead) => Promise<void>; onClose: () => void }) {
  const { members, packages } = useData();
  const [form, setForm] = useState(lead);
  const [busy, setBusy] = useState(false);
  const set = (patch: Partial<Lead>) => setForm((current) => ({ ...current, ...patch }));
  const phoneIndex = useMemo(() => membersByPhone(members), [members]);
  const member = typedPhoneMatch(phoneIndex, form.phone);

  const sources = leadSources.map((source) => t(source));
  // A source typed in the other language still shows as it was stored.
  if (form.source && !sources.includes(form.source)) sources.push(form.source);
  const offered = packages.filter((pkg) => !isPaused(pkg) || pkg.id === form.interest);
  const statuses = leadStatuses.filter((status) => status !== "won" || lead.status === "won");

  async function submit(event: FormEvent) {
    event.preventDefault();
    setBusy(true);
    try {
      await onSave(form);
    } finally {
      setBusy(false);
    }
  }

  return (
    <FormDialog open onClose={onClose} testId="lead-editor" className="max-w-lg">
      <form onSubmit={(event) => void submit(event)} className="grid gap-4">
        <DialogHeader>
          <DialogTitle>{lead.id ? t("تعديل {name}", { name: lead.name }) : t("عميل جديد")}</DialogTitle>
          <DialogDescription>{t("سجّل أي حد سأل عن الأسعار — البرنامج هيفكرك تتابعه")}</DialogDescription>
        </DialogHeader>
        <div className="grid gap-3 sm:grid-cols-2">
          <Field htmlFor="lead-name" label={t("الاسم *")}>
            <Input id="lead-name" required autoFocus dir="auto" value={form.name} onChange={(e) => set({ name: e.target.value })} />
          </Field>
          <Field htmlFor="lead-phone" label={t("الموبايل (واتساب) *")}>
            <Input
              id="lead-phone" required dir="ltr" inputMode="tel" placeholder="01xxxxxxxxx"
              value={form.phone} onChange={(e) => set({ phone: e.target.value })}
            />
            {member ? (
              <span className="text-xs text-amber-500" data-testid="lead-editor-member-match">
                {t("⚠️ متسجل كعضو: {fullName}", { fullName: member.fullName })}
              </span>
            ) : null}
          </Field>
          <Field htmlFor="lead-source" label={t("عرف عننا منين؟")}>
            <Select value={form.source || t("أخرى")} onValueChange={(source) => set({ source })}>
              <SelectTrigger id="lead-source"><SelectValue /></SelectTrigger>
              <SelectContent>
                {sources.map((source) => <SelectItem key={source} value={source}>{source}</SelectItem>)}
              </SelectContent>
            </Select>
          </Field>
          <Field htmlFor="lead-interest" label={t("مهتم بأنهي باقة؟")}>
            <Select value={form.interest || undecided} onValueChange={(id) => set({ interest: id === undecided ? null : id })}>
              <SelectTrigger id="lead-interest"><SelectValue /></SelectTrigger>
              <SelectContent>
                <SelectItem value={undecided}>{t("لسه مقررش")}</SelectItem>
                {offered.map((pkg) => <SelectItem key={pkg.id} value={pkg.id}>{pkg.name}</SelectItem>)}
              </SelectContent>
            </Select>
          </Field>
        </div>

        <Field label={t("الحالة")}>
          <SegmentedControl
            value={form.status}
            onChange={(status) => set({ status: status as Lead["status"] })}
            options={statuses.map((status) => ({ value: status, label: t(leadStatusLabels[status].label) }))}
          />
        </Field>

        {form.status === "lost" ? (
          <Field label={t("ليه مش مهتم؟")}>
            <div className="flex flex-wrap gap-2" data-testid="lead-lost-reasons">
              {lostReasons.map((reason) => {
                const text = t(reason);
                return (
                  <Chip key={reason} chosen={form.lostReason === text} onClick={() => set({ lostReason: text })}>{text}</Chip>
                );
              })}
            </div>
          </Field>
        ) : (
          <Field htmlFor="lead-next" label={t("ميعاد المتابعة الجاية")}>
            <div className="flex flex-wrap items-center gap-2">
              {followUpPresets.map((preset) => {
                const date = dateInDays(preset.days);
                return (
                  <Chip key={preset.days} chosen={form.nextFollowUp === date} onClick={() => set({ nextFollowUp: date })}>
                    {t(preset.label)}
                  </Chip>
                );
              })}
              <Input
                id="lead-next" type="date" dir="ltr" className="w-44"
                value={form.nextFollowUp ?? ""} onChange={(e) => set({ nextFollowUp: e.target.value || null })}
              />
            </div>
          </Field>
        )}

        <Field htmlFor="lead-note" label={t("ملاحظات")}>
          <Textarea
            id="lead-note" rows={2} dir="auto" className="min-h-0"
            placeholder={t("مثلاً: عايز يخس 10 كيلو، بيشتغل لحد 6")}
            value={form.note ?? ""} onChange={(e) => set({ note: e.target.value })}
          />
        </Field>

        <DialogFooter>
          <Button type="submit" disabled={busy}>{t("حفظ")}</Button>
          <Button type="button" variant="outline" onClick={onClose}>{t("إلغاء")}</Button>
        </DialogFooter>
      </form>
    </FormDialog>
  );
}

/** One choice among a few, highlighted when chosen. */
export function Chip({ chosen, onClick, children }: { chosen: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-pressed={chosen}
      onClick={onClick}
      className={cn(
        "rounded-full border px-3 py-1 text-xs font-medium transition-colors",
        chosen ? "border-primary bg-primary/15 text-primary" : "hover:border-primary/50",
      )}
    >
      {children}
    </button>
  );
}

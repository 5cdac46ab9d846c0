// The packages the club sells: by duration or as a pack of sessions, with
// their price, validity and freeze allowance.
import { Gift, Package as PackageIcon, Pencil, Plus, Trash2 } from "lucide-react";
import { useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { GiftCardsDialog } from "../features/GiftCardsDialog";
import { cn } from "../lib/cn";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { DeleteQuestion, EmptyState, PageHeader, SegmentedControl } from "../shared/components";
import { formatMoney, formatNumber } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Switch } from "../shared/ui/controls";
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Input, Label, Textarea } from "../shared/ui/input";
import {
  canSavePackage, daysText, freezeAllowance, isPaused, isSessionPack, membersOnPackage, newPackage, numberFromField,
  packageToSave, sessionPrice, sessionsText, withKind,
} from "./plansLogic";
import type { Package } from "./types";

const failureMessage = (failure: unknown): string => (failure instanceof Error ? failure.message : String(failure));

export function PackagesPage() {
  const { packages, members, settings, reload } = useData();
  const { hasPermission } = useAuth();
  const [draft, setDraft] = useState<Package | null>(null);
  const [deleting, setDeleting] = useState<Package | null>(null);
  const [giftsOpen, setGiftsOpen] = useState(false);

  const canEdit = hasPermission("packages", "edit");
  const canDelete = hasPermission("packages", "delete");

  async function remove(pkg: Package) {
    setDeleting(null);
    try {
      await invokeCommand("delete_package", { id: pkg.id });
      await reload();
    } catch (failure) {
      toast({ title: t("خطأ"), description: failureMessage(failure), variant: "destructive" });
    }
  }

  return (
    <div className="mx-auto max-w-7xl">
      <PageHeader
        icon={PackageIcon}
        title={t("الباقات")}
        description={t("باقات بالمدة (شهر، 3 شهور...) أو بعدد حصص (10 حصص، 12 تدريب خاص...)")}
        actions={
          <>
            <Button variant="outline" onClick={() => setGiftsOpen(true)}>
              <Gift />
              {t("اشتراكات الهدايا")}
            </Button>
            {hasPermission("packages", "create") ? (
              <Button onClick={() => setDraft(newPackage())}>
                <Plus />
                {t("باقة جديدة")}
              </Button>
            ) : null}
          </>
        }
      />

      {packages.length === 0 ? (
        <div className="surface">
          <EmptyState icon={PackageIcon} title={t("لا توجد باقات")} />
        </div>
      ) : (
        <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 2xl:grid-cols-4">
          {packages.map((pkg) => {
            const pack = isSessionPack(pkg);
            const paused = isPaused(pkg);
            return (
              <article
                key={pkg.id}
                data-testid="package-card"
                className={cn("surface flex flex-col gap-3 p-4", paused && "opacity-50")}
              >
                <div className="flex flex-wrap items-start justify-between gap-2">
                  {/* Isolated, so a name like "12 PT sessions" keeps its order on an Arabic page. */}
                  <h2 className="min-w-0 break-words font-semibold"><bdi>{pkg.name}</bdi></h2>
                  <div className="flex flex-wrap gap-1">
                    <span className={pack ? "chip-info" : "chip-muted"}>
                      {pack ? sessionsText(pkg.sessions) : t("بالمدة")}
                    </span>
                    {paused ? <span className="chip-warning">{t("موقوفة")}</span> : null}
                  </div>
                </div>
                <div className="num text-2xl font-bold text-primary">{formatMoney(pkg.price)}</div>
                <dl className="grid gap-1 text-sm">
                  <CardLine label={t("الصلاحية")} value={daysText(pkg.durationDays)} />
                  {pack ? <CardLine label={t("سعر الحصة")} value={formatMoney(sessionPrice(pkg.price, pkg.sessions))} /> : null}
                  <CardLine label={t("تجميد حتى")} value={daysText(freezeAllowance(pkg, settings.max_freeze_days))} />
                  <CardLine label={t("عضو")} value={formatNumber(membersOnPackage(members, pkg.id))} />
                </dl>
                {pkg.notes ? <p className="whitespace-pre-wrap break-words text-xs text-muted-foreground">{pkg.notes}</p> : null}
                {canEdit || canDelete ? (
                  <div className="mt-auto flex items-center gap-2 pt-1">
                    {canEdit ? (
                      <Button size="sm" variant="outline" className="flex-1" onClick={() => setDraft({ ...pkg })}>
                        <Pencil />
                        {t("تعديل")}
                      </Button>
                    ) : null}
                    {canDelete ? (
                      <Button size="icon-sm" variant="ghost" aria-label={t("حذف")} onClick={() => setDeleting(pkg)}>
                        <Trash2 className="text-destructive" />
                      </Button>
                    ) : null}
                  </div>
                ) : null}
              </article>
            );
          })}
        </div>
      )}

      <PackageDialog draft={draft} onClose={() => setDraft(null)} onSaved={reload} />
      <GiftCardsDialog open={giftsOpen} onClose={() => setGiftsOpen(false)} />

      <DeleteQuestion
        record={deleting}
        onClose={() => setDeleting(null)}
        title={(pkg) => t("حذف باقة {name}؟", { name: pkg.name })}
        description={() => t("الأعضاء المشتركين فيها هيتحولوا لاشتراك مخصص. الأفضل توقفها بدل الحذف.")}
        onConfirm={remove}
      />
    </div>
  );
}

function CardLine({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex items-center justify-between gap-2">
      <dt className="text-muted-foreground">{label}</dt>
      <dd className="num font-medium">{value}</dd>
    </div>
  );
}

function PackageDialog({
  draft, onClose, onSaved,
}: { draft: Package | null; onClose: () => void; onSaved: () => Promise<void> }) {
  return (
    <Dialog
      open={draft !== null}
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
    >
      <DialogContent className="max-h-[90vh] max-w-lg overflow-y-auto">
        {/* Mounted afresh for each opening, so nothing typed outlives a dismissal. */}
        {draft ? <PackageForm key={draft.id || "new"} initial={draft} onClose={onClose} onSaved={onSaved} /> : null}
      </DialogContent>
    </Dialog>
  );
}

function PackageForm({
  initial, onClose, onSaved,
}: { initial: Package; onClose: () => void; onSaved: () => Promise<void> }) {
  const [pkg, setPkg] = useState<Package>(initial);
  const [saving, setSaving] = useState(false);
  const editing = Boolean(initial.id);
  const pack = isSessionPack(pkg);
  const set = <K extends keyof Package>(key: K, value: Package[K]) => setPkg((current) => ({ ...current, [key]: value }));
  const setNumber = (key: "price" | "durationDays" | "sessions" | "maxFreezeDays") => (text: string) =>
    set(key, numberFromField(text));

  async function save() {
    if (!canSavePackage(pkg) || saving) return;
    setSaving(true);
    try {
      const record = packageToSave(pkg, Date.now());
      await invokeCommand(editing ? "update_package" : "add_package", { package: record });
      toast({ title: t("تم حفظ الباقة") });
      onClose();
      await onSaved();
    } catch (failure) {
      toast({ title: t("تعذر الحفظ"), description: failureMessage(failure), variant: "destructive" });
    } finally {
      setSaving(false);
    }
  }

  return (
    <form
      className="grid gap-4"
      data-testid="package-form"
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <DialogHeader>
        <DialogTitle>{editing ? t("تعديل باقة") : t("باقة جديدة")}</DialogTitle>
      </DialogHeader>

      <SegmentedControl
        className="grid w-full grid-cols-2"
        value={pack ? "sessions" : "duration"}
        onChange={(kind) => setPkg((current) => withKind(current, kind === "sessions"))}
        options={[
          { value: "duration", label: t("باقة بالمدة") },
          { value: "sessions", label: t("باقة بعدد حصص") },
        ]}
      />

      <div className="grid gap-1.5">
        <Label htmlFor="package-name">{t("اسم الباقة")}</Label>
        <Input id="package-name" autoFocus value={pkg.name} onChange={(e) => set("name", e.target.value)} />
      </div>

      <div className="grid grid-cols-2 gap-3">
        <div className="grid gap-1.5">
          <Label htmlFor="package-price">{t("السعر")}</Label>
          <Input id="package-price" type="number" dir="ltr" value={pkg.price ?? 0} onChange={(e) => setNumber("price")(e.target.value)} />
        </div>
        <div className="grid gap-1.5">
          <Label htmlFor="package-days">{pack ? t("الصلاحية (يوم)") : t("المدة (يوم)")}</Label>
          <Input
            id="package-days"
            type="number"
            dir="ltr"
            value={pkg.durationDays ?? 30}
            onChange={(e) => setNumber("durationDays")(e.target.value)}
          />
        </div>
      </div>

      {pack ? (
        <div className="grid gap-1.5">
          <Label htmlFor="package-sessions">{t("عدد الحصص")}</Label>
          <Input
            id="package-sessions"
            type="number"
            dir="ltr"
            min={1}
            value={pkg.sessions || 10}
            onChange={(e) => setNumber("sessions")(e.target.value)}
          />
        </div>
      ) : null}

      <div className="grid gap-1.5">
        <Label htmlFor="package-freeze">{t("أقصى تجميد (يوم)")}</Label>
        <Input
          id="package-freeze"
          type="number"
          dir="ltr"
          min={0}
          value={pkg.maxFreezeDays ?? 0}
          onChange={(e) => setNumber("maxFreezeDays")(e.target.value)}
        />
        <p className="text-xs text-muted-foreground">{t("0 = الافتراضي من الإعدادات")}</p>
      </div>

      {pack ? (
        <p className="rounded-xl bg-primary/5 p-3 text-xs text-muted-foreground ring-1 ring-inset ring-primary/15">
          {t("كل مرة العضو يسجل دخول بتتخصم حصة. لما الحصص تخلص الماسح هيرفض الدخول ويطلب تجديد.")}
        </p>
      ) : null}

      <Textarea
        aria-label={t("ملاحظات")}
        placeholder={t("ملاحظات")}
        value={pkg.notes ?? ""}
        onChange={(e) => set("notes", e.target.value)}
      />

      {editing ? (
        <label className="flex items-center justify-between gap-3 rounded-xl border p-3 text-sm">
          {t("متاحة للتسجيل")}
          <Switch
            aria-label={t("متاحة للتسجيل")}
            checked={pkg.active === 1}
            onCheckedChange={(on) => set("active", on ? 1 : 0)}
          />
        </label>
      ) : null}

      <DialogFooter>
        <Button type="submit" disabled={!canSavePackage(pkg) || saving}>{t("حفظ")}</Button>
      </DialogFooter>
    </form>
  );
}

// Discounts staff pick when registering or renewing a member: a percentage of
// the price or a fixed amount.
import { Gift, Pencil, Plus, Trash2 } from "lucide-react";
import { useState } from "react";
import { useData } from "../data/DataProvider";
import { failureText, invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { DeleteQuestion, PageHeader, Panel } from "../shared/components";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Switch } from "../shared/ui/controls";
import { Input, Label } from "../shared/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import { checkOfferForm, freshOfferForm, offerFormFrom, offerTypeLabel, offerValueText, type OfferForm, type OfferType } from "./plansLogic";
import type { Offer } from "./types";

export function OffersPage() {
  const { offers, reload } = useData();
  return (
    <div className="mx-auto max-w-7xl">
      <PageHeader
        icon={Gift}
        title={t("العروض")}
        description={t("خصومات بنسبة أو بمبلغ ثابت تختارها وقت تسجيل أو تجديد العضو")}
      />
      <OffersPanel offers={offers} onChanged={reload} />
    </div>
  );
}

/**
 * Create, edit and delete controls are shown to everyone who can open the page; the
 * commands check the offers permissions and a refusal ends in the failure notice.
 */
export function OffersPanel({ offers, onChanged }: { offers: readonly Offer[]; onChanged: () => unknown }) {
  const [form, setForm] = useState<OfferForm>(freshOfferForm);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [deleting, setDeleting] = useState<Offer | null>(null);
  // Looked up on every draw: when the offer goes from the list, the form creates instead.
  const editing = editingId === null ? undefined : offers.find((offer) => offer.id === editingId);
  const set = <K extends keyof OfferForm>(key: K, value: OfferForm[K]) => setForm((current) => ({ ...current, [key]: value }));

  function clear() {
    setForm(freshOfferForm());
    setEditingId(null);
  }

  async function save() {
    if (saving) return;
    const checked = checkOfferForm(form, editing, Date.now());
    if (!checked.ok) {
      toast({ title: t("خطأ"), description: checked.message, variant: "destructive" });
      return;
    }
    setSaving(true);
    try {
      await invokeCommand(editing ? "update_offer" : "add_offer", { offer: checked.offer });
      toast({ title: t("تم"), description: editing ? t("تم تحديث العرض") : t("تم إنشاء العرض") });
      clear();
      await onChanged();
    } catch (failure) {
      console.error("Saving the offer failed:", failure);
      toast({ title: t("فشل حفظ العرض"), description: failureText(failure), variant: "destructive" });
    } finally {
      setSaving(false);
    }
  }

  async function remove(offer: Offer) {
    try {
      await invokeCommand("delete_offer", { id: offer.id });
      toast({ title: t("تم"), description: t("تم حذف العرض") });
      await onChanged();
    } catch (failure) {
      console.error("Deleting the offer failed:", failure);
      toast({ title: t("فشل حذف العرض"), description: failureText(failure), variant: "destructive" });
    }
  }

  return (
    <div className="grid items-start gap-4 lg:grid-cols-[340px_minmax(0,1fr)]">
      <Panel
        title={editing ? t("تعديل عرض") : t("إنشاء عرض")}
        actions={
          <Button size="sm" variant="outline" onClick={clear}>
            <Plus />
            {t("جديد")}
          </Button>
        }
      >
        <form
          className="grid gap-4"
          data-testid="offer-form"
          onSubmit={(event) => {
            event.preventDefault();
            void save();
          }}
        >
          <div className="grid gap-1.5">
            <Label htmlFor="offer-name">{t("الاسم")}</Label>
            <Input id="offer-name" value={form.name} onChange={(e) => set("name", e.target.value)} />
          </div>
          <div className="grid gap-1.5">
            <Label htmlFor="offer-type">{t("النوع")}</Label>
            <Select value={form.type} onValueChange={(type) => set("type", type as OfferType)}>
              <SelectTrigger id="offer-type">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value="percent">{t("نسبة %")}</SelectItem>
                <SelectItem value="fixed">{t("مبلغ ثابت")}</SelectItem>
              </SelectContent>
            </Select>
          </div>
          <div className="grid gap-1.5">
            <Label htmlFor="offer-value">{form.type === "percent" ? t("القيمة (%)") : t("القيمة")}</Label>
            <Input id="offer-value" type="number" dir="ltr" value={form.value} onChange={(e) => set("value", e.target.value)} />
          </div>
          <label className="flex items-center justify-between gap-3 rounded-xl border p-3">
            <span>
              <span className="block text-sm">{t("تفعيل العرض")}</span>
              <span className="block text-[11px] text-muted-foreground">{t("يمكن إيقافه مؤقتاً")}</span>
            </span>
            <Switch aria-label={t("تفعيل العرض")} checked={form.active} onCheckedChange={(on) => set("active", on)} />
          </label>
          <Button type="submit" disabled={saving}>{editing ? t("حفظ التعديل") : t("إنشاء العرض")}</Button>
        </form>
      </Panel>

      <Panel title={t("العروض")} bodyClassName="overflow-x-auto">
        <table className="w-full text-sm" data-testid="offers-table">
          <thead>
            <tr className="border-b text-xs text-muted-foreground">
              <th className="px-4 py-3 text-start font-medium">{t("الاسم")}</th>
              <th className="px-4 py-3 text-start font-medium">{t("النوع")}</th>
              <th className="px-4 py-3 text-start font-medium">{t("القيمة")}</th>
              <th className="px-4 py-3 text-start font-medium">{t("الحالة")}</th>
              <th className="px-4 py-3 text-start font-medium">{t("إجراءات")}</th>
            </tr>
          </thead>
          <tbody>
            {offers.length === 0 ? (
              <tr>
                <td colSpan={5} className="px-4 py-10 text-center text-muted-foreground">{t("لا توجد عروض حالياً")}</td>
              </tr>
            ) : (
              offers.map((offer) => (
                <tr key={offer.id} className="border-b last:border-b-0" data-testid="offer-row">
                  <td className="px-4 py-3 font-medium"><bdi>{offer.name}</bdi></td>
                  <td className="px-4 py-3">{offerTypeLabel(offer.offerType)}</td>
                  <td className="num px-4 py-3" dir="ltr">{offerValueText(offer)}</td>
                  <td className="px-4 py-3">
                    <span className={offer.active ? "chip-success" : "chip-danger"}>
                      {offer.active ? t("نشط") : t("متوقف")}
                    </span>
                  </td>
                  <td className="px-4 py-3">
                    <div className="flex gap-1">
                      <Button
                        size="icon-sm"
                        variant="ghost"
                        aria-label={t("تعديل")}
                        onClick={() => {
                          setForm(offerFormFrom(offer));
                          setEditingId(offer.id);
                        }}
                      >
                        <Pencil />
                      </Button>
                      <Button size="icon-sm" variant="ghost" aria-label={t("حذف")} onClick={() => setDeleting(offer)}>
                        <Trash2 className="text-destructive" />
                      </Button>
                    </div>
                  </td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </Panel>

      <DeleteQuestion
        record={deleting}
        onClose={() => setDeleting(null)}
        title={(offer) => t("حذف العرض «{name}»؟", { name: offer.name })}
        description={() => t("الأعضاء اللي عليهم العرض ده هيفضل اشتراكهم زي ما هو، بس العرض هيتشال من بياناتهم. الأفضل توقفه بدل الحذف.")}
        onConfirm={remove}
      />
    </div>
  );
}

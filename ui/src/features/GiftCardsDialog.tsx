// Gift subscriptions: the cards sold so far, and the sale of a new one, printed at once.
import { ArrowRight, Copy, Gift as GiftIcon, Plus, Printer } from "lucide-react";
import { useEffect, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { isOnSale } from "../members/memberFormLogic";
import { openWhatsAppChat } from "../messaging/chat";
import { EmptyState, FormDialog, useAppDisplayName, WhatsAppIcon } from "../shared/components";
import { formatDate, formatMoney, paymentMethodLabels } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Field, Input, Textarea } from "../shared/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import { logoSrc } from "../theme/branding";
import { useBranding } from "../theme/BrandingProvider";
import { ChoiceField } from "./ChoiceField";
import {
  canCreateGift, emptyGiftForm, giftPaymentMethods, giftRequest, giftWhatsAppText, printGiftCard, type GiftCardBrand,
  type GiftForm,
} from "./giftCards";
import { showFailure } from "./notify";
import type { Gift } from "./types";

export function GiftCardsDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  return (
    <FormDialog open={open} onClose={onClose} testId="gift-cards" className="max-w-2xl">
      <GiftCardsBody />
    </FormDialog>
  );
}

function useGiftBrand(): GiftCardBrand {
  const { settings } = useData();
  const { shown } = useBranding();
  const clubName = useAppDisplayName(settings.zarvo_name);
  return { clubName, logo: logoSrc(shown), primary: shown.primary };
}

function GiftCardsBody() {
  const brand = useGiftBrand();
  const [gifts, setGifts] = useState<Gift[]>([]);
  const [form, setForm] = useState<GiftForm | null>(null);

  const load = async () => {
    try {
      setGifts(await invokeCommand<Gift[]>("get_gifts"));
    } catch {
      // The list is a convenience beside the sale: without it the dialog still sells.
      setGifts([]);
    }
  };

  useEffect(() => {
    void load();
  }, []);

  return (
    <>
      <DialogHeader>
        <DialogTitle className="flex items-center gap-2">
          <GiftIcon className="h-5 w-5 text-primary" />
          {t("اشتراكات الهدايا")}
        </DialogTitle>
        <DialogDescription>
          {t("حد يشتري اشتراك هدية لصاحبه — بياخد كارت مطبوع عليه كود، واللي هياخد الهدية يكتب الكود وهو بيسجل")}
        </DialogDescription>
      </DialogHeader>
      {form ? (
        <GiftSaleForm
          form={form}
          setForm={setForm}
          onBack={() => setForm(null)}
          onCreated={(gift) => {
            setForm(null);
            void load();
            printGiftCard(gift, brand);
          }}
        />
      ) : (
        <GiftList gifts={gifts} brand={brand} onNew={() => setForm(emptyGiftForm())} />
      )}
    </>
  );
}

function GiftList({ gifts, brand, onNew }: { gifts: Gift[]; brand: GiftCardBrand; onNew: () => void }) {
  const { hasPermission } = useAuth();
  // A sale is booked into the cashbox for the new member to be: either right allows it.
  const canSell = hasPermission("members", "create") || hasPermission("cashbox", "create");
  const { wa } = useData();
  const [copied, setCopied] = useState<string | null>(null);

  const copy = async (code: string) => {
    try {
      await navigator.clipboard.writeText(code);
      setCopied(code);
    } catch {
      // A clipboard the page may not use leaves the code on screen to copy by hand.
    }
  };

  return (
    <div className="grid gap-3">
      {canSell ? (
        <div>
          <Button onClick={onNew}>
            <Plus />
            {t("كارت هدية جديد")}
          </Button>
        </div>
      ) : null}
      {gifts.length === 0 ? (
        <EmptyState icon={GiftIcon} title={t("لسه مفيش هدايا")} description={t("فكرة حلوة للمناسبات والأعياد")} />
      ) : (
        <ul className="grid max-h-[55vh] gap-2 overflow-y-auto" data-testid="gift-list">
          {gifts.map((gift) => (
            <li key={gift.code} className="grid gap-2 rounded-xl border p-3" data-testid="gift-row">
              <div className="flex flex-wrap items-start justify-between gap-2">
                <div className="min-w-0">
                  <div className="truncate font-semibold">{gift.recipientName}</div>
                  <div className="text-xs text-muted-foreground">{t("من {buyerName}", { buyerName: gift.buyerName })}</div>
                </div>
                {gift.status === "redeemed" ? (
                  <span className="chip-muted">{t("اتستخدم")}</span>
                ) : (
                  <span className="chip-success">{t("صالح لحد {v0}", { v0: formatDate(gift.expiresAt) })}</span>
                )}
              </div>
              <div className="flex flex-wrap items-center gap-x-4 gap-y-1 text-sm">
                <code dir="ltr" className="font-mono font-semibold" data-testid="gift-code">{gift.code}</code>
                <span className="text-muted-foreground">{gift.packageName ?? "—"}</span>
                <span className="num">{formatMoney(gift.amount)}</span>
              </div>
              <div className="flex flex-wrap gap-2">
                <Button size="sm" variant="outline" onClick={() => void copy(gift.code)}>
                  <Copy />
                  {copied === gift.code ? t("اتنسخ") : t("نسخ الكود")}
                </Button>
                <Button size="sm" variant="outline" onClick={() => printGiftCard(gift, brand)}>
                  <Printer />
                  {t("طباعة")}
                </Button>
                {gift.status === "active" && gift.recipientPhone ? (
                  <Button
                    size="sm"
                    variant="whatsapp"
                    onClick={() => void openWhatsAppChat(gift.recipientPhone ?? "", giftWhatsAppText(gift, brand.clubName), wa)}
                  >
                    <WhatsAppIcon />
                    {t("إرسال")}
                  </Button>
                ) : null}
              </div>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function GiftSaleForm({
  form, setForm, onBack, onCreated,
}: { form: GiftForm; setForm: (form: GiftForm) => void; onBack: () => void; onCreated: (gift: Gift) => void }) {
  const { packages } = useData();
  const [busy, setBusy] = useState(false);
  const set = <K extends keyof GiftForm>(key: K, value: GiftForm[K]) => setForm({ ...form, [key]: value });
  const onSale = packages.filter(isOnSale);

  async function create() {
    setBusy(true);
    try {
      const gift = await invokeCommand<Gift>("create_gift", giftRequest(form));
      toast({ title: t("تم عمل كارت الهدية ✅"), description: gift.code });
      onCreated(gift);
    } catch (failure) {
      showFailure(failure);
    } finally {
      setBusy(false);
    }
  }

  const text = (key: "buyerName" | "buyerPhone" | "recipientName" | "recipientPhone", label: string, ltr = false) => (
    <Field label={label} htmlFor={`gift-${key}`}>
      <Input
        id={`gift-${key}`}
        type={key.endsWith("Phone") ? "tel" : undefined}
        dir={ltr ? "ltr" : undefined}
        value={form[key]}
        onChange={(e) => set(key, e.target.value)}
      />
    </Field>
  );

  return (
    <div className="grid gap-3" data-testid="gift-form">
      <Field label={t("الباقة")}>
        <Select
          value={form.packageId ?? ""}
          onValueChange={(id) => {
            const chosen = packages.find((pkg) => pkg.id === id);
            setForm({ ...form, packageId: id, amount: chosen ? String(chosen.price) : form.amount });
          }}
        >
          <SelectTrigger aria-label={t("الباقة")}>
            <SelectValue placeholder={t("اختار الباقة")} />
          </SelectTrigger>
          <SelectContent>
            {onSale.map((pkg) => (
              <SelectItem key={pkg.id} value={pkg.id}>
                {`${pkg.name} — ${formatMoney(pkg.price)}`}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      </Field>
      <div className="grid gap-3 sm:grid-cols-2">
        {text("buyerName", t("اسم المشتري"))}
        {text("buyerPhone", t("موبايل المشتري"), true)}
        {text("recipientName", t("اسم اللي هياخد الهدية"))}
        {text("recipientPhone", t("موبايله (اختياري)"), true)}
      </div>
      <Field label={t("رسالة على الكارت")} htmlFor="gift-message">
        <Textarea
          id="gift-message"
          rows={2}
          className="min-h-0"
          placeholder={t("مناسبة سعيدة — يلا نبدأ سوا 💪")}
          value={form.message}
          onChange={(e) => set("message", e.target.value)}
        />
      </Field>
      <div className="grid gap-3 sm:grid-cols-2">
        <Field label={t("المبلغ")} htmlFor="gift-amount">
          <Input id="gift-amount" type="number" min={0} dir="ltr" className="num" value={form.amount} onChange={(e) => set("amount", e.target.value)} />
        </Field>
        <ChoiceField
          label={t("الدفع")}
          value={form.method}
          onChange={(method) => set("method", method)}
          options={giftPaymentMethods.map((key) => ({ value: key, label: paymentMethodLabels[key] }))}
        />
      </div>
      <DialogFooter className="gap-2">
        <Button disabled={!canCreateGift(form) || busy} onClick={() => void create()}>
          <Printer />
          {t("اعمل الكارت واطبعه")}
        </Button>
        <Button variant="outline" onClick={onBack}>
          <ArrowRight className="ltr:rotate-180" />
          {t("رجوع")}
        </Button>
      </DialogFooter>
    </div>
  );
}

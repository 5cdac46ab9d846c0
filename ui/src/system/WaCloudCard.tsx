// The WhatsApp Cloud API card: the send mode and daily auto-send (stored with
// the other settings) and the connection details (stored by their own command).
import { LoaderCircle, Send } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { failureText, invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { loadWaConfig, resetWaConfigCache, verifyCloudConnection } from "../messaging/cloud";
import { Panel, SegmentedControl } from "../shared/components";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Input, Label } from "../shared/ui/input";
import { SwitchRow, type Binding } from "./settingsFields";
import { canSaveWaConfig, emptyWaConfig, type WaConfigForm, type WaConfigView } from "./settingsLogic";

const BUSINESS_MANAGER = "business.facebook.com";

export function WaCloudCard({ binding }: { binding: Binding }) {
  const [form, setForm] = useState<WaConfigForm>(emptyWaConfig);
  const [tokenSet, setTokenSet] = useState(false);
  const [tokenLast4, setTokenLast4] = useState("");
  const [busy, setBusy] = useState(false);
  // A field the user typed in before the stored details arrived keeps what was typed.
  const edited = useRef(new Set<keyof WaConfigForm>());
  const canEdit = !binding.disabled;

  useEffect(() => {
    let live = true;
    loadWaConfig(true)
      .then((stored: WaConfigView) => {
        if (!live) return;
        const loaded: WaConfigForm = {
          phoneNumberId: stored.phoneNumberId, token: "", templateName: stored.templateName,
          templateLang: stored.templateLang || "ar",
        };
        setForm((current) => {
          const next = { ...loaded };
          for (const key of edited.current) next[key] = current[key];
          return next;
        });
        setTokenSet(stored.tokenSet);
        setTokenLast4(stored.tokenLast4);
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);

  const mode = binding.values.wa_api_mode === "cloud" ? "cloud" : "manual";
  const set = (key: keyof WaConfigForm, value: string) => {
    edited.current.add(key);
    setForm((current) => ({ ...current, [key]: value }));
  };

  async function saveAndTest() {
    setBusy(true);
    try {
      try {
        await invokeCommand("save_wa_config", { config: form });
      } catch (failure) {
        toast({ title: t("تعذر الحفظ"), description: failureText(failure), variant: "destructive" });
        return;
      }
      if (form.token.trim() !== "") {
        setTokenSet(true);
        setTokenLast4(form.token.trim().slice(-4));
      }
      resetWaConfigCache();
      try {
        // The back end tests the stored details, so a token kept from before is tested too.
        const answer = await verifyCloudConnection();
        toast({
          title: t("اتصل بواتساب بنجاح ✅"),
          description: `${answer.verified_name ?? ""} ${answer.display_phone_number ?? ""}`,
        });
      } catch (failure) {
        toast({ title: t("اتحفظ بس الاتصال فشل"), description: failureText(failure), variant: "destructive" });
      }
    } finally {
      setBusy(false);
    }
  }

  return (
    <Panel title={t("واتساب بيبعت لوحده (يحتاج إنترنت)")} className="lg:col-span-2">
      <div className="grid gap-6 lg:grid-cols-2">
        <div className="grid content-start gap-3">
          <SegmentedControl
            value={mode}
            onChange={(value) => binding.set("wa_api_mode", value)}
            options={[
              { value: "manual", label: t("عادي — بيفتح الشات وانت تبعت") },
              { value: "cloud", label: t("تلقائي 100% — WhatsApp Cloud API") },
            ]}
          />
          <SwitchRow
            title={t('ابعت "رسائل النهارده" لوحدها كل يوم')}
            detail={t("تذكير التجديد، الحصص، الغياب، أعياد الميلاد… أول ما البرنامج يفتح (مرة في اليوم)")}
            checked={binding.values.auto_whatsapp_daily === "1"}
            disabled={!canEdit || mode !== "cloud"}
            onChange={(on) => binding.set("auto_whatsapp_daily", on ? "1" : "0")}
            testId="auto-wa-switch"
          />
          <div className="rounded-xl border border-dashed p-3 text-xs leading-relaxed text-muted-foreground">
            <div className="mb-1 font-semibold text-foreground">{t("إزاي تفعّله؟")}</div>
            {t("1) اعمل حساب على")} <span dir="ltr" className="num">{BUSINESS_MANAGER}</span>{" "}
            {t("وضيف WhatsApp. 2) من WhatsApp ← API Setup خد")} <b dir="ltr">Phone number ID</b> {t("و")}{" "}
            <b dir="ltr">Access Token</b> {t("(دائم). 3) اعمل قالب رسالة (Template) فيه متغير واحد")}{" "}
            <span dir="ltr" className="num">{"{{1}}"}</span>{" "}
            {t('واعتمده — بيتبعت للأعضاء اللي ما كلموكش آخر 24 ساعة. 4) احفظ هنا ودوس "حفظ واختبار".')}
          </div>
        </div>
        <div className="grid content-start gap-3">
          <div className="grid gap-1.5">
            <Label htmlFor="wa-phone-id">Phone number ID</Label>
            <Input id="wa-phone-id" asciiDigits dir="ltr" disabled={!canEdit} value={form.phoneNumberId} onChange={(e) => set("phoneNumberId", e.target.value)} />
          </div>
          <div className="grid gap-1.5">
            <Label htmlFor="wa-token">Access Token</Label>
            <Input
              id="wa-token"
              dir="ltr"
              type="password"
              autoComplete="off"
              disabled={!canEdit}
              value={form.token}
              placeholder={tokenSet ? t("سيبه فاضي عشان يفضل المحفوظ") : undefined}
              onChange={(e) => set("token", e.target.value)}
            />
            {tokenSet ? (
              <p className="text-[11px] text-muted-foreground" data-testid="wa-token-saved">
                {t("التوكن محفوظ (…{last4})", { last4: tokenLast4 })}
              </p>
            ) : null}
          </div>
          <div className="grid grid-cols-[1fr_6rem] gap-3">
            <div className="grid gap-1.5">
              <Label htmlFor="wa-template">{t("اسم القالب المعتمد")}</Label>
              <Input id="wa-template" dir="ltr" disabled={!canEdit} placeholder="zarvo_message" value={form.templateName} onChange={(e) => set("templateName", e.target.value)} />
            </div>
            <div className="grid gap-1.5">
              <Label htmlFor="wa-template-lang">{t("اللغة")}</Label>
              <Input id="wa-template-lang" dir="ltr" disabled={!canEdit} value={form.templateLang} onChange={(e) => set("templateLang", e.target.value)} />
            </div>
          </div>
          <Button disabled={!canEdit || busy || !canSaveWaConfig(form, tokenSet)} onClick={() => void saveAndTest()}>
            {busy ? <LoaderCircle className="animate-spin" /> : <Send />}
            {t("حفظ واختبار الاتصال")}
          </Button>
          <p className="text-[11px] text-muted-foreground">
            {t("بيانات الربط بتتحفظ على الجهاز ده بس. لو النت قطع، البرنامج بيرجع للطريقة العادية.")}
          </p>
        </div>
      </div>
    </Panel>
  );
}

// The club's general settings, the interface language, WhatsApp and backups.
import { DatabaseBackup, Save, Settings } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { failureText, invokeCommand } from "../lib/commands";
import { applyLanguage, getLanguage, languageOptions, normalizeLanguage, t } from "../lib/i18n";
import { seasonModeOptions } from "../frame/season";
import { openWhatsAppChat } from "../messaging/chat";
import { PageHeader, Panel, SegmentedControl } from "../shared/components";
import { toast } from "../shared/toast";
import { BrandingEditor } from "../theme/BrandingEditor";
import { Button } from "../shared/ui/button";
import { Input } from "../shared/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import { SettingField, SwitchRow, type Binding } from "./settingsFields";
import { asWhatsAppMode, startingValues, valuesToSave, type SettingsValues } from "./settingsLogic";
import { WaCloudCard } from "./WaCloudCard";

interface SystemInfo {
  dbPath: string;
  backupDir: string;
  lastBackup: string;
  version: string;
}

export function SettingsPage() {
  const { hasPermission, isSuperAdmin } = useAuth();
  const { settings, reloadSettings } = useData();
  const canEdit = hasPermission("settings", "edit");
  const [values, setValues] = useState<SettingsValues>(() => startingValues(settings));
  const [systemInfo, setSystemInfo] = useState<SystemInfo | null>(null);
  const [testNumber, setTestNumber] = useState("");
  const [saving, setSaving] = useState(false);

  // Every new read of the stored settings resets the form, discarding unsaved edits. A read that
  // brings the same settings (the session check when the window regains focus) leaves them be.
  const settingsText = JSON.stringify(settings);
  useEffect(() => setValues(startingValues(JSON.parse(settingsText) as SettingsValues)), [settingsText]);

  const loadSystemInfo = useCallback(() => {
    invokeCommand<SystemInfo>("get_system_info").then(setSystemInfo).catch(() => {});
  }, []);

  useEffect(() => loadSystemInfo(), [loadSystemInfo]);

  const binding: Binding = {
    values,
    disabled: !canEdit,
    set: (key, value) => setValues((current) => ({ ...current, [key]: value })),
  };

  async function save() {
    setSaving(true);
    try {
      await invokeCommand("save_settings", { values: valuesToSave(values) });
      await reloadSettings();
      toast({ title: t("تم حفظ الإعدادات ✅") });
    } catch (failure) {
      toast({ title: t("تعذر الحفظ"), description: failureText(failure), variant: "destructive" });
    } finally {
      setSaving(false);
    }
  }

  async function chooseLanguage(choice: string) {
    const language = normalizeLanguage(choice);
    if (!canEdit || !language || language === getLanguage()) return;
    try {
      await invokeCommand("set_language", { lang: language });
    } catch (failure) {
      toast({ title: t("تعذر الحفظ"), description: failureText(failure), variant: "destructive" });
      return;
    }
    applyLanguage(language);
    const url = new URL(window.location.href);
    url.searchParams.delete("lang");
    window.location.replace(url.toString());
  }

  async function sendTest() {
    const clubName = values.zarvo_name || t("الزارفو");
    // The options as the form shows them, so a mode or code can be tried before it is saved.
    const opened = await openWhatsAppChat(testNumber, t("رسالة تجربة من {v0} ✅", { v0: clubName }), {
      countryCode: values.country_code || "20",
      mode: asWhatsAppMode(values.whatsapp_mode),
    });
    // A chat that did not open has been told already, with what to do instead.
    if (opened) toast({ title: t("تم فتح واتساب"), description: t("اضغط إرسال داخل واتساب") });
  }

  async function backupNow() {
    try {
      const path = await invokeCommand<string>("backup_now");
      toast({ title: t("تم عمل نسخة احتياطية"), description: <span dir="ltr">{path}</span> });
      loadSystemInfo();
    } catch (failure) {
      toast({ title: t("تعذر النسخ"), description: failureText(failure), variant: "destructive" });
    }
  }

  const seasonMode = values.season_mode || "auto";
  const seasonOptions = seasonModeOptions();

  return (
    <div className="mx-auto max-w-6xl">
      <PageHeader
        icon={Settings}
        title={t("الإعدادات")}
        description={t("بيانات الصالة والواتساب والمالية والنسخ الاحتياطي")}
        actions={
          canEdit ? (
            <Button disabled={saving} onClick={() => void save()}>
              <Save />
              {t("حفظ الإعدادات")}
            </Button>
          ) : null
        }
      />
      <div className="grid gap-4 lg:grid-cols-2">
        {/* The editor needs the whole row as soon as the grid has two columns. */}
        {isSuperAdmin ? (
          <div className="lg:col-span-2">
            <BrandingEditor />
          </div>
        ) : null}
        <Panel title={t("لغة البرنامج")}>
          <SegmentedControl
            className="grid w-full grid-cols-2"
            value={getLanguage()}
            onChange={(choice) => void chooseLanguage(choice)}
            options={languageOptions.map((option) => ({ value: option.value, label: option.label }))}
          />
          <p className="mt-2 text-[11px] leading-relaxed text-muted-foreground">
            {t("بتتطبق على كل المستخدمين على الجهاز ده — البرنامج هيعيد التحميل باللغة الجديدة. الرسائل الجاهزة في واتساب بتتغير معاها لو ما اتعدلتش.")}
          </p>
        </Panel>

        <Panel title={t("بيانات الصالة")}>
          <div className="grid gap-3 sm:grid-cols-2">
            <SettingField binding={binding} settingKey="zarvo_name" label={t("اسم الصالة (يظهر في الرسائل والإيصالات)")} />
            <SettingField binding={binding} settingKey="zarvo_phone" label={t("رقم التواصل")} ltr />
            <SettingField binding={binding} settingKey="zarvo_address" label={t("العنوان")} />
            <SettingField binding={binding} settingKey="currency" label={t("العملة")} />
            <SettingField binding={binding} settingKey="receipt_footer" label={t("نص أسفل الإيصال")} placeholder={t("شكرًا لزيارتكم 💪")} wide />
          </div>
        </Panel>

        <Panel title={t("واتساب")}>
          <div className="grid gap-3 sm:grid-cols-2">
            <div className="grid gap-1.5 sm:col-span-2">
              <span className="text-sm font-medium">{t("طريقة الفتح")}</span>
              <SegmentedControl
                value={asWhatsAppMode(values.whatsapp_mode)}
                // A viewer may flip it too; only a save stores it.
                onChange={(mode) => binding.set("whatsapp_mode", mode)}
                options={[
                  { value: "app", label: t("تطبيق واتساب على الجهاز") },
                  { value: "web", label: t("واتساب ويب") },
                  { value: "wame", label: t("رابط wa.me") },
                ]}
              />
            </div>
            <SettingField
              binding={binding}
              settingKey="owner_phone"
              type="tel"
              label={t("رقم واتساب المالك (لتقرير آخر اليوم)")}
              hint={t("التقرير بيتجهز لوحده: الحضور، الإيرادات، المصروفات، فرق الخزنة")}
              ltr
            />
            <SettingField binding={binding} settingKey="owner_report_time" label={t("فكّرني أبعت التقرير الساعة")} type="time" fallback="22:00" />
            <SettingField
              binding={binding}
              settingKey="country_code"
              type="tel"
              label={t("كود الدولة")}
              hint={t("مصر = 20 — الأرقام اللي بتبدأ بـ 0 بتتحول تلقائيًا (010 → 2010)")}
              ltr
            />
            <div className="flex items-end gap-2 sm:col-span-2">
              <Input
                type="tel"
                dir={testNumber ? "ltr" : undefined}
                value={testNumber}
                placeholder={t("جرب على رقمك 01xxxxxxxxx")}
                onChange={(e) => setTestNumber(e.target.value)}
              />
              <Button variant="whatsapp" disabled={testNumber === ""} onClick={() => void sendTest()}>
                {t("تجربة")}
              </Button>
            </div>
          </div>
        </Panel>

        <Panel title={t("الاشتراكات والحضور")}>
          <div className="grid gap-3 sm:grid-cols-2">
            <SettingField binding={binding} settingKey="qr_card_fee" type="number" label={t("رسوم كارت العضوية")} />
            <SettingField binding={binding} settingKey="day_pass_price" type="number" label={t("سعر الحصة اليومية (زائر)")} />
            <SettingField
              binding={binding}
              settingKey="checkin_cooldown_min"
              type="number"
              label={t("منع تكرار الحضور خلال (دقيقة)")}
              hint={t("لو العضو مسح الكارت مرتين ورا بعض مش هيتحسب مرتين")}
            />
            <SettingField
              binding={binding}
              settingKey="at_risk_days"
              type="number"
              label={t("اعتبار العضو غائب بعد (يوم)")}
              hint={t("يظهر في قائمة المهددين بالانقطاع")}
            />
            <SettingField
              binding={binding}
              settingKey="max_freeze_days"
              type="number"
              label={t("أقصى أيام تجميد افتراضي")}
              hint={t("لكل اشتراك — ممكن تغيّره لكل باقة من صفحة الباقات")}
            />
            <SettingField
              binding={binding}
              settingKey="referral_reward_days"
              type="number"
              label={t('هدية "هات صاحبك" (أيام مجانية)')}
              hint={t("العضو اللي يرشّح حد ويشترك ياخد الأيام دي تلقائيًا — 0 = إيقاف")}
            />
            <SettingField
              binding={binding}
              settingKey="streak_min_visits"
              type="number"
              label={t("زيارات في الأسبوع عشان السلسلة تكمل")}
              hint={t("من 1 لـ 7 — الافتراضي 2")}
            />
            <SettingField
              binding={binding}
              settingKey="low_sessions_alert"
              type="number"
              label={t("تنبيه لما الحصص المتبقية توصل")}
              hint={t("للباقات بعدد حصص")}
            />
            <SettingField binding={binding} settingKey="kiosk_message" label={t("رسالة شاشة الكشك")} placeholder={t("امسح الكارت للدخول")} wide />
          </div>
        </Panel>

        <Panel title={t("المالية والمتجر")}>
          <div className="grid gap-3 sm:grid-cols-2">
            <SettingField
              binding={binding}
              settingKey="monthly_target"
              type="number"
              label={t("هدف الإيراد الشهري")}
              hint={t("يظهر في لوحة التحكم مع توقع الإيراد بنهاية الشهر")}
              wide
            />
            <SettingField binding={binding} settingKey="tax_percent" type="number" label={t("نسبة الضريبة على المتجر %")} />
            <SettingField binding={binding} settingKey="loyalty_points_per_100_currency" type="number" label={t("نقاط الولاء لكل 100 جنيه شراء")} />
            <SettingField binding={binding} settingKey="loyalty_points_per_currency_unit" type="number" label={t("عدد النقاط = 1 جنيه خصم")} />
            <SettingField binding={binding} settingKey="expense_categories" label={t("بنود المصروفات (افصل بفاصلة)")} rows={2} wide />
          </div>
        </Panel>

        <Panel title={t("الزحمة والمواسم")}>
          <div className="grid gap-3 sm:grid-cols-2">
            <SettingField binding={binding} settingKey="zarvo_capacity" type="number" label={t("سعة الصالة (أقصى عدد مريح)")} fallback="60" />
            <SettingField
              binding={binding}
              settingKey="avg_stay_min"
              type="number"
              label={t("متوسط مدة التمرين (دقيقة)")}
              hint={t('بيتحسب منها "مين لسه جوه" في مؤشر الزحمة')}
              fallback="90"
            />
            <SettingField binding={binding} settingKey="opening_hours" label={t("مواعيد الصالة العادية")} placeholder={t("من 7 الصبح لـ 12 بالليل")} wide />
            <div className="grid content-start gap-1.5">
              <span className="text-sm font-medium">{t("وضع المواسم")}</span>
              <Select value={seasonMode} disabled={!canEdit} onValueChange={(mode) => binding.set("season_mode", mode)}>
                <SelectTrigger aria-label={t("وضع المواسم")}>
                  <SelectValue />
                </SelectTrigger>
                <SelectContent>
                  {seasonOptions.map((option) => (
                    <SelectItem key={option.value} value={option.value}>{option.label}</SelectItem>
                  ))}
                  {seasonOptions.some((option) => option.value === seasonMode) ? null : <SelectItem value={seasonMode}>{seasonMode}</SelectItem>}
                </SelectContent>
              </Select>
            </div>
            <SettingField binding={binding} settingKey="season_hours" label={t("مواعيد الموسم (رمضان مثلًا)")} placeholder={t("بعد الفطار من 9 لـ 2 بالليل")} />
          </div>
          <p className="mt-3 text-[11px] leading-relaxed text-muted-foreground">
            {t("في الموسم بيظهر شريط تهنئة فوق، وشاشة الكشك بترحب بالأعضاء بتهنئة الموسم ومواعيده، وفي رسايل جاهزة للموسم في صفحة الواتساب.")}
          </p>
        </Panel>

        <Panel title={t("عقد الاشتراك")}>
          <SettingField
            binding={binding}
            settingKey="contract_terms"
            rows={7}
            hint={t("تقدر تستخدم: {v0} اسم العضو، {v1} اسم الزارفو، {v2} الباقة، {v3} تاريخ الانتهاء. العضو بيوقّع من ملفه ← المزيد ← عقد الاشتراك.", {
              v0: "{name}", v1: "{zarvo_name}", v2: "{package}", v3: "{end_date}",
            })}
          />
        </Panel>

        <WaCloudCard binding={binding} />

        <Panel title={t("النسخ الاحتياطي")} className="lg:col-span-2">
          <div className="grid gap-3">
            <SwitchRow
              title={t("نسخة احتياطية تلقائية يوميًا عند فتح البرنامج (يحتفظ بآخر 20 نسخة)")}
              checked={values.auto_backup !== "0"}
              disabled={!canEdit}
              onChange={(on) => binding.set("auto_backup", on ? "1" : "0")}
            />
            <div className="grid gap-1 text-sm" data-testid="backup-info">
              <div>
                <span className="text-muted-foreground">{t("قاعدة البيانات:")}</span>{" "}
                <span dir="ltr" className="font-mono text-xs">{systemInfo?.dbPath ?? ""}</span>
              </div>
              <div>
                <span className="text-muted-foreground">{t("مجلد النسخ:")}</span>{" "}
                <span dir="ltr" className="font-mono text-xs">{systemInfo?.backupDir ?? ""}</span>
                {systemInfo?.lastBackup ? (
                  <span className="ms-2 text-muted-foreground">{/* An isolated left-to-right run keeps the date's digits in order inside Arabic text. */}
                    {t("• آخر نسخة تلقائية: {lastBackup}", { lastBackup: `\u2066${systemInfo.lastBackup}\u2069` })}</span>
                ) : null}
              </div>
            </div>
            {canEdit ? (
              <div>
                <Button variant="outline" onClick={() => void backupNow()}>
                  <DatabaseBackup />
                  {t("نسخة احتياطية الآن")}
                </Button>
              </div>
            ) : null}
          </div>
        </Panel>
      </div>
    </div>
  );
}

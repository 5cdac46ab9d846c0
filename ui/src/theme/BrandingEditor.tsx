// The club's look for every computer: a working copy shown live across the whole
// application, stored only when "Save appearance" is pressed.
import { ImageUp, Moon, Palette, Save, Sun, Trash2, Type, Undo2 } from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useData } from "../data/DataProvider";
import { cn } from "../lib/cn";
import { failureText, invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { Panel, SegmentedControl } from "../shared/components";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Input, Label } from "../shared/ui/input";
import { Tip } from "../shared/ui/tooltip";
import {
  brandingDefaults, fitLogo, fontScaleOptions, fontTable, isBrandingDirty, isTextReadable, logoSrc,
  primarySwatches, radiusOptions, textColorSwatches, toBrandingSettings, type Branding,
} from "./branding";
import { useBranding } from "./BrandingProvider";
import { ColorSwatch, CustomColorPicker } from "./colorControls";

function Field({ label, children }: { label: ReactNode; children: ReactNode }) {
  return (
    <div className="grid content-start gap-2">
      <span className="text-sm font-medium">{label}</span>
      {children}
    </div>
  );
}

/** A segmented control over numeric choices, compared as decimal texts. */
function NumberChoice({
  label, value, options, onChange,
}: { label: string; value: number; options: ReadonlyArray<{ value: number; label: string }>; onChange: (value: number) => void }) {
  return (
    <Field label={label}>
      <SegmentedControl
        className="grid w-full grid-cols-2"
        value={String(value)}
        onChange={(choice) => onChange(Number(choice))}
        options={options.map((option) => ({ value: String(option.value), label: option.label }))}
      />
    </Field>
  );
}

export function BrandingEditor() {
  const { branding, setPreview, refresh } = useBranding();
  const { settings, reloadSettings } = useData();
  const [working, setWorking] = useState<Branding>(branding);
  const [saving, setSaving] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const dirty = isBrandingDirty(working, branding);
  const clubName = settings.zarvo_name ?? "";

  // A new saved branding (after a save's refresh) replaces the working copy.
  useEffect(() => setWorking(branding), [branding]);

  useEffect(() => setPreview(dirty ? working : null), [working, dirty, setPreview]);

  // Leaving the page drops the unsaved look from the screen.
  useEffect(() => () => setPreview(null), [setPreview]);

  const change = (fields: Partial<Branding>) => setWorking((current) => ({ ...current, ...fields }));

  async function chooseLogo(file: File | undefined) {
    if (!file) return;
    try {
      change({ logo: await fitLogo(file) });
    } catch (failure) {
      toast({ title: failureText(failure), variant: "destructive" });
    }
  }

  async function save() {
    setSaving(true);
    try {
      const values = toBrandingSettings(working);
      await invokeCommand("save_branding", { values });
      // The name given here is the club's name everywhere: the reports' and the cashbox's printed
      // headings, the receipts and the messages read it among the settings, which would otherwise
      // keep the old one. An empty name keeps the club's name as it is, and falls back to it.
      const name = values.brand_app_name;
      if (name !== "" && name !== clubName) {
        await invokeCommand("save_settings", { values: { zarvo_name: name } });
      }
      await Promise.all([refresh(), reloadSettings()]);
      toast({ title: t("تم حفظ المظهر ✅"), description: t("هيظهر لكل المستخدمين") });
    } catch (failure) {
      toast({ title: t("تعذر الحفظ"), description: failureText(failure), variant: "destructive" });
    } finally {
      setSaving(false);
    }
  }

  const previewName = working.appName || clubName || "Kestrum";
  const primary = working.primary.toLowerCase();
  const textColor = working.textColor.toLowerCase();

  return (
    <Panel
      title={t("المظهر والهوية")}
      icon={Palette}
      className="xl:col-span-2"
      actions={
        <div className="flex flex-wrap items-center justify-end gap-2">
          {dirty ? <span className="chip-warning" data-testid="branding-dirty">{t("معاينة — لسه ما اتحفظش")}</span> : null}
          <Tip label={t("رجوع للشكل الأصلي")}>
            <Button size="sm" variant="ghost" onClick={() => setWorking({ ...brandingDefaults })}>
              <Undo2 />
              {t("الافتراضي")}
            </Button>
          </Tip>
          {dirty ? (
            <Button size="sm" variant="outline" onClick={() => setWorking(branding)}>
              {t("إلغاء")}
            </Button>
          ) : null}
          <Button size="sm" disabled={!dirty || saving} onClick={() => void save()}>
            <Save />
            {t("حفظ المظهر")}
          </Button>
        </div>
      }
    >
      <div className="grid gap-6 lg:grid-cols-[1fr_320px]">
        <div className="grid content-start gap-5">
          <div className="flex flex-wrap items-center gap-4">
            <button
              type="button"
              aria-label={t("تغيير اللوجو")}
              onClick={() => fileInput.current?.click()}
              className="group relative flex h-28 w-28 items-center justify-center overflow-hidden rounded-2xl border-2 border-dashed bg-muted/30"
            >
              <img src={logoSrc(working)} alt="" className="h-24 w-24 object-contain" />
              <span className="absolute inset-0 flex flex-col items-center justify-center gap-1 bg-black/60 text-xs text-white opacity-0 transition-opacity group-hover:opacity-100">
                <ImageUp className="h-5 w-5" />
                {t("تغيير اللوجو")}
              </span>
            </button>
            <input
              ref={fileInput}
              type="file"
              accept="image/*"
              hidden
              data-testid="branding-logo-file"
              onChange={(event) => {
                const file = event.target.files?.[0];
                // Emptied at once, so the same file may be chosen again.
                event.target.value = "";
                void chooseLogo(file);
              }}
            />
            {working.logo ? (
              <Button size="sm" variant="destructive" onClick={() => change({ logo: "" })}>
                <Trash2 />
                {t("اللوجو الأصلي")}
              </Button>
            ) : null}
          </div>

          <div className="grid gap-4 sm:grid-cols-2">
            <div className="grid content-start gap-1.5">
              <Label htmlFor="brand-app-name">{t("اسم البرنامج")}</Label>
              <Input
                id="brand-app-name"
                maxLength={40}
                value={working.appName}
                placeholder={clubName || "Kestrum"}
                onChange={(event) => change({ appName: event.target.value })}
              />
              <p className="text-[11px] leading-relaxed text-muted-foreground">
                {t("يظهر في شاشة الدخول والقائمة الجانبية وشاشة الكشك وعنوان النافذة")}
              </p>
            </div>
            <div className="grid content-start gap-1.5">
              <Label htmlFor="brand-tagline">{t("الجملة تحت الاسم")}</Label>
              <Input
                id="brand-tagline"
                maxLength={60}
                value={working.tagline}
                placeholder={t("نظام إدارة الصالة")}
                onChange={(event) => change({ tagline: event.target.value })}
              />
            </div>
          </div>

          <Field label={t("اللون الأساسي")}>
            <div className="flex flex-wrap items-center gap-3" data-testid="primary-swatches">
              {primarySwatches.map((swatch) => (
                <ColorSwatch
                  key={swatch.color}
                  color={swatch.color}
                  tooltip={swatch.label}
                  active={primary === swatch.color}
                  onClick={() => change({ primary: swatch.color })}
                />
              ))}
              <CustomColorPicker value={working.primary} onChange={(color) => change({ primary: color })} />
            </div>
          </Field>

          <Field label={t("لون الخط")}>
            <div className="flex flex-wrap items-center gap-3" data-testid="text-swatches">
              <button
                type="button"
                aria-pressed={!working.textColor}
                onClick={() => change({ textColor: "" })}
                className={cn(
                  "h-9 rounded-full border px-4 text-xs font-medium transition-colors",
                  working.textColor ? "text-muted-foreground hover:text-foreground" : "border-primary bg-primary text-primary-foreground",
                )}
              >
                {t("تلقائي")}
              </button>
              {textColorSwatches.map((color) => (
                <ColorSwatch key={color} color={color} active={textColor === color} onClick={() => change({ textColor: color })} />
              ))}
              <CustomColorPicker value={working.textColor} onChange={(color) => change({ textColor: color })} label={t("لون الخط")} />
            </div>
            {isTextReadable(working.textColor, working.mode) ? null : (
              <p className="text-xs text-amber-500" data-testid="text-color-warning">
                {t("اللون ده مش واضح على الخلفية")} {working.mode === "dark" ? t("الغامقة") : t("الفاتحة")}{" "}
                {t("— البرنامج هيستخدم اللون التلقائي لحد ما تختار لون أوضح")}
              </p>
            )}
          </Field>

          <Field label={<span className="inline-flex items-center gap-1.5"><Type className="h-4 w-4" />{t("نوع الخط")}</span>}>
            <div className="grid grid-cols-2 gap-2 md:grid-cols-4">
              {fontTable.map((font) => (
                <button
                  key={font.key}
                  type="button"
                  aria-pressed={working.font === font.key}
                  onClick={() => change({ font: font.key })}
                  style={{ fontFamily: `"${font.family}", sans-serif` }}
                  className={cn(
                    "rounded-xl border p-3 text-start transition-colors",
                    working.font === font.key ? "border-primary bg-primary/10" : "hover:bg-accent",
                  )}
                >
                  <div className="text-lg font-bold">{t("أهلاً بيك 123")}</div>
                  <div className="mt-1 text-[11px] text-muted-foreground">{font.label} • {font.sample}</div>
                </button>
              ))}
            </div>
          </Field>

          <div className="grid gap-4 sm:grid-cols-3">
            <NumberChoice label={t("حجم الخط")} value={working.fontScale} options={fontScaleOptions} onChange={(fontScale) => change({ fontScale })} />
            <NumberChoice label={t("شكل الحواف")} value={working.radius} options={radiusOptions} onChange={(radius) => change({ radius })} />
            <Field label={t("الوضع الافتراضي")}>
              <SegmentedControl
                className="grid w-full grid-cols-2"
                value={working.mode}
                onChange={(mode) => change({ mode: mode === "light" ? "light" : "dark" })}
                options={[
                  { value: "dark", label: t("غامق") },
                  { value: "light", label: t("فاتح") },
                ]}
              />
            </Field>
          </div>

          <p className="text-[11px] leading-relaxed text-muted-foreground">
            {t("كل موظف يقدر يختار فاتح/غامق وحجم خط مريح ليه من قائمة حسابه (فوق على الشمال) — ده بيأثر على جهازه هو بس.")}
          </p>
        </div>

        <BrandingPreview branding={working} name={previewName} />
      </div>
    </Panel>
  );
}

function BrandingPreview({ branding, name }: { branding: Branding; name: string }) {
  const ModeIcon = branding.mode === "dark" ? Moon : Sun;
  return (
    <div className="grid content-start gap-2" data-testid="branding-preview">
      <span className="text-sm font-medium">{t("معاينة")}</span>
      <div className="overflow-hidden rounded-[var(--radius)] border bg-background shadow-lg shadow-black/10">
        <div className="flex items-center gap-2 border-b bg-sidebar p-3 text-sidebar-foreground">
          <img src={logoSrc(branding)} alt="" className="h-9 w-9 rounded-lg object-contain" />
          <div className="min-w-0 flex-1">
            <div className="truncate text-sm font-bold">{name}</div>
            {branding.tagline ? <div className="truncate text-[11px] text-muted-foreground">{branding.tagline}</div> : null}
          </div>
          <ModeIcon className="h-4 w-4 text-muted-foreground" />
        </div>
        <div className="grid gap-3 p-3">
          <span className="w-fit rounded-full bg-primary/10 px-3 py-1 text-xs font-medium text-[hsl(var(--primary-ink))]">
            {t("لوحة التحكم")}
          </span>
          <div className="surface p-3">
            <div className="text-xs text-muted-foreground">{t("إيراد اليوم")}</div>
            <div className="mt-1 flex items-center gap-2">
              <span className="num text-2xl font-bold tabular-nums">3,850</span>
              <span className="chip-success num">+24%</span>
            </div>
          </div>
          <p className="text-xs">{t("الأعضاء النشطين النهارده كتير — كمّل كده 💪")}</p>
          <div className="flex gap-2">
            <Button size="sm" tabIndex={-1}>{t("تجديد")}</Button>
            <Button size="sm" variant="outline" tabIndex={-1}>{t("إلغاء")}</Button>
          </div>
        </div>
      </div>
      <p className="text-[11px] leading-relaxed text-muted-foreground">
        {t('البرنامج كله بيتغير قدامك وانت بتختار — مفيش حاجة بتتحفظ غير لما تضغط "حفظ المظهر".')}
      </p>
    </div>
  );
}

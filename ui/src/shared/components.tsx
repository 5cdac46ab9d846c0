// The kit every screen is assembled from.
import {
  CalendarRange, ChevronDown, Inbox, Monitor, Moon, RotateCcw, Sun, TrendingDown, TrendingUp, TriangleAlert,
  type LucideIcon,
} from "lucide-react";
import {
  Component, useLayoutEffect, useRef, useState, type ErrorInfo, type ReactNode, type Ref,
} from "react";
import { Link } from "react-router";
import { cn } from "../lib/cn";
import { t, textDirection } from "../lib/i18n";
import { fontScaleOptions, logoSrc } from "../theme/branding";
import { useBranding } from "../theme/BrandingProvider";
import { DateField } from "./DateField";
import { customPeriod, formatNumber, periodPresets, shiftDays, toDateText, type Period } from "./format";
import { displayName, initials, trendFigure } from "./kitLogic";
import { AlertDialog, AlertDialogAction, AlertDialogCancel, AlertDialogContent, AlertDialogDescription, AlertDialogTitle } from "./ui/alert-dialog";
import { Button, buttonVariants } from "./ui/button";
import { Popover, PopoverContent, PopoverTrigger, Switch } from "./ui/controls";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "./ui/dialog";

export function useAppDisplayName(fallback?: string | null): string {
  const { shown } = useBranding();
  return displayName(shown.appName, fallback);
}

export function BrandLogo({ className }: { className?: string }) {
  const { shown } = useBranding();
  const [src, setSrc] = useState<string | null>(null);
  const address = src ?? logoSrc(shown);
  const alt = shown.appName ? t("شعار {appName}", { appName: shown.appName }) : t("شعار الزارفو");
  return (
    <img
      src={address}
      alt={alt}
      className={cn("object-contain", className)}
      onError={() => {
        // Falls back once; a failing built-in logo is left as it is.
        if (!address.endsWith("/logo.png")) setSrc("/logo.png");
      }}
    />
  );
}

export function EmptyState({
  icon: Icon = Inbox, title, description, action,
}: { icon?: LucideIcon; title: ReactNode; description?: ReactNode; action?: ReactNode }) {
  return (
    <div className="flex flex-col items-center gap-2 py-14 text-center" data-paper="text">
      <div className="flex h-14 w-14 items-center justify-center rounded-2xl bg-muted">
        <Icon className="h-6 w-6 text-muted-foreground" />
      </div>
      <h2 className="mt-2 font-semibold">{title}</h2>
      {description ? <p className="max-w-sm text-sm text-muted-foreground">{description}</p> : null}
      {action ? <div className="mt-3">{action}</div> : null}
    </div>
  );
}

export function PageHeader({
  title, description, icon: Icon, actions,
}: { title: ReactNode; description?: ReactNode; icon?: LucideIcon; actions?: ReactNode }) {
  return (
    <div className="mb-6 flex flex-wrap items-center justify-between gap-x-6 gap-y-3">
      <div className="flex items-center gap-3">
        {Icon ? (
          <div className="flex h-11 w-11 items-center justify-center rounded-xl bg-primary/10 ring-1 ring-inset ring-primary/20">
            <Icon className="h-5 w-5 text-primary" />
          </div>
        ) : null}
        <div>
          <h1 className="text-xl font-bold leading-tight">{title}</h1>
          {description ? <p className="mt-0.5 text-sm text-muted-foreground [text-wrap:balance]">{description}</p> : null}
        </div>
      </div>
      {actions ? <div className="no-print flex flex-wrap items-center gap-2">{actions}</div> : null}
    </div>
  );
}

export function Panel({
  title, icon: Icon, actions, children, className, bodyClassName, level = 3,
}: {
  title?: ReactNode; icon?: LucideIcon; actions?: ReactNode; children?: ReactNode;
  className?: string; bodyClassName?: string; level?: 2 | 3 | 4;
}) {
  const Heading = `h${level}` as "h3";
  return (
    <section className={cn("surface", className)}>
      {title || actions ? (
        <div className="panel-head flex items-center justify-between gap-3 border-b px-4 py-3">
          <Heading className="section-title">
            {Icon ? <Icon className="h-4 w-4 text-primary" /> : null}
            {title}
          </Heading>
          {actions ? <div className="no-print flex items-center gap-2">{actions}</div> : null}
        </div>
      ) : null}
      <div className={bodyClassName ?? "p-4"}>{children}</div>
    </section>
  );
}

const toneClasses = {
  primary: "bg-primary/10 ring-primary/20 text-primary",
  green: "bg-[#10b981]/10 ring-[#10b981]/20 text-emerald-400",
  red: "bg-[#ef4444]/10 ring-[#ef4444]/20 text-red-400",
  amber: "bg-[#f59e0b]/10 ring-[#f59e0b]/20 text-amber-400",
  blue: "bg-[#0ea5e9]/10 ring-[#0ea5e9]/20 text-sky-400",
  purple: "bg-[#8b5cf6]/10 ring-[#8b5cf6]/20 text-violet-400",
  slate: "bg-[#64748b]/10 ring-[#64748b]/20 text-slate-300",
} as const;

export type StatTone = keyof typeof toneClasses;

export function StatCard({
  label, value, icon: Icon, tone = "primary", hint, trend, onClick, to, className,
}: {
  label: ReactNode; value: ReactNode; icon?: LucideIcon; tone?: StatTone; hint?: ReactNode;
  trend?: number; onClick?: () => void; to?: string; className?: string;
}) {
  const box = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const showTrend = typeof trend === "number" && Number.isFinite(trend);
  const body = (
    <div ref={box} className="flex flex-col" data-paper="figure">
      <div className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <div className="text-xs font-medium text-muted-foreground" data-paper-label="">{label}</div>
          <div
            data-paper-value=""
            className="stat-figure num mt-1.5 font-bold leading-tight"
            style={{ fontSize: `clamp(1.05rem, ${width ? width * 0.085 + "px" : "1.5rem"}, 1.5rem)` }}
          >
            {value}
          </div>
        </div>
        {Icon ? (
          <div className={cn("stat-icon flex h-10 w-10 shrink-0 items-center justify-center rounded-xl ring-1 ring-inset", toneClasses[tone])}>
            <Icon className="h-5 w-5" />
          </div>
        ) : null}
      </div>
      {hint || showTrend ? (
        <div className="mt-2 flex items-center gap-2 text-xs text-muted-foreground" data-paper-hint="">
          {showTrend ? (
            <span className={cn("num inline-flex items-center gap-0.5 font-semibold", trend >= 0 ? "text-emerald-400" : "text-red-400")}>
              {trend >= 0 ? <TrendingUp className="h-3.5 w-3.5" /> : <TrendingDown className="h-3.5 w-3.5" />}
              {trendFigure(trend)}
            </span>
          ) : null}
          {hint}
        </div>
      ) : null}
    </div>
  );
  const classes = cn("surface block overflow-hidden p-4 text-start", (to || onClick) && "surface-hover cursor-pointer", className);
  if (to) return <Link to={to} className={classes}>{body}</Link>;
  if (onClick) return <button type="button" onClick={onClick} className={cn(classes, "w-full")}>{body}</button>;
  return <div className={classes}>{body}</div>;
}

/**
 * A person's photo or initials. A member's picture is drawn with `MemberAvatar`, which
 * fetches the photo itself; lists carry none.
 */
export function Avatar({
  name, photo, size = 36, className, ref,
}: { name?: string | null; photo?: string | null; size?: number; className?: string; ref?: Ref<HTMLDivElement> }) {
  return (
    <div
      ref={ref}
      className={cn(
        "flex shrink-0 items-center justify-center overflow-hidden rounded-xl bg-gradient-to-br from-primary/25 to-primary/5 font-bold text-primary ring-1 ring-inset ring-primary/20",
        className,
      )}
      style={{ width: size, height: size, fontSize: size * 0.36 }}
    >
      {/* Decoded off the main thread: a page of photos arriving together would otherwise
          decode one after another in a single task. */}
      {photo ? <img src={photo} alt={name ?? ""} decoding="async" className="h-full w-full object-cover" /> : initials(name)}
    </div>
  );
}

export interface SegmentOption {
  value: string;
  label: ReactNode;
  count?: number;
}

export function SegmentedControl({
  value, onChange, options, className,
}: { value: string; onChange: (value: string) => void; options: SegmentOption[]; className?: string }) {
  return (
    <div className={cn("inline-flex flex-wrap gap-1 rounded-xl bg-muted/60 p-1", className)}>
      {options.map((option) => {
        const chosen = option.value === value;
        return (
          <button
            key={option.value}
            type="button"
            aria-pressed={chosen}
            onClick={() => onChange(option.value)}
            className={cn(
              "inline-flex items-center justify-center gap-1.5 rounded-lg px-3 py-1.5 text-xs font-medium transition-colors",
              chosen ? "bg-card text-foreground shadow" : "text-muted-foreground hover:text-foreground",
            )}
          >
            {option.label}
            {option.count !== undefined ? (
              <span className={cn("num rounded-md px-1.5 text-[11px]", chosen ? "bg-primary/15 text-primary" : "bg-background/60")}>
                {formatNumber(option.count)}
              </span>
            ) : null}
          </button>
        );
      })}
    </div>
  );
}

export function ConfirmDialog({
  open, onOpenChange, title, description, confirmText, destructive = false, onConfirm,
}: {
  open: boolean; onOpenChange: (open: boolean) => void; title: ReactNode; description?: ReactNode;
  confirmText?: ReactNode; destructive?: boolean; onConfirm: () => unknown;
}) {
  return (
    <AlertDialog open={open} onOpenChange={onOpenChange}>
      <AlertDialogContent className="rounded-2xl">
        <div className="flex flex-col gap-2 text-start">
          <AlertDialogTitle className="text-lg font-semibold">{title}</AlertDialogTitle>
          {description ? <AlertDialogDescription className="text-sm text-muted-foreground">{description}</AlertDialogDescription> : null}
        </div>
        <div className="flex flex-col-reverse gap-2 sm:flex-row sm:justify-start">
          <AlertDialogAction
            className={buttonVariants({ variant: destructive ? "destructive" : "default" })}
            onClick={() => {
              void onConfirm();
            }}
          >
            {confirmText ?? t("تأكيد")}
          </AlertDialogAction>
          <AlertDialogCancel className={buttonVariants({ variant: "outline" })}>{t("إلغاء")}</AlertDialogCancel>
        </div>
      </AlertDialogContent>
    </AlertDialog>
  );
}

/**
 * The question asked before a record is thrown away: open while `record` is set, its title and
 * description read from the record; closing it in any way calls `onClose`.
 */
export function DeleteQuestion<T>({
  record, onClose, title, description, confirmText, onConfirm,
}: {
  record: T | null; onClose: () => void; title: (record: T) => ReactNode; description?: (record: T) => ReactNode;
  confirmText?: ReactNode; onConfirm: (record: T) => unknown;
}) {
  return (
    <ConfirmDialog
      open={record !== null}
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      destructive
      title={record === null ? "" : title(record)}
      description={record === null || !description ? undefined : description(record)}
      confirmText={confirmText ?? t("حذف")}
      onConfirm={() => (record === null ? undefined : onConfirm(record))}
    />
  );
}

/**
 * A dialog around a form mounted afresh at each opening, so the form starts from the record it
 * was opened on; closing it (Escape, the close button, outside) calls `onClose`.
 */
export function FormDialog({
  open, onClose, testId, className, children,
}: { open: boolean; onClose: () => void; testId: string; className?: string; children: ReactNode }) {
  return (
    <Dialog open={open} onOpenChange={(isOpen) => (isOpen ? undefined : onClose())}>
      <DialogContent className={cn("max-h-[calc(100vh-2rem)] overflow-y-auto", className)} data-testid={testId} dir={textDirection()}>
        {open ? children : null}
      </DialogContent>
    </Dialog>
  );
}

export function PeriodPicker({ value, onChange }: { value: Period; onChange: (period: Period) => void }) {
  const [open, setOpen] = useState(false);
  const [fromText, setFromText] = useState(() => toDateText(new Date(value.from)));
  const [toText, setToText] = useState(() => toDateText(shiftDays(value.to, -1)));
  const canApply = fromText !== "" && toText !== "" && fromText <= toText;
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <Button variant="outline">
          <CalendarRange className="text-primary" />
          {value.label}
          <ChevronDown className="opacity-60" />
        </Button>
      </PopoverTrigger>
      <PopoverContent align="end" className="w-80 p-3">
        <div className="grid grid-cols-2 gap-1.5">
          {periodPresets.map((preset) => (
            <Button
              key={preset.key}
              size="sm"
              variant={preset.make().label === value.label ? "soft" : "ghost"}
              className="justify-start"
              onClick={() => {
                const period = preset.make();
                onChange(period);
                setFromText(toDateText(new Date(period.from)));
                setToText(toDateText(shiftDays(period.to, -1)));
                setOpen(false);
              }}
            >
              {preset.label}
            </Button>
          ))}
        </div>
        <div className="mt-3 border-t pt-3">
          <div className="field-label">{t("فترة مخصصة")}</div>
          <div className="mt-2 grid grid-cols-2 gap-2">
            <label className="min-w-0">
              <span className="text-[11px] text-muted-foreground">{t("من")}</span>
              <DateField value={fromText} onChange={setFromText} />
            </label>
            <label className="min-w-0">
              <span className="text-[11px] text-muted-foreground">{t("إلى")}</span>
              <DateField value={toText} onChange={setToText} />
            </label>
          </div>
          <Button
            size="sm"
            className="mt-2 w-full"
            disabled={!canApply}
            onClick={() => {
              onChange(customPeriod(fromText, toText));
              setOpen(false);
            }}
          >
            {t("تطبيق")}
          </Button>
        </div>
      </PopoverContent>
    </Popover>
  );
}

interface BoundaryState {
  error: Error | null;
}

export class PageErrorBoundary extends Component<{ children: ReactNode }, BoundaryState> {
  state: BoundaryState = { error: null };

  static getDerivedStateFromError(error: Error): BoundaryState {
    return { error };
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    console.error("Page crashed:", error, info.componentStack);
  }

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div role="alert" className="surface mx-auto mt-10 flex max-w-lg flex-col items-center gap-3 px-6 py-10 text-center">
        <div className="flex h-14 w-14 items-center justify-center rounded-2xl bg-destructive/10">
          <TriangleAlert className="h-6 w-6 text-destructive" />
        </div>
        <h2 className="text-lg font-semibold">{t("حصلت مشكلة في عرض الصفحة دي")}</h2>
        <p className="max-w-sm text-sm text-muted-foreground">
          {t("بياناتك محفوظة. جرّب تفتح الصفحة تاني، أو انتقل لصفحة تانية من القائمة.")}
        </p>
        <p dir="ltr" title={error.message} className="num w-full truncate text-xs text-muted-foreground/70">
          {error.message}
        </p>
        <Button className="mt-2" onClick={() => this.setState({ error: null })}>
          <RotateCcw />
          {t("إعادة المحاولة")}
        </Button>
      </div>
    );
  }
}

export function DisplayPreferencesDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const { prefs, setPrefs, branding } = useBranding();
  const globalLight = branding.mode === "light";
  const modeChoices = [
    { mode: undefined, icon: globalLight ? Sun : Moon, label: t("زي الإعداد العام ({v0})", { v0: globalLight ? t("فاتح") : t("غامق") }) },
    { mode: "dark" as const, icon: Moon, label: t("غامق") },
    { mode: "light" as const, icon: Sun, label: t("فاتح") },
    { mode: "system" as const, icon: Monitor, label: t("زي الويندوز") },
  ];
  const scaleValue = prefs.fontScale === undefined ? "default" : String(prefs.fontScale);
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-md">
        <DialogHeader>
          <DialogTitle>{t("تفضيلات العرض")}</DialogTitle>
          <DialogDescription>{t("بتتطبق على الجهاز ده بس — باقي الموظفين مش هيتأثروا")}</DialogDescription>
        </DialogHeader>
        <div className="field-label">{t("الألوان")}</div>
        <div className="grid grid-cols-2 gap-2">
          {modeChoices.map(({ mode, icon: Icon, label }) => {
            const chosen = prefs.mode === mode;
            return (
              <button
                key={label}
                type="button"
                onClick={() => {
                  const next = { ...prefs };
                  if (mode) next.mode = mode;
                  else delete next.mode;
                  setPrefs(next);
                }}
                className={cn(
                  "flex items-center gap-2 rounded-xl border p-3 text-sm hover:border-primary/50",
                  chosen && "border-primary bg-primary/10 text-primary",
                )}
              >
                <Icon className="h-4 w-4" />
                {label}
              </button>
            );
          })}
        </div>
        <div className="field-label">{t("حجم الخط")}</div>
        <SegmentedControl
          className="grid w-full grid-cols-5"
          value={scaleValue}
          onChange={(choice) => {
            const next = { ...prefs };
            if (choice === "default") delete next.fontScale;
            else next.fontScale = Number(choice);
            setPrefs(next);
          }}
          options={[
            { value: "default", label: t("افتراضي") },
            ...fontScaleOptions.map((option) => ({ value: String(option.value), label: option.label })),
          ]}
        />
        <div className="flex items-center justify-between gap-3 rounded-xl border p-3">
          <div>
            <div className="text-sm">{t("تقليل الحركة")}</div>
            <div className="text-[11px] text-muted-foreground">{t("إيقاف الأنيميشن — أسرع على الأجهزة الضعيفة")}</div>
          </div>
          <Switch checked={prefs.reduceMotion === true} onCheckedChange={(on) => setPrefs({ ...prefs, reduceMotion: on })} />
        </div>
      </DialogContent>
    </Dialog>
  );
}

export const shortcutList: ReadonlyArray<{ keys: string[]; label: string }> = [
  { keys: ["Ctrl", "K"], label: "بحث سريع عن عضو أو صفحة أو إجراء" },
  { keys: ["F2"], label: "تسجيل دخول عضو" },
  { keys: ["F3"], label: "عضو جديد" },
  { keys: ["F4"], label: "نقطة البيع" },
  { keys: ["F6"], label: "شاشة الكشك" },
  { keys: ["F7"], label: "رسائل النهارده" },
  { keys: ["Alt", "N"], label: "قائمة الإجراءات السريعة (+)" },
  { keys: ["?"], label: "عرض الاختصارات دي" },
  { keys: ["Esc"], label: "قفل أي نافذة مفتوحة" },
];

export function ShortcutsDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-md">
        <DialogHeader>
          <DialogTitle>{t("اختصارات الكيبورد ⌨️")}</DialogTitle>
          <DialogDescription>{t("شغّل البرنامج أسرع من غير ماوس")}</DialogDescription>
        </DialogHeader>
        <div className="divide-y rounded-xl border">
          {shortcutList.map((row) => (
            <div key={row.label} className="flex items-center justify-between gap-3 px-3 py-2.5 text-sm">
              <span>{t(row.label)}</span>
              <span dir="ltr" className="flex gap-1">
                {row.keys.map((key) => <kbd key={key} className="kbd">{key}</kbd>)}
              </span>
            </div>
          ))}
        </div>
      </DialogContent>
    </Dialog>
  );
}

export function WhatsAppIcon({ className }: { className?: string }) {
  return (
    <svg viewBox="0 0 24 24" aria-hidden="true" fill="currentColor" className={cn("h-4 w-4", className)}>
      <path d="M12.04 2C6.58 2 2.13 6.45 2.13 11.91c0 1.75.46 3.45 1.32 4.95L2.05 22l5.25-1.38c1.45.79 3.08 1.21 4.74 1.21 5.46 0 9.91-4.45 9.91-9.91C21.95 6.45 17.5 2 12.04 2zm5.8 14.05c-.24.68-1.43 1.31-1.97 1.36-.5.05-.97.24-3.27-.68-2.77-1.09-4.52-3.93-4.66-4.11-.13-.18-1.11-1.48-1.11-2.83 0-1.34.7-2 .95-2.27.25-.27.54-.34.72-.34h.52c.17 0 .4-.06.62.48.24.57.8 1.97.87 2.11.07.14.12.31.02.5-.09.18-.14.3-.27.46-.14.16-.29.36-.41.48-.14.14-.28.29-.12.56.16.27.71 1.17 1.52 1.89 1.05.93 1.93 1.22 2.2 1.36.27.14.43.11.59-.07.16-.18.68-.79.86-1.06.18-.27.36-.23.61-.14.25.09 1.59.75 1.86.89.27.14.45.2.52.32.07.11.07.66-.17 1.34z" />
    </svg>
  );
}

// What the day-passes page and its report tab work out in the browser: the period's dates,
// the counters, the prices offered, the requests sent, the invitation text and the report's
// figures and spreadsheet. Nothing here touches the page.
import type { Settings } from "../data/dataLogic";
import type { Figure } from "../finance/cashboxLogic";
import type { Cells } from "../finance/reportsLogic";
import { t, translateCount } from "../lib/i18n";
import { isOnSale, type GenderScope } from "../members/memberFormLogic";
import type { Package } from "../members/types";
import type { ExcelColumn } from "../shared/exportExcel";
import { safeFileName } from "../shared/fileNames";
import {
  formatDateTime, formatMoney, formatNumber, formatPercent, paymentMethodLabels, shiftDays, startOfMonth, toDateText,
} from "../shared/format";
import type { DayPassInput, DayPassReport, DayPassRow, DayPassVisitor } from "./types";

// ---- The page ----

export type DayPassPeriodKey = "today" | "week" | "month";

export const dayPassPeriods: ReadonlyArray<{ key: DayPassPeriodKey; label: string }> = [
  { key: "today", label: "اليوم" },
  { key: "week", label: "آخر 7 أيام" },
  { key: "month", label: "الشهر ده" },
];

/** The local calendar dates, both included, that a period key lists. */
export function dayPassPeriod(key: DayPassPeriodKey, now: Date = new Date()): { from: string; to: string } {
  const to = toDateText(now);
  if (key === "week") return { from: toDateText(shiftDays(now, -6)), to };
  if (key === "month") return { from: toDateText(startOfMonth(now)), to };
  return { from: to, to };
}

/** The same visitor across passes: the mobile number when there is one, else the exact name. */
export const visitorKey = (row: Pick<DayPassRow, "phone" | "fullName">): string =>
  row.phone ? row.phone : `n:${row.fullName}`;

export interface DayPassCounters {
  sessions: number;
  revenue: number;
  unique: number;
  /** Rows, not visitors: a visitor listed twice counts twice. */
  returning: number;
  converted: number;
}

export function dayPassCounters(rows: readonly DayPassRow[]): DayPassCounters {
  return {
    sessions: rows.length,
    revenue: rows.reduce((sum, row) => sum + row.price, 0),
    unique: new Set(rows.map(visitorKey)).size,
    returning: rows.filter((row) => row.visits > 1).length,
    converted: rows.filter((row) => row.memberId).length,
  };
}

const fallbackPrice = 50;

/** The club's day-pass price; 50 while the setting is missing, not a number or 0. */
export function defaultDayPassPrice(settings: Settings): number {
  const text = (settings.day_pass_price ?? "").trim();
  const price = Number(text);
  return text === "" || !Number.isFinite(price) || price === 0 ? fallbackPrice : price;
}

/** The quick-price buttons: the club's price first, then the usual ones, each once. */
export const quickPrices = (defaultPrice: number): number[] => [...new Set([defaultPrice, 30, 40, 50, 75, 100])];

/** The methods both dialogs offer, in their order. */
export const dayPassMethods: readonly string[] = ["cash", "wallet", "instapay", "card", "transfer"];

export const methodLabel = (method: string): string => paymentMethodLabels[method] ?? method;

export const genderText = (gender: string): string => (gender === "female" ? t("أنثى") : t("ذكر"));

/** The package a visitor is offered: the cheapest on sale, the first listed among equals. */
export function cheapestActivePackage(packages: readonly Package[]): Package | null {
  // Array sort is stable, so equal prices keep the list's order.
  return [...packages].filter(isOnSale).sort((a, b) => a.price - b.price)[0] ?? null;
}

/** The club's name in the invitation. */
export const dayPassClubName = (settings: Settings): string => settings.zarvo_name || t("الزارفو");

/** A typed price as a number: an empty text is 0, anything else not a number NaN. */
export const typedPrice = (text: string): number => (text.trim() === "" ? 0 : Number(text));

/** A typed price to show or send where no refusal is given: 0 when it is not a number. */
export const shownPrice = (text: string): number => {
  const price = typedPrice(text);
  return Number.isFinite(price) ? price : 0;
};

export interface DayPassForm {
  fullName: string;
  phone: string;
  gender: string;
  price: string;
  method: string;
  notes: string;
}

export const newDayPassForm = (scope: GenderScope, defaultPrice: number): DayPassForm => ({
  fullName: "",
  phone: "",
  gender: scope === "female" ? "female" : "male",
  price: String(defaultPrice),
  method: "cash",
  notes: "",
});

/**
 * What the desk must fix before the pass is sent, as the text to show; null when nothing.
 * The upper price limit, the date and the scope are the command's to judge.
 */
export function dayPassFormProblem(form: DayPassForm): string | null {
  if (form.fullName.trim() === "") return t("اكتب اسم الزائر");
  const price = typedPrice(form.price);
  if (!Number.isFinite(price) || price < 0) return t("السعر غير صحيح");
  return null;
}

const textOrNull = (text: string): string | null => text.trim() || null;

export const dayPassInput = (form: DayPassForm, today: string): DayPassInput => ({
  fullName: form.fullName.trim(),
  phone: textOrNull(form.phone),
  gender: form.gender,
  price: typedPrice(form.price),
  method: form.method,
  visitDate: today,
  notes: textOrNull(form.notes),
});

/** The repeat dialog's opening values: the row's price (the club's when it was free) and method. */
/** The repeat dialog's line on how often the visitor came: "once", "twice", then the count. */
export function cameBeforeText(visits: number): string {
  if (visits === 1) return t("جه مرة قبل كده — هتتسجل حصة جديدة النهارده");
  if (visits === 2) return t("جه مرتين قبل كده — هتتسجل حصة جديدة النهارده");
  return visits <= 10
    ? t("جه {visits} مرات قبل كده — هتتسجل حصة جديدة النهارده", { visits: formatNumber(visits) })
    : t("جه {visits} مرة قبل كده — هتتسجل حصة جديدة النهارده", { visits: formatNumber(visits) });
}

export const repeatOpening = (row: DayPassRow, defaultPrice: number): { price: string; method: string } => ({
  price: String(row.price > 0 ? row.price : defaultPrice),
  method: row.method,
});

/** What a visitor has paid for day passes so far, about: this pass's price for every visit. */
export const paidSoFar = (row: DayPassRow): number => row.price * row.visits;

/** The WhatsApp invitation to subscribe, line by line. */
export function dayPassInviteText(row: DayPassRow, clubName: string, cheapest: Package | null): string {
  const first = row.fullName.split(" ")[0];
  const returning = row.visits > 1;
  const lines = [
    t("أهلاً {first} 👋", { first }),
    returning
      ? t("شرفتنا {visits} مرات في {zarvo} 💪 وشكرًا على ثقتك!", { visits: row.visits, zarvo: clubName })
      : t("نورت {zarvo} النهارده 💪 نتمنى التمرين يكون عجبك!", { zarvo: clubName }),
    "",
    t("بدل ما تدفع كل حصة لوحدها، اشترك ووفّر 🔥"),
  ];
  if (cheapest) {
    lines.push(t("• باقة {name}: {price} ({durationDays} يوم)", {
      name: cheapest.name, price: formatMoney(cheapest.price), durationDays: cheapest.durationDays,
    }));
  }
  if (returning) lines.push(t("• انت دفعت لحد دلوقتي حوالي {v0} في حصص يومية", { v0: formatMoney(paidSoFar(row)) }));
  lines.push("", t("تحب نحجزلك الحصة الجاية ولا نسجلك اشتراك؟ 🙌"));
  return lines.join("\n");
}

/** The member form's notes for a visitor who subscribes. */
export const conversionNotes = (row: DayPassRow): string =>
  translateCount("جه حصص يومية {visits} مرة قبل الاشتراك", row.visits, { visits: formatNumber(row.visits) });

// ---- The report tab ----

/** Converted visitors per hundred visitors, rounded; null when there were no visitors. */
export const conversionRate = (converted: number, uniqueVisitors: number): number | null =>
  uniqueVisitors > 0 ? Math.round((converted / uniqueVisitors) * 100) : null;

export function dayPassReportFigures(report: DayPassReport): Figure[] {
  const rate = conversionRate(report.converted, report.uniqueVisitors);
  return [
    { key: "count", label: t("الحصص اليومية"), value: formatNumber(report.count) },
    {
      key: "revenue", label: t("إيراد الحصص"), value: formatMoney(report.revenue),
      hint: t("متوسط الحصة {avgPrice}", { avgPrice: formatMoney(report.avgPrice) }),
    },
    {
      key: "visitors", label: t("زوار مختلفين"), value: formatNumber(report.uniqueVisitors),
      hint: t("رجالة {male} • ستات {female} (حصص)", { male: formatNumber(report.male), female: formatNumber(report.female) }),
    },
    {
      key: "converted", label: t("اشتركوا كأعضاء"), value: formatNumber(report.converted),
      hint: rate === null ? undefined : t("نسبة التحويل {percent}", { percent: formatPercent(rate) }),
    },
  ];
}

export function dayPassSheetColumns(): ExcelColumn<DayPassRow>[] {
  return [
    { header: t("التاريخ"), value: (row) => row.visitDate },
    { header: t("الوقت"), value: (row) => formatDateTime(row.createdAt) },
    { header: t("الاسم"), value: (row) => row.fullName },
    { header: t("الموبايل"), value: (row) => row.phone ?? "" },
    { header: t("الجنس"), value: (row) => genderText(row.gender) },
    { header: t("السعر"), value: (row) => row.price },
    { header: t("الدفع"), value: (row) => methodLabel(row.method) },
    { header: t("عدد الزيارات"), value: (row) => row.visits },
    { header: t("اشترك؟"), value: (row) => (row.memberId ? t("أيوه") : t("لأ")) },
    { header: t("الموظف"), value: (row) => row.userName ?? "" },
    { header: t("ملاحظات"), value: (row) => row.notes ?? "" },
  ];
}

/** The spreadsheet's name, with the period's label (which may hold anything typed). */
export const dayPassFileName = (label: string): string => safeFileName(t("حصص-يومية-{label}", { label }), "report");

export function visitorStatus(visitor: DayPassVisitor): string {
  if (visitor.memberId) return t("اشترك ✓");
  return visitor.visits > 1 ? t("بيرجع — اعرض عليه يشترك") : t("زيارة واحدة");
}

export const visitorsHeader = (): Cells =>
  [t("الزائر"), t("الموبايل"), t("الحصص"), t("إجمالي المدفوع"), t("أول زيارة"), t("آخر زيارة"), t("الحالة")];

export const visitorsRows = (visitors: readonly DayPassVisitor[]): Cells[] =>
  visitors.map((visitor) => [
    visitor.fullName,
    visitor.phone ?? "—",
    formatNumber(visitor.visits),
    formatMoney(visitor.total),
    visitor.firstDate,
    visitor.lastDate,
    visitorStatus(visitor),
  ]);

/** The bar chart's points, oldest day first. */
export const dayPassChartPoints = (report: DayPassReport): Array<{ date: string; count: number }> =>
  report.byDay.map(([date, count]) => ({ date, count }));

export const methodShares = (report: DayPassReport): Array<{ name: string; value: number }> =>
  report.byMethod.map(([method, , revenue]) => ({ name: methodLabel(method), value: revenue }));

// The owner's end-of-day WhatsApp message: today's cash report, the shift closings, the
// members' balances, leads and members at risk, summed up in a few lines. The asterisks
// and underscores are WhatsApp's bold and italics.
import { t } from "../lib/i18n";
import type { Member } from "../members/types";
import { formatMoney, formatNumber, formatShortDate, shiftDays, startOfDay, toDateText, weekdayName } from "../shared/format";
import { balanceOf, methodLabel, type CashReport, type ShiftClosingRow } from "./cashboxLogic";

export interface LeadFacts {
  status: string;
  createdAt: number;
  updatedAt: number;
}

export interface ChurnFacts {
  level: string;
}

export type ClosingFacts = Pick<ShiftClosingRow, "userName" | "countedCash" | "difference" | "createdAt">;

export type MemberFacts = Partial<Pick<Member, "subscriptionEndDate" | "remainingAmount">>;

/** What the message is made of; a section whose source is null (not allowed, or its read failed) is left out. */
export interface OwnerReportFacts {
  now: Date;
  brand: string;
  report: Pick<CashReport, "totals" | "byMethod">;
  closings: readonly ClosingFacts[] | null;
  leads: readonly LeadFacts[] | null;
  churn: readonly ChurnFacts[] | null;
  members: readonly MemberFacts[];
}

const count = (n: number): string => formatNumber(n);

function closingLine(closing: ClosingFacts): string {
  const balance = balanceOf(closing.difference);
  const status =
    balance === "balanced"
      ? t("متظبطة ✅")
      : balance === "over"
        ? t("زيادة {difference}", { difference: formatMoney(closing.difference) })
        : t("ناقص {v0} ⚠️", { v0: formatMoney(-closing.difference) });
  return `   • ${closing.userName ?? t("موظف")}: ${formatMoney(closing.countedCash)} — ${status}`;
}

/** The message text, line by line; every figure is today's, from local midnight on. */
export function buildOwnerReport(facts: OwnerReportFacts): string {
  const { now, brand, report, members } = facts;
  const { totals } = report;
  const start = startOfDay(now).getTime();
  const lines: string[] = [
    t("📊 *تقرير يوم {v0} {v1}* — {brand}", { v0: weekdayName(now.getDay()), v1: formatShortDate(now), brand }),
    "",
    t("👥 الحضور: *{checkins}* زيارة ({uniqueVisitors} عضو)", {
      checkins: count(totals.checkins), uniqueVisitors: count(totals.uniqueVisitors),
    }),
    t("🆕 أعضاء جداد: *{newMembers}*  •  🔁 تجديدات: *{renewals}*", {
      newMembers: count(totals.newMembers), renewals: count(totals.renewals),
    }),
    "",
    t("💰 الإيرادات: *{income}*", { income: formatMoney(totals.income) }),
    t("   • اشتراكات: {subscriptionIncome}", { subscriptionIncome: formatMoney(totals.subscriptionIncome) }),
  ];
  if (totals.posIncome !== 0) lines.push(t("   • المتجر (قبل المرتجعات): {posIncome}", { posIncome: formatMoney(totals.posIncome) }));
  if (totals.otherIncome !== 0) lines.push(t("   • إيرادات تانية: {otherIncome}", { otherIncome: formatMoney(totals.otherIncome) }));
  if (totals.refunds !== 0) lines.push(t("   • مرتجعات: -{refunds}", { refunds: formatMoney(totals.refunds) }));
  lines.push(
    t("💸 المصروفات: *{expenses}*", { expenses: formatMoney(totals.expenses) }),
    t("✅ الصافي: *{net}*", { net: formatMoney(totals.net) }),
  );
  // One method says nothing the revenue line has not said already.
  if (report.byMethod.length > 1) {
    lines.push("💳 " + report.byMethod.map((row) => `${methodLabel(row.key)}: ${formatMoney(row.amount)}`).join("  •  "));
  }
  lines.push(t("🏦 المفروض في الدرج: *{expectedCash}*", { expectedCash: formatMoney(totals.expectedCash) }));

  // The closings come newest first over several days; only today's belong to this report.
  const closedToday = (facts.closings ?? []).filter((closing) => closing.createdAt >= start);
  if (closedToday.length > 0) lines.push("", t("🧾 تقفيل الورديات:"), ...closedToday.map(closingLine));

  lines.push("");
  const tomorrow = toDateText(shiftDays(start, 1));
  const ending = members.filter((member) => member.subscriptionEndDate === tomorrow).length;
  if (ending !== 0) lines.push(t("⏰ اشتراكات بتخلص بكرة: *{ending}*", { ending: count(ending) }));
  const debts = members.reduce((sum, member) => sum + (member.remainingAmount ?? 0), 0);
  if (debts !== 0) lines.push(t("💳 إجمالي المديونيات: {debts}", { debts: formatMoney(debts) }));
  if (facts.leads) {
    const newToday = facts.leads.filter((lead) => lead.createdAt >= start).length;
    const wonToday = facts.leads.filter((lead) => lead.status === "won" && lead.updatedAt >= start).length;
    if (newToday !== 0 || wonToday !== 0) {
      lines.push(t("🎯 عملاء محتملين النهارده: *{newToday}*  •  اشتركوا: *{wonToday}*", {
        newToday: count(newToday), wonToday: count(wonToday),
      }));
    }
  }
  const high = (facts.churn ?? []).filter((entry) => entry.level === "high").length;
  if (high !== 0) lines.push(t("📡 أعضاء ممكن يبطلوا: *{high}* — محتاجين رسالة", { high: count(high) }));

  lines.push("", t("_اتبعت من {brand}_", { brand }));
  return lines.join("\n");
}

export type Call = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

export interface OwnerReportSources {
  call: Call;
  hasPermission: (key: string, action?: string) => boolean;
  brand: string;
  members: readonly MemberFacts[];
  now: Date;
  tzOffset: number;
}

/** A read whose failure only leaves its section out. */
const optional = <T>(read: Promise<T>): Promise<T | null> => read.catch(() => null);

/**
 * Reads what the message needs and writes it. Only the cash report is required: its
 * failure fails the whole report; the closings, leads and churn radar are left out when
 * the user may not read them or their read fails (growth's commands may not exist yet).
 */
export async function prepareOwnerReport(sources: OwnerReportSources): Promise<string> {
  const { call, hasPermission, now, tzOffset } = sources;
  const from = startOfDay(now).getTime();
  const none = Promise.resolve(null);
  const [report, closings, leads, churn] = await Promise.all([
    // The whole of today, as the dashboard's card counts it: an imported subscription is dated at
    // noon of its start day, later than the report may be sent.
    call<CashReport>("get_cash_report", { from, to: shiftDays(from, 1).getTime(), tzOffset, userId: null }),
    hasPermission("cashbox", "view") ? optional(call<ShiftClosingRow[]>("get_shift_closings", { limit: 30 })) : none,
    hasPermission("leads", "view") ? optional(call<LeadFacts[]>("get_leads")) : none,
    optional(call<ChurnFacts[]>("get_churn_radar", { tzOffset, limit: 500 })),
  ]);
  return buildOwnerReport({ now, brand: sources.brand, members: sources.members, report, closings, leads, churn });
}

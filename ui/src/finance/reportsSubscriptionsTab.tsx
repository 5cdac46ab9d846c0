// The reports page's subscriptions tab: everyone who subscribed or renewed in the period, with
// filters over the list and summaries that always cover every subscription of the period.
import {
  BadgePercent, CheckCircle2, ClipboardList, HandCoins, Package, PieChart as PieIcon, RefreshCw, Search, UserCheck, UserPlus,
  Users, Wallet,
} from "lucide-react";
import { useMemo, useState } from "react";
import { tzOffset } from "../lib/commands";
import { cn } from "../lib/cn";
import { t } from "../lib/i18n";
import { EmptyState, Panel } from "../shared/components";
import { formatDateTime, formatNumber, type Period } from "../shared/format";
import { Input } from "../shared/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import { numberOrDash } from "./cashboxLogic";
import { ExcelButton, FigureCards, ReportHead, SharePie, SimpleTable, useReport } from "./reportsKit";
import {
  allChoice, filterSubscriptions, genderCounts, genderLabel, genderShares, kindLabel, noSubscriptionFilters, packageNameOf,
  packageNames, packageShares, packageSummaryHeader, packageSummaryRows, remainingOf, subscriptionDays, subscriptionFigures,
  subscriptionSheetColumns, subscriptionStaffHeader, subscriptionStaffRows, subscriptionSums, subscriptionsFileName,
  type ReportSubscriptionRow, type SubscriptionFilters, type SubscriptionsReport,
} from "./reportsLogic";

const icons = {
  new: UserPlus, renewals: RefreshCw, value: Wallet, discounts: BadgePercent, paid: CheckCircle2, outstanding: HandCoins,
  active: UserCheck, debts: HandCoins,
};
const tones = {
  new: "green", renewals: "blue", value: "primary", discounts: "amber", paid: "green", outstanding: "red", active: "purple",
  debts: "red",
} as const;

export function SubscriptionsTab({ period, canExport }: { period: Period; canExport: boolean }) {
  const report = useReport<SubscriptionsReport>("get_subscriptions_report", { from: period.from, to: period.to, tzOffset: tzOffset() });
  const [filters, setFilters] = useState<SubscriptionFilters>(noSubscriptionFilters);
  const rows = useMemo(() => report?.rows ?? [], [report]);
  const filtered = useMemo(() => filterSubscriptions(rows, filters), [rows, filters]);
  const names = useMemo(() => packageNames(rows), [rows]);
  const genders = useMemo(() => genderCounts(rows), [rows]);
  const figures = useMemo(() => (report ? subscriptionFigures(report) : []), [report]);
  if (!report) return null;
  const set = (change: Partial<SubscriptionFilters>) => setFilters((current) => ({ ...current, ...change }));
  return (
    <div className="space-y-5" data-testid="subs-tab">
      <FigureCards figures={figures} icons={icons} tones={tones} testId="subs-figures" />
      <Panel
        title={t("تفاصيل كل اللي اشتركوا في الفترة ({length})", { length: filtered.length })}
        icon={ClipboardList}
        bodyClassName="p-0"
        actions={
          <ExcelButton show={canExport} rows={filtered} columns={subscriptionSheetColumns} fileName={() => subscriptionsFileName(period.label)} />
        }
      >
        <div className="no-print flex flex-wrap items-center gap-2 border-b p-3" data-testid="subs-filters">
          <div className="relative min-w-56 flex-1">
            <Search className="pointer-events-none absolute start-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" />
            <Input
              className="ps-9"
              placeholder={t("ابحث بالاسم أو الموبايل")}
              aria-label={t("ابحث بالاسم أو الموبايل")}
              value={filters.search}
              onChange={(event) => set({ search: event.target.value })}
            />
          </div>
          <FilterSelect
            label="subs-kind"
            value={filters.kind}
            onChange={(kind) => set({ kind })}
            options={[[allChoice, t("جديد + تجديد")], ["new", t("جديد بس")], ["renewal", t("تجديد بس")]]}
          />
          <FilterSelect
            label="subs-gender"
            value={filters.gender}
            onChange={(gender) => set({ gender })}
            options={[
              [allChoice, t("الكل ({v0})", { v0: genders.men + genders.women })],
              ["male", t("رجالة ({males})", { males: genders.men })],
              ["female", t("ستات ({females})", { females: genders.women })],
            ]}
          />
          <FilterSelect
            label="subs-package"
            // Package names are free text; the choice is kept by position among them.
            value={filters.pkg === allChoice ? allChoice : String(names.indexOf(filters.pkg))}
            onChange={(choice) => set({ pkg: choice === allChoice ? allChoice : names[Number(choice)] ?? allChoice })}
            options={[[allChoice, t("كل الباقات")], ...names.map((name, i): [string, string] => [String(i), name])]}
          />
          <FilterSelect
            label="subs-payment"
            value={filters.payment}
            onChange={(payment) => set({ payment: payment as SubscriptionFilters["payment"] })}
            options={[["all", t("كل حالات الدفع")], ["paid", t("خالص السداد")], ["unpaid", t("عليه باقي")]]}
          />
        </div>
        {filtered.length === 0 ? <EmptyState icon={ClipboardList} title={t("مفيش اشتراكات")} /> : <SubscriptionsTable rows={filtered} />}
      </Panel>
      <div className="grid gap-4 lg:grid-cols-[minmax(0,2fr)_minmax(0,1fr)]">
        <Panel title={t("ملخص حسب الباقة")} icon={Package} bodyClassName="p-0">
          <SimpleTable header={packageSummaryHeader()} rows={packageSummaryRows(rows)} testId="package-summary" />
        </Panel>
        <SharePie title={t("حسب الباقة")} icon={PieIcon} entries={packageShares(report)} testId="package-pie" />
      </div>
      <div className="grid gap-4 lg:grid-cols-[minmax(0,2fr)_minmax(0,1fr)]">
        <Panel title={t("الموظفين اللي سجلوا اشتراكات")} icon={Users} bodyClassName="p-0">
          <SimpleTable header={subscriptionStaffHeader()} rows={subscriptionStaffRows(rows)} testId="subs-staff" />
        </Panel>
        <SharePie title={t("رجالة / ستات")} icon={PieIcon} entries={genderShares(genders)} testId="gender-pie" />
      </div>
    </div>
  );
}

function FilterSelect({ label, value, onChange, options }: {
  label: string; value: string; onChange: (value: string) => void; options: Array<[string, string]>;
}) {
  return (
    <div className="w-48">
      <Select value={value} onValueChange={onChange}>
        <SelectTrigger data-testid={label}>
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {options.map(([choice, text]) => <SelectItem key={choice} value={choice}>{text}</SelectItem>)}
        </SelectContent>
      </Select>
    </div>
  );
}

function SubscriptionsTable({ rows }: { rows: readonly ReportSubscriptionRow[] }) {
  const sums = subscriptionSums(rows);
  const cell = "whitespace-nowrap px-3 py-2 text-start";
  return (
    <div className="max-h-[560px] overflow-auto">
      <table className="w-full text-sm" data-testid="subs-table">
        <ReportHead headings={[
          "#", t("التاريخ"), t("العضو"), t("الموبايل"), t("الجنس"), t("الحالة"), t("الباقة"), t("من"), t("إلى"), t("المدة"),
          t("السعر"), t("الخصم"), t("الإجمالي"), t("المدفوع"), t("المتبقي"), t("الموظف"),
        ]} />
        <tbody>
          {rows.map((row, i) => {
            const remaining = remainingOf(row);
            return (
              <tr key={row.id} className="border-b" data-testid="subs-row">
                <td className={cn(cell, "num text-muted-foreground")}>{i + 1}</td>
                <td className={cn(cell, "num")}>{formatDateTime(row.createdAt)}</td>
                <td className={cn(cell, "font-medium")}><bdi>{row.memberName ?? ""}</bdi></td>
                <td className={cn(cell, "num")}>{row.memberPhone || "—"}</td>
                <td className={cell}>{genderLabel(row.memberGender)}</td>
                <td className={cell}>
                  <span className={row.kind === "renewal" ? "chip-info" : "chip-success"}>{kindLabel(row.kind)}</span>
                </td>
                <td className={cell}><bdi>{packageNameOf(row)}</bdi></td>
                <td className={cn(cell, "num")}>{row.startDate}</td>
                <td className={cn(cell, "num")}>{row.endDate}</td>
                <td className={cn(cell, "num")}>{t("{v0} يوم", { v0: subscriptionDays(row) })}</td>
                <td className={cn(cell, "num")}>{formatNumber(row.basePrice)}</td>
                <td className={cn(cell, "num")}>{numberOrDash(row.discount)}</td>
                <td className={cn(cell, "num font-bold")}>{formatNumber(row.total)}</td>
                <td className={cn(cell, "num")}>{formatNumber(row.paid)}</td>
                <td className={cn(cell, "num", remaining > 0 && "font-bold text-red-500")}>
                  {remaining > 0 ? formatNumber(remaining) : "—"}
                </td>
                <td className={cn(cell, "text-muted-foreground")}><bdi>{row.userName ?? "—"}</bdi></td>
              </tr>
            );
          })}
        </tbody>
        <tfoot className="sticky bottom-0 bg-card">
          <tr className="bg-muted/40 font-semibold" data-testid="subs-total">
            <td className={cell} colSpan={10}>{t("الإجمالي ({length} اشتراك)", { length: rows.length })}</td>
            <td className={cn(cell, "num")}>{formatNumber(sums.basePrice)}</td>
            <td className={cn(cell, "num")}>{formatNumber(sums.discount)}</td>
            <td className={cn(cell, "num")}>{formatNumber(sums.total)}</td>
            <td className={cn(cell, "num")}>{formatNumber(sums.paid)}</td>
            <td className={cn(cell, "num text-red-500")}>{formatNumber(sums.remaining)}</td>
            <td className={cell} />
          </tr>
        </tfoot>
      </table>
    </div>
  );
}

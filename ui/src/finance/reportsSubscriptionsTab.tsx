// The reports page's subscriptions tab: everyone who subscribed or renewed in the period, with
// filters over the list and summaries that always cover every subscription of the period.
import {
  BadgePercent, CheckCircle2, ClipboardList, HandCoins, Package, PieChart as PieIcon, RefreshCw, Search, UserCheck, UserPlus,
  Users, Wallet,
} from "lucide-react";
import { useCallback, useDeferredValue, useMemo, useRef, useState, type ReactNode } from "react";
import { tzOffset } from "../lib/commands";
import { t, translateCount } from "../lib/i18n";
import { EmptyState, Panel } from "../shared/components";
import { periodFileText } from "../shared/fileNames";
import { formatDateTime, formatNumber, type Period } from "../shared/format";
import { Input } from "../shared/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import { VirtualTable, type VirtualColumn } from "../shared/VirtualTable";
import { numberOrDash } from "./cashboxLogic";
import { ExcelButton, FigureCards, SharePie, SimpleTable, useReport, useWidthRem } from "./reportsKit";
import {
  allChoice, filterSubscriptions, genderCounts, genderLabel, genderShares, kindLabel, noSubscriptionFilters, packageNameOf,
  packageNames, packageShares, packageSummaryHeader, daysText, packageSummaryRows, remainingOf, subscriptionDays, subscriptionFigures,
  subscriptionSheetColumns, subscriptionStaffHeader, subscriptionStaffRows, subscriptionSums, subscriptionsFileName,
  type ReportSubscriptionRow, type SubscriptionFilters, type SubscriptionsReport,
} from "./reportsLogic";
import { fitColumns, totalRow, type FitColumn } from "./tableLayout";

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
  // The summaries under the list are worked out in a render of their own after the list's: over a
  // year's subscriptions, all of it in one render held the window for a fifth of a second.
  const summedRows = useDeferredValue(rows);
  const names = useMemo(() => packageNames(summedRows), [summedRows]);
  const genders = useMemo(() => genderCounts(summedRows), [summedRows]);
  const figures = useMemo(() => (report ? subscriptionFigures(report) : []), [report]);
  const summaryHeader = useMemo(packageSummaryHeader, []);
  const summary = useMemo(() => packageSummaryRows(summedRows), [summedRows]);
  const staffHeader = useMemo(subscriptionStaffHeader, []);
  const staff = useMemo(() => subscriptionStaffRows(summedRows), [summedRows]);
  if (!report) return null;
  const set = (change: Partial<SubscriptionFilters>) => setFilters((current) => ({ ...current, ...change }));
  return (
    <div className="space-y-5" data-testid="subs-tab">
      <FigureCards figures={figures} icons={icons} tones={tones} testId="subs-figures" />
      <Panel
        title={t("تفاصيل كل اللي اشتركوا في الفترة ({length})", { length: formatNumber(filtered.length) })}
        icon={ClipboardList}
        bodyClassName="p-0"
        actions={
          <ExcelButton show={canExport} rows={filtered} columns={subscriptionSheetColumns} fileName={() => subscriptionsFileName(periodFileText(period))} />
        }
      >
        <div className="no-print flex flex-wrap items-center gap-2 border-b p-3" data-testid="subs-filters">
          <div className="relative min-w-56 flex-1">
            <Search className="pointer-events-none absolute start-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" />
            <Input
              asciiDigits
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
              [allChoice, t("الكل ({v0})", { v0: formatNumber(genders.men + genders.women) })],
              ["male", t("رجالة ({males})", { males: formatNumber(genders.men) })],
              ["female", t("ستات ({females})", { females: formatNumber(genders.women) })],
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
      <div className="grid gap-4 xl:grid-cols-[minmax(0,2fr)_minmax(0,1fr)]">
        <Panel title={t("ملخص حسب الباقة")} icon={Package} bodyClassName="p-0">
          <SimpleTable header={summaryHeader} rows={summary} testId="package-summary" />
        </Panel>
        <SharePie title={t("حسب الباقة")} icon={PieIcon} entries={packageShares(report)} testId="package-pie" />
      </div>
      <div className="grid gap-4 xl:grid-cols-[minmax(0,2fr)_minmax(0,1fr)]">
        <Panel title={t("الموظفين اللي سجلوا اشتراكات")} icon={Users} bodyClassName="p-0">
          <SimpleTable header={staffHeader} rows={staff} testId="subs-staff" />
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

interface SubscriptionColumn extends FitColumn {
  column: VirtualColumn<ReportSubscriptionRow>;
}

const cutText = (text: string | null | undefined): string | undefined => text || undefined;

// Every column of the list in its own order, with its narrowest width in rem. The member's
// name stays in place when the list scrolls sideways; it takes what the card has over.
function subscriptionColumns(): SubscriptionColumn[] {
  const column = (
    key: string, rem: number, header: string, cell: VirtualColumn<ReportSubscriptionRow>["cell"],
    extra: Partial<VirtualColumn<ReportSubscriptionRow>> & { keep?: boolean } = {},
  ): SubscriptionColumn => {
    const { keep, ...rest } = extra;
    return { key, rem, keep, column: { width: `${rem}rem`, header, cell, ...rest } };
  };
  return [
    column("position", 4.5, "#", (_row, i) => i + 1, { keep: true, numeric: true, className: "text-muted-foreground" }),
    column("date", 10, t("التاريخ"), (row) => formatDateTime(row.createdAt), { numeric: true, paperDrop: 7 }),
    column("member", 11, t("العضو"), (row) => row.memberName ?? "", {
      keep: true, width: "minmax(11rem,1fr)", sticky: true, dir: "auto", className: "font-medium", title: (row) => cutText(row.memberName),
    }),
    column("phone", 7.5, t("الموبايل"), (row) => row.memberPhone || "—", { numeric: true, paperDrop: 2 }),
    column("gender", 5, t("الجنس"), (row) => genderLabel(row.memberGender), { paperDrop: 1 }),
    column("kind", 5.5, t("الحالة"), (row) => (
      <span className={row.kind === "renewal" ? "chip-info" : "chip-success"}>{kindLabel(row.kind)}</span>
    ), { paperDrop: 6 }),
    column("package", 9, t("الباقة"), packageNameOf, { keep: true, dir: "auto", title: packageNameOf }),
    column("from", 7, t("من"), (row) => row.startDate, { numeric: true }),
    column("to", 7, t("إلى"), (row) => row.endDate, { numeric: true, paperDrop: 9 }),
    column("days", 6, t("المدة"), (row) => daysText(subscriptionDays(row)), { numeric: true, paperDrop: 5 }),
    column("price", 6, t("السعر"), (row) => formatNumber(row.basePrice), { numeric: true, paperDrop: 4 }),
    column("discount", 6, t("الخصم"), (row) => numberOrDash(row.discount), { numeric: true, paperDrop: 3 }),
    column("total", 6.5, t("الإجمالي"), (row) => formatNumber(row.total), { numeric: true, className: "font-bold", paperDrop: 8 }),
    column("paid", 6.5, t("المدفوع"), (row) => formatNumber(row.paid), { keep: true, numeric: true }),
    column("remaining", 6.5, t("المتبقي"), (row) => {
      const remaining = remainingOf(row);
      return remaining > 0 ? <span className="font-bold text-red-500">{formatNumber(remaining)}</span> : "—";
    }, { keep: true, numeric: true }),
    column("employee", 8, t("الموظف"), (row) => row.userName ?? "—", {
      keep: true, dir: "auto", className: "text-muted-foreground", title: (row) => cutText(row.userName),
    }),
  ];
}

/** The columns a narrower card gives up first come last here. */
const subscriptionPreference = ["date", "total", "kind", "phone", "price", "discount", "from", "to", "days", "gender"];

/**
 * A year's subscriptions: only the rows in view are drawn. The card shows the member, the
 * package, what was paid and what remains, and who sold it, whatever its width, and as many
 * of the other columns as fit beside them; the rest follow, a sideways scroll away, while
 * the member's name stays in place.
 */
function SubscriptionsTable({ rows }: { rows: readonly ReportSubscriptionRow[] }) {
  const box = useRef<HTMLDivElement>(null);
  const width = useWidthRem(box);
  const sums = useMemo(() => subscriptionSums(rows), [rows]);
  const all = useMemo(subscriptionColumns, []);
  const order = useMemo(() => {
    const { shown, rest } = fitColumns(all, width ?? 0, subscriptionPreference);
    return [...shown, ...rest];
  }, [all, width]);
  const columns = useMemo(() => order.map((entry) => entry.column), [order]);
  const totalOver = useCallback((over: readonly SubscriptionColumn[]) => {
    const figures: Record<string, ReactNode> = {
      price: formatNumber(sums.basePrice),
      discount: formatNumber(sums.discount),
      total: formatNumber(sums.total),
      paid: formatNumber(sums.paid),
      remaining: <span className="text-red-500">{formatNumber(sums.remaining)}</span>,
    };
    const label = translateCount("الإجمالي ({length} اشتراك)", rows.length, { length: formatNumber(rows.length) });
    return totalRow<ReactNode, SubscriptionColumn>(over, <span title={label}>{label}</span>, (key) => figures[key], null);
  }, [sums, rows.length]);
  const total = useMemo(() => totalOver(order), [totalOver, order]);
  // On paper every column stands in its own place: those even landscape paper cannot hold are
  // left off it in their `paperDrop` order, the dates of the subscription last.
  const paper = useMemo(() => {
    const paperTotal = totalOver(all);
    return { columns: all.map((entry) => entry.column), footer: paperTotal.cells, footerSpans: paperTotal.spans };
  }, [all, totalOver]);
  return (
    <div ref={box}>
      {width === null ? null : (
        <VirtualTable
          rows={rows}
          columns={columns}
          rowKey={subscriptionKey}
          maxHeight="min(560px, 62vh)"
          footer={total.cells}
          footerSpans={total.spans}
          footerTestId="subs-total"
          paper={paper}
          testId="subs-table"
          rowTestId="subs-row"
        />
      )}
    </div>
  );
}

const subscriptionKey = (row: ReportSubscriptionRow): string => row.id;

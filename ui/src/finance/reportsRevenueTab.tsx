// The reports page's revenue tab: the cash report of every member of staff for the period.
import { ArrowUpCircle, BarChart3, PieChart as PieIcon, RotateCcw, Scale, TrendingUp, Users } from "lucide-react";
import { useMemo } from "react";
import { Bar, BarChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { HorizontalGrid } from "../shared/chartGrid";
import { tzOffset } from "../lib/commands";
import { t } from "../lib/i18n";
import { Panel } from "../shared/components";
import { periodFileText } from "../shared/fileNames";
import { formatMoney, type Period } from "../shared/format";
import type { CashReport } from "./cashboxLogic";
import { ChartLegend } from "./ChartLegend";
import { ExcelButton, FigureCards, SharePie, SimpleTable, useReport } from "./reportsKit";
import {
  dailyRevenueSeries, dayTick, revenueFigures, revenueFileName, revenuePies, revenueSheetColumns, staffCollectionHeader,
  staffCollectionRows,
} from "./reportsLogic";

const icons = { income: TrendingUp, expenses: ArrowUpCircle, net: Scale, refunds: RotateCcw };
const tones = { income: "green", expenses: "red", net: "primary", refunds: "amber" } as const;

export function RevenueTab({ period, canExport }: { period: Period; canExport: boolean }) {
  const report = useReport<CashReport>("get_cash_report", { from: period.from, to: period.to, tzOffset: tzOffset(), userId: null });
  const figures = useMemo(() => (report ? revenueFigures(report) : []), [report]);
  const pies = useMemo(() => (report ? revenuePies(report) : []), [report]);
  const staffHeader = useMemo(staffCollectionHeader, []);
  const staff = useMemo(() => (report ? staffCollectionRows(report) : []), [report]);
  if (!report) return null;
  const series = dailyRevenueSeries();
  const money = (value: unknown) => formatMoney(Number(value));
  return (
    <div className="space-y-5" data-testid="revenue-tab">
      <FigureCards figures={figures} icons={icons} tones={tones} testId="revenue-figures" />
      <Panel
        title={t("الإيراد اليومي حسب المصدر")}
        icon={BarChart3}
        actions={
          <ExcelButton show={canExport} rows={report.days} columns={revenueSheetColumns} fileName={() => revenueFileName(periodFileText(period))} />
        }
      >
        <div className="h-72" dir="ltr">
          <ResponsiveContainer width="100%" height="100%">
            <BarChart data={report.days} margin={{ top: 8, right: 8, bottom: 0, left: 0 }}>
              <HorizontalGrid />
              <XAxis dataKey="date" tickFormatter={dayTick} tick={{ fontSize: 11 }} />
              <YAxis tick={{ fontSize: 11 }} width={56} />
              <Tooltip formatter={money} labelFormatter={(date) => dayTick(String(date))} />
              {series.map((bar) => (
                <Bar key={bar.key} dataKey={bar.key} name={bar.name} stackId={bar.stack} fill={bar.color} isAnimationActive={false} />
              ))}
            </BarChart>
          </ResponsiveContainer>
        </div>
        <ChartLegend entries={series} testId="revenue-legend" />
      </Panel>
      <div className="grid gap-4 lg:grid-cols-3">
        {pies.map((pie, i) => <SharePie key={i} title={pie.title} icon={PieIcon} entries={pie.entries} money testId={`revenue-pie-${i}`} />)}
      </div>
      <Panel title={t("أداء الموظفين في التحصيل")} icon={Users} bodyClassName="p-0">
        <SimpleTable header={staffHeader} rows={staff} testId="staff-collection" />
      </Panel>
    </div>
  );
}

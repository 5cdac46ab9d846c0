// The reports page's day-passes tab: what the walk-in visitors of the period brought in, who
// keeps coming back, and who became a member.
import { BarChart3, Banknote, ClipboardList, PieChart as PieIcon, Ticket, UserCheck, Users } from "lucide-react";
import { useMemo } from "react";
import { Bar, BarChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { ExcelButton, FigureCards, ReportHead, SharePie, SimpleTable, useReport } from "../finance/reportsKit";
import { dayTick, paletteColor } from "../finance/reportsLogic";
import { cn } from "../lib/cn";
import { t } from "../lib/i18n";
import { HorizontalGrid } from "../shared/chartGrid";
import { EmptyState, Panel } from "../shared/components";
import { formatDateTime, formatNumber, toDateText, type Period } from "../shared/format";
import {
  dayPassChartPoints, dayPassFileName, dayPassReportFigures, dayPassSheetColumns, genderText, methodLabel, methodShares,
  visitorsHeader, visitorsRows,
} from "./dayPassLogic";
import type { DayPassReport, DayPassRow } from "./types";

const icons = { count: Ticket, revenue: Banknote, visitors: Users, converted: UserCheck };
const tones = { count: "primary", revenue: "green", visitors: "blue", converted: "purple" } as const;

export function DayPassReportTab({ period, canExport }: { period: Period; canExport: boolean }) {
  // The period ends just before a midnight: its last day is the one before `to`.
  const report = useReport<DayPassReport>("get_day_pass_report", {
    from: toDateText(new Date(period.from)),
    to: toDateText(new Date(period.to - 1)),
  });
  const figures = useMemo(() => (report ? dayPassReportFigures(report) : []), [report]);
  if (!report) return null;
  return (
    <div className="space-y-5" data-testid="daypass-tab">
      <FigureCards figures={figures} icons={icons} tones={tones} testId="daypass-figures" />
      <div className="grid gap-4 lg:grid-cols-[minmax(0,2fr)_minmax(0,1fr)]">
        <Panel title={t("الحصص اليومية على مدار الفترة")} icon={BarChart3} className="min-w-0">
          {report.byDay.length === 0 ? (
            <EmptyState title={t("مفيش بيانات")} />
          ) : (
            <div className="h-64" dir="ltr" data-testid="daypass-chart">
              <ResponsiveContainer width="100%" height="100%">
                <BarChart data={dayPassChartPoints(report)} margin={{ top: 8, right: 8, bottom: 0, left: 0 }}>
                  <HorizontalGrid />
                  <XAxis dataKey="date" tickFormatter={dayTick} tick={{ fontSize: 11 }} />
                  <YAxis allowDecimals={false} tick={{ fontSize: 11 }} width={40} />
                  <Tooltip labelFormatter={(date) => dayTick(String(date))} />
                  <Bar dataKey="count" name={t("الحصص")} fill={paletteColor(1)} radius={[4, 4, 0, 0]} maxBarSize={56} isAnimationActive={false} />
                </BarChart>
              </ResponsiveContainer>
            </div>
          )}
        </Panel>
        <SharePie title={t("طرق الدفع")} icon={PieIcon} entries={methodShares(report)} money testId="daypass-methods" />
      </div>
      <Panel
        title={t("كل الحصص بالتفصيل ({length})", { length: report.rows.length })}
        icon={ClipboardList}
        bodyClassName="p-0"
        actions={
          <ExcelButton show={canExport} rows={report.rows} columns={dayPassSheetColumns} fileName={() => dayPassFileName(period.label)} />
        }
      >
        {report.rows.length === 0 ? (
          <EmptyState icon={Ticket} title={t("مفيش حصص يومية في الفترة")} />
        ) : (
          <DetailTable rows={report.rows} revenue={report.revenue} />
        )}
      </Panel>
      <Panel title={t("الزوار وعدد مرات مجيهم (فرص اشتراك)")} icon={Users} bodyClassName="p-0">
        <SimpleTable header={visitorsHeader()} rows={visitorsRows(report.visitors)} testId="daypass-visitors" />
      </Panel>
    </div>
  );
}

function DetailTable({ rows, revenue }: { rows: readonly DayPassRow[]; revenue: number }) {
  const cell = "whitespace-nowrap px-3 py-2 text-start";
  return (
    <div className="max-h-[520px] overflow-auto">
      <table className="w-full text-sm" data-testid="daypass-detail">
        <ReportHead headings={[
          "#", t("التاريخ"), t("الاسم"), t("الموبايل"), t("الجنس"), t("السعر"), t("الدفع"), t("الزيارات"), t("اشترك؟"),
          t("الموظف"), t("ملاحظات"),
        ]} />
        <tbody>
          {rows.map((row, i) => (
            <tr key={row.id} className="border-b" data-testid="daypass-detail-row">
              <td className={cn(cell, "num text-muted-foreground")}>{i + 1}</td>
              <td className={cn(cell, "num")}>{formatDateTime(row.createdAt)}</td>
              <td className={cn(cell, "font-medium")}><bdi>{row.fullName}</bdi></td>
              <td className={cn(cell, "num")} dir="ltr">{row.phone || "—"}</td>
              <td className={cell}>{genderText(row.gender)}</td>
              <td className={cn(cell, "num")}>{formatNumber(row.price)}</td>
              <td className={cell}>{methodLabel(row.method)}</td>
              <td className={cn(cell, "num")}>{formatNumber(row.visits)}×</td>
              <td className={cell}>{row.memberId ? <span className="chip-success">{t("اشترك ✓")}</span> : "—"}</td>
              <td className={cn(cell, "text-muted-foreground")}><bdi>{row.userName ?? "—"}</bdi></td>
              <td className={cn(cell, "max-w-48 truncate text-muted-foreground")}><bdi>{row.notes ?? ""}</bdi></td>
            </tr>
          ))}
        </tbody>
        <tfoot className="sticky bottom-0 bg-card">
          <tr className="bg-muted/40 font-semibold" data-testid="daypass-detail-total">
            <td className={cell} colSpan={5}>{t("الإجمالي")}</td>
            <td className={cn(cell, "num")}>{formatNumber(revenue)}</td>
            <td className={cell} colSpan={5} />
          </tr>
        </tfoot>
      </table>
    </div>
  );
}

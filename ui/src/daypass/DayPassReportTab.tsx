// The reports page's day-passes tab: what the walk-in visitors of the period brought in, who
// keeps coming back, and who became a member.
import { BarChart3, Banknote, ClipboardList, PieChart as PieIcon, Ticket, UserCheck, Users } from "lucide-react";
import { useMemo } from "react";
import { Bar, BarChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { ExcelButton, FigureCards, SharePie, SimpleTable, useReport } from "../finance/reportsKit";
import { dayTick, paletteColor } from "../finance/reportsLogic";
import { t } from "../lib/i18n";
import { HorizontalGrid } from "../shared/chartGrid";
import { EmptyState, Panel } from "../shared/components";
import { VirtualTable, type VirtualColumn } from "../shared/VirtualTable";
import { periodFileText } from "../shared/fileNames";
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
  const header = useMemo(visitorsHeader, []);
  const visitors = useMemo(() => (report ? visitorsRows(report.visitors) : []), [report]);
  const points = useMemo(() => (report ? dayPassChartPoints(report) : []), [report]);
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
                <BarChart data={points} margin={{ top: 8, right: 8, bottom: 0, left: 0 }}>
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
        title={t("كل الحصص بالتفصيل ({length})", { length: formatNumber(report.rows.length) })}
        icon={ClipboardList}
        bodyClassName="p-0"
        actions={
          <ExcelButton show={canExport} rows={report.rows} columns={dayPassSheetColumns} fileName={() => dayPassFileName(periodFileText(period))} />
        }
      >
        {report.rows.length === 0 ? (
          <EmptyState icon={Ticket} title={t("مفيش حصص يومية في الفترة")} />
        ) : (
          <DetailTable rows={report.rows} revenue={report.revenue} />
        )}
      </Panel>
      <Panel title={t("الزوار وعدد مرات مجيهم (فرص اشتراك)")} icon={Users} bodyClassName="p-0">
        <SimpleTable header={header} rows={visitors} testId="daypass-visitors" />
      </Panel>
    </div>
  );
}

const cutText = (text: string | null | undefined): string | undefined => text || undefined;

// The visitor's name stays in place when a narrow card scrolls the other columns sideways.
const detailColumns = (): VirtualColumn<DayPassRow>[] => [
  { width: "4.5rem", header: "#", numeric: true, className: "text-muted-foreground", cell: (_row, i) => i + 1 },
  { width: "10rem", header: t("التاريخ"), numeric: true, cell: (row) => formatDateTime(row.createdAt) },
  {
    width: "minmax(10rem,1.5fr)", header: t("الاسم"), sticky: true, dir: "auto", className: "font-medium",
    cell: (row) => row.fullName, title: (row) => cutText(row.fullName),
  },
  { width: "7.5rem", header: t("الموبايل"), numeric: true, dir: "ltr", cell: (row) => row.phone || "—" },
  { width: "5rem", header: t("الجنس"), cell: (row) => genderText(row.gender) },
  { width: "5.5rem", header: t("السعر"), numeric: true, cell: (row) => formatNumber(row.price) },
  { width: "6rem", header: t("الدفع"), cell: (row) => methodLabel(row.method), title: (row) => methodLabel(row.method) },
  { width: "5rem", header: t("الزيارات"), numeric: true, cell: (row) => `${formatNumber(row.visits)}×` },
  {
    width: "7.5rem", header: t("اشترك؟"),
    cell: (row) => (row.memberId ? <span className="chip-success">{t("اشترك ✓")}</span> : "—"),
  },
  {
    width: "minmax(7rem,1fr)", header: t("الموظف"), dir: "auto", className: "text-muted-foreground",
    cell: (row) => row.userName ?? "—", title: (row) => cutText(row.userName),
  },
  {
    width: "minmax(8rem,1fr)", header: t("ملاحظات"), dir: "auto", className: "text-muted-foreground",
    cell: (row) => row.notes ?? "", title: (row) => cutText(row.notes),
  },
];

const passKey = (row: DayPassRow): string => row.id;

/** A year's passes: only the rows in view are drawn; the total covers every pass of the period. */
function DetailTable({ rows, revenue }: { rows: readonly DayPassRow[]; revenue: number }) {
  const columns = useMemo(detailColumns, []);
  const footer = useMemo(() => [t("الإجمالي"), formatNumber(revenue), null], [revenue]);
  return (
    <VirtualTable
      rows={rows}
      columns={columns}
      rowKey={passKey}
      maxHeight="min(520px, 62vh)"
      footer={footer}
      footerSpans={[5, 1, 5]}
      footerTestId="daypass-detail-total"
      testId="daypass-detail"
      rowTestId="daypass-detail-row"
    />
  );
}

// The reports page's attendance tab: how many came, when the club is crowded and who comes most.
import { Activity, CalendarDays, Clock, Grid3x3, Trophy, UserCheck, Users } from "lucide-react";
import { useMemo } from "react";
import { Line, LineChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { HorizontalGrid } from "../shared/chartGrid";
import { tzOffset } from "../lib/commands";
import { cn } from "../lib/cn";
import { t } from "../lib/i18n";
import { Panel } from "../shared/components";
import { periodFileText } from "../shared/fileNames";
import { formatHour, formatNumber, formatRelative, type Period } from "../shared/format";
import { ExcelButton, FigureCards, SimpleTable, useReport } from "./reportsKit";
import {
  attendanceFigures, crowdHours, crowdMap, dailyPoints, dayTick, paletteColor, topMembersFileName, topMembersHeader,
  topMembersSheetColumns, type AttendanceAnalytics,
} from "./reportsLogic";

const icons = { total: UserCheck, unique: Users, average: Activity, busiest: Clock };
const tones = { total: "blue", unique: "purple", average: "green", busiest: "amber" } as const;

export function AttendanceTab({ period, canExport }: { period: Period; canExport: boolean }) {
  const analytics = useReport<AttendanceAnalytics>("get_attendance_analytics", { from: period.from, to: period.to, tzOffset: tzOffset() });
  const figures = useMemo(() => (analytics ? attendanceFigures(analytics) : []), [analytics]);
  const points = useMemo(() => (analytics ? dailyPoints(analytics.daily) : []), [analytics]);
  const grid = useMemo(() => (analytics ? crowdMap(analytics.heatmap) : []), [analytics]);
  const topHeader = useMemo(topMembersHeader, []);
  const topRows = useMemo(() => (analytics ? analytics.topMembers.map((row, i) => [
    String(i + 1), row.name, formatNumber(row.visits), formatRelative(row.lastVisit),
  ]) : []), [analytics]);
  if (!analytics) return null;
  return (
    <div className="space-y-5" data-testid="attendance-tab">
      <FigureCards figures={figures} icons={icons} tones={tones} testId="attendance-figures" />
      <Panel title={t("الحضور اليومي")} icon={CalendarDays}>
        <div className="h-64" dir="ltr">
          <ResponsiveContainer width="100%" height="100%">
            <LineChart data={points} margin={{ top: 8, right: 8, bottom: 0, left: 0 }}>
              <HorizontalGrid />
              <XAxis dataKey="date" tickFormatter={dayTick} tick={{ fontSize: 11 }} />
              <YAxis allowDecimals={false} tick={{ fontSize: 11 }} width={40} />
              <Tooltip labelFormatter={(date) => dayTick(String(date))} />
              <Line
                type="monotone"
                dataKey="count"
                name={t("حضور")}
                stroke={paletteColor(2)}
                strokeWidth={2.5}
                dot={false}
                isAnimationActive={false}
              />
            </LineChart>
          </ResponsiveContainer>
        </div>
      </Panel>
      <Panel title={t("خريطة الزحمة (اليوم × الساعة)")} icon={Grid3x3}>
        <div className="overflow-x-auto">
          <table className="w-full min-w-[640px] border-separate border-spacing-0.5 text-[11px]" data-testid="crowd-map">
            <thead>
              <tr>
                <th />
                {crowdHours.map((hour) => (
                  <th key={hour} className="num whitespace-nowrap px-0.5 font-normal text-muted-foreground">{formatHour(hour)}</th>
                ))}
              </tr>
            </thead>
            <tbody>
              {grid.map((row) => (
                <tr key={row.weekday} data-testid="crowd-row">
                  <th className="whitespace-nowrap pe-2 text-start font-medium">{row.label}</th>
                  {row.cells.map((cell) => (
                    <td
                      key={cell.hour}
                      title={formatNumber(cell.value)}
                      // An empty hour is a dark cell on screen and an outlined blank on paper.
                      className={cn(
                        "num h-7 rounded text-center font-semibold",
                        cell.value > 0 ? "print-keep-colour" : "print:border",
                        cell.dark && "text-[#111]",
                      )}
                      style={{ background: cell.background }}
                    >
                      {cell.value > 0 ? formatNumber(cell.value) : ""}
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </Panel>
      <Panel
        title={t("الأكثر التزامًا")}
        icon={Trophy}
        bodyClassName="p-0"
        actions={
          <ExcelButton
            show={canExport}
            rows={analytics.topMembers}
            columns={topMembersSheetColumns}
            fileName={() => topMembersFileName(periodFileText(period))}
          />
        }
      >
        <SimpleTable header={topHeader} rows={topRows} testId="top-members" />
      </Panel>
    </div>
  );
}

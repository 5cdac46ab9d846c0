// The dashboard's blocks: the monthly target, the charts, the heat map, the member list card,
// the leaderboard and the setup checklist. Each block marks itself ready once it shows data.
import {
  CalendarClock, CheckCircle2, Circle, Flame, PackageX, PieChart as PieIcon, ShoppingBag, Target, TrendingUp, Trophy, X,
} from "lucide-react";
import type { ReactNode } from "react";
import { Link } from "react-router";
import {
  Area, AreaChart, Bar, BarChart, Cell, Pie, PieChart, Tooltip, XAxis, YAxis,
} from "recharts";
import { HorizontalGrid } from "../shared/chartGrid";
import { cn } from "../lib/cn";
import { t, translateCount } from "../lib/i18n";
import { ChartBox } from "../shared/ChartBox";
import type { ComposerRequest } from "../messaging/composerRequest";
import { EmptyState, Panel, WhatsAppIcon } from "../shared/components";
import { labelInterval } from "../shared/kitLogic";
import { MemberAvatar } from "../shared/MemberAvatar";
import { formatMoney, formatNumber, formatPercent, weekdayName } from "../shared/format";
import { Button } from "../shared/ui/button";
import { Sentence } from "../shared/Sentence";
import { CutText } from "../store/CutText";
import type { BreakdownRow } from "./cashboxLogic";
import { ChartLegend } from "./ChartLegend";
import {
  cellOpacity, cellTooltip, checklistPercent, countChip, dayAxisLabel, dayTooltipLabel, goalView, heatmapHours, heatmapMax,
  heatmapPeakText, heatmapRowOrder, hourLabel, lowStockDetail, packageLabel, topProductLines, type ChecklistStep, type CompareRow, type DashboardMemberItem,
  type LeaderboardRow,
} from "./dashboardLogic";

/**
 * A block of the dashboard, tagged with its widget key and marked ready for the first-paint timer.
 * A `belowFold` block is laid out and painted only once it comes near the window, so the page's
 * first picture does not wait for the blocks further down.
 */
export function WidgetBlock({ widget, className, belowFold = false, children }: {
  widget: string; className?: string; belowFold?: boolean; children: ReactNode;
}) {
  return (
    <div data-widget={widget} data-ready="1" className={cn(belowFold && "[contain-intrinsic-size:auto_320px] [content-visibility:auto]", className)}>
      {children}
    </div>
  );
}

export function GoalCard({ revenueMonth, target, now }: { revenueMonth: number; target: number; now: Date }) {
  const view = goalView(revenueMonth, target, now);
  return (
    <Panel title={t("هدف الشهر")} icon={Target}>
      {view ? (
        <div className="space-y-3" data-testid="goal">
          <div className="flex flex-wrap items-baseline gap-x-2 gap-y-1">
            <span className="num text-2xl font-bold">{formatMoney(revenueMonth)}</span>
            <span className="text-sm text-muted-foreground">
              <Sentence
                text={t("من {target}")}
                pieces={{ target: <span className="num font-semibold text-foreground">{formatMoney(target)}</span> }}
              />
            </span>
          </div>
          <div className="text-sm text-muted-foreground">
            {t("المتوقع في آخر الشهر:")}{" "}
            <span className={cn("num font-semibold", view.reaches ? "text-emerald-400" : "text-amber-400")} data-reaches={view.reaches ? "1" : "0"}>
              {formatMoney(view.projection)}
            </span>
            {view.reaches ? <CheckCircle2 className="ms-1 inline h-4 w-4 text-emerald-400" /> : null}
          </div>
          <div className="h-2.5 overflow-hidden rounded-full bg-muted" role="progressbar" aria-valuenow={view.percent} aria-valuemin={0} aria-valuemax={100}>
            <div className="h-full rounded-full bg-primary" style={{ width: `${view.bar}%` }} />
          </div>
          <div className="num text-end text-xs font-semibold">{formatPercent(view.percent)}</div>
        </div>
      ) : (
        <div className="flex justify-center py-4">
          <Button asChild variant="soft">
            <Link to="/settings">{t("حدد هدف شهري من الإعدادات")}</Link>
          </Button>
        </div>
      )}
    </Panel>
  );
}

function ChartTooltip({ label, lines }: { label: string; lines: Array<[string, string]> }) {
  return (
    <div className="rounded-lg border bg-card px-2.5 py-1.5 text-xs shadow">
      <div className="mb-1 font-semibold">{label}</div>
      {lines.map(([name, value]) => (
        <div key={name}>
          {name}: <span className="num">{value}</span>
        </div>
      ))}
    </div>
  );
}

const axisTick = { fontSize: 11, fill: "hsl(var(--muted-foreground))" };
// A day label ("31/12") at the axis' size, with room around it.
const dayLabelWidth = 42;

/** The x axis of a chart over days, its labels spaced to fit the plot's width. */
const dayAxis = (days: number, plotWidth: number) => ({
  dataKey: "label",
  tickFormatter: dayAxisLabel,
  tick: axisTick,
  tickLine: false,
  axisLine: false,
  interval: labelInterval(days, plotWidth, dayLabelWidth),
});

export function RevenueChart({ series }: { series: readonly CompareRow[] }) {
  return (
    <Panel title={t("الإيرادات آخر 30 يوم")} icon={TrendingUp}>
      <ChartBox className="h-64">
        {({ width, height }) => (
          <AreaChart width={width} height={height} data={[...series]} margin={{ top: 8, right: 8, bottom: 0, left: 0 }}>
            <HorizontalGrid />
            <XAxis {...dayAxis(series.length, width - 64)} />
            <YAxis tick={axisTick} tickLine={false} axisLine={false} width={56} interval={0} tickFormatter={(v: number) => formatNumber(v)} />
            <Tooltip
              content={({ active, payload }) => {
                const row = payload?.[0]?.payload as CompareRow | undefined;
                if (!active || !row) return null;
                return <ChartTooltip label={dayTooltipLabel(row.label)} lines={[[t("إيراد آخر"), formatMoney(row.a)], [t("صافي مبيعات المتجر"), formatMoney(row.b)]]} />;
              }}
            />
            <Area type="monotone" dataKey="a" stackId="1" stroke="hsl(var(--primary))" fill="hsl(var(--primary))" fillOpacity={0.25} name={t("إيراد آخر")} isAnimationActive={false} />
            <Area type="monotone" dataKey="b" stackId="1" stroke="#0ea5e9" strokeDasharray="5 4" fill="#0ea5e9" fillOpacity={0.12} name={t("صافي مبيعات المتجر")} isAnimationActive={false} />
          </AreaChart>
        )}
      </ChartBox>
      <ChartLegend
        entries={[
          { name: t("إيراد آخر"), color: "hsl(var(--primary))", fill: "pale" },
          { name: t("صافي مبيعات المتجر"), color: "#0ea5e9", fill: "pale" },
        ]}
        testId="revenue-chart-legend"
      />
      <p className="mt-1 text-center text-xs text-muted-foreground">{t("الخط المتقطع بيوضح إجمالي الإيراد.")}</p>
    </Panel>
  );
}

export function CheckinsChart({ series }: { series: readonly CompareRow[] }) {
  return (
    <Panel title={t("الحضور والاشتراكات (14 يوم)")} icon={CalendarClock}>
      <ChartBox className="h-64">
        {({ width, height }) => (
          <BarChart width={width} height={height} data={[...series]} margin={{ top: 8, right: 8, bottom: 0, left: 0 }}>
            <defs>
              <pattern id="dashboard-stripes" width="6" height="6" patternUnits="userSpaceOnUse" patternTransform="rotate(45)">
                <rect width="6" height="6" fill="#8b5cf6" fillOpacity={0.25} />
                <line x1="0" y1="0" x2="0" y2="6" stroke="#8b5cf6" strokeWidth="3" />
              </pattern>
            </defs>
            <HorizontalGrid />
            <XAxis {...dayAxis(series.length, width - 44)} />
            <YAxis tick={axisTick} tickLine={false} axisLine={false} width={36} interval={0} allowDecimals={false} />
            <Tooltip
              cursor={{ fill: "hsl(var(--muted))", opacity: 0.4 }}
              content={({ active, payload }) => {
                const row = payload?.[0]?.payload as CompareRow | undefined;
                if (!active || !row) return null;
                return <ChartTooltip label={dayTooltipLabel(row.label)} lines={[[t("الحضور"), formatNumber(row.a)], [t("اشتراكات جديدة وتجديدات"), formatNumber(row.b)]]} />;
              }}
            />
            <Bar dataKey="a" fill="hsl(var(--primary))" radius={[4, 4, 0, 0]} name={t("الحضور")} isAnimationActive={false} />
            <Bar dataKey="b" fill="url(#dashboard-stripes)" radius={[4, 4, 0, 0]} name={t("اشتراكات جديدة وتجديدات")} isAnimationActive={false} />
          </BarChart>
        )}
      </ChartBox>
      <ChartLegend
        entries={[
          { name: t("الحضور"), color: "hsl(var(--primary))" },
          { name: t("اشتراكات جديدة وتجديدات"), color: "#8b5cf6", fill: "striped" },
        ]}
        testId="checkins-chart-legend"
      />
    </Panel>
  );
}

const donutColours = ["#6366f1", "#10b981", "#f59e0b", "#0ea5e9", "#ef4444", "#8b5cf6", "#64748b"];

export function PackagesSplitCard({ rows }: { rows: readonly BreakdownRow[] }) {
  return (
    <Panel title={t("توزيع الاشتراكات السارية")} icon={PieIcon}>
      {rows.length === 0 ? (
        <EmptyState title={t("مفيش بيانات")} />
      ) : (
        <div className="flex flex-col items-center gap-3">
          <ChartBox className="h-48 w-full">
            {({ width, height }) => (
              <PieChart width={width} height={height}>
                <Pie data={[...rows]} dataKey="count" nameKey="key" innerRadius="55%" outerRadius="85%" isAnimationActive={false}>
                  {rows.map((row, i) => (
                    <Cell key={row.key} fill={donutColours[i % donutColours.length]} />
                  ))}
                </Pie>
                <Tooltip
                  content={({ active, payload }) => {
                    const row = payload?.[0]?.payload as BreakdownRow | undefined;
                    if (!active || !row) return null;
                    return <ChartTooltip label={packageLabel(row)} lines={[[t("الأعضاء"), translateCount("{v} عضو", row.count, { v: formatNumber(row.count) })]]} />;
                  }}
                />
              </PieChart>
            )}
          </ChartBox>
          <ul className="w-full space-y-1 text-sm" data-testid="packages-legend">
            {rows.map((row, i) => (
              <li key={row.key} className="flex items-center justify-between gap-2">
                <span className="flex min-w-0 items-center gap-2">
                  <span className="print-keep-colour h-2.5 w-2.5 shrink-0 rounded-full" style={{ background: donutColours[i % donutColours.length] }} />
                  <CutText text={packageLabel(row)} className="min-w-0" />
                </span>
                <span className="num font-semibold">{formatNumber(row.count)}</span>
              </li>
            ))}
          </ul>
        </div>
      )}
    </Panel>
  );
}

export function Heatmap({ heatmap }: { heatmap: readonly (readonly number[])[] }) {
  const max = heatmapMax(heatmap);
  const peak = heatmapPeakText(heatmap);
  const hours = heatmapHours(heatmap);
  return (
    <Panel title={t("ساعات الذروة (آخر 30 يوم)")} icon={Flame}>
      {max <= 0 || !peak ? (
        <p className="py-6 text-center text-sm text-muted-foreground">{t("مفيش زيارات متسجلة في الفترة دي.")}</p>
      ) : (
        <div className="space-y-3">
          <div className="text-sm" data-testid="heatmap-peak">
            <div className="font-semibold">{peak.headline}</div>
            <div className="text-muted-foreground">
              {peak.cells.join(" • ")}
              {peak.more ? ` ${peak.more}` : null}
            </div>
          </div>
          <div className="overflow-x-auto">
            <table className="w-full table-fixed border-separate border-spacing-0.5 text-[10px]" data-testid="heatmap">
              <thead>
                <tr>
                  <th className="w-16" />
                  {hours.map((hour) => {
                    // The hour over its AM or PM, so that 24 columns fit a half-width card.
                    const [figure, half] = hourLabel(hour).split(" ");
                    return (
                      <th key={hour} className="num px-0 text-center text-[9px] font-normal leading-tight text-muted-foreground" title={hourLabel(hour)}>
                        {figure}
                        <br />
                        {half}
                      </th>
                    );
                  })}
                </tr>
              </thead>
              <tbody>
                {heatmapRowOrder.map((day) => (
                  <tr key={day}>
                    <th className="whitespace-nowrap pe-2 text-start font-medium">{weekdayName(day)}</th>
                    {hours.map((hour) => {
                      const count = heatmap[day]?.[hour] ?? 0;
                      return (
                        <td
                          key={hour}
                          title={count > 0 ? cellTooltip(day, hour, count) : undefined}
                          className="h-6 rounded bg-muted/40"
                        >
                          {count > 0 ? (
                            <div className="h-full w-full rounded bg-primary" style={{ opacity: cellOpacity(count, max) }} />
                          ) : null}
                        </td>
                      );
                    })}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </div>
      )}
    </Panel>
  );
}

const memberRowClasses = "flex items-center gap-3 px-4 py-2";

/** A member's name or row: it opens the member for a user who may view members, else it only shows. */
export function MemberLink({
  memberId, canOpen, className, children,
}: { memberId: string; canOpen: boolean; className?: string; children: ReactNode }) {
  if (!canOpen) return <div className={className}>{children}</div>;
  return (
    <Link to={`/members?member=${encodeURIComponent(memberId)}`} className={cn(className, "hover:bg-muted/40")}>
      {children}
    </Link>
  );
}

export interface MemberListRow {
  item: DashboardMemberItem;
  detail: string;
}

export function MemberListCard({
  title, icon, hint, rows, total, target, canOpenMembers, testId, message, onMessage,
}: {
  title: string; icon?: typeof Flame; hint?: string; rows: readonly MemberListRow[]; total?: number | null;
  target?: string; canOpenMembers: boolean; testId: string;
  /** Whom the WhatsApp action writes to; without it the card has no such action. */
  message?: ComposerRequest | null;
  onMessage?: (request: ComposerRequest) => void;
}) {
  const shownTarget = canOpenMembers ? target : undefined;
  return (
    <Panel
      title={
        // The chip may go under the title, so a WhatsApp action beside them fits a narrow card.
        <span className="flex flex-wrap items-center gap-x-2 gap-y-1">
          {title}
          <span className="chip-muted num" data-testid="count-chip">{countChip(rows.length, total, !!shownTarget)}</span>
        </span>
      }
      icon={icon}
      bodyClassName="p-0"
      actions={
        message && onMessage ? (
          <Button variant="whatsapp" size="sm" onClick={() => onMessage(message)} data-testid="list-whatsapp">
            <WhatsAppIcon />
            <span className="num">{t("واتساب")} ({formatNumber(message.members.length)})</span>
          </Button>
        ) : null
      }
    >
      <div data-testid={testId}>
        {hint ? <p className="border-b px-4 py-2 text-xs text-muted-foreground">{hint}</p> : null}
        {rows.length === 0 ? (
          <p className="px-4 py-6 text-center text-sm text-muted-foreground">{t("لا يوجد")}</p>
        ) : (
          <ul className="divide-y">
            {rows.map(({ item, detail }, i) => {
              const body = (
                <>
                  <MemberAvatar memberId={item.id} name={item.name} size={32} />
                  <div className="min-w-0 flex-1">
                    <CutText text={item.name} className="text-sm font-medium" />
                    {/* Digits left to right, lined up with the name at the row's start in either language. */}
                    <div className="num truncate text-xs text-muted-foreground text-match-parent" dir="ltr">{item.phone}</div>
                  </div>
                  <span className="shrink-0 text-xs font-medium text-muted-foreground">{detail}</span>
                </>
              );
              return (
                <li key={`${item.id}-${i}`} data-testid="member-row">
                  <MemberLink memberId={item.id} canOpen={canOpenMembers} className={memberRowClasses}>{body}</MemberLink>
                </li>
              );
            })}
          </ul>
        )}
        {shownTarget && rows.length > 0 ? (
          <div className="border-t px-4 py-2 text-center">
            <Link to={shownTarget} className="text-sm font-medium text-primary hover:underline">{t("عرض القائمة كاملة")}</Link>
          </div>
        ) : null}
      </div>
    </Panel>
  );
}

const rankColours = ["text-amber-400", "text-slate-300", "text-orange-400"];

export function LeaderboardCard({
  rows, canOpenMembers, onCongratulate,
}: { rows: readonly LeaderboardRow[]; canOpenMembers: boolean; onCongratulate?: () => void }) {
  return (
    <Panel
      title={t("لوحة الشرف — الأكثر التزامًا الشهر ده")}
      icon={Trophy}
      bodyClassName="p-0"
      actions={
        rows.length > 0 && onCongratulate ? (
          <Button variant="whatsapp" size="sm" onClick={onCongratulate} data-testid="leaderboard-congratulate">
            <WhatsAppIcon />
            {t("هنّيهم")}
          </Button>
        ) : null
      }
    >
      {rows.length === 0 ? (
        <p className="px-4 py-6 text-center text-sm text-muted-foreground">{t("مفيش حضور الشهر ده")}</p>
      ) : (
        <ul className="divide-y" data-testid="leaderboard">
          {rows.map((row, i) => {
            const body = (
              <>
                <span className={cn("num w-6 text-center font-bold", rankColours[i] ?? "text-muted-foreground")}>{i + 1}</span>
                <MemberAvatar memberId={row.memberId} name={row.name} size={32} />
                <CutText text={row.name} className="min-w-0 flex-1 text-sm font-medium" />
                <span className="num text-xs text-muted-foreground">{translateCount("{days} يوم", row.days, { days: formatNumber(row.days) })}</span>
              </>
            );
            return (
              <li key={row.memberId}>
                <MemberLink memberId={row.memberId} canOpen={canOpenMembers} className={memberRowClasses}>{body}</MemberLink>
              </li>
            );
          })}
        </ul>
      )}
    </Panel>
  );
}

export function TopProductsCard({ rows }: { rows: readonly BreakdownRow[] }) {
  const lines = topProductLines(rows);
  return (
    <Panel title={t("الأكثر مبيعًا الشهر ده")} icon={ShoppingBag}>
      {lines.length === 0 ? (
        <p className="py-6 text-center text-sm text-muted-foreground">{t("مفيش مبيعات")}</p>
      ) : (
        <ul className="space-y-3" data-testid="top-products">
          {lines.map((line) => (
            <li key={line.rank} data-testid="top-product">
              <div className="flex items-baseline justify-between gap-3 text-sm">
                <span className="flex min-w-0 items-baseline gap-1.5 font-medium">
                  {/* The rank keeps the line's direction, so an Arabic line reads "1." with its full
                      stop between the number and the name, as a list is numbered in Arabic. */}
                  <span className="shrink-0 tabular-nums" data-testid="top-product-rank">{`${line.rank}.`}</span>
                  <CutText text={line.label} className="min-w-0" />
                </span>
                <span className="num shrink-0 text-xs text-muted-foreground">{line.detail}</span>
              </div>
              <div className="mt-1.5 h-1.5 overflow-hidden rounded-full bg-muted">
                <div className="h-full rounded-full bg-primary" style={{ width: `${line.bar}%` }} />
              </div>
            </li>
          ))}
        </ul>
      )}
    </Panel>
  );
}

export function LowStockCard({ rows }: { rows: readonly BreakdownRow[] }) {
  return (
    <Panel
      title={t("منتجات قاربت على النفاد")}
      icon={PackageX}
      bodyClassName="p-0"
      actions={
        <Button asChild variant="ghost" size="sm">
          <Link to="/inventory">{t("المخزن")}</Link>
        </Button>
      }
    >
      <ul className="divide-y" data-testid="low-stock">
        {rows.map((row) => (
          <li key={row.key} className="flex items-center justify-between gap-3 px-4 py-2 text-sm">
            <CutText text={row.label ?? row.key} className="min-w-0 font-medium" />
            <span className={cn("num shrink-0", row.amount <= 0 ? "chip-danger" : "chip-warning")}>{lowStockDetail(row)}</span>
          </li>
        ))}
      </ul>
    </Panel>
  );
}

export function SetupChecklist({ steps, onHide }: { steps: readonly ChecklistStep[]; onHide: () => void }) {
  const done = steps.filter((step) => step.done).length;
  const percent = checklistPercent(steps);
  return (
    <section className="surface p-4" data-testid="setup-checklist">
      <div className="flex items-start justify-between gap-3">
        <div>
          <h2 className="font-bold">{t("ابدأ من هنا — جهّز الزارفو في دقايق")}</h2>
          <p className="num text-sm text-muted-foreground">{t("{done} من {total} خطوات خلصت", { done: formatNumber(done), total: formatNumber(steps.length) })}</p>
        </div>
        <Button variant="ghost" size="sm" onClick={onHide}>
          <X />
          {t("إخفاء")}
        </Button>
      </div>
      <div className="my-3 h-2 overflow-hidden rounded-full bg-muted">
        <div className="h-full rounded-full bg-primary" style={{ width: `${percent}%` }} />
      </div>
      <div className="grid gap-2 sm:grid-cols-2 lg:grid-cols-3">
        {steps.map((step) => (
          <Link key={step.title} to={step.to} className="surface-hover flex items-start gap-2 rounded-xl border p-3" data-done={step.done ? "1" : "0"}>
            {step.done ? <CheckCircle2 className="mt-0.5 h-4 w-4 shrink-0 text-emerald-400" /> : <Circle className="mt-0.5 h-4 w-4 shrink-0 text-muted-foreground" />}
            <span>
              <span className={cn("block text-sm font-semibold", step.done && "text-muted-foreground line-through")}>{step.title}</span>
              <span className="block text-xs text-muted-foreground">{step.text}</span>
            </span>
          </Link>
        ))}
      </div>
    </section>
  );
}

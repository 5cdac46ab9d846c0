// The blocks every tab of the reports page is built from: the report loader, the share pie,
// the simple table, the stat cards and the Excel button. The store's and day passes' tabs
// use them too.
import { FileSpreadsheet, Inbox, type LucideIcon } from "lucide-react";
import { startTransition, useEffect, useMemo, useRef, useState, type RefObject } from "react";
import { Cell, Pie, PieChart, ResponsiveContainer, Tooltip } from "recharts";
import { failureText, invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { EmptyState, Panel, StatCard, type StatTone } from "../shared/components";
import { VirtualTable, type VirtualColumn } from "../shared/VirtualTable";
import { exportExcel, type ExcelColumn } from "../shared/exportExcel";
import { formatMoney, formatNumber, formatPercent } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import type { Figure } from "./cashboxLogic";
import { shareLines, type Cells, type ShareEntry } from "./reportsLogic";
import { simpleTableTracks } from "./tableLayout";

const showError = (failure: unknown) =>
  toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });

/**
 * A tab's report: asked once when the tab is mounted and again whenever its arguments change
 * (compared as JSON text). A failure keeps the last result; only the answer to the latest
 * request may land, so a slow answer for an older period never covers a newer one. A year's
 * report is drawn as a transition: the tab's summaries of tens of thousands of rows are worked
 * out in short slices, so the window keeps answering, and the last report stays until then.
 */
export function useReport<T>(command: string, args: Record<string, unknown>): T | null {
  const [result, setResult] = useState<T | null>(null);
  const key = JSON.stringify(args);
  const ticket = useRef(0);
  useEffect(() => {
    const mine = ++ticket.current;
    invokeCommand<T>(command, JSON.parse(key) as Record<string, unknown>)
      .then((read) => {
        if (mine === ticket.current) startTransition(() => setResult(read));
      })
      .catch((failure) => {
        if (mine === ticket.current) showError(failure);
      });
  }, [command, key]);
  return result;
}

export function FigureCards({ figures, icons, tones, testId }: {
  figures: Figure[]; icons: Record<string, LucideIcon>; tones: Record<string, StatTone>; testId: string;
}) {
  return (
    <div className="grid grid-cols-2 gap-3 lg:grid-cols-4" data-testid={testId}>
      {figures.map((figure) => (
        <StatCard
          key={figure.key}
          label={figure.label}
          value={figure.value}
          hint={figure.hint}
          icon={icons[figure.key]}
          tone={tones[figure.key]}
        />
      ))}
    </div>
  );
}

/** Saves rows as a spreadsheet; shown only to users allowed to export. */
export function ExcelButton<Row>({ show, rows, columns, fileName }: {
  show: boolean; rows: readonly Row[]; columns: () => readonly ExcelColumn<Row>[]; fileName: () => string;
}) {
  if (!show) return null;
  async function save() {
    try {
      await exportExcel(rows, columns(), fileName());
    } catch (failure) {
      showError(failure);
    }
  }
  return (
    <Button variant="ghost" size="sm" onClick={() => void save()}>
      <FileSpreadsheet />
      {t("إكسل")}
    </Button>
  );
}

export function SharePie({ title, icon, entries, money = false, testId }: {
  title: string; icon?: LucideIcon; entries: readonly ShareEntry[]; money?: boolean; testId?: string;
}) {
  const lines = shareLines(entries);
  const shown = (value: number) => (money ? formatMoney(value) : formatNumber(value));
  return (
    <Panel title={title} icon={icon} className="min-w-0">
      <div data-testid={testId}>
        {lines.length === 0 ? (
          <EmptyState icon={Inbox} title={t("مفيش بيانات")} />
        ) : (
          <div className="flex flex-col items-center gap-3">
            <div className="h-44 w-full" dir="ltr">
              <ResponsiveContainer width="100%" height="100%">
                <PieChart>
                  <Pie
                    data={lines}
                    dataKey="value"
                    nameKey="name"
                    innerRadius={45}
                    outerRadius={72}
                    paddingAngle={3}
                    stroke="none"
                    isAnimationActive={false}
                  >
                    {lines.map((line, i) => <Cell key={i} fill={line.color} />)}
                  </Pie>
                  <Tooltip formatter={(value) => shown(Number(value))} />
                </PieChart>
              </ResponsiveContainer>
            </div>
            <ul className="flex w-full flex-col gap-1.5 text-sm">
              {lines.map((line, i) => (
                <li key={i} className="flex items-center justify-between gap-2" data-testid="share-line">
                  <span className="flex min-w-0 items-center gap-2">
                    <span className="print-keep-colour h-2.5 w-2.5 shrink-0 rounded-full" style={{ background: line.color }} />
                    <bdi className="truncate">{line.name}</bdi>
                  </span>
                  <span className="num shrink-0 text-muted-foreground">
                    {shown(line.value)} ({formatPercent(line.percent)})
                  </span>
                </li>
              ))}
            </ul>
          </div>
        )}
      </div>
    </Panel>
  );
}

/**
 * A header row and rows of text cells: the first cell emphasised, the others figures. Only
 * the rows in view are drawn, so a year's best sellers or visitors open at once; each column
 * is as wide as its longest text within bounds, and a cut text shows whole on hover.
 */
export function SimpleTable({ header, rows, testId }: { header: Cells; rows: readonly Cells[]; testId?: string }) {
  const columns = useMemo<VirtualColumn<Cells>[]>(() => simpleTableTracks(header, rows).map((width, j) => ({
    width,
    header: header[j],
    numeric: j !== 0,
    // The row's name stays in place while a narrow card scrolls the figures sideways.
    sticky: j === 0,
    dir: j === 0 ? "auto" : undefined,
    className: j === 0 ? "font-medium" : undefined,
    cell: (cells) => cells[j],
    title: (cells) => cells[j],
  })), [header, rows]);
  if (rows.length === 0) return <EmptyState icon={Inbox} title={t("مفيش بيانات")} />;
  return <VirtualTable rows={rows} columns={columns} rowKey={rowIndex} testId={testId} maxHeight="min(460px, 62vh)" />;
}

const rowIndex = (_row: unknown, index: number): number => index;

/**
 * The width of an element in rem, followed as the window, the sidebar or the font size change
 * it; null until it is first measured. The first measure comes with the first layout and is
 * drawn as a transition of its own, so what depends on it (a year's table) is laid out apart
 * from the rest of the screen, in a task of its own.
 */
export function useWidthRem(ref: RefObject<HTMLElement | null>): number | null {
  const [width, setWidth] = useState<number | null>(null);
  useEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    const observer = new ResizeObserver(([entry]) => {
      const rem = Number.parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
      // In quarter rems, so the table is laid out again only when a column could change.
      const next = Math.floor((entry.contentRect.width / rem) * 4) / 4;
      startTransition(() => setWidth(next));
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return width;
}

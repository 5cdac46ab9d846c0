// The cashbox: a cashier's open shift and its closing against the counted drawer, a manager's
// count of any period by day and by member of staff, and the history of closings.
import {
  ArrowDownCircle, ArrowUpCircle, CalendarDays, ClipboardCheck, Download, FileText, History, Lock, Printer, Receipt,
  RefreshCw, Scale, UserCheck, Users, Wallet,
} from "lucide-react";
import { memo, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { failureText, invokeCommand, tzOffset } from "../lib/commands";
import { cn } from "../lib/cn";
import { t, textDirection } from "../lib/i18n";
import { EmptyState, PageHeader, Panel, PeriodPicker } from "../shared/components";
import { exportExcel } from "../shared/exportExcel";
import { formatDateTime, formatMoney, formatNumber, periodPresets, type Period } from "../shared/format";
import { printPage } from "../shared/print";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../shared/ui/controls";
import { Input, Label, Textarea } from "../shared/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import {
  allStaff, breakdownPanels, closeShiftArgs, closingDescription, closingDifferenceText, closingPeriodText, countedAmount,
  dailySheetColumns, dailySheetFileName, dailySheetName, dayHasActivity, dayHeading, loadShift, methodLabel, numberOrDash,
  periodFigures, periodHasActivity, periodReportArgs, previewBalance, printedHeader, shiftFigures, staffName,
  transactionLines, type BarRow, type BreakdownPanel, type CashDayRow, type CashReport, type Figure, type ShiftClosingRow, type StaffPair,
} from "./cashboxLogic";
import { useFinanceOverlays } from "./overlays";
import { FigureCards } from "./reportsKit";

const figureIcons = {
  income: ArrowDownCircle, expenses: ArrowUpCircle, net: Scale, expectedCash: Wallet, checkins: UserCheck,
  subscriptions: Users, newMembers: Users, renewals: RefreshCw, pos: Receipt,
} as const;

const figureTones = {
  income: "green", expenses: "red", net: "primary", expectedCash: "amber", checkins: "blue",
  subscriptions: "purple", newMembers: "purple", renewals: "purple", pos: "slate",
} as const;

export function CashboxPage() {
  const { user, hasPermission } = useAuth();
  const { settings } = useData();
  const overlays = useFinanceOverlays();
  const userId = user?.id ?? "";
  const userFullName = user?.fullName ?? "";
  const canCreate = hasPermission("cashbox", "create");
  const viewAll = hasPermission("cashbox", "view_all");
  const canExport = hasPermission("reports", "export");

  const [tab, setTab] = useState(canCreate ? "shift" : "period");
  const [period, setPeriod] = useState<Period>(() => periodPresets[0].make());
  const [staffChoice, setStaffChoice] = useState(viewAll ? allStaff : userId);
  const [staff, setStaff] = useState<StaffPair[]>([]);
  const [periodReport, setPeriodReport] = useState<CashReport | null>(null);
  const [shiftStart, setShiftStart] = useState<number | null>(null);
  const [shiftReport, setShiftReport] = useState<CashReport | null>(null);
  const [closings, setClosings] = useState<ShiftClosingRow[] | null>(null);
  // Only the answer to the latest request of each kind may land on screen.
  const periodTicket = useRef(0);
  const shiftTicket = useRef(0);

  useEffect(() => {
    if (!viewAll) return;
    invokeCommand<StaffPair[]>("get_staff_list")
      .then((list) => setStaff(Array.isArray(list) ? list : []))
      .catch(() => setStaff([]));
  }, [viewAll]);

  const loadPeriod = useCallback(async (chosen: Period, choice: string) => {
    const ticket = ++periodTicket.current;
    try {
      const report = await invokeCommand<CashReport>("get_cash_report", periodReportArgs(chosen, choice, tzOffset()));
      if (ticket === periodTicket.current) setPeriodReport(report);
    } catch (failure) {
      if (ticket === periodTicket.current) toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
    }
  }, []);

  const loadShiftTab = useCallback(async () => {
    if (!canCreate) return;
    const ticket = ++shiftTicket.current;
    const load = await loadShift(invokeCommand, userId, tzOffset(), Date.now);
    if (ticket !== shiftTicket.current) return;
    if (load.start !== undefined) setShiftStart(load.start);
    if (load.report) setShiftReport(load.report);
    if (load.closings) setClosings(load.closings);
  }, [canCreate, userId]);

  useEffect(() => {
    void loadPeriod(period, staffChoice);
  }, [period, staffChoice, loadPeriod]);

  useEffect(() => {
    void loadShiftTab();
  }, [loadShiftTab]);

  // Kept in a ref so the dialogs' callback reloads with the period chosen when it fires.
  const current = useRef({ period, staffChoice });
  current.current = { period, staffChoice };
  const refresh = useCallback(() => {
    void loadPeriod(current.current.period, current.current.staffChoice);
    void loadShiftTab();
  }, [loadPeriod, loadShiftTab]);

  const empName = staffName(staffChoice, staff, userFullName);

  return (
    <div className="mx-auto max-w-7xl">
      {/* On paper the period's own header stands in for the page's. */}
      <div className="no-print">
        <PageHeader
          icon={Wallet}
          title={t("الخزنة والجرد")}
          description={t("احسب أي فترة باليوم: كام واحد دخل وكام فلوس — عشان تسلّم الحساب للمدير")}
          actions={
            <>
              {viewAll || hasPermission("reports", "view") ? (
                <Button variant="outline" onClick={() => overlays.openOwnerReport()}>
                  <FileText />
                  {t("تقرير النهارده للمالك")}
                </Button>
              ) : null}
              {canCreate ? (
                <Button variant="success" onClick={() => overlays.openIncome(refresh)}>
                  <ArrowDownCircle />
                  {t("إيراد / زائر")}
                </Button>
              ) : null}
              {hasPermission("expenses", "create") ? (
                <Button variant="destructive" onClick={() => overlays.openExpense(refresh)}>
                  <ArrowUpCircle />
                  {t("مصروف")}
                </Button>
              ) : null}
            </>
          }
        />
      </div>

      <Tabs value={tab} onValueChange={setTab} dir={textDirection()}>
        <TabsList className="no-print mb-5 flex-wrap">
          {canCreate ? <TabsTrigger value="shift"><Lock className="me-1.5 inline h-4 w-4" />{t("ورديتي الحالية")}</TabsTrigger> : null}
          <TabsTrigger value="period"><CalendarDays className="me-1.5 inline h-4 w-4" />{t("جرد فترة")}</TabsTrigger>
          {canCreate ? <TabsTrigger value="history"><History className="me-1.5 inline h-4 w-4" />{t("سجل التقفيلات")}</TabsTrigger> : null}
        </TabsList>

        {canCreate ? (
          <TabsContent value="shift">
            {shiftReport && shiftStart !== null ? (
              <ShiftTab start={shiftStart} report={shiftReport} onRefresh={refresh} />
            ) : null}
          </TabsContent>
        ) : null}

        <TabsContent value="period">
          <PeriodTab
            period={period}
            onPeriod={setPeriod}
            report={periodReport}
            viewAll={viewAll}
            staff={staff}
            staffChoice={staffChoice}
            onStaffChoice={setStaffChoice}
            canExport={canExport}
            empName={empName}
            clubName={settings.zarvo_name ?? ""}
          />
        </TabsContent>

        {canCreate ? (
          <TabsContent value="history">
            <HistoryTable closings={closings ?? []} />
          </TabsContent>
        ) : null}
      </Tabs>
    </div>
  );
}

function Figures({ figures, testId }: { figures: Figure[]; testId: string }) {
  return <FigureCards figures={figures} icons={figureIcons} tones={figureTones} testId={testId} />;
}

// ---- My current shift ----

function ShiftTab({ start, report, onRefresh }: { start: number; report: CashReport; onRefresh: () => void }) {
  const figures = useMemo(() => shiftFigures(report), [report]);
  return (
    <div className="flex flex-col gap-5">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <p className="text-sm text-muted-foreground" data-testid="shift-since">
          {t("الوردية مفتوحة من {v0} لحد دلوقتي", { v0: formatDateTime(start) })}
        </p>
        <Button variant="outline" size="sm" onClick={onRefresh}>
          <RefreshCw />
          {t("تحديث")}
        </Button>
      </div>
      <Figures figures={figures} testId="shift-figures" />
      <div className="grid gap-5 xl:grid-cols-[minmax(0,1fr)_380px]">
        <Panel title={t("حركات الوردية")} icon={Receipt} className="self-start" bodyClassName="p-0">
          <TransactionsList report={report} />
        </Panel>
        <ClosePanel start={start} report={report} onClosed={onRefresh} />
      </div>
    </div>
  );
}

const balanceBoxClasses = {
  balanced: "border-emerald-500/30 bg-emerald-500/10 text-emerald-500",
  over: "border-sky-500/30 bg-sky-500/10 text-sky-500",
  short: "border-red-500/30 bg-red-500/10 text-red-500",
} as const;

function ClosePanel({ start, report, onClosed }: { start: number; report: CashReport; onClosed: () => void }) {
  const [counted, setCounted] = useState("");
  const [note, setNote] = useState("");
  const [closing, setClosing] = useState(false);
  const expected = report.totals.expectedCash;
  const preview = previewBalance(counted, expected);

  async function close() {
    const amount = countedAmount(counted);
    if (amount === null || closing) return;
    setClosing(true);
    try {
      const row = await invokeCommand<ShiftClosingRow>(
        "close_shift", closeShiftArgs(start, amount, note, Date.now(), tzOffset()),
      );
      toast({ title: t("اتقفلت الوردية ✅"), description: closingDescription(row.difference) });
      setCounted("");
      setNote("");
      onClosed();
    } catch (failure) {
      toast({ title: t("مقدرناش نقفل الوردية"), description: failureText(failure), variant: "destructive" });
    } finally {
      setClosing(false);
    }
  }

  return (
    <Panel title={t("قفّل الوردية وسلّم الخزنة")} icon={Lock} className="self-start" bodyClassName="flex flex-col gap-4 p-4">
      <div className="flex flex-col gap-1.5 text-sm" data-testid="close-lines">
        {report.byMethod.map((row) => (
          <div key={row.key} className="flex justify-between gap-3">
            <span className="text-muted-foreground">{methodLabel(row.key)}</span>
            <span className="num">{formatMoney(row.amount)}</span>
          </div>
        ))}
        <div className="flex justify-between gap-3">
          <span className="text-muted-foreground">{t("مصروفات كاش")}</span>
          <span className="num text-red-500">- {formatMoney(report.totals.cashExpenses)}</span>
        </div>
        <div className="mt-1 flex justify-between gap-3 border-t pt-2 font-semibold" data-testid="expected-cash">
          <span>{t("المفروض في الدرج (كاش)")}</span>
          <span className="num">{formatMoney(expected)}</span>
        </div>
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="counted-cash">{t("الكاش اللي عدّيته فعلاً")}</Label>
        <Input
          id="counted-cash"
          type="number"
          inputMode="numeric"
          placeholder="0"
          value={counted}
          onChange={(event) => setCounted(event.target.value)}
        />
      </div>
      {preview ? (
        <div
          className={cn("flex items-center justify-between gap-3 rounded-xl border px-3 py-2.5 text-sm font-semibold", balanceBoxClasses[preview.balance])}
          data-testid="balance-preview"
        >
          <span>{preview.text}</span>
          {preview.balance === "balanced" ? null : <span className="num">{preview.amount}</span>}
        </div>
      ) : null}
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="closing-note">{t("ملاحظة للمدير (اختياري)")}</Label>
        <Textarea id="closing-note" rows={2} value={note} onChange={(event) => setNote(event.target.value)} />
      </div>
      <Button data-testid="close-shift" disabled={counted.trim() === "" || closing} onClick={() => void close()}>
        <ClipboardCheck />
        {t("قفّل الوردية")}
      </Button>
      <p className="text-xs text-muted-foreground">{t("بعد التقفيل بتبدأ وردية جديدة، وكل تقفيلة بتتسجل للمدير.")}</p>
    </Panel>
  );
}

// ---- Period count ----

function PeriodTab({
  period, onPeriod, report, viewAll, staff, staffChoice, onStaffChoice, canExport, empName, clubName,
}: {
  period: Period; onPeriod: (period: Period) => void; report: CashReport | null; viewAll: boolean;
  staff: StaffPair[]; staffChoice: string; onStaffChoice: (choice: string) => void; canExport: boolean;
  empName: string; clubName: string;
}) {
  const figures = useMemo(() => (report ? periodFigures(report) : []), [report]);
  const panels = useMemo(() => (report ? breakdownPanels(report, staffChoice) : []), [report, staffChoice]);
  // Read when the page is drawn, so the printout says when it was printed to the minute.
  const header = printedHeader(clubName, period, empName, Date.now());

  async function exportDays() {
    if (!report) return;
    try {
      await exportExcel(report.days, dailySheetColumns(), dailySheetFileName(period.label, empName), dailySheetName());
    } catch (failure) {
      toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
    }
  }

  return (
    <div className="flex flex-col gap-5">
      <div className="no-print flex flex-wrap items-center gap-2">
        <PeriodPicker value={period} onChange={onPeriod} />
        {viewAll ? (
          <div className="w-56">
            <Select value={staffChoice} onValueChange={onStaffChoice}>
              <SelectTrigger aria-label={t("الموظف")} data-testid="staff-choice">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value={allStaff}>{t("كل الموظفين")}</SelectItem>
                {staff.map(([id, name]) => <SelectItem key={id} value={id}>{name}</SelectItem>)}
              </SelectContent>
            </Select>
          </div>
        ) : null}
        <div className="ms-auto flex gap-2">
          {canExport ? (
            <Button variant="outline" disabled={!report} onClick={() => void exportDays()}>
              <Download />
              {t("إكسل")}
            </Button>
          ) : null}
          <Button variant="outline" onClick={printPage}>
            <Printer />
            {t("طباعة")}
          </Button>
        </div>
      </div>

      <div className="hidden print:block" data-testid="printed-header">
        <h2 className="text-xl font-bold">{header.title}</h2>
        <p className="text-sm">{header.line}</p>
      </div>

      {report ? (
        // Spaced as blocks: paper lays the printed area out as plain blocks, without the grid's gaps.
        <div className="print-area space-y-5">
          <Figures figures={figures} testId="period-figures" />
          <div className="grid gap-4 lg:grid-cols-3">
            {panels.map((panel, i) => <BreakdownCard key={i} panel={panel} testId={`breakdown-${i}`} />)}
          </div>
          <Panel title={t("الجرد اليومي — {label}", { label: period.label })} icon={CalendarDays} bodyClassName="p-0">
            <DailyTable report={report} />
          </Panel>
          <Panel title={t("كل الحركات المالية")} icon={Receipt} bodyClassName="p-0">
            <TransactionsList report={report} />
          </Panel>
        </div>
      ) : null}
    </div>
  );
}

function BreakdownCard({ panel, testId }: { panel: BreakdownPanel; testId: string }) {
  return (
    <Panel title={panel.title} bodyClassName="flex flex-col gap-3 p-4" className="min-w-0">
      <div data-testid={testId} className="contents">
        {panel.rows.length === 0 ? (
          <p className="py-4 text-center text-sm text-muted-foreground">{t("لا يوجد")}</p>
        ) : (
          panel.rows.map((row) => <BarLine key={row.key} row={row} />)
        )}
      </div>
    </Panel>
  );
}

function BarLine({ row }: { row: BarRow }) {
  return (
    <div className="flex flex-col gap-1" data-testid="breakdown-row">
      <div className="flex items-baseline justify-between gap-2 text-sm">
        <span className="min-w-0 truncate" title={row.label}>
          <bdi>{row.label}</bdi> <span className="num text-xs text-muted-foreground">({formatNumber(row.count)})</span>
        </span>
        <span className={cn("num shrink-0 font-medium", row.red && "text-red-500")}>{formatMoney(row.amount)}</span>
      </div>
      <div className="h-1.5 overflow-hidden rounded-full bg-muted">
        <div className={cn("h-full rounded-full", row.red ? "bg-red-500" : "bg-primary")} style={{ width: `${row.width}%` }} />
      </div>
    </div>
  );
}

function HeadRow({ headings, sticky = false }: { headings: string[]; sticky?: boolean }) {
  return (
    <thead className={sticky ? "sticky top-0 z-10 bg-card" : undefined}>
      <tr className="border-b text-xs text-muted-foreground">
        {headings.map((heading) => <th key={heading} className="px-3 py-2 text-start font-medium">{heading}</th>)}
      </tr>
    </thead>
  );
}

const DailyTable = memo(function DailyTable({ report }: { report: CashReport }) {
  if (!periodHasActivity(report.days)) {
    return <EmptyState icon={CalendarDays} title={t("مفيش حركة في الفترة دي")} />;
  }
  const { totals } = report;
  const cell = "px-3 py-2 text-start";
  return (
    <div className="overflow-x-auto">
      <table className="w-full whitespace-nowrap text-sm" data-testid="daily-table">
        <HeadRow headings={[
          t("اليوم"), t("الحضور"), t("جديد"), t("تجديد"), t("الاشتراكات"), t("المتجر"), t("أخرى"), t("استرجاع"),
          t("المصروفات"), t("الصافي"),
        ]} />
        <tbody>
          {report.days.map((day) => (
            <tr key={day.date} className={cn("border-b", !dayHasActivity(day) && "opacity-40")} data-testid="daily-row">
              <td className={cell}>{dayHeading(day.date)}</td>
              <td className={cn(cell, "num")}>
                {formatNumber(day.checkins)} <span className="text-muted-foreground">({formatNumber(day.uniqueVisitors)})</span>
              </td>
              <MiddleCells figures={day} />
              <td className={cn(cell, "num font-semibold")}>{formatNumber(day.net)}</td>
            </tr>
          ))}
        </tbody>
        <tfoot>
          <tr className="bg-muted/40 font-semibold" data-testid="daily-total">
            <td className={cell}>{t("الإجمالي")}</td>
            <td className={cn(cell, "num")}>{formatNumber(totals.checkins)}</td>
            <MiddleCells figures={totals} />
            <td className={cn(cell, "num")}>{formatMoney(totals.net)}</td>
          </tr>
        </tfoot>
      </table>
    </div>
  );
});

const dailyCell = "px-3 py-2 text-start num";

/** The columns a day and the total share, between the attendance and the net. */
function MiddleCells({ figures }: { figures: Omit<CashDayRow, "date"> }) {
  return (
    <>
      {[figures.newMembers, figures.renewals, figures.subscriptionIncome, figures.posIncome, figures.otherIncome].map((n, i) => (
        <td key={i} className={dailyCell}>{formatNumber(n)}</td>
      ))}
      <td className={cn(dailyCell, "text-red-500")}>{numberOrDash(figures.refunds)}</td>
      <td className={cn(dailyCell, "text-red-500")}>{numberOrDash(figures.expenses)}</td>
    </>
  );
}

// ---- Lists shared by the tabs ----

const TransactionsList = memo(function TransactionsList({ report }: { report: CashReport }) {
  const lines = useMemo(() => transactionLines(report), [report]);
  if (lines.length === 0) return <EmptyState icon={Receipt} title={t("مفيش حركات")} />;
  const cell = "px-3 py-2 text-start";
  return (
    <div className="max-h-[480px] overflow-auto">
      <table className="w-full text-sm" data-testid="transactions">
        <HeadRow sticky headings={[t("الوقت"), t("البند"), t("العميل"), t("الدفع"), t("الموظف"), t("المبلغ")]} />
        <tbody>
          {lines.map((line) => (
            <tr key={line.id} className="border-b last:border-b-0" data-testid="transaction-row">
              <td className={cn(cell, "num whitespace-nowrap text-muted-foreground")}>{formatDateTime(line.time)}</td>
              <td className={cell}>
                <div className="font-medium"><bdi>{line.label}</bdi></div>
                {line.note ? <div className="text-xs text-muted-foreground"><bdi>{line.note}</bdi></div> : null}
              </td>
              <td className={cell}><bdi>{line.customer}</bdi></td>
              <td className={cell}>{line.method}</td>
              <td className={cn(cell, "text-muted-foreground")}><bdi>{line.employee}</bdi></td>
              <td className={cn(cell, "num whitespace-nowrap font-semibold", line.amount < 0 ? "text-red-500" : "text-emerald-500")}>
                {formatMoney(line.amount)}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
});

function HistoryTable({ closings }: { closings: ShiftClosingRow[] }) {
  if (closings.length === 0) {
    return <div className="surface"><EmptyState icon={History} title={t("لسه مفيش تقفيلات")} /></div>;
  }
  const cell = "px-3 py-2.5 text-start";
  return (
    <div className="surface overflow-x-auto">
      <table className="w-full text-sm" data-testid="closings">
        <HeadRow headings={[
          t("الموظف"), t("الفترة"), t("الإيراد"), t("المصروفات"), t("الكاش المتوقع"), t("الفعلي"), t("الفرق"), t("ملاحظة"),
        ]} />
        <tbody>
          {closings.map((closing) => (
            <tr key={closing.id} className="border-b last:border-b-0" data-testid="closing-row">
              <td className={cn(cell, "font-medium")}><bdi>{closing.userName ?? "—"}</bdi></td>
              <td className={cn(cell, "num whitespace-nowrap")}>{closingPeriodText(closing)}</td>
              <td className={cn(cell, "num whitespace-nowrap")}>{formatMoney(closing.totalIncome)}</td>
              <td className={cn(cell, "num whitespace-nowrap")}>{formatMoney(closing.totalExpenses)}</td>
              <td className={cn(cell, "num whitespace-nowrap")}>{formatMoney(closing.expectedCash)}</td>
              <td className={cn(cell, "num whitespace-nowrap")}>{formatMoney(closing.countedCash)}</td>
              <td className={cell}>
                <span className={closing.difference === 0 ? "chip-success" : closing.difference > 0 ? "chip-info" : "chip-danger"}>
                  {closingDifferenceText(closing.difference)}
                </span>
              </td>
              <td className={cn(cell, "text-muted-foreground")}><bdi>{closing.note ?? ""}</bdi></td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

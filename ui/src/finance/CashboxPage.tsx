// The cashbox: a cashier's open shift and its closing against the counted drawer, a manager's
// count of any period by day and by member of staff, and the history of closings.
import {
  ArrowDownCircle, ArrowUpCircle, CalendarDays, ClipboardCheck, Download, FileText, History, Lock, Printer, Receipt,
  RefreshCw, Scale, UserCheck, Users, Wallet,
} from "lucide-react";
import { memo, startTransition, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { failureText, invokeCommand, tzOffset } from "../lib/commands";
import { cn } from "../lib/cn";
import { t, textDirection } from "../lib/i18n";
import { EmptyState, PageHeader, Panel, PeriodPicker } from "../shared/components";
import { exportExcel } from "../shared/exportExcel";
import { periodFileText } from "../shared/fileNames";
import { formatDateTime, formatMoney, formatNumber, periodPresets, type Period } from "../shared/format";
import { printScreen } from "../shared/print";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../shared/ui/controls";
import { Input, Label, Textarea } from "../shared/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import { VirtualTable, type VirtualColumn } from "../shared/VirtualTable";
import { CutText } from "../store/CutText";
import {
  allStaff, breakdownPanels, closeShiftArgs, closingDescription, closingDifferenceText, closingPeriodText, countedAmount,
  cashboxPrintTitle, countedCashProblem, dailySheetColumns, dailySheetFileName, dailySheetName, dayHasActivity, dayHeading, loadShift, methodLabel, numberOrDash,
  periodFigures, periodHasActivity, periodReportArgs, previewBalance, printedHeader, shiftFigures, staffName,
  transactionEntries, transactionKey, transactionLine, type BarRow, type BreakdownPanel, type CashDayRow, type CashReport, type Figure, type ShiftClosingRow,
  type StaffPair, type TransactionEntry, type TransactionLine,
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
      // A year's count is drawn as a transition, in short slices, so the window keeps answering.
      if (ticket === periodTicket.current) startTransition(() => setPeriodReport(report));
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
      <div className="grid gap-5 xl:grid-cols-[minmax(0,1fr)_340px]">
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
  const problem = countedCashProblem(counted);
  const amount = countedAmount(counted);

  async function close() {
    if (amount === null || problem !== null || closing) return;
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
          min={0}
          placeholder="0"
          value={counted}
          aria-invalid={problem !== null}
          aria-describedby={problem !== null ? "counted-cash-problem" : undefined}
          onChange={(event) => setCounted(event.target.value)}
        />
        {problem !== null ? (
          <p id="counted-cash-problem" role="alert" className="text-xs font-medium text-destructive" data-testid="counted-cash-problem">{problem}</p>
        ) : null}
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
      <Button data-testid="close-shift" disabled={amount === null || problem !== null || closing} onClick={() => void close()}>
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
  const printed = useRef<HTMLDivElement>(null);
  // Read when the page is drawn, so the page's own print says when it was printed to the minute.
  const header = printedHeader(clubName, period, empName, Date.now());
  // The count as it is at the press, under a heading that says when it was printed.
  const print = () =>
    printScreen(cashboxPrintTitle(period, empName), printedHeader(clubName, period, empName, Date.now()), printed.current);

  async function exportDays() {
    if (!report) return;
    try {
      await exportExcel(report.days, dailySheetColumns(), dailySheetFileName(periodFileText(period), empName), dailySheetName());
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
          <Button variant="outline" disabled={!report} onClick={print}>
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
        <div ref={printed} className="print-area space-y-5">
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
      <div className="flex items-baseline justify-between gap-2 text-sm" data-paper="line">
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

// Days of a year, or of a longer period typed in, and their transactions by the hundred
// thousand: each table draws only the rows in view, while the figures, the total row and the
// spreadsheet come from the whole report.

const dailyColumns = (): VirtualColumn<CashDayRow>[] => {
  const figure = (width: string, header: string, value: (day: CashDayRow) => string, className?: string): VirtualColumn<CashDayRow> => ({
    width, header, numeric: true, className, cell: value,
  });
  return [
    { width: "minmax(9.5rem,1.5fr)", header: t("التاريخ"), sticky: true, cell: (day) => dayHeading(day.date) },
    {
      width: "minmax(6.5rem,1fr)", header: t("الحضور"), numeric: true,
      cell: (day) => <>{formatNumber(day.checkins)} <span className="text-muted-foreground">({formatNumber(day.uniqueVisitors)})</span></>,
    },
    figure("minmax(4.5rem,1fr)", t("جديد"), (day) => formatNumber(day.newMembers)),
    figure("minmax(4.5rem,1fr)", t("تجديد"), (day) => formatNumber(day.renewals)),
    figure("minmax(6.5rem,1fr)", t("الاشتراكات"), (day) => formatNumber(day.subscriptionIncome)),
    figure("minmax(6rem,1fr)", t("المتجر"), (day) => formatNumber(day.posIncome)),
    figure("minmax(5.5rem,1fr)", t("أخرى"), (day) => formatNumber(day.otherIncome)),
    figure("minmax(5.5rem,1fr)", t("استرجاع"), (day) => numberOrDash(day.refunds), "text-red-500"),
    figure("minmax(6rem,1fr)", t("المصروفات"), (day) => numberOrDash(day.expenses), "text-red-500"),
    figure("minmax(8.5rem,1fr)", t("الصافي"), (day) => formatNumber(day.net), "font-semibold"),
  ];
};

const dayKey = (day: CashDayRow): string => day.date;
const dimmedDay = (day: CashDayRow): string | undefined => (dayHasActivity(day) ? undefined : "opacity-40");

/** A total cell keeps its whole figure on hover, however narrow its column. */
const whole = (text: string, className?: string): ReactNode => <span className={className} title={text}>{text}</span>;

const DailyTable = memo(function DailyTable({ report }: { report: CashReport }) {
  const columns = useMemo(dailyColumns, []);
  const active = useMemo(() => periodHasActivity(report.days), [report.days]);
  const footer = useMemo(() => {
    const { totals } = report;
    return [
      t("الإجمالي"),
      whole(formatNumber(totals.checkins)),
      ...[totals.newMembers, totals.renewals, totals.subscriptionIncome, totals.posIncome, totals.otherIncome]
        .map((n) => whole(formatNumber(n))),
      whole(numberOrDash(totals.refunds), "text-red-500"),
      whole(numberOrDash(totals.expenses), "text-red-500"),
      whole(formatMoney(totals.net)),
    ];
  }, [report]);
  if (!active) return <EmptyState icon={CalendarDays} title={t("مفيش حركة في الفترة دي")} />;
  return (
    <VirtualTable
      rows={report.days}
      columns={columns}
      rowKey={dayKey}
      rowClassName={dimmedDay}
      footer={footer}
      footerTestId="daily-total"
      testId="daily-table"
      rowTestId="daily-row"
    />
  );
});

// ---- Lists shared by the tabs ----

// A year's list holds hundreds of thousands of entries: each row's text is made as it comes
// into view, never for the whole list at once.
const lineColumn = (
  column: Omit<VirtualColumn<TransactionEntry>, "cell" | "title"> & {
    cell: (line: TransactionLine) => ReactNode;
    title?: (line: TransactionLine) => string | undefined;
  },
): VirtualColumn<TransactionEntry> => {
  const { cell, title } = column;
  return {
    ...column,
    cell: (entry) => cell(transactionLine(entry)),
    title: title ? (entry) => title(transactionLine(entry)) : undefined,
  };
};

const transactionColumns = (): VirtualColumn<TransactionEntry>[] => [
  lineColumn({
    width: "10rem", header: t("الوقت"), numeric: true, className: "text-muted-foreground",
    cell: (line) => formatDateTime(line.time),
  }),
  lineColumn({
    width: "minmax(7.5rem,1.5fr)", header: t("البند"), plain: true,
    title: (line) => (line.note ? `${line.label}\n${line.note}` : line.label),
    cell: (line) => (
      <div className="min-w-0">
        <CutText text={line.label} className="font-medium" />
        {line.note ? <CutText text={line.note} className="text-xs text-muted-foreground" /> : null}
      </div>
    ),
  }),
  lineColumn({ width: "minmax(6rem,1fr)", header: t("العميل"), dir: "auto", cell: (line) => line.customer, title: (line) => line.customer || undefined }),
  lineColumn({ width: "5.5rem", header: t("الدفع"), cell: (line) => line.method, title: (line) => line.method }),
  lineColumn({
    width: "minmax(6rem,1fr)", header: t("الموظف"), dir: "auto", className: "text-muted-foreground",
    cell: (line) => line.employee, title: (line) => line.employee,
  }),
  lineColumn({
    width: "7.5rem", header: t("المبلغ"), numeric: true, title: (line) => formatMoney(line.amount),
    cell: (line) => (
      <span className={cn("font-semibold", line.amount < 0 ? "text-red-500" : "text-emerald-500")}>{formatMoney(line.amount)}</span>
    ),
  }),
];

const TransactionsList = memo(function TransactionsList({ report }: { report: CashReport }) {
  const entries = useMemo(() => transactionEntries(report), [report]);
  const columns = useMemo(transactionColumns, []);
  if (entries.length === 0) return <EmptyState icon={Receipt} title={t("مفيش حركات")} />;
  return (
    <VirtualTable
      rows={entries}
      columns={columns}
      rowKey={transactionKey}
      rowHeight={52}
      maxHeight="min(480px, 62vh)"
      testId="transactions"
      rowTestId="transaction-row"
    />
  );
});

const closingColumns = (): VirtualColumn<ShiftClosingRow>[] => [
  {
    width: "minmax(8rem,1fr)", header: t("الموظف"), sticky: true, dir: "auto", className: "font-medium",
    cell: (closing) => closing.userName ?? "—", title: (closing) => closing.userName ?? undefined,
  },
  { width: "14.5rem", header: t("الفترة"), numeric: true, cell: (closing) => closingPeriodText(closing) },
  { width: "7rem", header: t("الإيراد"), numeric: true, cell: (closing) => formatMoney(closing.totalIncome) },
  { width: "7rem", header: t("المصروفات"), numeric: true, cell: (closing) => formatMoney(closing.totalExpenses) },
  { width: "7rem", header: t("الكاش المتوقع"), numeric: true, cell: (closing) => formatMoney(closing.expectedCash) },
  { width: "7rem", header: t("الفعلي"), numeric: true, cell: (closing) => formatMoney(closing.countedCash) },
  {
    width: "9.5rem", header: t("الفرق"), title: (closing) => closingDifferenceText(closing.difference),
    cell: (closing) => (
      <span className={closing.difference === 0 ? "chip-success" : closing.difference > 0 ? "chip-info" : "chip-danger"}>
        {closingDifferenceText(closing.difference)}
      </span>
    ),
  },
  {
    width: "minmax(8rem,1fr)", header: t("ملاحظة"), dir: "auto", className: "text-muted-foreground",
    cell: (closing) => closing.note ?? "", title: (closing) => closing.note ?? undefined,
  },
];

const closingKey = (closing: ShiftClosingRow): string => closing.id;

function HistoryTable({ closings }: { closings: ShiftClosingRow[] }) {
  const columns = useMemo(closingColumns, []);
  if (closings.length === 0) {
    return <div className="surface"><EmptyState icon={History} title={t("لسه مفيش تقفيلات")} /></div>;
  }
  return (
    <div className="surface overflow-hidden">
      <VirtualTable
        rows={closings}
        columns={columns}
        rowKey={closingKey}
        rowHeight={45}
        maxHeight="min(640px, 70vh)"
        testId="closings"
        rowTestId="closing-row"
      />
    </div>
  );
}

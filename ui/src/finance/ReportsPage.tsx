// The reports page: one period, and a tab per report. Only the open tab is mounted, so opening
// a tab or changing the period reads that tab's report afresh, and nothing reads on a timer.
import { BarChart3, Boxes, Printer, Receipt, ShoppingCart, Ticket, UserCheck, Users, Wallet, type LucideIcon } from "lucide-react";
import { startTransition, useRef, useState, type ComponentType } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { DayPassReportTab } from "../daypass/DayPassReportTab";
import { t, textDirection } from "../lib/i18n";
import { PageHeader, PeriodPicker } from "../shared/components";
import { periodPresets, type Period } from "../shared/format";
import { printScreen } from "../shared/print";
import { Button } from "../shared/ui/button";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../shared/ui/controls";
import { AttendanceTab } from "./reportsAttendanceTab";
import { InventoryTab } from "./reportsInventoryTab";
import { printedReportHeader, reportPrintTitle, reportTabLabel, shownReportTabs, type ReportTabKey } from "./reportsLogic";
import { MembersTab } from "./reportsMembersTab";
import { RevenueTab } from "./reportsRevenueTab";
import { SalesTab } from "./reportsSalesTab";
import { SubscriptionsTab } from "./reportsSubscriptionsTab";

export interface ReportTabProps {
  period: Period;
  canExport: boolean;
}

interface ReportTab {
  icon: LucideIcon;
  Screen: ComponentType<ReportTabProps>;
}

/** The tabs whose screens are there; the strip's order is fixed in `reportTabOrder`. */
const reportTabs: Partial<Record<ReportTabKey, ReportTab>> = {
  finance: { icon: Wallet, Screen: RevenueTab },
  subs: { icon: Receipt, Screen: SubscriptionsTab },
  daypass: { icon: Ticket, Screen: DayPassReportTab },
  attendance: { icon: UserCheck, Screen: AttendanceTab },
  sales: { icon: ShoppingCart, Screen: SalesTab },
  inventory: { icon: Boxes, Screen: InventoryTab },
  members: { icon: Users, Screen: MembersTab },
};

const strip = shownReportTabs(new Set(Object.keys(reportTabs))).map((key) => ({ key, ...(reportTabs[key] as ReportTab) }));

const thisMonth = (): Period => (periodPresets.find((preset) => preset.key === "month") ?? periodPresets[0]).make();

export function ReportsPage() {
  const { hasPermission } = useAuth();
  const { settings } = useData();
  const canExport = hasPermission("reports", "export");
  const [period, setPeriod] = useState<Period>(thisMonth);
  const [tab, setTab] = useState<ReportTabKey>("finance");
  const tabs = useRef<HTMLDivElement>(null);
  // Read when the page is drawn, so the page's own print says when it was printed to the minute.
  const header = printedReportHeader(settings.zarvo_name ?? "", period, Date.now());
  // The open tab as it is at the press, under a heading that says when it was printed.
  const print = () =>
    printScreen(
      reportPrintTitle(tab, period),
      printedReportHeader(settings.zarvo_name ?? "", period, Date.now()),
      tabs.current?.querySelector('.print-area[data-state="active"]') ?? null,
    );

  return (
    <div className="mx-auto max-w-7xl">
      {/* On paper the printed header below stands in for the page's. */}
      <div className="no-print">
        <PageHeader
          icon={BarChart3}
          title={t("التقارير")}
          description={t("تقارير كاملة عن كل حاجة: الإيراد والاشتراكات والحضور والمبيعات والمخزن")}
          actions={
            <>
              <PeriodPicker value={period} onChange={setPeriod} />
              {canExport ? (
                <Button variant="outline" onClick={print}>
                  <Printer />
                  {t("طباعة")}
                </Button>
              ) : null}
            </>
          }
        />
      </div>

      <div className="hidden print:block" data-testid="printed-header">
        <h2 className="text-xl font-bold">{header.title}</h2>
        <p className="text-sm">{header.line}</p>
      </div>

      {/* A change of tab is a transition: taking down a year's charts and drawing the next tab then
          run as tasks of their own, where in one task with the press they held the window for a
          fifth of a second. */}
      <Tabs ref={tabs} value={tab} onValueChange={(key) => startTransition(() => setTab(key as ReportTabKey))} dir={textDirection()}>
        <TabsList className="no-print mb-5 flex-wrap" data-testid="report-tabs">
          {strip.map(({ key, icon: Icon }) => (
            <TabsTrigger key={key} value={key}>
              <Icon className="me-1.5 inline h-4 w-4" />
              {reportTabLabel(key)}
            </TabsTrigger>
          ))}
        </TabsList>
        {/* Only the open tab's content is mounted; it is the printed area. */}
        {strip.map(({ key, Screen }) => (
          <TabsContent key={key} value={key} className="print-area">
            <Screen period={period} canExport={canExport} />
          </TabsContent>
        ))}
      </Tabs>
    </div>
  );
}

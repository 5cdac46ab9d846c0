// The reports page's sales tab: the store's figures for the whole period, summed by the back
// end (revenue, profit before tax, the average invoice, refunds, daily sales and the best sellers).
import { BarChart3, Receipt, RotateCcw, ShoppingBag, TrendingUp, Wallet } from "lucide-react";
import { useMemo } from "react";
import { Bar, BarChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { tzOffset } from "../lib/commands";
import { t } from "../lib/i18n";
import { HorizontalGrid } from "../shared/chartGrid";
import { Panel } from "../shared/components";
import { periodFileText } from "../shared/fileNames";
import { formatMoney, formatNumber, type Period } from "../shared/format";
import { ExcelButton, FigureCards, SimpleTable, useReport } from "./reportsKit";
import { dayTick, paletteColor } from "./reportsLogic";
import {
  bestSellerLines, productSalesFileName, productSalesHeader, productSalesRows, productSalesSheetColumns, salesFigures,
  type SalesFigures,
} from "./reportsStoreLogic";

const icons = { revenue: Wallet, profit: TrendingUp, average: Receipt, refunds: RotateCcw };
const tones = { revenue: "green", profit: "primary", average: "blue", refunds: "red" } as const;

export function SalesTab({ period, canExport }: { period: Period; canExport: boolean }) {
  const summary = useReport<SalesFigures>("get_sales_figures", { from: period.from, to: period.to, tzOffset: tzOffset() });
  const header = useMemo(productSalesHeader, []);
  const bestSellers = useMemo(() => (summary ? bestSellerLines(summary) : []), [summary]);
  const productRows = useMemo(() => productSalesRows(bestSellers), [bestSellers]);
  const figures = useMemo(() => (summary ? salesFigures(summary) : []), [summary]);
  const days = useMemo(() => (summary ? summary.days.map((day) => day.date).join(",") : ""), [summary]);
  if (!summary) return null;
  return (
    <div className="space-y-5" data-testid="sales-tab">
      <FigureCards figures={figures} icons={icons} tones={tones} testId="sales-figures" />
      <Panel title={t("المبيعات اليومية")} icon={BarChart3}>
        {/* Days are keyed by their full date, so a period over New Year keeps December first. */}
        <div className="h-64" dir="ltr" data-testid="sales-chart" data-days={days}>
          <ResponsiveContainer width="100%" height="100%">
            <BarChart data={summary.days} margin={{ top: 8, right: 8, bottom: 0, left: 0 }}>
              <HorizontalGrid />
              <XAxis dataKey="date" tickFormatter={dayTick} tick={{ fontSize: 11 }} />
              <YAxis tick={{ fontSize: 11 }} width={64} tickFormatter={(value) => formatNumber(Number(value))} />
              <Tooltip formatter={(value) => formatMoney(Number(value))} labelFormatter={(date) => dayTick(String(date))} />
              <Bar dataKey="amount" name={t("المبيعات")} fill={paletteColor(3)} maxBarSize={32} radius={[6, 6, 0, 0]} isAnimationActive={false} />
            </BarChart>
          </ResponsiveContainer>
        </div>
      </Panel>
      <Panel
        title={t("المنتجات الأكثر مبيعًا")}
        icon={ShoppingBag}
        bodyClassName="p-0"
        actions={
          <ExcelButton
            show={canExport}
            rows={bestSellers}
            columns={productSalesSheetColumns}
            fileName={() => productSalesFileName(periodFileText(period))}
          />
        }
      >
        <SimpleTable header={header} rows={productRows} testId="product-sales" />
      </Panel>
    </div>
  );
}

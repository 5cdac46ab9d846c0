// The reports page's inventory tab: the inventory report of the period (stock and its value,
// what sold, came in and was written off) and the period's stock movements.
import { AlertTriangle, Boxes, History, PackageSearch, TrendingUp, Wallet } from "lucide-react";
import { useMemo } from "react";
import { cn } from "../lib/cn";
import { t } from "../lib/i18n";
import { Panel } from "../shared/components";
import { formatNumber, type Period } from "../shared/format";
import { ExcelButton, FigureCards, ReportHead, SimpleTable, useReport } from "./reportsKit";
import {
  countedLines, inventoryFigures, inventoryFileName, inventorySheetColumns, movementRows, movementsHeader, stockTone,
  type InventoryLine, type InventoryReport,
} from "./reportsStoreLogic";
import type { StockMovementRow } from "../store/types";

const icons = { value: Wallet, sales: Boxes, profit: TrendingUp, shortages: AlertTriangle };
const tones = { value: "primary", sales: "green", profit: "blue", shortages: "red" } as const;
const toneChip = { danger: "chip-danger", warning: "chip-warning", success: "chip-success" } as const;

export function InventoryTab({ period, canExport }: { period: Period; canExport: boolean }) {
  const report = useReport<InventoryReport>("get_inventory_report", { from: period.from, to: period.to });
  const movements = useReport<StockMovementRow[]>("get_stock_movements", { from: period.from, to: period.to, productId: null });
  const lines = useMemo(() => (report ? countedLines(report.lines) : []), [report]);
  const moves = useMemo(() => (movements ? movementRows(movements) : []), [movements]);
  if (!report) return null;
  return (
    <div className="space-y-5" data-testid="inventory-tab">
      <FigureCards figures={inventoryFigures(report)} icons={icons} tones={tones} testId="inventory-figures" />
      <Panel
        title={t("جرد المنتجات")}
        icon={PackageSearch}
        bodyClassName="p-0"
        actions={
          <ExcelButton
            show={canExport}
            rows={report.lines}
            columns={inventorySheetColumns}
            fileName={() => inventoryFileName(period.label)}
          />
        }
      >
        <CountTable lines={lines} />
      </Panel>
      <Panel title={t("حركة المخزن")} icon={History} bodyClassName="p-0">
        <SimpleTable header={movementsHeader()} rows={moves} testId="stock-movements" />
      </Panel>
    </div>
  );
}

const dash = (n: number) => (n === 0 ? "—" : formatNumber(n));

function CountTable({ lines }: { lines: readonly InventoryLine[] }) {
  if (lines.length === 0) return <SimpleTable header={[]} rows={[]} />;
  return (
    <div className="max-h-[460px] overflow-auto">
      <table className="w-full text-sm" data-testid="inventory-count">
        <ReportHead
          headings={[t("المنتج"), t("المخزون"), t("قيمة المخزون"), t("المباع"), t("المبيعات"), t("الربح"), t("توريد"), t("تالف")]}
        />
        <tbody>
          {lines.map((line) => (
            <tr key={line.productId} className="border-b last:border-b-0" data-testid="count-row">
              <td className="px-3 py-2">
                <bdi className="block font-medium">{line.name}</bdi>
                {line.category ? <bdi className="block text-xs text-muted-foreground">{line.category}</bdi> : null}
              </td>
              <td className="px-3 py-2">
                <span className={cn("num", toneChip[stockTone(line.stock, line.minStock)])}>{formatNumber(line.stock)}</span>
              </td>
              <td className="num whitespace-nowrap px-3 py-2">{formatNumber(line.stockValueCost)}</td>
              <td className="num whitespace-nowrap px-3 py-2">{formatNumber(line.soldQty)}</td>
              <td className="num whitespace-nowrap px-3 py-2">{formatNumber(line.salesAmount)}</td>
              <td className="num whitespace-nowrap px-3 py-2 text-emerald-400">{formatNumber(line.profit)}</td>
              <td className="num whitespace-nowrap px-3 py-2">{dash(line.restocked)}</td>
              <td className={cn("num whitespace-nowrap px-3 py-2", line.damaged !== 0 && "text-red-400")}>{dash(line.damaged)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

// The reports page's inventory tab: the inventory report of the period (stock and its value,
// what sold, came in and was written off) and the period's stock movements.
import { AlertTriangle, Boxes, History, PackageSearch, TrendingUp, Wallet } from "lucide-react";
import { useMemo, type ReactNode } from "react";
import { cn } from "../lib/cn";
import { t } from "../lib/i18n";
import { Panel } from "../shared/components";
import { VirtualTable, type VirtualColumn } from "../shared/VirtualTable";
import { periodFileText } from "../shared/fileNames";
import { formatNumber, type Period } from "../shared/format";
import { ExcelButton, FigureCards, SimpleTable, useReport } from "./reportsKit";
import {
  countedLines, inventoryFigures, inventoryFileName, inventorySheetColumns, movementRows, movementsHeader, stockTone,
  type InventoryLine, type InventoryReport,
} from "./reportsStoreLogic";
import { CutText } from "../store/CutText";
import type { StockMovementRow } from "../store/types";

const icons = { value: Wallet, sales: Boxes, profit: TrendingUp, shortages: AlertTriangle };
const tones = { value: "primary", sales: "green", profit: "blue", shortages: "red" } as const;
const toneChip = { danger: "chip-danger", warning: "chip-warning", success: "chip-success" } as const;

export function InventoryTab({ period, canExport }: { period: Period; canExport: boolean }) {
  const report = useReport<InventoryReport>("get_inventory_report", { from: period.from, to: period.to });
  const movements = useReport<StockMovementRow[]>("get_stock_movements", { from: period.from, to: period.to, productId: null });
  const lines = useMemo(() => (report ? countedLines(report.lines) : []), [report]);
  const moves = useMemo(() => (movements ? movementRows(movements) : []), [movements]);
  const movesHeader = useMemo(movementsHeader, []);
  const figures = useMemo(() => (report ? inventoryFigures(report) : []), [report]);
  if (!report) return null;
  return (
    <div className="space-y-5" data-testid="inventory-tab">
      <FigureCards figures={figures} icons={icons} tones={tones} testId="inventory-figures" />
      <Panel
        title={t("جرد المنتجات")}
        icon={PackageSearch}
        bodyClassName="p-0"
        actions={
          <ExcelButton
            show={canExport}
            rows={report.lines}
            columns={inventorySheetColumns}
            fileName={() => inventoryFileName(periodFileText(period))}
          />
        }
      >
        <CountTable lines={lines} />
      </Panel>
      <Panel title={t("حركة المخزن")} icon={History} bodyClassName="p-0">
        <SimpleTable header={movesHeader} rows={moves} testId="stock-movements" />
      </Panel>
    </div>
  );
}

const dash = (n: number) => (n === 0 ? "—" : formatNumber(n));

const figure = (width: string, header: string, value: (line: InventoryLine) => ReactNode, className?: string): VirtualColumn<InventoryLine> => ({
  width, header, numeric: true, className, cell: value,
});

// The product's name, with its category under it, stays in place when a narrow card scrolls
// the figures sideways.
const countColumns = (): VirtualColumn<InventoryLine>[] => [
  {
    width: "minmax(9rem,1fr)", header: t("المنتج"), sticky: true, plain: true,
    title: (line) => (line.category ? `${line.name}\n${line.category}` : line.name),
    cell: (line) => (
      <div className="min-w-0">
        <CutText text={line.name} className="font-medium" />
        {line.category ? <CutText text={line.category} className="text-xs text-muted-foreground" /> : null}
      </div>
    ),
  },
  figure("minmax(5rem,1fr)", t("المخزون"), (line) => (
    <span className={cn("num", toneChip[stockTone(line.stock, line.minStock)])}>{formatNumber(line.stock)}</span>
  )),
  figure("minmax(6.5rem,1fr)", t("قيمة المخزون"), (line) => formatNumber(line.stockValueCost)),
  figure("minmax(5rem,1fr)", t("المباع"), (line) => formatNumber(line.soldQty)),
  figure("minmax(6.5rem,1fr)", t("المبيعات"), (line) => formatNumber(line.salesAmount)),
  figure("minmax(6.5rem,1fr)", t("الربح"), (line) => formatNumber(line.profit), "text-emerald-400"),
  figure("minmax(5rem,1fr)", t("توريد"), (line) => dash(line.restocked)),
  figure("minmax(5rem,1fr)", t("تالف"), (line) => <span className={cn(line.damaged !== 0 && "text-red-400")}>{dash(line.damaged)}</span>),
];

const productKey = (line: InventoryLine): string => line.productId;

/** Five thousand products open at once: only the rows in view are drawn. */
function CountTable({ lines }: { lines: readonly InventoryLine[] }) {
  const columns = useMemo(countColumns, []);
  if (lines.length === 0) return <SimpleTable header={[]} rows={[]} />;
  return <VirtualTable rows={lines} columns={columns} rowKey={productKey} rowHeight={56} testId="inventory-count" rowTestId="count-row" />;
}

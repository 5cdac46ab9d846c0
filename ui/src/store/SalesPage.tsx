// Every invoice of the store over a period: the whole period's figures, a searchable list of its
// newest invoices whose rows open on their lines and profit, the spreadsheet of the listed lines,
// and whole-invoice refunds.
import { ChevronDown, FileSpreadsheet, Info, Package, Receipt, RotateCcw, ShoppingBag, TrendingUp, Undo2 } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useAuth } from "../auth/AuthProvider";
import { cn } from "../lib/cn";
import { failureText, invokeCommand, tzOffset } from "../lib/commands";
import { t } from "../lib/i18n";
import { ConfirmDialog, EmptyState, PageHeader, Panel, PeriodPicker, SegmentedControl, StatCard } from "../shared/components";
import { exportExcel } from "../shared/exportExcel";
import { periodFileText } from "../shared/fileNames";
import { formatDateTime, formatMoney, formatNumber, periodPresets, type Period } from "../shared/format";
import { toast } from "../shared/toast";
import { usePeriodRead } from "../shared/usePeriodRead";
import { Button } from "../shared/ui/button";
import { Input } from "../shared/ui/input";
import { VirtualTable, type RowAttributes, type VirtualColumn } from "../shared/VirtualTable";
import { CutText } from "./CutText";
import {
  customerText, cutNotice, invoicesHint, isCompleted, itemAmount, itemProfit, methodText, productsText, profitHint,
  salesFileName, isolated, salesSheetColumns, salesSheetRows, visibleOrders, type SalesStatus,
} from "./salesLogic";
import type { OrderRow, SalesFigures } from "./types";

const today = (): Period => periodPresets[0].make();

/**
 * The period's figures, summed by the back end over every order of the period: the list below
 * them holds only the newest orders. Read again with the period and on `reload`; only the
 * newest answer lands, and a failure is told and keeps the figures shown.
 */
function useSalesFigures(period: Period) {
  const [figures, setFigures] = useState<SalesFigures | null>(null);
  const readCount = useRef(0);
  const { from, to } = period;
  const reload = useCallback(async () => {
    const read = ++readCount.current;
    try {
      const answer = await invokeCommand<SalesFigures>("get_sales_figures", { from, to, tzOffset: tzOffset() });
      if (read === readCount.current) setFigures(answer);
    } catch (failure) {
      if (read === readCount.current) toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
    }
  }, [from, to]);
  useEffect(() => {
    void reload();
    return () => {
      readCount.current++;
    };
  }, [reload]);
  return { figures, reload };
}

export function SalesPage() {
  const { hasPermission } = useAuth();
  const canRefund = hasPermission("sales", "refund");
  const canExport = hasPermission("reports", "export");
  const [period, setPeriod] = useState<Period>(today);
  const { rows: orders, loaded, reload: loadOrders } = usePeriodRead<OrderRow>("get_orders", period);
  const { figures, reload: loadFigures } = useSalesFigures(period);
  const [search, setSearch] = useState("");
  const [status, setStatus] = useState<SalesStatus>("all");
  const [expanded, setExpanded] = useState<string | null>(null);
  const [refundTarget, setRefundTarget] = useState<OrderRow | null>(null);
  const [reason, setReason] = useState("");

  async function refund(order: OrderRow, reasonText: string) {
    try {
      await invokeCommand("refund_order", { orderId: order.id, reason: reasonText === "" ? null : reasonText });
    } catch (failure) {
      toast({ title: t("تعذر الاسترجاع"), description: failureText(failure), variant: "destructive" });
      return;
    }
    toast({ title: t("تم استرجاع الفاتورة"), description: t("الكمية رجعت المخزن والمبلغ اتخصم من الخزنة") });
    await Promise.all([loadOrders(), loadFigures()]);
  }

  async function exportSheet() {
    try {
      await exportExcel(salesSheetRows(shown), salesSheetColumns(), salesFileName(periodFileText(period)), undefined, notice);
    } catch (failure) {
      toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
    }
  }

  // A year of a busy club is a hundred thousand invoices: the list is worked out again only when
  // the orders or the choices change, not when a row opens.
  const notice = useMemo(() => cutNotice(orders.length, figures), [orders, figures]);
  const shown = useMemo(() => visibleOrders(orders, status, search), [orders, status, search]);
  const toggle = useCallback((id: string) => setExpanded((open) => (open === id ? null : id)), []);
  const openRefund = useCallback((order: OrderRow) => {
    setReason("");
    setRefundTarget(order);
  }, []);

  return (
    <div className="mx-auto max-w-7xl">
      <PageHeader
        icon={Receipt}
        title={t("المبيعات")}
        description={t("كل حاجة اتباعت من المتجر بالتفصيل")}
        actions={
          <>
            <PeriodPicker value={period} onChange={setPeriod} />
            {canExport ? (
              <Button variant="outline" onClick={() => void exportSheet()}>
                <FileSpreadsheet className="text-emerald-400" />
                {t("إكسل")}
              </Button>
            ) : null}
          </>
        }
      />

      <div className="mb-4 grid grid-cols-2 gap-4 lg:grid-cols-4" data-testid="sales-figures">
        <StatCard
          label={t("إجمالي المبيعات")}
          value={<span data-testid="sales-total">{figures ? formatMoney(figures.totalSales) : "…"}</span>}
          icon={ShoppingBag}
          tone="green"
          hint={figures ? invoicesHint(figures.invoices) : undefined}
        />
        <StatCard
          label={t("صافي الربح")}
          value={<span data-testid="sales-profit">{figures ? formatMoney(figures.profit) : "…"}</span>}
          icon={TrendingUp}
          hint={figures ? profitHint(figures) : undefined}
        />
        <StatCard label={t("القطع المباعة")} value={figures ? formatNumber(figures.items) : "…"} icon={Package} tone="blue" />
        <StatCard label={t("مرتجعة")} value={figures ? formatNumber(figures.refunded) : "…"} icon={Undo2} tone="red" />
      </div>

      {notice ? (
        <p
          className="mb-4 flex items-center gap-2 rounded-xl border border-sky-500/30 bg-sky-500/10 px-3 py-2 text-sm"
          role="status"
          data-testid="sales-cut-notice"
        >
          <Info className="h-4 w-4 shrink-0 text-sky-500" />
          {notice}
        </p>
      ) : null}

      <Panel bodyClassName="p-0">
        <div className="flex flex-wrap items-center gap-3 border-b p-3">
          <Input
            className="min-w-0 flex-1 basis-64"
            aria-label={t("ابحث برقم الفاتورة أو العميل أو المنتج...")}
            placeholder={t("ابحث برقم الفاتورة أو العميل أو المنتج...")}
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
          <SegmentedControl
            value={status}
            onChange={(value) => setStatus(value as SalesStatus)}
            options={[
              { value: "all", label: t("الكل") },
              { value: "completed", label: t("مكتمل") },
              { value: "refunded", label: t("مرتجعة") },
            ]}
          />
        </div>
        {shown.length === 0 ? (
          loaded ? <EmptyState icon={Receipt} title={t("مفيش مبيعات في الفترة دي")} /> : <div className="py-14" />
        ) : (
          <OrdersTable orders={shown} expanded={expanded} onToggle={toggle} canRefund={canRefund} onRefund={openRefund} />
        )}
      </Panel>

      <ConfirmDialog
        open={refundTarget !== null}
        onOpenChange={(isOpen) => {
          if (!isOpen) {
            setRefundTarget(null);
            setReason("");
          }
        }}
        title={t("استرجاع الفاتورة {v0}؟", { v0: isolated(refundTarget?.id ?? "") })}
        description={
          <span className="grid gap-3">
            <span>{t("المنتجات هترجع المخزن و{totalAmount} هتتخصم من الخزنة.", { totalAmount: isolated(formatMoney(refundTarget?.totalAmount)) })}</span>
            <Input
              aria-label={t("سبب الاسترجاع")}
              placeholder={t("سبب الاسترجاع")}
              value={reason}
              onChange={(e) => setReason(e.target.value)}
            />
          </span>
        }
        confirmText={t("استرجاع")}
        destructive
        onConfirm={() => (refundTarget ? refund(refundTarget, reason) : undefined)}
      />
    </div>
  );
}

const orderRowHeight = 60;

/**
 * The invoices listed, drawn only where in view; a click or Enter on a row opens its lines and
 * profit under it, and closes the row open before.
 */
function OrdersTable({
  orders, expanded, onToggle, canRefund, onRefund,
}: {
  orders: readonly OrderRow[];
  expanded: string | null;
  onToggle: (id: string) => void;
  canRefund: boolean;
  onRefund: (order: OrderRow) => void;
}) {
  const columns = useMemo<VirtualColumn<OrderRow>[]>(() => [
    {
      width: "9.5rem",
      header: t("الفاتورة"),
      plain: true,
      cell: (order) => (
        <>
          <div dir="ltr" className="num truncate text-start font-mono text-xs font-semibold" title={order.id}>{order.id}</div>
          <div className="num mt-0.5 truncate text-xs text-muted-foreground">{formatDateTime(order.createdAt)}</div>
        </>
      ),
    },
    {
      width: "minmax(6rem,0.8fr)",
      header: t("العميل"),
      plain: true,
      title: customerText,
      cell: (order) => <CutText text={customerText(order)} lines={2} className="font-medium" />,
    },
    {
      width: "minmax(6rem,1fr)",
      header: t("المنتجات"),
      plain: true,
      title: (order) => productsText(order.items),
      cell: (order) => <CutText text={productsText(order.items)} className="text-muted-foreground" />,
    },
    {
      width: "6rem",
      header: t("الدفع"),
      plain: true,
      cell: (order) => <span className="chip-muted max-w-full truncate whitespace-nowrap">{methodText(order.paymentMethod)}</span>,
    },
    {
      width: "7rem",
      header: t("الكاشير"),
      plain: true,
      title: (order) => order.userName ?? undefined,
      cell: (order) => <CutText text={order.userName ?? "—"} />,
    },
    {
      width: "8.5rem",
      header: <div className="text-end">{t("الإجمالي")}</div>,
      plain: true,
      className: "text-end",
      cell: (order) => {
        const refunded = !isCompleted(order);
        return (
          <div className="flex items-center justify-end gap-2 whitespace-nowrap">
            <span className={cn("num font-semibold", refunded && "line-through")} data-testid="sales-row-total">
              {formatMoney(order.totalAmount)}
            </span>
            {refunded ? <span className="chip-danger">{t("مرتجعة")}</span> : null}
          </div>
        );
      },
    },
    {
      width: "2.5rem",
      header: <span className="sr-only">{t("التفاصيل")}</span>,
      plain: true,
      cell: (order) => (
        <ChevronDown className={cn("h-4 w-4 text-muted-foreground transition-transform", expanded === order.id && "rotate-180")} />
      ),
    },
  ], [expanded]);

  const toggle = useCallback((order: OrderRow) => onToggle(order.id), [onToggle]);
  const rowProps = useCallback((order: OrderRow): RowAttributes => ({
    tabIndex: 0,
    "aria-expanded": expanded === order.id,
    "data-refunded": isCompleted(order) ? undefined : "",
    onKeyDown: (event: KeyboardEvent) => {
      if (event.target !== event.currentTarget || (event.key !== "Enter" && event.key !== " ")) return;
      event.preventDefault();
      toggle(order);
    },
  }), [expanded, toggle]);
  const rowClassName = useCallback(
    (order: OrderRow) => cn(expanded === order.id && "bg-muted/30", !isCompleted(order) && "opacity-55"),
    [expanded],
  );
  const detail = useCallback(
    (order: OrderRow) =>
      expanded === order.id ? (
        <div className="bg-muted/20 px-4 py-4 text-start" data-testid="sales-details">
          <OrderDetails order={order} canRefund={canRefund} onRefund={() => onRefund(order)} />
        </div>
      ) : null,
    [expanded, canRefund, onRefund],
  );

  return (
    <VirtualTable
      rows={orders}
      columns={columns}
      rowKey={(order) => order.id}
      rowHeight={orderRowHeight}
      maxHeight="max(18rem, calc(100vh - 22rem))"
      onRowClick={toggle}
      rowClassName={rowClassName}
      rowProps={rowProps}
      detail={detail}
      cellClassName="max-2xl:px-2"
      testId="sales-table"
      rowTestId="sales-row"
    />
  );
}

function OrderDetails({ order, canRefund, onRefund }: { order: OrderRow; canRefund: boolean; onRefund: () => void }) {
  return (
    <div className="grid gap-4 md:grid-cols-[minmax(0,3fr)_minmax(0,2fr)]">
      {/* One track as wide as its column: a long name is cut, never pushed under the totals. */}
      <ul className="grid grid-cols-1 content-start gap-2 text-sm">
        {order.items.map((item, i) => (
          <li key={`${item.productId}-${i}`} className="flex items-baseline justify-between gap-3">
            <span className="flex min-w-0 items-baseline gap-1.5">
              <bdi className="truncate" title={item.productName ?? ""}>{item.productName ?? ""}</bdi>
              <span className="num shrink-0 text-muted-foreground">× {formatNumber(item.quantity)}</span>
            </span>
            <span className="flex shrink-0 items-baseline gap-2 whitespace-nowrap">
              <span className="num">{formatMoney(itemAmount(item))}</span>
              <span className="text-xs text-emerald-400">{t("(ربح {v0})", { v0: isolated(formatMoney(itemProfit(item))) })}</span>
            </span>
          </li>
        ))}
      </ul>
      <div className="grid content-start gap-1.5 rounded-xl border bg-card/60 p-3 text-sm">
        <SumLine label={t("المجموع")} value={formatMoney(order.subtotal)} />
        {order.taxAmount > 0 ? <SumLine label={t("الضريبة")} value={formatMoney(order.taxAmount)} /> : null}
        {order.discountAmount > 0 ? <SumLine label={t("الخصم")} value={`- ${formatMoney(order.discountAmount)}`} /> : null}
        <SumLine label={t("الإجمالي")} value={formatMoney(order.totalAmount)} strong />
      </div>
      {order.refundedAt !== null || (canRefund && isCompleted(order)) ? (
        <div className="flex flex-wrap items-center gap-3 md:col-span-2">
          {order.refundedAt !== null ? (
            <span className="chip-danger num" data-testid="refunded-on">
              {t("اترجعت يوم {refundedAt}", { refundedAt: formatDateTime(order.refundedAt) })}
            </span>
          ) : null}
          {canRefund && isCompleted(order) ? (
            <Button
              size="sm"
              variant="destructive"
              onClick={(event) => {
                // The row stays open behind the dialog.
                event.stopPropagation();
                onRefund();
              }}
            >
              <RotateCcw />
              {t("استرجاع الفاتورة")}
            </Button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

function SumLine({ label, value, strong = false }: { label: string; value: string; strong?: boolean }) {
  return (
    <div className={cn("flex items-center justify-between gap-3", strong && "border-t pt-1.5 font-bold")}>
      <span className={strong ? undefined : "text-muted-foreground"}>{label}</span>
      <span className="num whitespace-nowrap">{value}</span>
    </div>
  );
}

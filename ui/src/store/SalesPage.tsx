// Every invoice of the store over a period: the figures, a searchable list whose rows open
// on their lines and profit, the spreadsheet of the listed lines, and whole-invoice refunds.
import { ChevronDown, FileSpreadsheet, Package, Receipt, RotateCcw, ShoppingBag, TrendingUp, Undo2 } from "lucide-react";
import { Fragment, useState, type KeyboardEvent } from "react";
import { useAuth } from "../auth/AuthProvider";
import { cn } from "../lib/cn";
import { failureText, invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { ConfirmDialog, EmptyState, PageHeader, Panel, PeriodPicker, SegmentedControl, StatCard } from "../shared/components";
import { exportExcel } from "../shared/exportExcel";
import { formatDateTime, formatMoney, formatNumber, periodPresets, type Period } from "../shared/format";
import { toast } from "../shared/toast";
import { usePeriodRead } from "../shared/usePeriodRead";
import { Button } from "../shared/ui/button";
import { Input } from "../shared/ui/input";
import {
  customerText, isCompleted, itemAmount, itemProfit, methodText, productsText, salesFigures, salesFileName,
  isolated, salesSheetColumns, salesSheetRows, visibleOrders, type SalesStatus,
} from "./salesLogic";
import type { OrderRow } from "./types";

const today = (): Period => periodPresets[0].make();

const columnCount = 7;

export function SalesPage() {
  const { hasPermission } = useAuth();
  const canRefund = hasPermission("sales", "refund");
  const canExport = hasPermission("reports", "export");
  const [period, setPeriod] = useState<Period>(today);
  const { rows: orders, loaded, reload: load } = usePeriodRead<OrderRow>("get_orders", period);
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
    await load();
  }

  async function exportSheet() {
    try {
      await exportExcel(salesSheetRows(shown), salesSheetColumns(), salesFileName(period.label));
    } catch (failure) {
      toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
    }
  }

  const figures = salesFigures(orders);
  const shown = visibleOrders(orders, status, search);
  const toggle = (id: string) => setExpanded((open) => (open === id ? null : id));
  const toggleByKey = (event: KeyboardEvent, id: string) => {
    if (event.target !== event.currentTarget || (event.key !== "Enter" && event.key !== " ")) return;
    event.preventDefault();
    toggle(id);
  };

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
          value={<span data-testid="sales-total">{formatMoney(figures.totalSales)}</span>}
          icon={ShoppingBag}
          tone="green"
          hint={t("{length} فاتورة", { length: formatNumber(figures.invoices) })}
        />
        <StatCard label={t("صافي الربح")} value={formatMoney(figures.netProfit)} icon={TrendingUp} />
        <StatCard label={t("القطع المباعة")} value={formatNumber(figures.itemsSold)} icon={Package} tone="blue" />
        <StatCard label={t("مرتجعة")} value={formatNumber(figures.refunded)} icon={Undo2} tone="red" />
      </div>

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
          <div className="overflow-x-auto">
            <table className="w-full table-fixed text-sm" data-testid="sales-table">
              <colgroup>
                <col className="w-[10rem]" />
                <col className="w-[8.5rem]" />
                <col />
                <col className="w-[6rem]" />
                <col className="w-[7rem]" />
                <col className="w-[8.5rem]" />
                <col className="w-10" />
              </colgroup>
              <thead>
                <tr className="border-b text-xs text-muted-foreground">
                  <th className="px-4 py-3 text-start font-medium">{t("الفاتورة")}</th>
                  <th className="px-3 py-3 text-start font-medium">{t("العميل")}</th>
                  <th className="px-3 py-3 text-start font-medium">{t("المنتجات")}</th>
                  <th className="px-3 py-3 text-start font-medium">{t("الدفع")}</th>
                  <th className="px-3 py-3 text-start font-medium">{t("الكاشير")}</th>
                  <th className="px-3 py-3 text-end font-medium">{t("الإجمالي")}</th>
                  <th className="px-2 py-3"><span className="sr-only">{t("التفاصيل")}</span></th>
                </tr>
              </thead>
              <tbody>
                {shown.map((order) => {
                  const open = expanded === order.id;
                  const refunded = !isCompleted(order);
                  return (
                    <Fragment key={order.id}>
                      <tr
                        data-testid="sales-row"
                        data-refunded={refunded ? "" : undefined}
                        tabIndex={0}
                        aria-expanded={open}
                        onClick={() => toggle(order.id)}
                        onKeyDown={(event) => toggleByKey(event, order.id)}
                        className={cn("cursor-pointer border-b hover:bg-muted/40", open && "bg-muted/30", refunded && "opacity-55")}
                      >
                        <td className="px-4 py-3">
                          <div dir="ltr" className="num truncate text-start font-mono text-xs font-semibold">{order.id}</div>
                          <div className="num mt-0.5 truncate text-xs text-muted-foreground">{formatDateTime(order.createdAt)}</div>
                        </td>
                        <td className="break-words px-3 py-3 font-medium"><bdi>{customerText(order)}</bdi></td>
                        <td className="truncate px-3 py-3 text-muted-foreground" title={productsText(order.items)}>
                          <bdi>{productsText(order.items)}</bdi>
                        </td>
                        <td className="px-3 py-3"><span className="chip-muted whitespace-nowrap">{methodText(order.paymentMethod)}</span></td>
                        <td className="truncate px-3 py-3"><bdi>{order.userName ?? "—"}</bdi></td>
                        <td className="px-3 py-3 text-end">
                          <span className={cn("num whitespace-nowrap font-semibold", refunded && "line-through")} data-testid="sales-row-total">
                            {formatMoney(order.totalAmount)}
                          </span>
                          {refunded ? <span className="chip-danger ms-2 whitespace-nowrap">{t("مرتجعة")}</span> : null}
                        </td>
                        <td className="px-2 py-3">
                          <ChevronDown className={cn("h-4 w-4 text-muted-foreground transition-transform", open && "rotate-180")} />
                        </td>
                      </tr>
                      {open ? (
                        <tr className="border-b bg-muted/20" data-testid="sales-details">
                          <td colSpan={columnCount} className="px-4 py-4">
                            <OrderDetails
                              order={order}
                              canRefund={canRefund}
                              onRefund={() => {
                                setReason("");
                                setRefundTarget(order);
                              }}
                            />
                          </td>
                        </tr>
                      ) : null}
                    </Fragment>
                  );
                })}
              </tbody>
            </table>
          </div>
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

function OrderDetails({ order, canRefund, onRefund }: { order: OrderRow; canRefund: boolean; onRefund: () => void }) {
  return (
    <div className="grid gap-4 md:grid-cols-[minmax(0,3fr)_minmax(0,2fr)]">
      <ul className="grid content-start gap-2 text-sm">
        {order.items.map((item, i) => (
          <li key={`${item.productId}-${i}`} className="flex items-baseline justify-between gap-3">
            <span className="flex min-w-0 items-baseline gap-1.5">
              <bdi className="truncate">{item.productName ?? ""}</bdi>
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

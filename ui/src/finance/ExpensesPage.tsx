// The club's expenses over a period: their total, their sums by category and the list,
// with new entries and confirmed deletes.
import { HandCoins, Plus, Tags, Trash2 } from "lucide-react";
import { useMemo, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { failureText, invokeCommand } from "../lib/commands";
import { t, translateCount, translateValue } from "../lib/i18n";
import { ConfirmDialog, PageHeader, Panel, PeriodPicker, StatCard } from "../shared/components";
import { formatDateTime, formatMoney, formatNumber, paymentMethodLabels, periodPresets, type Period } from "../shared/format";
import { toast } from "../shared/toast";
import { usePeriodRead } from "../shared/usePeriodRead";
import { Button } from "../shared/ui/button";
import { VirtualTable, type VirtualColumn } from "../shared/VirtualTable";
import { categorySums, expensesTotal, newestFirst, type ExpenseRow } from "./expensesLogic";
import { useFinanceOverlays } from "./overlays";

const thisMonth = (): Period => (periodPresets.find((preset) => preset.key === "month") ?? periodPresets[0]).make();

const categoryText = (category: string): string => translateValue(category) || "—";

export function ExpensesPage() {
  const { hasPermission } = useAuth();
  const { openExpense } = useFinanceOverlays();
  const [period, setPeriod] = useState<Period>(thisMonth);
  const { rows, loaded, reload: load } = usePeriodRead<ExpenseRow>("get_expenses", period, newestFirst);
  const [deleting, setDeleting] = useState<ExpenseRow | null>(null);

  async function remove(expense: ExpenseRow) {
    try {
      await invokeCommand("delete_expense", { id: expense.id });
    } catch (failure) {
      toast({ title: t("تعذر الحذف"), description: failureText(failure), variant: "destructive" });
    }
    // Reloaded after a failure too: a row another desk has deleted leaves the list.
    await load();
  }

  const sums = useMemo(() => categorySums(rows), [rows]);
  const total = useMemo(() => expensesTotal(rows), [rows]);
  const canDelete = hasPermission("expenses", "delete");

  return (
    <div className="mx-auto max-w-7xl">
      <PageHeader
        icon={HandCoins}
        title={t("المصروفات")}
        description={t("كل مصروفات الصالة (إيجار، كهرباء، مرتبات) — بتتخصم من صافي الخزنة")}
        actions={
          <>
            <PeriodPicker value={period} onChange={setPeriod} />
            {hasPermission("expenses", "create") ? (
              <Button variant="destructive" onClick={() => openExpense(() => void load())}>
                <Plus />
                {t("مصروف جديد")}
              </Button>
            ) : null}
          </>
        }
      />

      <div className="grid grid-cols-[minmax(0,1fr)] gap-4">
        <div className="grid min-w-0 items-start gap-4 md:grid-cols-[minmax(0,1fr)_minmax(0,2fr)]">
          <StatCard
            label={t("إجمالي المصروفات — {label}", { label: period.label })}
            value={<span data-testid="expenses-total">{formatMoney(total)}</span>}
            icon={HandCoins}
            tone="red"
            hint={translateCount("{length} عملية", rows.length, { length: formatNumber(rows.length) })}
          />
          <Panel title={t("حسب البند")} icon={Tags}>
            {sums.length === 0 ? (
              <p className="py-2 text-center text-sm text-muted-foreground">{t("لا يوجد")}</p>
            ) : (
              // Tracks of a set share, not of their content: a long category is cut, never widens the panel.
              <ul className="grid grid-cols-1 gap-x-8 gap-y-3 lg:grid-cols-2" data-testid="expenses-by-category">
                {sums.map((sum) => (
                  <li key={sum.category} className="grid grid-cols-[minmax(0,1fr)] gap-1">
                    <div className="flex items-center justify-between gap-3 text-sm">
                      <span className="min-w-0 truncate" title={categoryText(sum.category)}><bdi>{categoryText(sum.category)}</bdi></span>
                      <span className="num shrink-0 font-semibold">{formatMoney(sum.amount)}</span>
                    </div>
                    <div className="h-1.5 overflow-hidden rounded-full bg-muted">
                      <div className="h-full rounded-full bg-red-400/80" style={{ width: `${sum.share}%` }} />
                    </div>
                  </li>
                ))}
              </ul>
            )}
          </Panel>
        </div>

        <Panel bodyClassName="p-0" className="min-w-0">
          {rows.length === 0 ? (
            <p className="px-4 py-12 text-center text-sm text-muted-foreground">{loaded ? t("مفيش مصروفات في الفترة دي") : null}</p>
          ) : (
            <ExpensesTable rows={rows} canDelete={canDelete} onDelete={setDeleting} />
          )}
        </Panel>
      </div>

      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(open) => {
          if (!open) setDeleting(null);
        }}
        title={t("حذف المصروف؟")}
        confirmText={t("حذف")}
        destructive
        onConfirm={() => (deleting ? remove(deleting) : undefined)}
      />
    </div>
  );
}

const expenseKey = (expense: ExpenseRow): string => expense.id;

// Set widths that fit the smallest window beside the sidebar; the details and the names take
// what is over, and a long one is cut, whole on hover.
function expenseColumns(onDelete: ((expense: ExpenseRow) => void) | null): VirtualColumn<ExpenseRow>[] {
  const columns: VirtualColumn<ExpenseRow>[] = [
    {
      width: "10rem", header: t("الوقت"), numeric: true, className: "text-muted-foreground",
      cell: (expense) => formatDateTime(expense.createdAt),
    },
    {
      width: "minmax(7rem,1.5fr)", header: t("البند"), dir: "auto", className: "font-medium",
      cell: (expense) => categoryText(expense.category), title: (expense) => categoryText(expense.category),
    },
    {
      width: "minmax(8rem,2fr)", header: t("التفاصيل"), dir: "auto", className: "text-muted-foreground",
      cell: (expense) => expense.note ?? "", title: (expense) => expense.note ?? undefined,
    },
    { width: "6rem", header: t("الدفع"), cell: (expense) => paymentMethodLabels[expense.method] ?? expense.method },
    {
      width: "minmax(6rem,1fr)", header: t("بواسطة"), dir: "auto",
      cell: (expense) => expense.userName ?? "—", title: (expense) => expense.userName ?? undefined,
    },
    {
      width: "7.5rem", header: <span className="block text-end">{t("المبلغ")}</span>, numeric: true,
      className: "text-end font-semibold text-red-400", cell: (expense) => formatMoney(expense.amount),
      title: (expense) => formatMoney(expense.amount),
    },
  ];
  if (onDelete) {
    columns.push({
      width: "3rem", header: <span className="sr-only">{t("إجراءات")}</span>, plain: true, className: "px-1.5",
      cell: (expense) => (
        <Button size="icon-sm" variant="ghost" aria-label={t("حذف")} onClick={() => onDelete(expense)}>
          <Trash2 className="text-destructive" />
        </Button>
      ),
    });
  }
  return columns;
}

/** Newest first; only the rows in view are drawn, while the total and the sums cover them all. */
function ExpensesTable({ rows, canDelete, onDelete }: {
  rows: readonly ExpenseRow[]; canDelete: boolean; onDelete: (expense: ExpenseRow) => void;
}) {
  const columns = useMemo(() => expenseColumns(canDelete ? onDelete : null), [canDelete, onDelete]);
  return (
    <VirtualTable
      rows={rows}
      columns={columns}
      rowKey={expenseKey}
      rowHeight={49}
      maxHeight="min(560px, 62vh)"
      testId="expenses-table"
      rowTestId="expense-row"
    />
  );
}

// The club's expenses over a period: their total, their sums by category and the list,
// with new entries and confirmed deletes.
import { HandCoins, Plus, Tags, Trash2 } from "lucide-react";
import { useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { failureText, invokeCommand } from "../lib/commands";
import { t, translateValue } from "../lib/i18n";
import { ConfirmDialog, PageHeader, Panel, PeriodPicker, StatCard } from "../shared/components";
import { formatDateTime, formatMoney, formatNumber, paymentMethodLabels, periodPresets, type Period } from "../shared/format";
import { toast } from "../shared/toast";
import { usePeriodRead } from "../shared/usePeriodRead";
import { Button } from "../shared/ui/button";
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

  const sums = categorySums(rows);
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

      <div className="grid gap-4">
        <div className="grid items-start gap-4 md:grid-cols-[minmax(0,1fr)_minmax(0,2fr)]">
          <StatCard
            label={t("إجمالي المصروفات — {label}", { label: period.label })}
            value={<span data-testid="expenses-total">{formatMoney(expensesTotal(rows))}</span>}
            icon={HandCoins}
            tone="red"
            hint={t("{length} عملية", { length: formatNumber(rows.length) })}
          />
          <Panel title={t("حسب البند")} icon={Tags}>
            {sums.length === 0 ? (
              <p className="py-2 text-center text-sm text-muted-foreground">{t("لا يوجد")}</p>
            ) : (
              <ul className="grid gap-x-8 gap-y-3 lg:grid-cols-2" data-testid="expenses-by-category">
                {sums.map((sum) => (
                  <li key={sum.category} className="grid gap-1">
                    <div className="flex items-center justify-between gap-3 text-sm">
                      <span className="min-w-0 truncate"><bdi>{categoryText(sum.category)}</bdi></span>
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

        <Panel bodyClassName="overflow-x-auto">
          <table className="w-full text-sm" data-testid="expenses-table">
            <thead>
              <tr className="border-b text-xs text-muted-foreground">
                <th className="px-4 py-3 text-start font-medium">{t("الوقت")}</th>
                <th className="px-4 py-3 text-start font-medium">{t("البند")}</th>
                <th className="px-4 py-3 text-start font-medium">{t("التفاصيل")}</th>
                <th className="px-4 py-3 text-start font-medium">{t("الدفع")}</th>
                <th className="px-4 py-3 text-start font-medium">{t("بواسطة")}</th>
                <th className="px-4 py-3 text-end font-medium">{t("المبلغ")}</th>
                {canDelete ? <th className="w-12 px-2 py-3"><span className="sr-only">{t("إجراءات")}</span></th> : null}
              </tr>
            </thead>
            <tbody>
              {rows.length === 0 ? (
                <tr>
                  <td colSpan={canDelete ? 7 : 6} className="px-4 py-12 text-center text-muted-foreground">
                    {loaded ? t("مفيش مصروفات في الفترة دي") : null}
                  </td>
                </tr>
              ) : (
                rows.map((expense) => (
                  <tr key={expense.id} className="border-b last:border-b-0" data-testid="expense-row">
                    <td className="num whitespace-nowrap px-4 py-3 text-muted-foreground">{formatDateTime(expense.createdAt)}</td>
                    <td className="min-w-[9rem] px-4 py-3 font-medium"><bdi>{categoryText(expense.category)}</bdi></td>
                    <td className="min-w-[12rem] px-4 py-3 text-muted-foreground"><bdi>{expense.note ?? ""}</bdi></td>
                    <td className="whitespace-nowrap px-4 py-3">{paymentMethodLabels[expense.method] ?? expense.method}</td>
                    <td className="whitespace-nowrap px-4 py-3"><bdi>{expense.userName ?? "—"}</bdi></td>
                    <td className="num whitespace-nowrap px-4 py-3 text-end font-semibold text-red-400">{formatMoney(expense.amount)}</td>
                    {canDelete ? (
                      <td className="px-2 py-3">
                        <Button size="icon-sm" variant="ghost" aria-label={t("حذف")} onClick={() => setDeleting(expense)}>
                          <Trash2 className="text-destructive" />
                        </Button>
                      </td>
                    ) : null}
                  </tr>
                ))
              )}
            </tbody>
          </table>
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

// What the club owes its trainers for one month: salary, private sessions and their commission,
// the group classes each led, and the statement they sign when paid.
import { Printer, Settings2, Wallet } from "lucide-react";
import { useEffect, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { cn } from "../lib/cn";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { EmptyState, Panel } from "../shared/components";
import { formatMoney, formatNumber, startOfMonth } from "../shared/format";
import { printSheets } from "../shared/print";
import { Button } from "../shared/ui/button";
import { PaySchemeDialog } from "./PaySchemeDialog";
import { PrivateSessionDialog } from "./PrivateSessionDialog";
import {
  monthRange, paySchemeText, payoutStatement, payoutsTitle, sessionEarnings, shiftMonth, totalDueSum,
  type TrainerPayout,
} from "./trainerPayLogic";

const cell = "px-3 py-2.5 align-middle";

/** `reloadKey`: the card reads the payouts again whenever it changes (the page's trainers). */
export function TrainerPayoutsCard({ reloadKey, className }: { reloadKey?: unknown; className?: string }) {
  const { hasPermission } = useAuth();
  const canEditPay = hasPermission("trainers", "edit");
  const [month, setMonth] = useState(() => startOfMonth(new Date()));
  const [rows, setRows] = useState<TrainerPayout[]>([]);
  const [recording, setRecording] = useState<TrainerPayout | null>(null);
  const [editingPay, setEditingPay] = useState<TrainerPayout | null>(null);
  const [reads, setReads] = useState(0);
  const reload = () => setReads((n) => n + 1);

  useEffect(() => {
    let current = true;
    invokeCommand<TrainerPayout[]>("get_trainer_payouts", monthRange(month))
      .catch(() => [] as TrainerPayout[])
      .then((listed) => {
        if (current) setRows(listed);
      });
    return () => {
      current = false;
    };
  }, [month, reloadKey, reads]);

  const printStatement = () => {
    const statement = payoutStatement(rows, month);
    printSheets(statement.title, statement.heading, statement.blocks);
  };

  return (
    <Panel
      className={className}
      icon={Wallet}
      title={<span data-testid="payouts-title">{payoutsTitle(month)}</span>}
      bodyClassName={rows.length === 0 ? "p-4" : "overflow-x-auto"}
      actions={
        <>
          <Button size="sm" variant="outline" onClick={() => setMonth((shown) => shiftMonth(shown, -1))}>
            {t("الشهر الماضي")}
          </Button>
          <Button size="sm" variant="outline" onClick={() => setMonth(startOfMonth(new Date()))}>
            {t("هذا الشهر")}
          </Button>
          <Button size="sm" variant="soft" disabled={rows.length === 0} onClick={printStatement}>
            <Printer />
            {t("كشف المستحقات")}
          </Button>
        </>
      }
    >
      <div data-testid="trainer-payouts">
        {rows.length === 0 ? (
          <EmptyState icon={Wallet} title={t("ضيف مدربين الأول")} />
        ) : (
          // Figures and buttons keep to one line; the names and their notes wrap, so the row's
          // buttons stay inside the card at the narrowest window.
          <table className="w-full text-sm">
            <thead>
              <tr className="border-b text-xs text-muted-foreground">
                {[t("المدرب"), t("نظام الحساب"), t("الحصص الخاصة"), t("العمولة"), t("الحصص الجماعية"), t("المستحق"), ""].map(
                  (heading, i) => (
                    <th key={i} className={cn(cell, "text-start font-medium")}>{heading}</th>
                  ),
                )}
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => (
                <tr key={row.trainerId} className="border-b" data-testid="payout-row">
                  <td className={cn(cell, "min-w-28 font-medium [overflow-wrap:anywhere]")}><bdi>{row.name}</bdi></td>
                  <td className={cn(cell, "text-muted-foreground")} data-testid="pay-scheme">{paySchemeText(row)}</td>
                  <td className={cn(cell, "num")}>
                    <span className="whitespace-nowrap">{formatNumber(row.sessions)}</span>{" "}
                    <span className="whitespace-nowrap text-muted-foreground">({formatMoney(row.revenue)})</span>
                  </td>
                  <td className={cn(cell, "num whitespace-nowrap")} data-testid="payout-commission">{formatMoney(sessionEarnings(row))}</td>
                  <td className={cn(cell, "num")}>
                    <span className="whitespace-nowrap">{formatNumber(row.classes)}</span>{" "}
                    <span className="whitespace-nowrap text-muted-foreground">
                      {t("• {classAttendees} حاضرين", { classAttendees: formatNumber(row.classAttendees) })}
                    </span>
                  </td>
                  <td className={cn(cell, "num whitespace-nowrap font-bold")} data-testid="payout-due">{formatMoney(row.totalDue)}</td>
                  <td className={cn(cell, "whitespace-nowrap")}>
                    <div className="flex items-center justify-end gap-1">
                      <Button size="sm" variant="outline" onClick={() => setRecording(row)}>
                        {t("+ حصة خاصة")}
                      </Button>
                      {canEditPay ? (
                        <Button size="icon-sm" variant="ghost" aria-label={t("نظام الحساب")} title={t("نظام الحساب")} onClick={() => setEditingPay(row)}>
                          <Settings2 />
                        </Button>
                      ) : null}
                    </div>
                  </td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr className="bg-muted/40 font-semibold" data-testid="payouts-total">
                <td className={cell} colSpan={5}>{t("الإجمالي")}</td>
                <td className={cn(cell, "num whitespace-nowrap")}>{formatMoney(totalDueSum(rows))}</td>
                <td className={cell} />
              </tr>
            </tfoot>
          </table>
        )}
      </div>

      <PrivateSessionDialog payout={recording} onClose={() => setRecording(null)} onRecorded={reload} />
      <PaySchemeDialog payout={editingPay} onClose={() => setEditingPay(null)} onSaved={reload} />
    </Panel>
  );
}

// The audit log, newest first, with a search over who did what.
import { History, Search } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { cn } from "../lib/cn";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { EmptyState, PageHeader } from "../shared/components";
import { formatDateTime } from "../shared/format";
import { Input } from "../shared/ui/input";
import { actionLabel, filterAuditRows, isAlarmingAction, type AuditLogRow } from "./activityLog";

// The log can be long; the newest thousand entries are what a manager reviews.
const SHOWN_ENTRIES = 1000;

export function ActivityLogPage() {
  const [rows, setRows] = useState<AuditLogRow[]>([]);
  const [query, setQuery] = useState("");

  useEffect(() => {
    let live = true;
    invokeCommand<AuditLogRow[]>("get_audit_logs", { limit: SHOWN_ENTRIES })
      .then((answer) => {
        if (live) setRows(answer);
      })
      .catch(() => {
        if (live) setRows([]);
      });
    return () => {
      live = false;
    };
  }, []);

  const shown = useMemo(() => filterAuditRows(rows, query), [rows, query]);

  return (
    <div className="mx-auto max-w-6xl">
      <PageHeader
        icon={History}
        title={t("سجل النشاط")}
        description={t("كل عملية حساسة بتتسجل باسم الموظف ووقتها")}
      />
      <div className="relative mb-4 max-w-md">
        <Search className="pointer-events-none absolute start-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" />
        <Input
          value={query}
          onChange={(event) => setQuery(event.target.value)}
          placeholder={t("دوّر باسم الموظف أو العملية...")}
          className="ps-9"
          aria-label={t("دوّر باسم الموظف أو العملية...")}
        />
      </div>
      {shown.length === 0 ? (
        <div className="surface">
          <EmptyState icon={History} title={t("لا توجد عمليات")} />
        </div>
      ) : (
        <div className="surface overflow-x-auto">
          <table className="w-full text-sm" data-testid="audit-table">
            <thead>
              <tr className="border-b text-xs text-muted-foreground">
                <th className="px-4 py-3 text-start font-medium">{t("الوقت")}</th>
                <th className="px-4 py-3 text-start font-medium">{t("الموظف")}</th>
                <th className="px-4 py-3 text-start font-medium">{t("العملية")}</th>
                <th className="px-4 py-3 text-start font-medium">{t("التفاصيل")}</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((row) => (
                <tr key={row.id} className="border-b last:border-b-0 hover:bg-muted/30">
                  <td className="num whitespace-nowrap px-4 py-2.5 text-muted-foreground">{formatDateTime(row.timestamp)}</td>
                  <td className="whitespace-nowrap px-4 py-2.5">{row.userName ?? "—"}</td>
                  <td className="px-4 py-2.5">
                    <span className={cn("whitespace-nowrap", isAlarmingAction(row.action) ? "chip-danger" : "chip-muted")}>
                      {actionLabel(row.action)}
                    </span>
                  </td>
                  <td className="max-w-[28rem] truncate px-4 py-2.5 text-muted-foreground" title={row.details ?? undefined}>
                    {row.details ?? ""}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}

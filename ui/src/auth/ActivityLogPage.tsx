// The audit log, newest first, with a search over who did what.
import { History, Search } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { cn } from "../lib/cn";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { EmptyState, PageHeader } from "../shared/components";
import { formatDateTime } from "../shared/format";
import { Input } from "../shared/ui/input";
import { VirtualTable, type VirtualColumn } from "../shared/VirtualTable";
import { actionLabel, auditDetails, filterAuditRows, isAlarmingAction, type AuditLogRow } from "./activityLog";

// The log can be long; the newest thousand entries are what a manager reviews.
const SHOWN_ENTRIES = 1000;

// A thousand entries: only those in view are drawn. The details read in the screen's language
// and take two lines at most, in their own direction (a Latin name in the Arabic screen is cut
// at its end, not its start), and the whole text shows on hover.
const auditColumns = (): VirtualColumn<AuditLogRow>[] => [
  { width: "9.5rem", header: t("الوقت"), numeric: true, className: "text-muted-foreground", cell: (row) => formatDateTime(row.timestamp) },
  {
    width: "minmax(6rem,9rem)",
    header: t("الموظف"),
    dir: "auto",
    title: (row) => row.userName ?? undefined,
    cell: (row) => row.userName ?? "—",
  },
  {
    width: "minmax(7rem,11rem)",
    header: t("العملية"),
    plain: true,
    title: (row) => actionLabel(row.action),
    cell: (row) => (
      <span dir="auto" className={cn("inline-block max-w-full truncate align-middle", isAlarmingAction(row.action) ? "chip-danger" : "chip-muted")}>
        {actionLabel(row.action)}
      </span>
    ),
  },
  {
    width: "minmax(10rem,1fr)",
    header: t("التفاصيل"),
    dir: "auto",
    className: "text-muted-foreground",
    title: (row) => auditDetails(row) || undefined,
    cell: (row) => auditDetails(row),
  },
];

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
  const columns = useMemo(auditColumns, []);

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
        <div className="surface overflow-hidden">
          <VirtualTable
            rows={shown}
            columns={columns}
            rowKey={(row) => row.id}
            rowHeight={58}
            maxHeight="max(18rem, calc(100vh - 16rem))"
            testId="audit-table"
            rowTestId="audit-row"
          />
        </div>
      )}
    </div>
  );
}

// Locker rentals: the tiles by status, renting, renewing and freeing.
import { AlertTriangle, Archive, Lock, LockOpen, Plus, Wallet } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { cn } from "../lib/cn";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { EmptyState, PageHeader, SegmentedControl, StatCard } from "../shared/components";
import { formatMoney } from "../shared/format";
import { Button } from "../shared/ui/button";
import { AddLockersDialog } from "./AddLockersDialog";
import { LockerDetail } from "./LockerDetail";
import {
  lockerCounts, lockerFilters, lockerSizeLabel, lockerStatus, matchesFilter, type LockerFilter, type LockerStatus,
} from "./lockersLogic";
import { showFailure } from "./notify";
import type { LockerRow } from "./types";

const statusLooks: Record<LockerStatus, { tile: string; dot: string; label: string }> = {
  free: { tile: "border-emerald-500/40 bg-emerald-500/10 text-emerald-500", dot: "bg-emerald-500", label: "فاضية" },
  taken: { tile: "border-primary/40 bg-primary/10 text-primary", dot: "bg-primary", label: "مأجرة" },
  soon: { tile: "border-amber-500/50 bg-amber-500/10 text-amber-500", dot: "bg-amber-500", label: "قربت تخلص" },
  late: { tile: "border-red-500/50 bg-red-500/10 text-red-500", dot: "bg-red-500", label: "متأخرة" },
};

const filterLabels: Record<LockerFilter, string> = { all: "الكل", free: "فاضية", rented: "مأجرة", late: "متأخرة" };

export function LockersPage() {
  const { hasPermission } = useAuth();
  const [lockers, setLockers] = useState<LockerRow[]>([]);
  const [filter, setFilter] = useState<LockerFilter>("all");
  const [adding, setAdding] = useState(false);
  const [open, setOpen] = useState<LockerRow | null>(null);

  const load = useCallback(async () => {
    try {
      setLockers(await invokeCommand<LockerRow[]>("get_lockers"));
    } catch (failure) {
      showFailure(failure);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const statusOf = (locker: LockerRow) => lockerStatus(locker);
  const counts = lockerCounts(lockers, statusOf);
  const filterCounts: Record<LockerFilter, number> = { all: counts.all, free: counts.free, rented: counts.rented, late: counts.late };
  const shown = lockers.filter((locker) => matchesFilter(statusOf(locker), filter));

  return (
    <div className="mx-auto max-w-7xl">
      <PageHeader
        icon={Archive}
        title={t("الخزائن")}
        description={t("أجّر الخزن للأعضاء — اضغط على أي خزنة عشان تأجرها أو تجددها أو تفضيها")}
        actions={
          hasPermission("lockers", "create") ? (
            <Button onClick={() => setAdding(true)}>
              <Plus />
              {t("إضافة خزن")}
            </Button>
          ) : null
        }
      />

      <div className="mb-4 grid grid-cols-2 gap-3 lg:grid-cols-4" data-testid="locker-stats">
        <StatCard label={t("إجمالي الخزن")} value={counts.all} icon={Archive} tone="slate" />
        <StatCard label={t("فاضية")} value={counts.free} icon={LockOpen} tone="green" onClick={() => setFilter("free")} />
        <StatCard
          label={t("متأخرة في التجديد")}
          value={counts.late}
          icon={AlertTriangle}
          tone={counts.late > 0 ? "red" : "slate"}
          hint={t("كلّمهم أو فضّي الخزنة")}
          onClick={() => setFilter("late")}
        />
        <StatCard label={t("الدخل الشهري المتوقع")} value={formatMoney(counts.income)} icon={Wallet} tone="primary" />
      </div>

      <div className="mb-4 flex flex-wrap items-center justify-between gap-3">
        <SegmentedControl
          value={filter}
          onChange={(value) => setFilter(value as LockerFilter)}
          options={lockerFilters.map((key) => ({ value: key, label: t(filterLabels[key]), count: filterCounts[key] }))}
        />
        <div className="flex flex-wrap items-center gap-3 text-xs text-muted-foreground" data-testid="locker-legend">
          {(["free", "taken", "soon", "late"] as const).map((status) => (
            <span key={status} className="inline-flex items-center gap-1.5">
              <span className={cn("h-2.5 w-2.5 rounded-full", statusLooks[status].dot)} />
              {t(statusLooks[status].label)}
            </span>
          ))}
        </div>
      </div>

      {lockers.length === 0 ? (
        <div className="surface">
          <EmptyState
            icon={Archive}
            title={t("لسه مفيش خزن")}
            description={t("ضيف الخزن بأرقامها (مثلاً من 1 لـ 40) وحدد سعر الشهر")}
          />
        </div>
      ) : (
        <div className="grid gap-2.5 [grid-template-columns:repeat(auto-fill,minmax(92px,1fr))]" data-testid="locker-grid">
          {shown.map((locker) => {
            const status = statusOf(locker);
            const Icon = status === "free" ? LockOpen : Lock;
            return (
              <button
                key={locker.id}
                type="button"
                data-testid="locker-tile"
                data-status={status}
                onClick={() => setOpen(locker)}
                className={cn(
                  "flex min-w-0 flex-col items-center gap-1 rounded-xl border p-2.5 text-center transition hover:brightness-110",
                  statusLooks[status].tile,
                )}
              >
                <span className="num text-lg font-bold leading-none text-foreground">{locker.number}</span>
                <Icon className="h-5 w-5" />
                <span dir="auto" className="w-full truncate text-[11px] text-muted-foreground" title={locker.memberName ?? undefined}>
                  {locker.memberName || lockerSizeLabel(locker.size)}
                </span>
              </button>
            );
          })}
        </div>
      )}

      <AddLockersDialog open={adding} onClose={() => setAdding(false)} onAdded={load} />
      <LockerDetail locker={open} onClose={() => setOpen(null)} onChanged={load} />
    </div>
  );
}

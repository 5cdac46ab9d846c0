// Staff attendance on the users page: who clocked in and out in a chosen week, how late they
// were against their shift start, and where the manager sets that shift start.
import { ArrowLeft, CalendarClock, Printer } from "lucide-react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { invokeCommand, tzOffset } from "../lib/commands";
import { t } from "../lib/i18n";
import { Avatar, EmptyState, Panel } from "../shared/components";
import { formatShortDate, formatTime } from "../shared/format";
import { printSheets } from "../shared/print";
import { logoSrc } from "../theme/branding";
import { useBranding } from "../theme/BrandingProvider";
import { Button } from "../shared/ui/button";
import { Input, Label } from "../shared/ui/input";
import { showFailure } from "./notify";
import {
  attendancePrintDocument, attendanceTotals, hoursAndMinutes, lastWeek, lateChipClass, lateChipText, shiftArgument,
  totalsLine, type StaffAttendanceRow,
} from "./staffAttendanceLogic";

const periodEnds = [["fromDate", "من"], ["toDate", "إلى"]] as const;

export interface StaffMember {
  id: string;
  fullName: string;
}

export function StaffAttendanceCard({ users }: { users: readonly StaffMember[] }) {
  const { hasPermission } = useAuth();
  const { shown } = useBranding();
  const [period, setPeriod] = useState(() => lastWeek(new Date()));
  const [rows, setRows] = useState<StaffAttendanceRow[]>([]);
  const [shifts, setShifts] = useState<Record<string, string>>({});
  const canEditShifts = hasPermission("users", "edit");

  const load = useCallback(async () => {
    const [attendance, shiftStarts] = await Promise.allSettled([
      invokeCommand<StaffAttendanceRow[]>("get_staff_attendance", { ...period, tzOffset: tzOffset() }),
      invokeCommand<Record<string, string>>("get_user_shifts"),
    ]);
    setRows(attendance.status === "fulfilled" ? attendance.value : []);
    if (shiftStarts.status === "fulfilled") setShifts(shiftStarts.value);
  }, [period]);

  useEffect(() => {
    void load();
  }, [load]);

  const totals = useMemo(() => attendanceTotals(rows), [rows]);

  async function changeShift(userId: string, value: string) {
    setShifts((current) => ({ ...current, [userId]: value }));
    try {
      await invokeCommand("set_user_shift", { userId, shiftStart: shiftArgument(value) });
    } catch (failure) {
      showFailure(failure);
    }
    // Read back either way: a refused change must not stay on screen as if it were kept.
    await load();
  }

  function print() {
    const report = attendancePrintDocument(rows, period, logoSrc(shown));
    printSheets(report.title, { ...report.heading, accent: shown.primary }, report.blocks);
  }

  return (
    <div className="mt-6" data-testid="staff-attendance">
      <Panel
        title={t("حضور الموظفين")}
        icon={CalendarClock}
        actions={
          <>
            {periodEnds.map(([end, label]) => (
              <Input
                key={end}
                type="date"
                aria-label={t(label)}
                className="h-9 w-40"
                value={period[end]}
                onChange={(event) => setPeriod((current) => ({ ...current, [end]: event.target.value }))}
              />
            ))}
            <Button variant="outline" size="sm" onClick={print}>
              <Printer />
              {t("طباعة")}
            </Button>
          </>
        }
      >
        <p className="mb-4 text-sm text-muted-foreground">
          {t("كل موظف بيسجل حضوره وانصرافه من قايمة حسابه (الركن اللي فوق). حدد ميعاد بداية الوردية عشان التأخير يتحسب.")}
        </p>
        <div className="grid gap-4 lg:grid-cols-[minmax(0,2fr)_minmax(0,3fr)]">
          <ul className="grid content-start gap-2">
            {users.map((user) => {
              const fieldId = `shift-${user.id}`;
              return (
                <li key={user.id} className="flex items-center gap-3 rounded-xl border p-3" data-testid="staff-totals">
                  <Avatar name={user.fullName} size={34} />
                  <div className="min-w-0 flex-1">
                    <div className="truncate font-medium">{user.fullName}</div>
                    <div className="text-xs text-muted-foreground">{totalsLine(totals.get(user.id))}</div>
                  </div>
                  <div className="grid gap-1">
                    <Label htmlFor={fieldId} className="text-[11px] text-muted-foreground">{t("الوردية")}</Label>
                    <Input
                      id={fieldId}
                      type="time"
                      className="h-9 w-32"
                      value={shifts[user.id] ?? ""}
                      disabled={!canEditShifts}
                      onChange={(event) => void changeShift(user.id, event.target.value)}
                    />
                  </div>
                </li>
              );
            })}
          </ul>
          {rows.length === 0 ? (
            <EmptyState icon={CalendarClock} title={t("مفيش سجلات")} />
          ) : (
            <ul className="grid content-start gap-1.5">
              {rows.map((row) => (
                <li
                  key={`${row.userId}-${row.checkIn}`}
                  className="flex flex-wrap items-center gap-x-3 gap-y-1 rounded-xl border px-3 py-2 text-sm"
                  data-testid="staff-attendance-row"
                >
                  <span className="num w-16 text-muted-foreground">{formatShortDate(row.date)}</span>
                  <span className="min-w-0 flex-1 truncate font-medium">{row.name}</span>
                  <span className="num">{formatTime(row.checkIn)}</span>
                  <ArrowLeft className="rtl-flip h-3.5 w-3.5 text-muted-foreground" aria-hidden="true" />
                  {row.checkOut === null ? (
                    <span className="chip-success">{t("لسه هنا")}</span>
                  ) : (
                    <>
                      <span className="num">{formatTime(row.checkOut)}</span>
                      <span className="num text-muted-foreground">{hoursAndMinutes(row.minutes)}</span>
                    </>
                  )}
                  {row.lateMin > 0 ? (
                    <span className={lateChipClass(row.lateMin)}>{lateChipText(row.lateMin)}</span>
                  ) : null}
                </li>
              ))}
            </ul>
          )}
        </div>
      </Panel>
    </div>
  );
}

// One day of visits: who came, when, how, and who recorded it; the day's
// figures and busy hours; recording a visit by hand, removing a mistaken one, and a
// WhatsApp message to one visitor or to all of the day's.
import {
  ChevronLeft, ChevronRight, ClipboardList, Clock, CreditCard, Download, Trash2, UserPlus, Users,
} from "lucide-react";
import { useVirtualizer } from "@tanstack/react-virtual";
import {
  memo, startTransition, useCallback, useDeferredValue, useEffect, useMemo, useRef, useState,
} from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { invokeCommand } from "../lib/commands";
import { isArabic, t, textDirection } from "../lib/i18n";
import { useComposerRequest } from "../messaging/composerRequest";
import { ConfirmDialog, EmptyState, PageHeader, Panel, StatCard, WhatsAppIcon } from "../shared/components";
import { exportExcel } from "../shared/exportExcel";
import { formatDate, formatHour, formatNumber, formatTime, parseDateText, shiftDays, toDateText, todayText, weekdayName } from "../shared/format";
import { ListAvatar, MemberCommandDialog, useMembersLoading } from "../shared/MemberCommand";
import { toast } from "../shared/toast";
import { useViewWatch, type ViewWatch } from "../shared/viewWatch";
import { Button } from "../shared/ui/button";
import { Input } from "../shared/ui/input";
import {
  checkinCandidates, checkinOutcome, checkinPool, dayFigures, dayQuery, dayVisitors,
  exportFileName, hourBars, isManual, manualCheckinLimit, methodLabel, subscriptionActive,
  type AttendanceRow, type CheckinResult, type HourBar,
} from "./attendanceLogic";
import { LazyComposer } from "./LazyComposer";
import type { Member } from "./types";

const failureMessage = (failure: unknown): string => (failure instanceof Error ? failure.message : String(failure));

export function AttendancePage() {
  const { hasPermission } = useAuth();
  const { members, membersById, reloadMembers } = useData();
  const [day, setDay] = useState(todayText);
  const [rows, setRows] = useState<AttendanceRow[]>([]);
  const [pickerOpen, setPickerOpen] = useState(false);
  // Opened in a transition: the dialog's first drawing is done in slices, apart from the restyle
  // of the page behind it that opening a dialog brings, rather than in one long task.
  const openPicker = () => startTransition(() => setPickerOpen(true));
  const [deleting, setDeleting] = useState<AttendanceRow | null>(null);
  // Only the answer for the day last asked for may land on screen.
  const latestLoad = useRef(0);

  const canCheckIn = hasPermission("checkin", "create");
  const canDelete = hasPermission("attendance", "delete");
  const canExport = hasPermission("reports", "export");
  const canMessage = hasPermission("messages", "create");

  const composer = useComposerRequest();
  const openComposer = composer.open;
  // Read through a ref, so the rows' button keeps one handler while the member list is re-read.
  const membersNow = useRef(membersById);
  membersNow.current = membersById;
  const messageMember = useCallback((memberId: string) => {
    const member = membersNow.current.get(memberId);
    if (member) openComposer({ members: [member], defaultCategory: "motivation" });
  }, [openComposer]);

  const load = useCallback(async (dateText: string) => {
    const ticket = ++latestLoad.current;
    try {
      const read = await invokeCommand<AttendanceRow[]>("get_daily_attendance", dayQuery(dateText));
      // Drawn in slices the browser may interrupt: a busy day is thousands of visits with
      // its figures and hour chart, which would otherwise hold the window in one piece.
      if (ticket === latestLoad.current) startTransition(() => setRows(Array.isArray(read) ? read : []));
    } catch (failure) {
      if (ticket === latestLoad.current) {
        toast({ title: t("خطأ"), description: failureMessage(failure), variant: "destructive" });
      }
    }
  }, []);

  useEffect(() => {
    void load(day);
  }, [day, load]);

  const figures = useMemo(() => dayFigures(rows), [rows]);
  const visitors = useMemo(() => (canMessage ? dayVisitors(rows, membersById) : []), [canMessage, rows, membersById]);
  const bars = useMemo(() => hourBars(figures.hours), [figures]);
  const today = todayText();
  const shown = parseDateText(day);

  // Stable, so the picker is not drawn again whenever the day list changes.
  const checkIn = useCallback(async (memberId: string) => {
    setPickerOpen(false);
    try {
      const result = await invokeCommand<CheckinResult>("log_checkin", { memberId, method: "manual" });
      toast(checkinOutcome(result));
      if (day !== todayText()) setDay(todayText());
      else await load(day);
      void reloadMembers();
    } catch (failure) {
      toast({ title: t("تعذر التسجيل"), description: failureMessage(failure), variant: "destructive" });
    }
  }, [day, load, reloadMembers]);

  async function remove(row: AttendanceRow) {
    setDeleting(null);
    try {
      await invokeCommand("delete_attendance", { id: row.id });
      await load(day);
    } catch (failure) {
      toast({ title: t("خطأ"), description: failureMessage(failure), variant: "destructive" });
    }
  }

  async function exportDay() {
    try {
      await exportExcel(
        rows,
        [
          { header: t("الوقت"), value: (row) => formatTime(row.timestamp) },
          { header: t("العضو"), value: (row) => row.memberName },
          { header: t("الموبايل"), value: (row) => row.memberPhone },
          { header: t("الطريقة"), value: (row) => methodLabel(row.method) },
          { header: t("بواسطة"), value: (row) => row.userName ?? "" },
        ],
        exportFileName(day),
      );
    } catch (failure) {
      toast({ title: t("خطأ"), description: failureMessage(failure), variant: "destructive" });
    }
  }

  // In Arabic the page reads right to left, so "back" points right.
  const BackIcon = isArabic() ? ChevronRight : ChevronLeft;
  const ForwardIcon = isArabic() ? ChevronLeft : ChevronRight;

  return (
    <div className="mx-auto max-w-6xl">
      <PageHeader
        icon={ClipboardList}
        title={t("سجل الحضور")}
        description={`${weekdayName(shown.getDay())} ${formatDate(shown)}`}
        actions={
          <>
            <div className="flex items-center gap-1">
              <Button size="icon" variant="outline" aria-label={t("اليوم السابق")} onClick={() => setDay(toDateText(shiftDays(shown, -1)))}>
                <BackIcon />
              </Button>
              <Input
                type="date"
                aria-label={t("اختار اليوم")}
                data-testid="attendance-day"
                className="w-40"
                value={day}
                max={today}
                onChange={(event) => {
                  if (event.target.value) setDay(event.target.value);
                }}
              />
              <Button
                size="icon"
                variant="outline"
                aria-label={t("اليوم التالي")}
                disabled={day >= today}
                onClick={() => setDay(toDateText(shiftDays(shown, 1)))}
              >
                <ForwardIcon />
              </Button>
            </div>
            {canExport && rows.length > 0 ? (
              <Button variant="outline" onClick={() => void exportDay()}>
                <Download />
                {t("تصدير Excel")}
              </Button>
            ) : null}
            {canCheckIn ? (
              <Button onClick={openPicker}>
                <UserPlus />
                {t("تسجيل حضور يدوي")}
              </Button>
            ) : null}
          </>
        }
      />

      <div className="mb-6 grid grid-cols-2 gap-3 lg:grid-cols-4" data-testid="attendance-figures">
        <StatCard label={t("مرات الحضور")} value={formatNumber(figures.total)} icon={ClipboardList} />
        <StatCard label={t("أعضاء مختلفين")} value={formatNumber(figures.unique)} icon={Users} tone="blue" />
        <StatCard label={t("ساعة الذروة")} value={figures.peak === null ? "—" : formatHour(figures.peak)} icon={Clock} tone="amber" />
        <StatCard label={t("يدوي / كارت")} value={<MethodCounts manual={figures.manual} card={figures.card} />} icon={CreditCard} tone="purple" />
      </div>

      {rows.length > 0 ? <HourChart bars={bars} /> : null}

      {rows.length === 0 ? (
        <div className="surface">
          <EmptyState icon={ClipboardList} title={t("لا يوجد حضور في هذا اليوم")} />
        </div>
      ) : (
        <DayTable
          rows={rows}
          canDelete={canDelete}
          onDelete={setDeleting}
          messageable={canMessage ? membersById : null}
          onMessage={messageMember}
        />
      )}

      {canMessage && rows.length > 0 ? (
        <div className="mt-4 flex justify-end">
          <Button
            variant="whatsapp"
            disabled={visitors.length === 0}
            onClick={() => openComposer({ members: visitors, defaultCategory: "motivation" })}
          >
            <WhatsAppIcon />
            {t("رسالة لكل حضور اليوم")}
          </Button>
        </div>
      ) : null}
      <LazyComposer {...composer.props} />

      <ManualCheckinDialog open={pickerOpen} onOpenChange={setPickerOpen} members={members} onPick={checkIn} />

      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(open) => {
          if (!open) setDeleting(null);
        }}
        destructive
        title={t("حذف تسجيل الحضور؟")}
        description={deleting ? `${deleting.memberName} • ${formatTime(deleting.timestamp)}` : undefined}
        confirmText={t("حذف")}
        onConfirm={() => {
          if (deleting) void remove(deleting);
        }}
      />
    </div>
  );
}

const dayRowHeight = 61;
const dayHeaderHeight = 41;

// The day's columns: fixed widths around the member's, which takes the rest; the actions'
// column is as wide as the buttons the user is given.
const dayColumns = [
  "grid grid-cols-[7rem_minmax(0,1fr)_7rem_7rem_10rem]",
  "grid grid-cols-[7rem_minmax(0,1fr)_7rem_7rem_10rem_4rem]",
  "grid grid-cols-[7rem_minmax(0,1fr)_7rem_7rem_10rem_6.5rem]",
];

/**
 * A busy day has thousands of visits: only the rows in view are drawn, under a header that
 * stays put. The rows are a grid of set columns and set heights, each placed on its own, so a
 * row coming into view is laid out alone: in a table every new row had the browser lay the
 * whole table out again, and measure it, many times a second while the list scrolled.
 */
const DayTable = memo(function DayTable({
  rows, canDelete, onDelete, messageable, onMessage,
}: {
  rows: AttendanceRow[];
  canDelete: boolean;
  onDelete: (row: AttendanceRow) => void;
  /** The members a row may message (those still in the list); null without the right to message. */
  messageable: ReadonlyMap<string, Member> | null;
  onMessage: (memberId: string) => void;
}) {
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => dayRowHeight,
    getItemKey: (index) => rows[index].id,
    scrollMargin: dayHeaderHeight,
    overscan: 10,
  });
  const view = useViewWatch(virtualizer.range);
  const actionCount = (canDelete ? 1 : 0) + (messageable ? 1 : 0);
  const columns = dayColumns[actionCount];
  return (
    <div ref={scroller} className="surface max-h-[70vh] overflow-auto" data-testid="attendance-scroller">
      <div role="table" className="min-w-[44rem] text-sm" data-testid="attendance-table">
        <div role="rowgroup" className="sticky top-0 z-10 bg-card">
          <div
            role="row"
            className={`${columns} items-center border-b text-xs text-muted-foreground`}
            style={{ height: dayHeaderHeight }}
          >
            <div role="columnheader" className="px-4 text-start font-medium">{t("الوقت")}</div>
            <div role="columnheader" className="px-4 text-start font-medium">{t("العضو")}</div>
            <div role="columnheader" className="px-4 text-start font-medium">{t("الاشتراك")}</div>
            <div role="columnheader" className="px-4 text-start font-medium">{t("الطريقة")}</div>
            <div role="columnheader" className="px-4 text-start font-medium">{t("سجّله")}</div>
            {actionCount > 0 ? <div role="columnheader" /> : null}
          </div>
        </div>
        <div role="rowgroup" className="relative" style={{ height: virtualizer.getTotalSize() }}>
          {virtualizer.getVirtualItems().map((item) => (
            <DayRow
              key={item.key}
              row={rows[item.index]}
              top={item.start - dayHeaderHeight}
              columns={columns}
              view={view}
              index={item.index}
              canDelete={canDelete}
              onDelete={onDelete}
              hasActions={actionCount > 0}
              canMessage={messageable?.has(rows[item.index].memberId) ?? false}
              onMessage={onMessage}
            />
          ))}
        </div>
      </div>
    </div>
  );
});

// A row already drawn is left alone while the list scrolls past it.
const DayRow = memo(function DayRow({
  row, top, columns, view, index, canDelete, onDelete, hasActions, canMessage, onMessage,
}: {
  row: AttendanceRow;
  top: number;
  columns: string;
  view: ViewWatch;
  index: number;
  canDelete: boolean;
  onDelete: (row: AttendanceRow) => void;
  hasActions: boolean;
  canMessage: boolean;
  onMessage: (memberId: string) => void;
}) {
  return (
    <div
      role="row"
      className={`${columns} absolute inset-x-0 top-0 items-center border-b [contain:strict] last:border-b-0`}
      style={{ height: dayRowHeight, transform: `translateY(${top}px)` }}
      data-testid="attendance-row"
    >
      <div role="cell" className="num whitespace-nowrap px-4">{formatTime(row.timestamp)}</div>
      <div role="cell" className="flex min-w-0 items-center gap-3 px-4">
        <ListAvatar memberId={row.memberId} name={row.memberName} size={34} view={view} index={index} />
        <div className="min-w-0">
          <div dir="auto" className="truncate text-match-parent font-medium">{row.memberName}</div>
          <div dir="ltr" className="num truncate text-match-parent text-xs text-muted-foreground">{row.memberPhone}</div>
        </div>
      </div>
      <div role="cell" className="px-4">
        {subscriptionActive(row.subscriptionEndDate)
          ? <span className="chip-success">{t("نشط")}</span>
          : <span className="chip-danger">{t("منتهي")}</span>}
      </div>
      <div role="cell" className="px-4">
        <span className={isManual(row.method) ? "chip-warning" : "chip-info"}>{methodLabel(row.method)}</span>
      </div>
      <div role="cell" className="truncate px-4 text-muted-foreground">{row.userName || "—"}</div>
      {hasActions ? (
        <div role="cell" className="flex justify-end gap-1 px-4">
          {canMessage ? (
            <Button size="icon-sm" variant="ghost" aria-label={t("رسالة واتساب")} onClick={() => onMessage(row.memberId)}>
              <WhatsAppIcon className="text-[#25D366]" />
            </Button>
          ) : null}
          {canDelete ? (
            <Button size="icon-sm" variant="ghost" aria-label={t("حذف")} onClick={() => onDelete(row)}>
              <Trash2 className="text-destructive" />
            </Button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
});

/**
 * The two counts stand in the order of their label's words: under "يدوي / كارت" the manual count
 * is on the right. Digits alone would be laid out left to right and swap them.
 */
function MethodCounts({ manual, card }: { manual: number; card: number }) {
  return (
    <span dir={textDirection()} className="inline-flex gap-1.5">
      <span data-testid="attendance-manual-count">{formatNumber(manual)}</span>
      <span>/</span>
      <span data-testid="attendance-card-count">{formatNumber(card)}</span>
    </span>
  );
}

/**
 * The visits per hour: 18 bars of set heights, the hour under each and its count on hover,
 * always left to right. Plain boxes: the chart component took some 30 ms to draw its first
 * picture, in one piece, just as a busy day's list was being drawn.
 */
const HourChart = memo(function HourChart({ bars }: { bars: HourBar[] }) {
  return (
    <Panel title={t("الحضور حسب الساعة")} icon={Clock} className="mb-6">
      <div dir="ltr" className="flex h-[100px] gap-1" data-testid="attendance-hours">
        {bars.map((bar) => {
          const label = `${formatHour(bar.hour)}: ${formatNumber(bar.count)}`;
          return (
            <div
              key={bar.hour}
              className="group relative flex flex-1 flex-col items-center justify-end rounded-md hover:bg-muted/40"
              aria-label={label}
              data-testid="attendance-hour"
            >
              <div
                className="w-[85%] rounded-t bg-primary"
                style={{ height: bar.height, opacity: bar.faint ? 0.15 : 1 }}
              />
              <div className="num flex h-6 items-center text-[11px] text-muted-foreground">{bar.label}</div>
              <div
                role="tooltip"
                className="pointer-events-none absolute z-10 hidden whitespace-nowrap rounded-lg border bg-card px-2.5 py-1.5 text-xs shadow group-hover:block"
                style={{ bottom: bar.height + 28 }}
              >
                <span className="num font-semibold">{formatHour(bar.hour)}</span>: <span className="num">{formatNumber(bar.count)}</span>
              </div>
            </div>
          );
        })}
      </div>
    </Panel>
  );
});

const ManualCheckinDialog = memo(function ManualCheckinDialog({
  open, onOpenChange, members, onPick,
}: {
  open: boolean; onOpenChange: (open: boolean) => void; members: readonly Member[];
  onPick: (memberId: string) => void;
}) {
  const [query, setQuery] = useState("");
  // The dialog opens in one task and its list follows in the next: opening a dialog restyles
  // the whole page behind it, and judging 20,000 members and drawing their entries on top of
  // that made one long task. Likewise a keystroke shows in the field at once and searches after.
  const listed = useDeferredValue(open);
  const search = useDeferredValue(query);
  // Who is in force is judged once per opening and list read; a keystroke only searches.
  const pool = useMemo(() => (listed ? checkinPool(members) : null), [listed, members]);
  const found = useMemo(() => (pool ? checkinCandidates(pool, search) : null), [pool, search]);
  const pick = useCallback((member: Member) => onPick(member.id), [onPick]);
  const loading = useMembersLoading(members);
  useEffect(() => {
    if (open) setQuery("");
  }, [open]);
  return (
    <MemberCommandDialog
      open={open}
      onOpenChange={onOpenChange}
      title={t("تسجيل حضور يدوي")}
      className="max-w-md"
      members={found}
      reserveRows={Math.min(members.length, manualCheckinLimit)}
      query={query}
      onQueryChange={setQuery}
      placeholder={t("ابحث عن عضو...")}
      onPick={pick}
      listTestId="checkin-candidates"
      loading={loading}
    />
  );
});

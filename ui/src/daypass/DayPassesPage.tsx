// The day-passes page: walk-in visitors who pay for one session, sold again when they come
// back, invited to subscribe over WhatsApp and turned into members.
import {
  Banknote, LoaderCircle, Plus, RotateCcw, Search, Ticket, Trash2, UserCheck, UserPlus, Users, Repeat,
} from "lucide-react";
import { type ReactNode, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { showFailure } from "../features/notify";
import { cn } from "../lib/cn";
import { invokeCommand } from "../lib/commands";
import { t, translateCount } from "../lib/i18n";
import { MemberForm, type MemberPrefill } from "../members/MemberForm";
import { userScope } from "../members/memberFormLogic";
import type { Member } from "../members/types";
import { openWhatsAppChat } from "../messaging/chat";
import { ConfirmDialog, EmptyState, PageHeader, SegmentedControl, StatCard, WhatsAppIcon } from "../shared/components";
import { formatDateTime, formatMoney, formatNumber, todayText } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Input } from "../shared/ui/input";
import { Tip } from "../shared/ui/tooltip";
import { VirtualTable, type VirtualColumn } from "../shared/VirtualTable";
import { AddDayPassDialog } from "./AddDayPassDialog";
import {
  cheapestActivePackage, conversionNotes, dayPassClubName, dayPassCounters, dayPassInviteText, dayPassPeriod, dayPassPeriods,
  defaultDayPassPrice, genderText, methodLabel, type DayPassPeriodKey,
} from "./dayPassLogic";
import { RepeatDayPassDialog } from "./RepeatDayPassDialog";
import type { DayPassRow } from "./types";

/** How long the list waits after the last change of period or search before it is read. */
const loadDelayMs = 250;

export function DayPassesPage() {
  const { user, hasPermission } = useAuth();
  const { settings, wa, packages, reloadMembers } = useData();
  const navigate = useNavigate();
  const [period, setPeriod] = useState<DayPassPeriodKey>("today");
  const [search, setSearch] = useState("");
  const [rows, setRows] = useState<DayPassRow[]>([]);
  const [loading, setLoading] = useState(true);
  const [adding, setAdding] = useState(false);
  const [repeating, setRepeating] = useState<DayPassRow | null>(null);
  const [deleting, setDeleting] = useState<DayPassRow | null>(null);
  const [converting, setConverting] = useState<DayPassRow | null>(null);
  const scope = userScope(user);
  const defaultPrice = defaultDayPassPrice(settings);
  const cheapest = useMemo(() => cheapestActivePackage(packages), [packages]);
  const may = {
    create: hasPermission("daypass", "create"),
    remove: hasPermission("daypass", "delete"),
    enrol: hasPermission("members", "create"),
  };

  // Only the answer to the latest read may land: a slow answer for an older search never
  // covers a newer one.
  const ticket = useRef(0);
  const load = useCallback(async (key: DayPassPeriodKey, text: string) => {
    const mine = ++ticket.current;
    setLoading(true);
    try {
      const { from, to } = dayPassPeriod(key);
      const listed = await invokeCommand<DayPassRow[]>("get_day_passes", { from, to, q: text.trim() || null });
      if (mine === ticket.current) setRows(listed);
    } catch (failure) {
      if (mine === ticket.current) showFailure(failure);
    } finally {
      if (mine === ticket.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    const timer = window.setTimeout(() => void load(period, search), loadDelayMs);
    return () => window.clearTimeout(timer);
  }, [period, search, load]);

  const reload = () => void load(period, search);

  /** After a sale the list shows today: switching to it reloads by itself. */
  function showToday() {
    if (period === "today") reload();
    else setPeriod("today");
  }

  async function removePass(row: DayPassRow) {
    try {
      await invokeCommand("delete_day_pass", { id: row.id });
    } catch (failure) {
      showFailure(failure);
      return;
    }
    toast({ title: t("تم الحذف"), description: t("والمبلغ اتشال من الخزنة") });
    setDeleting(null);
    reload();
  }

  async function finishConversion(row: DayPassRow, member: Member) {
    setConverting(null);
    try {
      await invokeCommand("mark_day_pass_converted", { id: row.id, memberId: member.id });
    } catch {
      // The member is saved either way; the visitor's passes merely stay unlinked.
    }
    await reloadMembers();
    reload();
    toast({ title: t("اتسجل كعضو 🎉"), description: t("{fullName} بقى عضو", { fullName: member.fullName }) });
  }

  const prefill = useMemo<MemberPrefill | null>(
    () => converting && {
      fullName: converting.fullName,
      phone: converting.phone ?? "",
      gender: converting.gender,
      notes: conversionNotes(converting),
    },
    [converting],
  );

  const counters = useMemo(() => dayPassCounters(rows), [rows]);
  const today = todayText();
  const clubName = dayPassClubName(settings);

  const actions: RowActions = {
    repeat: may.create ? setRepeating : null,
    invite: (row) => void openWhatsAppChat(row.phone ?? "", dayPassInviteText(row, clubName, cheapest), wa),
    openMember: (row) => navigate(`/members?member=${encodeURIComponent(row.memberId ?? "")}`),
    convert: may.enrol ? setConverting : null,
    remove: may.remove ? setDeleting : null,
  };

  return (
    <div className="mx-auto max-w-7xl">
      <PageHeader
        icon={Ticket}
        title={t("الحصص اليومية")}
        description={t("زائر جاي يلعب حصة واحدة بسعر ثابت من غير اشتراك — الحصة صالحة النهارده بس")}
        actions={may.create ? (
          <Button onClick={() => setAdding(true)}>
            <Plus />
            {t("سجّل حصة جديدة")}
          </Button>
        ) : null}
      />

      <div className="mb-4 grid grid-cols-2 gap-3 md:grid-cols-3 xl:grid-cols-5" data-testid="daypass-counters">
        <StatCard label={t("الحصص")} value={formatNumber(counters.sessions)} icon={Ticket} tone="primary" />
        <StatCard label={t("الإيرادات")} value={formatMoney(counters.revenue)} icon={Banknote} tone="green" />
        <StatCard label={t("زوار مختلفين")} value={formatNumber(counters.unique)} icon={Users} tone="blue" />
        <StatCard
          label={t("زوار رجعوا تاني")}
          value={formatNumber(counters.returning)}
          icon={RotateCcw}
          tone="amber"
          hint={t("فرصة تقنعهم يشتركوا")}
        />
        <StatCard label={t("اشتركوا كأعضاء")} value={formatNumber(counters.converted)} icon={UserCheck} tone="purple" />
      </div>

      <div className="surface mb-4 flex flex-wrap items-center justify-between gap-3 p-3" data-testid="daypass-bar">
        <SegmentedControl
          value={period}
          onChange={(key) => setPeriod(key as DayPassPeriodKey)}
          options={dayPassPeriods.map((option) => ({ value: option.key, label: t(option.label) }))}
        />
        <div className="relative w-full sm:w-72">
          <Search className="pointer-events-none absolute start-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" />
          <Input
            asciiDigits
            value={search}
            onChange={(event) => setSearch(event.target.value)}
            placeholder={t("ابحث بالاسم أو الموبايل…")}
            aria-label={t("ابحث بالاسم أو الموبايل…")}
            className="ps-9"
            data-testid="daypass-search"
          />
        </div>
      </div>

      {loading && rows.length === 0 ? (
        <div className="flex justify-center py-14" role="status" aria-label={t("جاري التحميل")}>
          <LoaderCircle className="h-6 w-6 animate-spin text-primary" />
        </div>
      ) : rows.length === 0 ? (
        <div className="surface">
          <EmptyState
            icon={Ticket}
            title={search.trim() !== "" ? t("مفيش نتايج") : t("مفيش حصص في الفترة دي")}
            description={t("سجّل أي زائر جاي يلعب حصة واحدة والفلوس بتدخل الخزنة لوحدها")}
            action={may.create ? (
              <Button onClick={() => setAdding(true)}>
                <Plus />
                {t("سجّل حصة")}
              </Button>
            ) : null}
          />
        </div>
      ) : (
        <DayPassTable rows={rows} today={today} revenue={counters.revenue} actions={actions} />
      )}

      <AddDayPassDialog
        open={adding}
        scope={scope}
        defaultPrice={defaultPrice}
        onClose={() => setAdding(false)}
        onRecorded={() => {
          setAdding(false);
          showToday();
        }}
      />
      <RepeatDayPassDialog
        row={repeating}
        defaultPrice={defaultPrice}
        cheapest={cheapest}
        onClose={() => setRepeating(null)}
        onRecorded={() => {
          setRepeating(null);
          showToday();
        }}
      />
      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(open) => {
          if (!open) setDeleting(null);
        }}
        title={t("تمسح الحصة؟")}
        description={deleting ? t("حصة {fullName} هتتمسح و{v1} هيتشالوا من الخزنة.", {
          fullName: deleting.fullName, v1: formatMoney(deleting.price ?? 0),
        }) : undefined}
        destructive
        confirmText={t("حذف")}
        onConfirm={() => deleting && removePass(deleting)}
      />
      <MemberForm
        open={converting !== null}
        onOpenChange={(open) => {
          if (!open) setConverting(null);
        }}
        member={null}
        prefill={prefill}
        onSaved={(member) => {
          if (converting) void finishConversion(converting, member);
        }}
      />
    </div>
  );
}

/** A row's actions; null where the user may not take it. */
interface RowActions {
  repeat: ((row: DayPassRow) => void) | null;
  invite: (row: DayPassRow) => void;
  openMember: (row: DayPassRow) => void;
  convert: ((row: DayPassRow) => void) | null;
  remove: ((row: DayPassRow) => void) | null;
}

// The actions' column holds icons in a 2 × 2 grid on a laptop's window and the buttons with
// their words, two to a line, on a wide screen. The other columns start at what their texts need
// with a narrow padding, so every one fits beside the sidebar at 1100 px, and share what a wider
// window adds. The revenue's total, under Price, may run on under Payment: a month's sum is wider
// than a price.
const actionsTrack = "var(--daypass-actions)";
const rowHeight = 76;

function DayPassTable({ rows, today, revenue, actions }: {
  rows: readonly DayPassRow[]; today: string; revenue: number; actions: RowActions;
}) {
  const columns = useMemo<VirtualColumn<DayPassRow>[]>(() => [
    {
      width: "minmax(6rem,2fr)",
      header: t("الزائر"),
      plain: true,
      title: (row) => (row.notes ? `${row.fullName}\n${row.notes}` : row.fullName),
      cell: (row) => (
        <>
          <div className="line-clamp-1 break-words font-medium"><bdi>{row.fullName}</bdi></div>
          {row.notes ? <div className="line-clamp-1 break-words text-xs text-muted-foreground"><bdi>{row.notes}</bdi></div> : null}
        </>
      ),
    },
    { width: "minmax(7.25rem,0.6fr)", header: t("الموبايل"), numeric: true, dir: "ltr", title: (row) => row.phone ?? undefined, cell: (row) => row.phone || "—" },
    { width: "4.25rem", header: t("الجنس"), cell: (row) => genderText(row.gender) },
    {
      width: "8rem",
      header: t("التاريخ"),
      plain: true,
      cell: (row) => {
        const validToday = row.visitDate === today;
        return (
          <>
            <div className="num truncate whitespace-nowrap text-xs text-muted-foreground">{formatDateTime(row.createdAt)}</div>
            <span className={cn("mt-1 inline-block", validToday ? "chip-success" : "chip-muted bg-transparent")} data-testid="daypass-validity">
              {validToday ? t("صالحة النهارده") : t("منتهية")}
            </span>
          </>
        );
      },
    },
    { width: "minmax(5.75rem,0.6fr)", header: t("السعر"), numeric: true, className: "font-semibold", cell: (row) => formatMoney(row.price) },
    { width: "minmax(5rem,0.5fr)", header: t("الدفع"), title: (row) => methodLabel(row.method), cell: (row) => methodLabel(row.method) },
    {
      width: "3.75rem",
      header: t("الزيارات"),
      numeric: true,
      cell: (row) => (
        <span className={cn("font-semibold", row.visits > 1 && "text-amber-500")} data-testid="daypass-visits">
          {formatNumber(row.visits)}×
        </span>
      ),
    },
    {
      width: "minmax(3.5rem,1fr)",
      header: t("سجّلها"),
      className: "text-muted-foreground",
      title: (row) => row.userName ?? undefined,
      cell: (row) => <bdi>{row.userName ?? "—"}</bdi>,
    },
    { width: actionsTrack, header: t("إجراءات"), plain: true, cell: (row) => <DayPassActions row={row} actions={actions} /> },
  ], [today, actions]);
  return (
    <div className="surface overflow-hidden [--daypass-actions:5.25rem] 2xl:[--daypass-actions:20rem]">
      <VirtualTable
        rows={rows}
        columns={columns}
        rowKey={(row) => row.id}
        rowHeight={rowHeight}
        maxHeight="max(18rem, calc(100vh - 22rem))"
        testId="daypass-table"
        rowTestId="daypass-row"
        cellClassName="px-2"
        footer={[translateCount("الإجمالي ({count} حصة)", rows.length, { count: formatNumber(rows.length) }), formatMoney(revenue), null]}
        footerSpans={[4, 2, 3]}
        footerTestId="daypass-total"
      />
    </div>
  );
}

function DayPassActions({ row, actions }: { row: DayPassRow; actions: RowActions }) {
  return (
    <div className="flex flex-wrap items-center gap-1.5 max-2xl:grid max-2xl:grid-cols-[repeat(2,2rem)] max-2xl:gap-1">
      {actions.repeat ? (
        <RowAction tip={t("جه تاني — سجّل حصة جديدة")} label={t("حصة كمان")} variant="soft" onClick={() => actions.repeat?.(row)}>
          <Repeat />
        </RowAction>
      ) : null}
      {row.phone ? (
        <RowAction label={t("ادعوه يشترك")} variant="whatsapp" onClick={() => actions.invite(row)}>
          <WhatsAppIcon />
        </RowAction>
      ) : null}
      {row.memberId ? (
        <RowAction label={t("ملفه كعضو")} variant="outline" onClick={() => actions.openMember(row)}>
          <UserCheck />
        </RowAction>
      ) : actions.convert ? (
        <RowAction label={t("اشترك في باقة")} variant="success" onClick={() => actions.convert?.(row)}>
          <UserPlus />
        </RowAction>
      ) : null}
      {actions.remove ? (
        <Button size="icon-sm" variant="ghost" className="text-red-500" aria-label={t("حذف")} onClick={() => actions.remove?.(row)}>
          <Trash2 />
        </Button>
      ) : null}
    </div>
  );
}

// A row's action: icon and words on a wide screen; on a laptop's window the icon alone, its
// words kept for screen readers and shown on hover, so the table fits beside the sidebar.
function RowAction({ label, tip, variant, onClick, children }: {
  label: string; tip?: string; variant: "soft" | "whatsapp" | "outline" | "success"; onClick: () => void; children: ReactNode;
}) {
  return (
    <Tip label={tip ?? label}>
      <Button size="sm" variant={variant} className="whitespace-nowrap max-2xl:w-8 max-2xl:px-0" onClick={onClick}>
        {children}
        <span className="max-2xl:sr-only">{label}</span>
      </Button>
    </Tip>
  );
}

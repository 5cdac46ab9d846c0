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
import { t } from "../lib/i18n";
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

// Narrower padding beside the sidebar on a small window, so the whole row fits.
const cell = "px-3 py-2 text-start align-middle max-xl:px-2";

function DayPassTable({ rows, today, revenue, actions }: {
  rows: readonly DayPassRow[]; today: string; revenue: number; actions: RowActions;
}) {
  const headings = [
    t("الزائر"), t("الموبايل"), t("الجنس"), t("التاريخ"), t("السعر"), t("الدفع"), t("الزيارات"), t("سجّلها"), t("إجراءات"),
  ];
  return (
    <div className="surface overflow-x-auto">
      <table className="w-full text-sm" data-testid="daypass-table">
        <thead>
          <tr className="border-b text-xs text-muted-foreground">
            {headings.map((heading) => <th key={heading} className="whitespace-nowrap px-3 py-2 text-start font-medium max-xl:px-2">{heading}</th>)}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => <DayPassLine key={row.id} row={row} today={today} actions={actions} />)}
        </tbody>
        <tfoot>
          <tr className="bg-muted/40 font-semibold" data-testid="daypass-total">
            <td className={cell} colSpan={4}>{t("الإجمالي ({count} حصة)", { count: formatNumber(rows.length) })}</td>
            <td className={cn(cell, "num whitespace-nowrap")}>{formatMoney(revenue)}</td>
            <td className={cell} colSpan={4} />
          </tr>
        </tfoot>
      </table>
    </div>
  );
}

function DayPassLine({ row, today, actions }: { row: DayPassRow; today: string; actions: RowActions }) {
  const validToday = row.visitDate === today;
  return (
    <tr className="border-b last:border-b-0" data-testid="daypass-row">
      <td className={cn(cell, "min-w-32")}>
        <div className="font-medium"><bdi>{row.fullName}</bdi></div>
        {row.notes ? <div className="text-xs text-muted-foreground"><bdi>{row.notes}</bdi></div> : null}
      </td>
      <td className={cn(cell, "num whitespace-nowrap")} dir="ltr">{row.phone || "—"}</td>
      <td className={cell}>{genderText(row.gender)}</td>
      <td className={cn(cell, "whitespace-nowrap")}>
        <div className="num text-xs text-muted-foreground">{formatDateTime(row.createdAt)}</div>
        <span className={cn("mt-1 inline-block", validToday ? "chip-success" : "chip-muted bg-transparent")} data-testid="daypass-validity">
          {validToday ? t("صالحة النهارده") : t("منتهية")}
        </span>
      </td>
      <td className={cn(cell, "num whitespace-nowrap font-semibold")}>{formatMoney(row.price)}</td>
      <td className={cell}>{methodLabel(row.method)}</td>
      <td className={cell}>
        <span className={cn("num font-semibold", row.visits > 1 && "text-amber-500")} data-testid="daypass-visits">
          {formatNumber(row.visits)}×
        </span>
      </td>
      <td className={cn(cell, "whitespace-nowrap text-muted-foreground")}><bdi>{row.userName ?? "—"}</bdi></td>
      <td className={cell}>
        <div className="flex items-center gap-1.5 max-xl:grid max-xl:grid-cols-[repeat(2,2rem)] max-xl:gap-1">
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
      </td>
    </tr>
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

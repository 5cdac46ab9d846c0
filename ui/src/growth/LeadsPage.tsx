// The leads page: everyone who asked about prices, followed up until they sign up.
import {
  CalendarClock, Clock, LoaderCircle, MoreVertical, Percent, Plus, Search, UserCheck, UserSearch, Users,
} from "lucide-react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate, useSearchParams } from "react-router";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { showFailure } from "../features/notify";
import { cn } from "../lib/cn";
import { failureText, invokeCommand } from "../lib/commands";
import { isArabic, t, translateValue } from "../lib/i18n";
import type { Member, Package } from "../members/types";
import { ConfirmDialog, EmptyState, PageHeader, SegmentedControl, StatCard, WhatsAppIcon } from "../shared/components";
import { MemberAvatar } from "../shared/MemberAvatar";
import { formatNumber, formatPercent, formatRelative, formatShortDate, todayText } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Input } from "../shared/ui/input";
import { DeferredDropdownMenu, DropdownMenuItem, DropdownMenuSeparator } from "../shared/ui/menu";
import { LeadEditor } from "./LeadEditor";
import { LeadFollowUpDialog } from "./LeadFollowUpDialog";
import {
  addedText, contactsText, dateInDays, followUpMark, followUpPresets, isLeadDue, leadCounters, leadMemberMatch, leadStatusLabels, leadTabs,
  membersByPhone, newLeadDefaults, shownLeads, signUpPath, type LeadTab,
} from "./leadsLogic";
import type { Lead, LeadStatus } from "./types";

export function LeadsPage() {
  const { hasPermission } = useAuth();
  const { members, packagesById } = useData();
  const navigate = useNavigate();
  const [params, setParams] = useSearchParams();
  const [leads, setLeads] = useState<Lead[]>([]);
  const [loading, setLoading] = useState(true);
  const [tab, setTab] = useState<LeadTab>("active");
  // A tab picked while the first read is on its way stays picked.
  const tabPicked = useRef(false);
  const pickTab = (picked: LeadTab) => {
    tabPicked.current = true;
    setTab(picked);
  };
  const [search, setSearch] = useState("");
  const [editing, setEditing] = useState<Lead | null>(null);
  const [messaging, setMessaging] = useState<Lead | null>(null);
  const [deleting, setDeleting] = useState<Lead | null>(null);
  const mayCreate = hasPermission("leads", "create");

  const load = useCallback(async (): Promise<Lead[] | null> => {
    try {
      const listed = await invokeCommand<Lead[]>("get_leads");
      setLeads(listed);
      return listed;
    } catch (failure) {
      showFailure(failure);
      return null;
    }
  }, []);

  // The first read decides the opening tab: straight to the follow-ups when any are due.
  useEffect(() => {
    let mounted = true;
    void load().then((listed) => {
      if (!mounted) return;
      setLoading(false);
      const today = todayText();
      if (!tabPicked.current && listed?.some((lead) => isLeadDue(lead, today))) setTab("due");
    });
    return () => {
      mounted = false;
    };
  }, [load]);

  // The frame's quick action asks for the editor through the address; taken once.
  useEffect(() => {
    if (!params.has("new") || !mayCreate) return;
    setEditing(newLeadDefaults());
    const next = new URLSearchParams(params);
    next.delete("new");
    setParams(next, { replace: true });
  }, [params, mayCreate, setParams]);

  async function saveLead(lead: Lead) {
    try {
      await invokeCommand("save_lead", { lead });
    } catch (failure) {
      toast({ title: t("ماتحفظش"), description: failureText(failure), variant: "destructive" });
      return;
    }
    toast(lead.id
      ? { title: t("اتعدّل") }
      : { title: t("اتسجل العميل ✅"), description: t("هيظهر في متابعات النهارده يوم الميعاد") });
    setEditing(null);
    void load();
  }

  async function removeLead(lead: Lead) {
    setDeleting(null);
    try {
      await invokeCommand("delete_lead", { id: lead.id });
    } catch (failure) {
      showFailure(failure);
    }
    void load();
  }

  const today = todayText();
  const counters = useMemo(() => leadCounters(leads, today, Date.now()), [leads, today]);
  const rows = useMemo(() => shownLeads(leads, tab, search, today), [leads, tab, search, today]);
  const phoneIndex = useMemo(() => membersByPhone(members), [members]);
  const newLeadButton = mayCreate ? (
    <Button onClick={() => setEditing(newLeadDefaults())}>
      <Plus />
      {t("عميل جديد")}
    </Button>
  ) : null;

  const actions: LeadActions = {
    edit: setEditing,
    message: setMessaging,
    signUp: (lead) => navigate(signUpPath(lead)),
    openMember: (lead) => {
      if (lead.memberId) navigate(`/members?member=${encodeURIComponent(lead.memberId)}`);
    },
    setStatus: (lead, status, extra) =>
      void saveLead({ ...lead, status, ...extra, ...(status === "lost" ? { nextFollowUp: null } : {}) }),
    markLost: (lead) => setEditing({ ...lead, status: "lost", nextFollowUp: null }),
    remove: setDeleting,
  };
  const may: RowPermissions = {
    message: hasPermission("messages", "create"),
    signUp: hasPermission("members", "create"),
    edit: hasPermission("leads", "edit"),
    remove: hasPermission("leads", "delete"),
  };

  return (
    <div className="mx-auto max-w-6xl">
      <PageHeader
        icon={UserSearch}
        title={t("العملاء المحتملين")}
        description={t("كل اللي سأل عن الأسعار — تابعهم لحد ما يشتركوا")}
        actions={newLeadButton}
      />

      <div className="mb-4 grid grid-cols-2 gap-3 lg:grid-cols-4">
        <StatCard
          label={t("متابعات النهارده")}
          value={formatNumber(counters.due)}
          icon={CalendarClock}
          tone={counters.due > 0 ? "amber" : "slate"}
          hint={counters.due > 0 ? t("ابعتلهم دلوقتي") : t("مفيش متابعات متأخرة 👌")}
          onClick={() => pickTab("due")}
        />
        <StatCard label={t("لسه بيفكروا")} value={formatNumber(counters.open)} icon={Users} tone="blue" onClick={() => pickTab("active")} />
        <StatCard
          label={t("اشتركوا (آخر 30 يوم)")}
          value={formatNumber(counters.won)}
          icon={UserCheck}
          tone="green"
          hint={t("من {month} سألوا", { month: formatNumber(counters.month) })}
          onClick={() => pickTab("won")}
        />
        <StatCard
          label={t("نسبة التحويل")}
          value={formatPercent(counters.rate)}
          icon={Percent}
          tone="primary"
          hint={t("من السؤال للاشتراك")}
        />
      </div>

      <div className="surface mb-4 flex flex-wrap items-center justify-between gap-3 p-3" data-testid="leads-bar">
        <SegmentedControl
          value={tab}
          onChange={(value) => pickTab(value as LeadTab)}
          options={leadTabs.map((option) => ({ value: option.value, label: t(option.label), count: counters.tabs[option.value] }))}
        />
        <div className="relative w-full sm:w-64">
          <Search className="pointer-events-none absolute start-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" />
          <Input
            asciiDigits
            value={search}
            onChange={(event) => setSearch(event.target.value)}
            placeholder={t("ابحث بالاسم أو الموبايل")}
            className="ps-9"
            data-testid="leads-search"
          />
        </div>
      </div>

      {loading ? (
        <div className="flex justify-center py-14" role="status" aria-label={t("جاري التحميل")}>
          <LoaderCircle className="h-6 w-6 animate-spin text-primary" />
        </div>
      ) : rows.length === 0 ? (
        <div className="surface">
          <EmptyState
            icon={UserSearch}
            title={tab === "due" ? t("مفيش متابعات النهارده 🎉") : t("مفيش عملاء هنا")}
            description={t("أي حد يسأل عن الأسعار في الريسيبشن أو على الصفحة — سجّله هنا في 10 ثواني")}
            action={newLeadButton}
          />
        </div>
      ) : (
        <LeadList rows={rows} today={today} phoneIndex={phoneIndex} packagesById={packagesById} may={may} actions={actions} />
      )}

      {editing ? <LeadEditor lead={editing} onSave={saveLead} onClose={() => setEditing(null)} /> : null}
      {messaging ? (
        <LeadFollowUpDialog
          lead={messaging}
          onClose={() => setMessaging(null)}
          onSent={() => {
            setMessaging(null);
            void load();
          }}
        />
      ) : null}
      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(open) => {
          if (!open) setDeleting(null);
        }}
        title={t("حذف {name}؟", { name: deleting?.name ?? "" })}
        destructive
        confirmText={t("حذف")}
        onConfirm={() => deleting && removeLead(deleting)}
      />
    </div>
  );
}

interface LeadActions {
  edit: (lead: Lead) => void;
  message: (lead: Lead) => void;
  signUp: (lead: Lead) => void;
  openMember: (lead: Lead) => void;
  setStatus: (lead: Lead, status: LeadStatus, extra: Partial<Lead>) => void;
  markLost: (lead: Lead) => void;
  remove: (lead: Lead) => void;
}

interface RowPermissions {
  message: boolean;
  signUp: boolean;
  edit: boolean;
  remove: boolean;
}

// Every row has a set height, the member-match warning's line included when it shows, so none is
// measured while the list scrolls: a club's years of leads are thousands of rows, and only those
// in view are drawn.
const leadRowHeight = 78;
const matchLineHeight = 20;
const leadGap = 8;

function LeadList({
  rows, today, phoneIndex, packagesById, may, actions,
}: {
  rows: readonly Lead[];
  today: string;
  phoneIndex: ReadonlyMap<string, Member>;
  packagesById: ReadonlyMap<string, Package>;
  may: RowPermissions;
  actions: LeadActions;
}) {
  const matches = useMemo(() => rows.map((lead) => leadMemberMatch(phoneIndex, lead)), [rows, phoneIndex]);
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: (index) => leadRowHeight + (matches[index] ? matchLineHeight : 0) + leadGap,
    getItemKey: (index) => rows[index].id,
    overscan: 6,
  });
  return (
    <div
      ref={scroller}
      className="-mx-1 overflow-y-auto px-1"
      style={{ maxHeight: "max(20rem, calc(100vh - 21rem))" }}
      data-testid="leads-scroller"
    >
      <div className="relative" style={{ height: virtualizer.getTotalSize() }} data-testid="leads-list" data-row-count={rows.length}>
        {virtualizer.getVirtualItems().map((item) => {
          const lead = rows[item.index];
          return (
            <div
              key={item.key}
              className="absolute inset-x-0 top-0"
              style={{ height: item.size - leadGap, transform: `translateY(${item.start}px)` }}
            >
              <LeadRow
                lead={lead}
                today={today}
                interest={lead.interest ? packagesById.get(lead.interest) : undefined}
                member={matches[item.index]}
                may={may}
                actions={actions}
              />
            </div>
          );
        })}
      </div>
    </div>
  );
}

const followUpMarks: Record<"overdue" | "today" | "later", { prefix: string; tone: string }> = {
  overdue: { prefix: "متأخر — ", tone: "text-red-500" },
  today: { prefix: "النهارده — ", tone: "text-amber-500" },
  later: { prefix: "", tone: "text-muted-foreground" },
};

function LeadRow({
  lead, today, interest, member, may, actions,
}: {
  lead: Lead; today: string; interest: Package | undefined; member: Member | undefined;
  may: RowPermissions; actions: LeadActions;
}) {
  const status = leadStatusLabels[lead.status] ?? leadStatusLabels.new;
  const won = lead.status === "won";
  const interestText = interest ? t("• مهتم بـ {interest}", { interest: interest.name }) : "";
  const lostText = lead.status === "lost" && lead.lostReason
    ? t("• السبب: {lostReason}", { lostReason: translateValue(lead.lostReason) })
    : "";
  const matchText = member ? t("⚠️ الرقم ده متسجل كعضو: {fullName}", { fullName: member.fullName }) : "";
  // The whole second line on hover, however much of it fits.
  const details = [lead.phone, interestText, lead.note ? `• ${lead.note}` : "", lostText].filter(Boolean);
  return (
    <div className="surface flex h-full flex-col gap-3 overflow-hidden p-3 md:flex-row md:items-center" data-testid="lead-row">
      <div className="flex min-w-0 flex-1 items-start gap-3">
        <MemberAvatar memberId={null} name={lead.name} size={40} />
        <div className="min-w-0 flex-1">
          <div className="flex min-w-0 items-center gap-x-2">
            <span dir="auto" className="min-w-0 truncate font-bold" title={lead.name}>{lead.name}</span>
            <span className={cn("shrink-0", status.chip)} data-testid="lead-status">{t(status.label)}</span>
            {lead.source ? <span className="min-w-0 truncate text-xs text-muted-foreground">• {translateValue(lead.source)}</span> : null}
          </div>
          {/* Wrapped, then cut after the first line: a note in the other script keeps its start in view. */}
          <div className="mt-1 line-clamp-1 break-words text-xs text-muted-foreground" title={details.join(" ")}>
            <span dir="ltr" className="num">{lead.phone}</span>
            {interest ? <> <span>{interestText}</span></> : null}
            {lead.note ? <> <span dir="auto">• {lead.note}</span></> : null}
            {lostText ? <> <span>{lostText}</span></> : null}
          </div>
          {member ? (
            <div className="mt-1 line-clamp-1 break-words text-xs text-amber-500" data-testid="lead-member-match" title={matchText}>
              {matchText}
            </div>
          ) : null}
        </div>
      </div>

      <div className="shrink-0 text-xs md:w-48 md:text-end" data-testid="lead-next-date">
        {won ? (
          <button type="button" className="font-medium text-primary hover:underline" onClick={() => actions.openMember(lead)}>
            {t("افتح ملف العضو")}
          </button>
        ) : (
          <FollowUpDate lead={lead} today={today} />
        )}
        <div className="mt-1 text-muted-foreground">
          {lead.contacts > 0
            ? contactsText(lead.contacts, formatRelative(lead.lastContact))
            : addedText(formatRelative(lead.createdAt))}
        </div>
      </div>

      <div className="flex shrink-0 flex-wrap items-center gap-2">
        {may.message && !won ? (
          <Button size="sm" variant="whatsapp" onClick={() => actions.message(lead)}>
            <WhatsAppIcon />
            {t("رسالة")}
          </Button>
        ) : null}
        {may.signUp && !won ? (
          <Button size="sm" variant="success" onClick={() => actions.signUp(lead)}>
            <UserCheck />
            {t("اشترك")}
          </Button>
        ) : null}
        {may.edit ? <LeadMenu lead={lead} mayRemove={may.remove} actions={actions} /> : null}
      </div>
    </div>
  );
}

function FollowUpDate({ lead, today }: { lead: Lead; today: string }) {
  const mark = followUpMark(lead, today);
  if (mark === "none" || !lead.nextFollowUp) return <div className="text-muted-foreground">{t("من غير ميعاد")}</div>;
  const { prefix, tone } = followUpMarks[mark];
  return (
    <div className={cn("inline-flex items-center gap-1 font-medium", tone)}>
      <Clock className="h-3.5 w-3.5" />
      {prefix ? t(prefix) : null}
      <span className="num">{formatShortDate(lead.nextFollowUp)}</span>
    </div>
  );
}

function LeadMenu({ lead, mayRemove, actions }: { lead: Lead; mayRemove: boolean; actions: LeadActions }) {
  const item = (label: string, act: () => void, className?: string) => (
    <DropdownMenuItem key={label} onSelect={act} className={className}>
      {label}
    </DropdownMenuItem>
  );
  return (
    <DeferredDropdownMenu
      dir={isArabic() ? "rtl" : "ltr"}
      trigger={
        <Button size="icon-sm" variant="ghost" aria-label={t("إجراءات")}>
          <MoreVertical />
        </Button>
      }
    >
      {item(t("تعديل"), () => actions.edit(lead))}
      {lead.status !== "trial" && lead.status !== "won"
        ? item(t("جه حصة تجربة"), () => actions.setStatus(lead, "trial", { nextFollowUp: dateInDays(1) }))
        : null}
      {followUpPresets.map((preset) =>
        item(t(preset.menuLabel), () =>
          actions.setStatus(lead, lead.status, { nextFollowUp: dateInDays(preset.days) })),
      )}
      <DropdownMenuSeparator />
      {lead.status !== "lost"
        ? item(t("مش مهتم"), () => actions.markLost(lead))
        : item(t("رجّعه للمتابعة"), () => actions.setStatus(lead, "contacted", { nextFollowUp: dateInDays(1), lostReason: null }))}
      {mayRemove ? item(t("حذف"), () => actions.remove(lead), "text-red-500") : null}
    </DeferredDropdownMenu>
  );
}

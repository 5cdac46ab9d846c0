// The side sheet in which the front desk sees everything about one member and acts on it.
// The members screen opens it and opens the dialogs its callbacks ask for.
import {
  Ban, CalendarCheck, CreditCard, Dumbbell, FileSignature, FileText, LogIn, Minus, MoreHorizontal, Pencil, Plus, RefreshCw,
  ScanFace, ShieldCheck, Snowflake, Wallet,
} from "lucide-react";
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { cn } from "../lib/cn";
import { invokeCommand } from "../lib/commands";
import { t, textDirection } from "../lib/i18n";
import { EmptyState, useAppDisplayName, WhatsAppIcon } from "../shared/components";
import {
  formatDate, formatDateRange, formatMoney, formatNumber, formatRelative, formatShortDate, formatTime, goalLabels,
} from "../shared/format";
import { MemberAvatar } from "../shared/MemberAvatar";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../shared/ui/controls";
import { Dialog, DialogDescription, DialogTitle, SheetContent } from "../shared/ui/dialog";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../shared/ui/menu";
import { logoSrc } from "../theme/branding";
import { useBranding } from "../theme/BrandingProvider";
import type { CheckinResult } from "./checkinLogic";
import { DigitalCardDialog } from "./DigitalCardDialog";
import { FaceEnrollDialog } from "../features/FaceEnrollDialog";
import { MemberAchievementsView } from "../growth/MemberAchievementsView";
import { MeasurementsTab } from "./MeasurementsTab";
import { absenceDaysFrom, commitmentLevel, freezeState, memberStatusChip, remainingSessions } from "./memberStatus";
import { printMonthlyReport } from "./monthlyReport";
import {
  attendanceGrid, blockBanner, blockRequest, freezeLabel, paymentKindLabel, paymentMethodLabel, profileActions,
  sessionBar, subscriptionKindLabel, type MemberTimeline,
} from "./profileLogic";
import type { Member } from "./types";

// Training's generator comes in its own chunk, only when a member's plan is asked for.
const PlanGeneratorDialog = lazy(() => import("../training").then((module) => ({ default: module.PlanGeneratorDialog })));
// The contract dialog likewise, only when a contract is opened.
const ContractDialog = lazy(() => import("../features/ContractDialog").then((module) => ({ default: module.ContractDialog })));

export interface MemberProfileProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  member: Member | null;
  onEdit: (m: Member) => void;
  onRenew: (m: Member) => void;
  onCollect: (m: Member) => void;
  onFreeze: (m: Member) => void;
  /**
   * How many changes the host's dialogs have made (renewal, collection, freeze, edit); each
   * one has the sheet read the member's history again.
   */
  changes?: number;
  /** Asks the host for the message composer, with a prepared text where the profile has one. */
  onWhatsApp?: (m: Member, text?: string) => void;
}

const failed = (description: string) => toast({ title: t("تعذر"), description, variant: "destructive" });

function useQrImage(code: string | null | undefined): string | null {
  const [image, setImage] = useState<string | null>(null);
  useEffect(() => {
    setImage(null);
    if (!code) return;
    let current = true;
    void import("qrcode")
      .then(({ default: QRCode }) => QRCode.toDataURL(code, { margin: 1, width: 128, errorCorrectionLevel: "M" }))
      .then((address) => {
        if (current) setImage(address);
      })
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [code]);
  return image;
}

function useTimeline(memberId: string | null, open: boolean, changes: number) {
  const [timeline, setTimeline] = useState<MemberTimeline | null>(null);
  // Only the answer to the newest request counts, so a slow reply never shows another member.
  const latest = useRef(0);
  const load = useCallback(async () => {
    const request = ++latest.current;
    if (!memberId) return;
    try {
      const read = await invokeCommand<MemberTimeline>("get_member_timeline", { memberId });
      if (latest.current === request) setTimeline(read);
    } catch {
      // The tabs stay blank.
    }
  }, [memberId]);
  useEffect(() => {
    setTimeline(null);
    latest.current += 1;
    if (open && memberId) void load();
  }, [open, memberId, load]);
  // After a change the lists shown stay until the new ones arrive, rather than going blank.
  const seenChanges = useRef(changes);
  useEffect(() => {
    if (seenChanges.current === changes) return;
    seenChanges.current = changes;
    if (open && memberId) void load();
  }, [changes, open, memberId, load]);
  return { timeline, reload: load };
}

function Figure({ label, value }: { label: ReactNode; value: ReactNode }) {
  return (
    <div className="rounded-xl border bg-card/60 p-3">
      <div className="text-[11px] text-muted-foreground">{label}</div>
      {/* Wraps rather than cuts: "Never visited" and relative times are wider than a number. */}
      <div className="num mt-1 text-base font-bold leading-snug [overflow-wrap:anywhere]">{value}</div>
    </div>
  );
}

function Detail({ label, value }: { label: ReactNode; value: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-3 py-1.5 text-sm">
      <span className="text-muted-foreground">{label}</span>
      <span className="num font-medium">{value}</span>
    </div>
  );
}

function AttendanceGrid({ visits }: { visits: readonly number[] }) {
  const days = useMemo(() => attendanceGrid(visits), [visits]);
  return (
    // Weeks run left to right in either language, like a calendar on the wall.
    <div dir="ltr" className="grid grid-flow-col grid-rows-7 justify-start gap-1" data-testid="profile-attendance-grid">
      {days.map((day) => (
        <span
          key={day.date}
          title={day.date}
          data-marked={day.marked ? "true" : "false"}
          className={cn("h-3.5 w-3.5 rounded-[4px]", day.marked ? "bg-primary" : "bg-muted")}
        />
      ))}
    </div>
  );
}

function SubscriptionsList({ timeline }: { timeline: MemberTimeline }) {
  if (timeline.subscriptions.length === 0) return <p className="py-6 text-center text-sm text-muted-foreground">{t("لا يوجد سجل")}</p>;
  return (
    <div className="divide-y rounded-xl border">
      {timeline.subscriptions.map((row) => (
        <div key={row.id} className="flex items-start justify-between gap-3 px-3 py-2.5 text-sm" data-testid="profile-subscription">
          <div className="min-w-0">
            <div className="flex items-center gap-2 font-medium">
              {row.packageName || t("اشتراك مخصص")}
              <span className={row.kind === "renewal" ? "chip-info" : "chip-success"}>{subscriptionKindLabel(row.kind)}</span>
            </div>
            <div className="num text-xs text-muted-foreground">
              {formatDateRange(row.startDate, row.endDate)}
              {row.userName ? ` ${t("• بواسطة {userName}", { userName: row.userName })}` : ""}
            </div>
          </div>
          <div className="num shrink-0 text-end">
            <div className="font-semibold">{formatMoney(row.total)}</div>
            <div className="text-xs text-muted-foreground">{t("مدفوع {paid}", { paid: formatMoney(row.paid) })}</div>
          </div>
        </div>
      ))}
    </div>
  );
}

function PaymentsList({ timeline }: { timeline: MemberTimeline }) {
  if (timeline.payments.length === 0) return <p className="py-6 text-center text-sm text-muted-foreground">{t("لا توجد مدفوعات")}</p>;
  return (
    <div className="divide-y rounded-xl border">
      {timeline.payments.map((row) => (
        <div key={row.id} className="flex items-center justify-between gap-3 px-3 py-2.5 text-sm" data-testid="profile-payment">
          <div className="min-w-0">
            <div className="font-medium">{paymentKindLabel(row.kind)}</div>
            <div className="num text-xs text-muted-foreground">
              {formatShortDate(row.createdAt)} {formatTime(row.createdAt)} • {paymentMethodLabel(row.method)}
              {row.userName ? ` • ${row.userName}` : ""}
            </div>
          </div>
          <div className={cn("num shrink-0 font-semibold", row.amount < 0 ? "text-red-400" : "text-emerald-400")}>
            {formatMoney(row.amount)}
          </div>
        </div>
      ))}
    </div>
  );
}

function MessagesList({ timeline }: { timeline: MemberTimeline }) {
  if (timeline.messages.length === 0) return <EmptyState title={t("لم تُرسل رسائل لهذا العضو")} />;
  return (
    <div className="flex flex-col gap-2">
      {timeline.messages.map((row) => (
        <div key={row.id} className="rounded-xl border p-3 text-sm">
          <div className="flex flex-wrap items-center gap-x-2 text-xs text-muted-foreground">
            <span className="font-medium text-foreground">{row.templateTitle || t("رسالة")}</span>
            {row.userName ? <span>• {row.userName}</span> : null}
            <span className="num">{formatShortDate(row.createdAt)} {formatTime(row.createdAt)}</span>
          </div>
          <p className="mt-1 line-clamp-3 whitespace-pre-line">{row.body}</p>
        </div>
      ))}
    </div>
  );
}

export function MemberProfile({
  open, onOpenChange, member, onEdit, onRenew, onCollect, onFreeze, changes = 0, onWhatsApp,
}: MemberProfileProps) {
  const { hasPermission } = useAuth();
  const { packagesById, settings, reloadMembers } = useData();
  const { shown } = useBranding();
  const clubName = useAppDisplayName(settings.zarvo_name);
  const { timeline, reload: reloadTimeline } = useTimeline(member?.id ?? null, open, changes);
  // A check-in changes the streak and badges, which their block reads again once it is drawn anew.
  const [visitsRecorded, setVisitsRecorded] = useState(0);
  const qrImage = useQrImage(member?.qrCode);
  const [cardMember, setCardMember] = useState<Member | null>(null);
  const [planMember, setPlanMember] = useState<Member | null>(null);
  const [contractMember, setContractMember] = useState<Member | null>(null);
  const [faceMember, setFaceMember] = useState<Member | null>(null);
  const [busy, setBusy] = useState(false);

  // Another member (or a closed sheet) takes the card with it.
  useEffect(() => {
    setCardMember(null);
    setPlanMember(null);
    setFaceMember(null);
    setContractMember(null);
  }, [member?.id, open]);

  if (!member) return null;

  const status = memberStatusChip(member);
  const commitment = commitmentLevel(member, absenceDaysFrom(settings.at_risk_days));
  const actions = profileActions(member, hasPermission);
  const sessionsLeft = remainingSessions(member);
  const bar = sessionBar(member.sessionsTotal, member.sessionsUsed);
  const packageName = member.packageId ? packagesById.get(member.packageId)?.name ?? null : null;
  const goal = member.goal ? goalLabels[member.goal] ?? member.goal : null;
  const direction = textDirection();

  // Everything the sheet shows, read again after a change made from it: the member's own
  // figures come with the list, the subscriptions, payments and visits with the history.
  const refresh = () => {
    void reloadTimeline();
    void reloadMembers();
  };

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };

  const checkIn = () =>
    run(async () => {
      try {
        const result = await invokeCommand<CheckinResult>("log_checkin", { memberId: member.id, method: "manual" });
        toast({
          title: result.duplicate ? t("مسجل حضوره بالفعل") : t("تم تسجيل الحضور ✅"),
          description: t("إجمالي الزيارات: {totalVisits}", { totalVisits: formatNumber(result.totalVisits) }),
        });
        setVisitsRecorded((count) => count + 1);
        refresh();
      } catch (error) {
        toast({ title: t("تعذر التسجيل"), description: (error as Error).message, variant: "destructive" });
      }
    });

  const toggleBlock = () => {
    const blocked = member.blocked === 1;
    const request = blockRequest(blocked, blocked ? null : window.prompt(t("سبب المنع من الدخول؟"), ""));
    if (!request) return;
    void run(async () => {
      try {
        await invokeCommand("set_member_block", { memberId: member.id, ...request });
        toast({ title: request.blocked ? t("تم منع العضو من الدخول ⛔") : t("تم السماح للعضو بالدخول ✅") });
        refresh();
      } catch (error) {
        failed((error as Error).message);
      }
    });
  };

  const adjustSessions = (delta: 1 | -1) =>
    run(async () => {
      try {
        await invokeCommand("adjust_sessions", { memberId: member.id, delta });
        refresh();
      } catch (error) {
        failed((error as Error).message);
      }
    });

  const printReport = () => {
    void printMonthlyReport(member, { clubName, logo: logoSrc(shown), primary: shown.primary, packageName });
  };

  return (
    <>
      <Dialog open={open} onOpenChange={onOpenChange}>
        <SheetContent
          side={direction === "rtl" ? "left" : "right"}
          dir={direction}
          className="w-[560px] max-w-full overflow-y-auto p-5"
          data-testid="member-profile"
        >
          {/* Header */}
          <div className="flex items-start gap-4">
            <MemberAvatar memberId={member.id} name={member.fullName} size={72} />
            <div className="min-w-0 flex-1">
              {/* The whole name, however long: elsewhere a long name is cut, and this is where it is read. */}
              <DialogTitle dir="auto" className="text-xl font-bold text-match-parent">{member.fullName}</DialogTitle>
              <DialogDescription dir="ltr" className="num text-match-parent text-sm">{member.phoneNumber}</DialogDescription>
              <div className="mt-2 flex flex-wrap gap-1.5" data-testid="profile-chips">
                <span className={status.className}>{status.label}</span>
                <span className={commitment.className}>{commitment.label}</span>
                {member.remainingAmount > 0 ? (
                  <span className="chip-warning">{t("عليه {remainingAmount}", { remainingAmount: formatMoney(member.remainingAmount) })}</span>
                ) : null}
                {member.blocked === 1 ? <span className="chip-danger">{t("ممنوع")}</span> : null}
                {goal ? <span className="chip-info">{goal}</span> : null}
              </div>
            </div>
            {member.qrCode ? (
              <div title={member.qrCode} className="shrink-0 rounded-lg bg-white p-1" data-testid="profile-qr">
                {qrImage ? <img src={qrImage} alt={member.qrCode} width={64} height={64} /> : <div className="h-16 w-16" />}
              </div>
            ) : null}
          </div>

          {/* Actions */}
          <div className="mt-4 flex flex-wrap gap-2">
            {actions.whatsapp && onWhatsApp ? (
              <Button size="sm" variant="whatsapp" onClick={() => onWhatsApp(member)}>
                <WhatsAppIcon />
                {t("واتساب")}
              </Button>
            ) : null}
            {actions.checkin ? (
              <Button size="sm" variant="success" disabled={busy} onClick={() => void checkIn()}>
                <LogIn />
                {t("تسجيل حضور")}
              </Button>
            ) : null}
            {actions.renew ? (
              <Button size="sm" onClick={() => onRenew(member)}>
                <RefreshCw />
                {t("تجديد")}
              </Button>
            ) : null}
            {actions.collect ? (
              <Button size="sm" variant="soft" onClick={() => onCollect(member)}>
                <Wallet />
                {t("تحصيل")}
              </Button>
            ) : null}
            {actions.freeze ? (
              <Button size="sm" variant="outline" onClick={() => onFreeze(member)}>
                <Snowflake />
                {/* A freeze still to come is the one the button opens, so it is named like a running one. */}
                {freezeLabel(freezeState(member) !== "none")}
              </Button>
            ) : null}
            {actions.edit ? (
              <Button size="sm" variant="outline" onClick={() => onEdit(member)}>
                <Pencil />
                {t("تعديل")}
              </Button>
            ) : null}
            {actions.more ? (
              <DropdownMenu dir={direction}>
                <DropdownMenuTrigger asChild>
                  <Button size="sm" variant="outline">
                    <MoreHorizontal />
                    {t("المزيد")}
                  </Button>
                </DropdownMenuTrigger>
                <DropdownMenuContent align="end">
                  <DropdownMenuItem onSelect={() => setCardMember(member)}>
                    <CreditCard />
                    {t("الكارت الرقمي")}
                  </DropdownMenuItem>
                  <DropdownMenuItem onSelect={printReport}>
                    <FileText />
                    {t("تقرير الشهر (PDF)")}
                  </DropdownMenuItem>
                  <DropdownMenuItem onSelect={() => setPlanMember(member)}>
                    <Dumbbell />
                    {t("برنامج تمرين وتغذية")}
                  </DropdownMenuItem>
                  <DropdownMenuItem onSelect={() => setFaceMember(member)}>
                    <ScanFace />
                    {t("سجّل الوش للدخول")}
                  </DropdownMenuItem>
                  <DropdownMenuItem onSelect={() => setContractMember(member)}>
                    <FileSignature />
                    {t("عقد الاشتراك والتوقيع")}
                  </DropdownMenuItem>
                </DropdownMenuContent>
              </DropdownMenu>
            ) : null}
            {actions.block ? (
              member.blocked === 1 ? (
                <Button size="sm" variant="success" disabled={busy} onClick={toggleBlock}>
                  <ShieldCheck />
                  {t("فك المنع")}
                </Button>
              ) : (
                <Button size="sm" variant="destructive" disabled={busy} onClick={toggleBlock}>
                  <Ban />
                  {t("منع الدخول")}
                </Button>
              )
            ) : null}
          </div>

          {member.blocked === 1 ? (
            <div role="alert" className="mt-4 rounded-xl border border-red-500/30 bg-red-500/10 px-3 py-2 text-sm text-red-400" data-testid="profile-block-banner">
              {blockBanner(member.blockReason)}
            </div>
          ) : null}

          {sessionsLeft !== null ? (
            <div className="mt-4 rounded-xl border p-3" data-testid="profile-sessions">
              <div className="flex flex-wrap items-center justify-between gap-2 text-sm">
                <div className="flex items-center gap-1.5 whitespace-nowrap">
                  <Dumbbell className="h-4 w-4 text-primary" />
                  {t("باقة حصص: باقي")}
                  <b className={cn("num", sessionsLeft <= 2 && "text-amber-400")} data-testid="profile-sessions-left">{formatNumber(sessionsLeft)}</b>
                  {t("من")}
                  <b className="num">{formatNumber(member.sessionsTotal)}</b>
                </div>
                {actions.sessions ? (
                  <div className="flex gap-1.5">
                    <Button size="sm" variant="outline" disabled={busy} onClick={() => void adjustSessions(1)}>
                      <Plus />
                      {t("إضافة حصة")}
                    </Button>
                    <Button size="sm" variant="outline" disabled={busy} onClick={() => void adjustSessions(-1)}>
                      <Minus />
                      {t("خصم حصة")}
                    </Button>
                  </div>
                ) : null}
              </div>
              <div dir="ltr" className="mt-2 flex gap-0.5">
                {Array.from({ length: bar.segments }, (_, index) => (
                  <span key={index} className={cn("h-2 flex-1 rounded-full", index < bar.muted ? "bg-muted" : "bg-primary")} />
                ))}
              </div>
            </div>
          ) : null}

          <div className="mt-4 grid grid-cols-4 gap-2">
            <Figure label={t("إجمالي الزيارات")} value={formatNumber(member.totalVisits ?? 0)} />
            <Figure label={t("زيارات 30 يوم")} value={formatNumber(member.visits30d)} />
            <Figure label={t("آخر زيارة")} value={formatRelative(member.lastVisit)} />
            <Figure label={t("نقاط الولاء")} value={formatNumber(member.totalLoyaltyPoints)} />
          </div>

          <div className="mt-4 divide-y rounded-xl border px-3">
            <Detail label={t("الباقة")} value={packageName ?? t("اشتراك مخصص")} />
            <Detail label={t("السعر")} value={formatMoney(member.subscriptionPrice)} />
            <Detail label={t("من")} value={formatDate(member.subscriptionStartDate)} />
            <Detail label={t("إلى")} value={formatDate(member.subscriptionEndDate)} />
            <Detail label={t("المدفوع")} value={formatMoney(member.paidAmount)} />
            <Detail label={t("كود العضوية")} value={<span dir="ltr">{member.qrCode || "—"}</span>} />
            {member.birthDate ? <Detail label={t("تاريخ الميلاد")} value={formatDate(member.birthDate)} /> : null}
          </div>
          {member.notes ? (
            <div className="mt-2 whitespace-pre-line rounded-xl border border-amber-500/30 bg-amber-500/10 px-3 py-2 text-sm text-amber-300">
              {"📝 " + member.notes}
            </div>
          ) : null}

          <div className="mt-5">
            <div className="mb-2 flex items-center gap-1.5 text-sm font-semibold">
              <CalendarCheck className="h-4 w-4 text-primary" />
              {t("الحضور آخر 10 أسابيع")}
            </div>
            <AttendanceGrid visits={timeline?.visits ?? []} />
          </div>

          <MemberAchievementsView
            key={`${member.id}:${visitsRecorded}`}
            member={member}
            onCongratulate={onWhatsApp && hasPermission("messages", "create") ? (text) => onWhatsApp(member, text) : undefined}
          />

          <ProfileTabs member={member} timeline={timeline} onWhatsApp={onWhatsApp} onChanged={refresh} />
        </SheetContent>
      </Dialog>
      <DigitalCardDialog member={cardMember} onClose={() => setCardMember(null)} />
      <FaceEnrollDialog member={faceMember} onClose={() => setFaceMember(null)} />
      {planMember ? (
        <Suspense fallback={null}>
          <PlanGeneratorDialog member={planMember} onClose={() => setPlanMember(null)} />
        </Suspense>
      ) : null}
      {contractMember ? (
        <Suspense fallback={null}>
          <ContractDialog member={contractMember} onClose={() => setContractMember(null)} onSaved={refresh} />
        </Suspense>
      ) : null}
    </>
  );
}

function ProfileTabs({
  member, timeline, onWhatsApp, onChanged,
}: {
  member: Member; timeline: MemberTimeline | null; onWhatsApp?: (m: Member, text?: string) => void; onChanged: () => void;
}) {
  const { hasPermission } = useAuth();
  const showsMeasurements = hasPermission("progress", "view");
  const [tab, setTab] = useState("subscriptions");
  return (
    <Tabs value={tab} onValueChange={setTab} dir={textDirection()} className="mt-5">
      <TabsList className={cn("grid w-full", showsMeasurements ? "grid-cols-4" : "grid-cols-3")}>
        {showsMeasurements ? <TabsTrigger value="measurements">{t("القياسات")}</TabsTrigger> : null}
        <TabsTrigger value="subscriptions">{t("الاشتراكات")}</TabsTrigger>
        <TabsTrigger value="payments">{t("المدفوعات")}</TabsTrigger>
        <TabsTrigger value="messages">{t("الرسائل")}</TabsTrigger>
      </TabsList>
      {showsMeasurements ? (
        <TabsContent value="measurements" className="mt-3">
          <MeasurementsTab
            member={member}
            onWhatsApp={onWhatsApp ? (text: string) => onWhatsApp(member, text) : undefined}
            onChanged={onChanged}
          />
        </TabsContent>
      ) : null}
      {/* While the timeline is missing the tabs stay blank rather than claim an empty history. */}
      <TabsContent value="subscriptions" className="mt-3">{timeline ? <SubscriptionsList timeline={timeline} /> : null}</TabsContent>
      <TabsContent value="payments" className="mt-3">{timeline ? <PaymentsList timeline={timeline} /> : null}</TabsContent>
      <TabsContent value="messages" className="mt-3">{timeline ? <MessagesList timeline={timeline} /> : null}</TabsContent>
    </Tabs>
  );
}

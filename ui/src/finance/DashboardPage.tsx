// The home page: what `get_dashboard` returns for the signed-in user, each block only with its
// widget, read again every two minutes, with Today's work for the desk and the first-run
// checklist for a super admin.
import { useQuery } from "@tanstack/react-query";
import {
  AlertTriangle, BarChart3, Cake, CalendarX, Clock, FileText, HandCoins, Hourglass, LayoutDashboard, RefreshCw, ScanLine,
  ShoppingCart, TrendingUp, UserCheck, UserPlus, Users, Wallet,
} from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { Link } from "react-router";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { markFirstScreenDrawn, markFirstScreenShown } from "../data/firstScreen";
import { CrowdMeter } from "../features/CrowdMeter";
import { ChurnRadarWidget } from "../growth/ChurnRadarWidget";
import { firstName } from "../members/checkinLogic";
import { LazyComposer } from "../members/LazyComposer";
import type { Member } from "../members/types";
import { failureText, invokeCommand } from "../lib/commands";
import { t, translateCount } from "../lib/i18n";
import { useComposerRequest, type ComposerRequest } from "../messaging/composerRequest";
import { readStorage, writeStorage } from "../lib/storage";
import { EmptyState, StatCard, useAppDisplayName, type StatTone } from "../shared/components";
import { formatMoney, formatNumber, formatShortDate, toDateText } from "../shared/format";
import { Button } from "../shared/ui/button";
import { Sentence } from "../shared/Sentence";
import { useBranding } from "../theme/BrandingProvider";
import {
  CheckinsChart, GoalCard, Heatmap, LeaderboardCard, LowStockCard, MemberLink, MemberListCard, PackagesSplitCard, RevenueChart,
  SetupChecklist, TopProductsCard, WidgetBlock,
  type MemberListRow,
} from "./dashboardCards";
import {
  checkinTimeDetail, checklistSteps, churnMessageRequest, dashboardRefreshMs, dashboardScope, dataTime, expiringDetail, greeting,
  headerDate, kpiCards, lastVisitDetail, leaderboardMessageRequest, listMessageRequest, sessionsLeftDetail, todaysWork,
  type DashboardData, type DashboardMemberItem,
} from "./dashboardLogic";
import { firstDashboardRead } from "./dashboardRead";
import { useFinanceOverlays } from "./overlays";

const checklistHiddenKey = "setup_checklist_hidden";

const kpiLook: Record<string, { icon: typeof Users; tone: StatTone }> = {
  kpi_revenue_today: { icon: Wallet, tone: "green" },
  kpi_revenue_month: { icon: TrendingUp, tone: "primary" },
  kpi_checkins: { icon: UserCheck, tone: "blue" },
  kpi_members: { icon: Users, tone: "purple" },
  kpi_new_members: { icon: UserPlus, tone: "purple" },
  kpi_expiring: { icon: Hourglass, tone: "amber" },
  kpi_pos_today: { icon: ShoppingCart, tone: "blue" },
  kpi_debts: { icon: HandCoins, tone: "red" },
};

/** Rebuilt whenever the user, their scope or their permissions change, so such a change reads afresh. */
export function DashboardPage() {
  const { user, permissions } = useAuth();
  const scope = dashboardScope(user, permissions);
  return <Dashboard key={scope} scope={scope} />;
}

function Dashboard({ scope }: { scope: string }) {
  const query = useQuery({
    queryKey: ["dashboard", scope],
    // The first read takes the reply sent ahead on a page load; every later one asks afresh.
    queryFn: firstDashboardRead,
    refetchInterval: dashboardRefreshMs,
    refetchIntervalInBackground: true,
    refetchOnWindowFocus: false,
    refetchOnReconnect: false,
    retry: false,
    networkMode: "always",
  });

  const answered = query.data !== undefined || query.isError;
  // The frame's member list waits for the dashboard's first answer, so the two do not queue.
  useEffect(() => {
    if (answered) markFirstScreenDrawn();
  }, [answered]);
  // Leaving before the answer lets the list go too: the next screen may need it.
  useEffect(() => markFirstScreenShown, []);

  if (!query.data) {
    if (query.isError) {
      return (
        <EmptyState
          icon={AlertTriangle}
          title={t("تعذر تحميل لوحة التحكم")}
          description={failureText(query.error)}
          action={<Button onClick={() => void query.refetch()}>{t("إعادة المحاولة")}</Button>}
        />
      );
    }
    return <Placeholders />;
  }
  return (
    <DashboardBody
      data={query.data}
      fetchedAt={query.dataUpdatedAt}
      fetching={query.isFetching}
      failed={query.isError}
      refresh={() => {
        if (!query.isFetching) void query.refetch();
      }}
    />
  );
}

function Placeholders() {
  return (
    <div className="mx-auto max-w-7xl space-y-4" aria-busy="true" data-testid="dashboard-loading">
      <div className="h-16 animate-pulse rounded-2xl bg-muted/60" />
      <div className="h-12 animate-pulse rounded-2xl bg-muted/40" />
      <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4">
        {Array.from({ length: 8 }, (_, i) => (
          <div key={i} className="h-28 animate-pulse rounded-2xl bg-muted/50" />
        ))}
      </div>
      <div className="h-64 animate-pulse rounded-2xl bg-muted/40" />
    </div>
  );
}

/** The local clock, ticking each minute, so the greeting and Today's work follow midnight. */
function useMinuteClock(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), 60_000);
    return () => window.clearInterval(timer);
  }, []);
  return now;
}

function DashboardBody({
  data, fetchedAt, fetching, failed, refresh,
}: { data: DashboardData; fetchedAt: number; fetching: boolean; failed: boolean; refresh: () => void }) {
  const { user, hasPermission } = useAuth();
  const { membersById } = useData();
  const overlays = useFinanceOverlays();
  const appName = useAppDisplayName();
  const now = useMinuteClock();
  const today = new Date(now);
  const granted = useMemo(() => new Set(data.widgets), [data.widgets]);
  const canOpenMembers = hasPermission("members");
  const canCheckIn = hasPermission("checkin", "view") && hasPermission("checkin", "create");
  const work = todaysWork(data, fetchedAt, now);
  const dataDate = toDateText(new Date(fetchedAt));
  const todayText = toDateText(today);
  const cards = kpiCards(data);
  const composer = useComposerRequest();
  const canMessage = hasPermission("messages", "create");
  const congratulate = data.leaderboard && canMessage ? leaderboardMessageRequest(data.leaderboard, membersById) : null;

  const refreshLabel = fetching ? t("جاري التحديث…") : failed ? t("إعادة المحاولة") : t("تحديث");

  return (
    <div className="mx-auto max-w-7xl space-y-4" data-testid="dashboard">
      <header className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex items-center gap-3">
          <div className="flex h-11 w-11 items-center justify-center rounded-xl bg-primary/10 ring-1 ring-inset ring-primary/20">
            <LayoutDashboard className="h-5 w-5 text-primary" />
          </div>
          <div>
            <h1 className="text-xl font-bold leading-tight" data-testid="greeting">
              {t("{v0}، {v1}", { v0: greeting(today.getHours()), v1: firstName(user?.fullName ?? "") })}
            </h1>
            <p className="text-sm text-muted-foreground">
              {appName} • {headerDate(today)}
              {failed ? null : (
                <span data-testid="last-updated"> • {t("آخر تحديث {v0}", { v0: dataTime(fetchedAt) })}</span>
              )}
            </p>
          </div>
        </div>
        <div className="no-print flex flex-wrap items-center gap-2">
          <Button variant="outline" onClick={refresh} aria-busy={fetching} data-testid="dashboard-refresh">
            <RefreshCw className={fetching ? "animate-spin" : undefined} />
            {refreshLabel}
          </Button>
          {hasPermission("cashbox", "view_all") || hasPermission("reports", "view") ? (
            <Button variant="outline" onClick={() => overlays.openOwnerReport()}>
              <FileText />
              {t("تقرير النهارده للمالك")}
            </Button>
          ) : null}
        </div>
      </header>

      {failed ? (
        <div className="surface flex items-center gap-2 border-amber-500/40 p-3 text-sm" role="alert" data-testid="stale-banner">
          <AlertTriangle className="h-4 w-4 shrink-0 text-amber-400" />
          <span>
            {t("تعذر تحديث لوحة التحكم.")}{" "}
            <Sentence text={t("البيانات المعروضة من {v0}")} pieces={{ v0: <span className="num">{dataTime(fetchedAt)}</span> }} />
          </span>
        </div>
      ) : null}

      {canCheckIn || work ? (
        <section className="surface p-4" data-testid="todays-work">
          <div className="flex flex-wrap items-center justify-between gap-3">
            <h2 className="section-title">
              <Clock className="h-4 w-4 text-primary" />
              {t("شغل النهارده")}
            </h2>
            {canCheckIn ? (
              <Button asChild variant="soft" size="sm">
                <Link to="/checkin">
                  <ScanLine />
                  {t("تسجيل حضور عضو")}
                </Link>
              </Button>
            ) : null}
          </div>
          {work ? (
            <div className="mt-3 space-y-2">
              <div className="flex flex-wrap items-center gap-2 text-sm">
                <CalendarX className="h-4 w-4 text-amber-400" />
                <span>{work.title}</span>
                <span className="chip-warning num" data-testid="expiring-today">{formatNumber(data.expiringToday)}</span>
                {canOpenMembers && work.fromToday && (data.expiringToday ?? 0) > 0 ? (
                  <Link to="/members?audience=expiring&due=today" className="text-primary hover:underline">{t("عرض القائمة")}</Link>
                ) : null}
              </div>
              {work.members.length > 0 ? (
                <div className="flex flex-wrap gap-2">
                  {work.members.map((member) => (
                    <MemberLink key={member.id} memberId={member.id} canOpen={canOpenMembers} className="chip-muted">
                      {member.name}
                    </MemberLink>
                  ))}
                </div>
              ) : null}
            </div>
          ) : null}
        </section>
      ) : null}

      <Checklist />

      {data.widgets.length === 0 ? (
        <EmptyState
          icon={BarChart3}
          title={t("مفيش إحصائيات متاحة لدورك")}
          description={t("المدير يقدر يفعّلها من صفحة الأدوار والصلاحيات.")}
        />
      ) : null}

      {data.insideNow !== null || (data.birthdays?.length ?? 0) > 0 ? (
        <div className="flex flex-wrap gap-2">
          {data.insideNow !== null ? (
            <span className="chip-info num" data-testid="inside-now">{t("حوالي {count} جوه دلوقتي", { count: formatNumber(data.insideNow) })}</span>
          ) : null}
          {(data.birthdays?.length ?? 0) > 0 ? (
            <span className="chip-primary num">
              {translateCount("{count} أعياد ميلاد يوم {date}", data.birthdays?.length ?? 0, { count: formatNumber(data.birthdays?.length), date: formatShortDate(dataDate) })}
            </span>
          ) : null}
        </div>
      ) : null}

      {cards.length > 0 ? (
        <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4" data-testid="kpi-cards">
          {cards.map((card) => (
            <WidgetBlock key={card.widget} widget={card.widget}>
              <StatCard
                label={card.title}
                value={card.value}
                hint={card.hint}
                trend={card.trend}
                icon={kpiLook[card.widget]?.icon}
                tone={kpiLook[card.widget]?.tone}
                to={card.link && hasPermission(card.link.page) ? card.link.to : undefined}
                className="h-full"
              />
            </WidgetBlock>
          ))}
        </div>
      ) : null}

      {granted.has("goal_progress") ? (
        <WidgetBlock widget="goal_progress">
          <GoalCard revenueMonth={data.revenueMonth ?? 0} target={data.monthlyTarget ?? 0} now={today} />
        </WidgetBlock>
      ) : null}

      <div className="grid gap-4 lg:grid-cols-2">
        {granted.has("chart_revenue") && data.revenueSeries ? (
          <WidgetBlock widget="chart_revenue" belowFold>
            <RevenueChart series={data.revenueSeries} />
          </WidgetBlock>
        ) : null}
        {granted.has("packages_split") && data.packagesSplit ? (
          <WidgetBlock widget="packages_split" belowFold>
            <PackagesSplitCard rows={data.packagesSplit} />
          </WidgetBlock>
        ) : null}
        {granted.has("chart_checkins") && data.checkinsSeries ? (
          <WidgetBlock widget="chart_checkins" belowFold className={granted.has("heatmap_peak") ? undefined : "lg:col-span-2"}>
            <CheckinsChart series={data.checkinsSeries} />
          </WidgetBlock>
        ) : null}
        {granted.has("heatmap_peak") && data.heatmap ? (
          <WidgetBlock widget="heatmap_peak" belowFold>
            <Heatmap heatmap={data.heatmap} />
          </WidgetBlock>
        ) : null}
      </div>

      <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-3">
        {memberLists(data, granted, todayText, membersById).map((list) => (
          <WidgetBlock key={list.testId} widget={list.widget} belowFold>
            <MemberListCard
              testId={list.testId}
              title={list.title}
              hint={list.hint}
              icon={list.icon}
              rows={list.rows}
              total={list.total}
              target={list.target}
              canOpenMembers={canOpenMembers}
              message={canMessage ? list.message : null}
              onMessage={composer.open}
            />
          </WidgetBlock>
        ))}
        {granted.has("crowd_meter") ? (
          // Two columns wide: the gauge and the day's forecast stand side by side.
          <WidgetBlock widget="crowd_meter" belowFold className="md:col-span-2">
            <CrowdMeter />
          </WidgetBlock>
        ) : null}
        {granted.has("churn_radar") ? (
          <WidgetBlock widget="churn_radar" belowFold>
            <ChurnRadarWidget onMessage={(ids) => composer.open(churnMessageRequest(ids, membersById))} />
          </WidgetBlock>
        ) : null}
        {granted.has("leaderboard") && data.leaderboard ? (
          <WidgetBlock widget="leaderboard" belowFold>
            <LeaderboardCard
              rows={data.leaderboard}
              canOpenMembers={canOpenMembers}
              onCongratulate={congratulate && congratulate.members.length > 0 ? () => composer.open(congratulate) : undefined}
            />
          </WidgetBlock>
        ) : null}
        {granted.has("top_products") && data.topProducts ? (
          <WidgetBlock widget="top_products" belowFold>
            <TopProductsCard rows={data.topProducts} />
          </WidgetBlock>
        ) : null}
        {granted.has("list_low_stock") && data.lowStock && data.lowStock.length > 0 ? (
          <WidgetBlock widget="list_low_stock" belowFold>
            <LowStockCard rows={data.lowStock} />
          </WidgetBlock>
        ) : null}
      </div>

      <LazyComposer {...composer.props} />
    </div>
  );
}

interface MemberList {
  widget: string;
  testId: string;
  title: string;
  hint?: string;
  icon: typeof Users;
  rows: MemberListRow[];
  total?: number | null;
  target?: string;
  /** Whom the list's WhatsApp action writes to; null without the action or anyone to reach. */
  message: ComposerRequest | null;
}

/** The member lists in the screen's order, each with its widget; some only when they have rows. */
function memberLists(
  data: DashboardData, granted: ReadonlySet<string>, today: string, membersById: ReadonlyMap<string, Member>,
): MemberList[] {
  const rows = (items: readonly DashboardMemberItem[] | null, detail: (item: DashboardMemberItem) => string): MemberListRow[] =>
    (items ?? []).map((item) => ({ item, detail: detail(item) }));
  type ListSource = Omit<MemberList, "message"> & {
    key: keyof DashboardData; items: readonly DashboardMemberItem[] | null; always: boolean;
  };
  const lists: ListSource[] = [
    {
      widget: "list_expiring", key: "expiring", testId: "list-expiring", title: t("اشتراكات بتخلص خلال 7 أيام"), icon: Hourglass,
      items: data.expiring, always: true, rows: rows(data.expiring, (item) => expiringDetail(item.endDate, today)), total: data.expiring7,
      target: "/members?audience=expiring",
    },
    {
      widget: "list_expiring", key: "recentlyExpired", testId: "list-recently-expired", title: t("اشتراكات خلصت آخر 3 أيام"),
      icon: CalendarX, items: data.recentlyExpired, always: false,
      rows: rows(data.recentlyExpired, (item) => expiringDetail(item.endDate, today)),
      target: "/members?audience=recently_expired",
    },
    {
      widget: "list_expiring", key: "lowSessions", testId: "list-low-sessions", title: t("حصص قربت تخلص"), icon: Hourglass,
      items: data.lowSessions, always: false, rows: rows(data.lowSessions, (item) => sessionsLeftDetail(membersById.get(item.id))),
    },
    {
      widget: "list_at_risk", key: "atRisk", testId: "list-at-risk", title: t("مهددين بالانقطاع"), icon: AlertTriangle,
      items: data.atRisk, hint: t("أعضاء اشتراكهم ساري ومش بييجوا — كلمهم قبل ما يمشوا"), always: true,
      rows: rows(data.atRisk, (item) => lastVisitDetail(item.lastVisit)),
    },
    {
      widget: "list_debts", key: "debts", testId: "list-debts", title: t("مديونيات"), icon: HandCoins, items: data.debts,
      always: true, rows: rows(data.debts, (item) => formatMoney(item.remaining)),
    },
    {
      widget: "list_birthdays", key: "birthdays", testId: "list-birthdays", title: t("أعياد ميلاد النهارده 🎂"), icon: Cake,
      items: data.birthdays, always: false, rows: rows(data.birthdays, () => t("كل سنة وانت طيب")),
    },
    {
      widget: "list_recent_checkins", key: "recentCheckins", testId: "list-recent-checkins", title: t("آخر من دخل الزارفو"),
      icon: UserCheck, items: data.recentCheckins, always: true,
      rows: rows(data.recentCheckins, (item) => checkinTimeDetail(item.lastVisit)),
    },
  ];
  return lists
    .filter((list) => granted.has(list.widget) && list.items && (list.always || list.items.length > 0))
    .map((list) => ({ ...list, message: listMessageRequest(list.key, list.items, membersById) }));
}

/** The first-run checklist: a super admin's, once the frame's data is in, while a step is open and it was not hidden. */
function Checklist() {
  const { isSuperAdmin } = useAuth();
  const { members, packages, settings, loaded } = useData();
  const { branding } = useBranding();
  const [hidden, setHidden] = useState(() => readStorage(checklistHiddenKey) === "1");
  const [users, setUsers] = useState<number | null>(null);
  useEffect(() => {
    if (!isSuperAdmin || hidden) return;
    let live = true;
    invokeCommand<unknown[]>("get_users")
      .then((list) => {
        if (live && Array.isArray(list)) setUsers(list.length);
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [isSuperAdmin, hidden]);
  if (!isSuperAdmin || hidden || !loaded) return null;
  const steps = checklistSteps({
    hasBranding: !!(branding.logo || branding.appName),
    packages: packages.length,
    users,
    members: members.length,
    ownerPhone: settings.owner_phone,
    kioskTried: readStorage("kiosk_tried") === "1",
  });
  if (steps.every((step) => step.done)) return null;
  return (
    <SetupChecklist
      steps={steps}
      onHide={() => {
        writeStorage(checklistHiddenKey, "1");
        setHidden(true);
      }}
    />
  );
}

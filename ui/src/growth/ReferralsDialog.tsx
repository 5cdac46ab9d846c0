// The bring-a-friend programme at a glance: how many members came through referrals, who
// brings the most, the latest referrals, and the invitation that starts more of them.
import { CalendarPlus, Gift, HeartHandshake, Medal, Settings, Trophy, UserPlus, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { useNavigate } from "react-router";
import { useAuth } from "../auth/AuthProvider";
import { cn } from "../lib/cn";
import { t, translateCount } from "../lib/i18n";
import { EmptyState, StatCard, WhatsAppIcon } from "../shared/components";
import { formatNumber, formatRelative } from "../shared/format";
import { MemberAvatar } from "../shared/MemberAvatar";
import { Button } from "../shared/ui/button";
import { MemberDialogFrame } from "../members/RenewDialog";
import { Sentence } from "../shared/Sentence";
import { bonusDaysGiven, type ReferralsOverview, type TopReferrer } from "./growthLogic";
import { useQuietRead } from "./quietRead";

const defaultRewardDays = 7;

/** `onInvite` opens the composer with the invitation for the running members. */
export function ReferralsDialog({
  open, onOpenChange, onInvite,
}: { open: boolean; onOpenChange: (open: boolean) => void; onInvite: () => void }) {
  const { hasPermission } = useAuth();
  const navigate = useNavigate();
  // Read afresh at every opening; a failed read shows the programme empty.
  const overview = useQuietRead<ReferralsOverview>("get_referrals", {}, "", null, open);
  const top = overview?.top ?? [];
  const recent = overview?.recent ?? [];

  const leaveFor = (path: string) => {
    onOpenChange(false);
    navigate(path);
  };
  const openMember = (memberId: string) => leaveFor(`/members?member=${encodeURIComponent(memberId)}`);
  const programme = t("هات صاحبك");

  return (
    <MemberDialogFrame
      open={open}
      onOpenChange={onOpenChange}
      icon={HeartHandshake}
      title={t('برنامج "{v0}"', { v0: programme })}
      className="max-h-[92vh] max-w-3xl overflow-y-auto"
      testId="referrals-dialog"
    >
      <p className="-mt-2 text-sm text-muted-foreground">
        <Sentence
          text={t('أي عضو يرشّح حد ويشترك بياخد {days} على اشتراكه تلقائيًا — اختار اسمه في خانة "{field}" وانت بتسجل العضو الجديد.')}
          pieces={{
            days: <b className="text-foreground">{translateCount("{v0} يوم هدية", overview?.rewardDays ?? defaultRewardDays, { v0: formatNumber(overview?.rewardDays ?? defaultRewardDays) })}</b>,
            field: t("مين رشّحه؟"),
          }}
        />
      </p>

        <div className="grid gap-3 sm:grid-cols-3" data-testid="referral-counters">
          <StatCard label={t("ترشيحات الشهر ده")} value={formatNumber(overview?.thisMonth ?? 0)} icon={CalendarPlus} tone="primary" />
          <StatCard label={t("إجمالي الترشيحات")} value={formatNumber(overview?.total ?? 0)} icon={UserPlus} tone="green" />
          <StatCard label={t("أيام هدية اتوزعت")} value={formatNumber(bonusDaysGiven(top))} icon={Gift} tone="amber" />
        </div>

        <div className="grid gap-4 md:grid-cols-2">
          <Box title={t("أكتر ناس رشّحوا")} icon={Trophy}>
            {top.length === 0 ? (
              <EmptyState
                icon={HeartHandshake}
                title={t("لسه مفيش ترشيحات")}
                description={t("ابعت رسالة الدعوة للأعضاء وابدأ")}
              />
            ) : (
              <ul className="max-h-72 space-y-1 overflow-y-auto" data-testid="top-referrers">
                {top.map((referrer, index) => (
                  <li key={referrer.memberId}>
                    <TopReferrerRow referrer={referrer} rank={index + 1} onOpen={openMember} />
                  </li>
                ))}
              </ul>
            )}
          </Box>
          <Box title={t("آخر الترشيحات")} icon={UserPlus}>
            {recent.length === 0 ? (
              <EmptyState title="—" />
            ) : (
              <ul className="max-h-72 space-y-2 overflow-y-auto" data-testid="recent-referrals">
                {recent.map((row) => (
                  <li key={`${row.referrerId}-${row.referredId}-${row.createdAt}`} className="rounded-xl bg-muted/40 p-2 text-sm">
                    <div className="flex flex-wrap items-center gap-1">
                      <Sentence
                        text={t("{referrer} جاب {referred}")}
                        pieces={{
                          referrer: <NameLink id={row.referrerId} name={row.referrerName} onOpen={openMember} />,
                          referred: <NameLink id={row.referredId} name={row.referredName} onOpen={openMember} />,
                        }}
                      />
                    </div>
                    <div className="num mt-0.5 text-xs text-muted-foreground">
                      {t("+{days} يوم هدية • {createdAt}", { days: formatNumber(row.days), createdAt: formatRelative(row.createdAt) })}
                    </div>
                  </li>
                ))}
              </ul>
            )}
          </Box>
        </div>

        <div className="flex flex-wrap gap-2">
          {hasPermission("messages", "create") ? (
            <Button
              variant="whatsapp"
              onClick={() => {
                onOpenChange(false);
                onInvite();
              }}
              data-testid="referral-invite"
            >
              <WhatsAppIcon />
              {t('ابعت دعوة "{v0}" للأعضاء النشطين', { v0: programme })}
            </Button>
          ) : null}
          {hasPermission("settings", "edit") ? (
            <Button variant="outline" onClick={() => leaveFor("/settings")}>
              <Settings />
              {t("غيّر عدد أيام الهدية")}
            </Button>
          ) : null}
        </div>
    </MemberDialogFrame>
  );
}

function Box({ title, icon: Icon, children }: { title: string; icon: LucideIcon; children: ReactNode }) {
  return (
    <section className="rounded-2xl border p-3">
      <h3 className="section-title mb-2">
        <Icon className="h-4 w-4 text-primary" />
        {title}
      </h3>
      {children}
    </section>
  );
}

function TopReferrerRow({ referrer, rank, onOpen }: { referrer: TopReferrer; rank: number; onOpen: (memberId: string) => void }) {
  return (
    <button
      type="button"
      className="flex w-full items-center gap-2 rounded-xl p-2 text-start hover:bg-accent"
      onClick={() => onOpen(referrer.memberId)}
      data-testid="top-referrer"
    >
      <span
        className={cn(
          "num flex h-7 w-7 shrink-0 items-center justify-center rounded-full text-xs font-bold",
          rank === 1 ? "bg-amber-500/20 text-amber-400" : "bg-muted text-muted-foreground",
        )}
      >
        {rank <= 3 ? <Medal className="h-4 w-4" /> : rank}
      </span>
      <MemberAvatar memberId={referrer.memberId} name={referrer.name} size={28} />
      <span className="min-w-0 flex-1 truncate text-sm font-medium">{referrer.name}</span>
      <span className="chip-primary num">{referrer.count === 1 ? t("عضو واحد") : t("{count} عضو", { count: formatNumber(referrer.count) })}</span>
    </button>
  );
}

function NameLink({ id, name, onOpen }: { id: string; name: string; onOpen: (memberId: string) => void }) {
  return (
    <button type="button" className="font-medium text-primary hover:underline" onClick={() => onOpen(id)}>
      {name}
    </button>
  );
}

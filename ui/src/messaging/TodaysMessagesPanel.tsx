// Today's messages as cards, one per group, each opening the composer for its members still
// to be messaged; in cloud mode a button sends all of them at once.
import {
  Cake, CalendarClock, CreditCard, MessageCircle, PartyPopper, Send, Snowflake, Ticket, UserMinus, UserX,
  type LucideIcon,
} from "lucide-react";
import { useData } from "../data/DataProvider";
import { t } from "../lib/i18n";
import { cn } from "../lib/cn";
import { EmptyState } from "../shared/components";
import { LazyComposer } from "../members/LazyComposer";
import { Sentence } from "../shared/Sentence";
import { MemberAvatar } from "../shared/MemberAvatar";
import { Button } from "../shared/ui/button";
import { Progress } from "../shared/ui/controls";
import { useAutoRunBusy } from "./autoRun";
import { useComposerRequest } from "./composerRequest";
import { pendingCount } from "./todaysMessages";
import { sendTodaysAutomatically, toastPanelOutcome } from "./todaysRun";
import type { TodaysBrief, TodaysGroup } from "./types";

const groupIcons: Record<string, LucideIcon> = {
  CalendarClock, Ticket, UserMinus, Cake, UserX, Snowflake, PartyPopper, CreditCard,
};

const shownAvatars = 8;

function GroupCard({ group, messaged, onSend }: {
  group: TodaysGroup; messaged: ReadonlySet<string>; onSend: (group: TodaysGroup) => void;
}) {
  const Icon = groupIcons[group.icon] ?? MessageCircle;
  const others = group.members.length - shownAvatars;
  const pending = group.pending.length;
  return (
    <section className="surface flex flex-col gap-3 p-4" data-testid={`todays-group-${group.key}`}>
      <div className="flex items-start gap-3">
        <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-muted">
          <Icon className={cn("h-5 w-5", group.color)} />
        </span>
        <div className="min-w-0 flex-1">
          <h3 className="truncate text-sm font-semibold">{group.title}</h3>
          <p className="truncate text-xs text-muted-foreground">{group.hint}</p>
        </div>
        <span className="chip-muted num shrink-0" data-testid="todays-group-count">{group.members.length}</span>
      </div>
      <div className="flex flex-wrap items-center gap-1.5">
        {group.members.slice(0, shownAvatars).map((member) => (
          <span
            key={member.id}
            title={member.fullName}
            className={cn(messaged.has(member.id) && "opacity-35")}
            data-messaged={messaged.has(member.id) ? "1" : undefined}
          >
            <MemberAvatar memberId={member.id} name={member.fullName} size={30} />
          </span>
        ))}
        {others > 0 ? <span className="num text-xs text-muted-foreground">+{others}</span> : null}
      </div>
      <Button
        size="sm"
        variant={pending === 0 ? "outline" : "default"}
        disabled={pending === 0}
        onClick={() => onSend(group)}
        className="mt-auto"
      >
        {pending === 0 ? t("تم") : (
          <>
            <Send />
            {t("ابعت لـ")} <span className="num">{pending}</span>
          </>
        )}
      </Button>
    </section>
  );
}

/** `onComposerClosed`: what the holding screen reads again once a group's composer closes. */
export function TodaysMessagesPanel({ brief, onComposerClosed }: { brief: TodaysBrief; onComposerClosed?: () => void }) {
  const { settings, packagesById, wa } = useData();
  const busy = useAutoRunBusy();
  const composer = useComposerRequest(() => {
    void brief.refresh();
    onComposerClosed?.();
  });
  const cloud = settings.wa_api_mode === "cloud";
  const left = pendingCount(brief);

  if (brief.groups.length === 0) {
    return (
      <div data-testid="todays-panel">
        <EmptyState icon={MessageCircle} title={t("مفيش رسائل مطلوبة النهارده 👌")} description={t("كل الأعضاء في الأمان")} />
        {/* A list that empties under an open composer (members read again) leaves it open. */}
        <LazyComposer {...composer.props} />
      </div>
    );
  }

  const percent = brief.total === 0 ? 0 : Math.round((brief.done / brief.total) * 100);

  const sendAll = async () => toastPanelOutcome(await sendTodaysAutomatically(brief, packagesById, wa));

  return (
    <div className="space-y-4" data-testid="todays-panel">
      <div className="surface space-y-2 p-4">
        <div className="flex flex-wrap items-center justify-between gap-3">
          <p className="text-sm" data-testid="todays-progress">
            <Sentence
              text={t("أنجزت {done} من {total} رسالة")}
              pieces={{ done: <b className="num">{brief.done}</b>, total: <b className="num">{brief.total}</b> }}
            />
            <span className="num ms-2 text-muted-foreground">{percent}%</span>
          </p>
          {cloud && left > 0 ? (
            <Button size="sm" disabled={busy} onClick={() => void sendAll()} data-testid="todays-send-all">
              <Send />
              {busy ? t("بيبعت تلقائي…") : t("ابعت الكل تلقائي ({v0} رسالة)", { v0: left })}
            </Button>
          ) : null}
        </div>
        <Progress value={percent} className="h-2" />
      </div>
      <div className="grid gap-3 sm:grid-cols-2">
        {brief.groups.map((group) => (
          <GroupCard
            key={group.key}
            group={group}
            messaged={brief.messaged}
            onSend={(chosen) => composer.open({
              members: chosen.pending,
              defaultCategory: chosen.category,
              defaultTemplateTitle: chosen.templateTitle,
            })}
          />
        ))}
      </div>
      <LazyComposer {...composer.props} />
    </div>
  );
}

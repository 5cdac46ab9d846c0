// A member's weekly streak, badges and referrals in one block of the member profile.
import { Flame, HeartHandshake } from "lucide-react";
import { cn } from "../lib/cn";
import { tzOffset } from "../lib/commands";
import { t } from "../lib/i18n";
import type { Member } from "../members/types";
import { Button } from "../shared/ui/button";
import { Tip } from "../shared/ui/tooltip";
import { WhatsAppIcon } from "../shared/components";
import { badgeIconByKey } from "./badgeIcons";
import {
  badgeShare, badgeTileLabel, badgeTipDetail, broughtText, congratulationText, memberReferrals, streakLines,
  type AchievementBadge, type MemberAchievements, type ReferralsOverview,
} from "./growthLogic";
import { useQuietRead } from "./quietRead";

/** `onCongratulate` opens the composer for the member with a text; given only to users who may send messages. */
export function MemberAchievementsView({
  member, onCongratulate,
}: { member: Member; onCongratulate?: (text: string) => void }) {
  // Read again for each member shown; a failed read leaves its part out.
  const achievements = useQuietRead<MemberAchievements>(
    "get_member_achievements", { memberId: member.id, tzOffset: tzOffset() }, member.id, null,
  );
  const referrals = useQuietRead<ReferralsOverview>("get_referrals", { memberId: member.id }, member.id, null);
  if (!achievements) return null;
  const streak = achievements.streakWeeks;
  const lines = streakLines(achievements);
  const congratulation = onCongratulate ? congratulationText(member.fullName, achievements) : null;

  return (
    <section className="mt-5 space-y-3" data-testid="member-achievements">
      <div className="flex items-center gap-3 rounded-2xl bg-muted/40 p-3">
        <Flame className={cn("h-8 w-8 shrink-0", streak > 0 ? "text-orange-500" : "text-muted-foreground")} />
        <div className="min-w-0 flex-1">
          <div className="font-bold" data-testid="streak-headline">{lines.headline}</div>
          <div className="text-xs text-muted-foreground" data-testid="streak-week">{lines.week}</div>
        </div>
        {congratulation && onCongratulate ? (
          <Button size="sm" variant="whatsapp" onClick={() => onCongratulate(congratulation)} data-testid="congratulate">
            <WhatsAppIcon />
            {t("هنّيه")}
          </Button>
        ) : null}
      </div>

      <div className="grid grid-cols-6 gap-2" data-testid="badge-grid">
        {achievements.badges.map((badge) => (
          <BadgeTile key={badge.key} badge={badge} />
        ))}
      </div>

      {referrals ? <ReferralBox overview={referrals} memberId={member.id} /> : null}
    </section>
  );
}

function BadgeTile({ badge }: { badge: AchievementBadge }) {
  const Icon = badgeIconByKey(badge.key);
  return (
    <Tip
      label={
        <>
          <div className="font-semibold">{badge.title}</div>
          <div>{badgeTipDetail(badge)}</div>
        </>
      }
    >
      <div
        role="img"
        aria-label={badgeTileLabel(badge)}
        data-earned={badge.earned ? "1" : "0"}
        data-testid="badge-tile"
        className={cn(
          "relative flex aspect-square items-center justify-center overflow-hidden rounded-xl border",
          badge.earned ? "border-primary/40 bg-primary/15 text-primary" : "bg-muted/40 text-muted-foreground",
        )}
      >
        <Icon className={cn("h-6 w-6", !badge.earned && "opacity-50")} />
        {badge.earned ? null : (
          <div className="absolute inset-x-0 bottom-0 h-1 bg-muted">
            <div className="h-full bg-primary/60" style={{ width: `${badgeShare(badge)}%` }} />
          </div>
        )}
      </div>
    </Tip>
  );
}

function ReferralBox({ overview, memberId }: { overview: ReferralsOverview; memberId: string }) {
  const { brought, joinedThrough } = memberReferrals(overview.recent ?? [], memberId);
  if (!brought && !joinedThrough) return null;
  return (
    <div className="flex items-start gap-2 rounded-2xl border border-primary/30 bg-primary/5 p-3 text-sm" data-testid="member-referrals">
      <HeartHandshake className="mt-0.5 h-4 w-4 shrink-0 text-primary" />
      <div className="space-y-1">
        {brought ? (
          <div>
            {broughtText(brought)}
          </div>
        ) : null}
        {joinedThrough ? <div>{t("اشترك عن طريق ترشيح {referrerName}", { referrerName: joinedThrough })}</div> : null}
      </div>
    </div>
  );
}

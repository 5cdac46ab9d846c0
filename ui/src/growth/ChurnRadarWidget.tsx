// The dashboard's churn radar: members whose subscription still runs but who look like they
// may quit, riskiest first, with the way to write to them before they go.
import { Radar } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router";
import { useAuth } from "../auth/AuthProvider";
import { cn } from "../lib/cn";
import { tzOffset } from "../lib/commands";
import { t } from "../lib/i18n";
import { EmptyState, WhatsAppIcon } from "../shared/components";
import { formatNumber, formatPercent } from "../shared/format";
import { MemberAvatar } from "../shared/MemberAvatar";
import { Button } from "../shared/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { isHighRisk, winBackIds, type ChurnEntry } from "./growthLogic";
import { useQuietRead } from "./quietRead";

const radarLimit = 300;
const rowsOnCard = 8;

/** `onMessage` gets the member ids to write to; the card offers it only to users who may send messages. */
export function ChurnRadarWidget({ onMessage }: { onMessage: (ids: string[]) => void }) {
  const { hasPermission } = useAuth();
  const canMessage = hasPermission("messages", "create");
  // Read once when the card appears; a failed read is an empty radar.
  const answer = useQuietRead<ChurnEntry[]>("get_churn_radar", { tzOffset: tzOffset(), limit: radarLimit }, "", []);
  const entries = answer === null ? null : Array.isArray(answer) ? answer : [];
  const [fullListOpen, setFullListOpen] = useState(false);
  const navigate = useNavigate();

  const openMember = (memberId: string) => {
    setFullListOpen(false);
    navigate(`/members?member=${encodeURIComponent(memberId)}`);
  };
  const high = entries ? entries.filter(isHighRisk).length : 0;

  return (
    // The card's own heading, unlike a panel's, wraps its buttons under the title in a narrow column.
    <section className="surface h-full">
      <div className="flex flex-wrap items-center justify-between gap-2 border-b px-4 py-3">
        <h3 className="section-title">
          <Radar className="h-4 w-4 text-primary" />
          {t("رادار الانسحاب")}
          {entries ? <span className="chip-danger num" data-testid="churn-high">{t("{v0} خطر عالي", { v0: formatNumber(high) })}</span> : null}
        </h3>
        {entries && entries.length > 0 ? (
          <div className="no-print flex items-center gap-2">
            <Button size="sm" variant="ghost" onClick={() => setFullListOpen(true)} data-testid="churn-all">
              {t("الكل ({length})", { length: formatNumber(entries.length) })}
            </Button>
            {canMessage ? (
              <Button size="sm" variant="whatsapp" onClick={() => onMessage(winBackIds(entries))} data-testid="churn-win-back">
                <WhatsAppIcon />
                {t("رجّعهم")}
              </Button>
            ) : null}
          </div>
        ) : null}
      </div>
      <div className="p-4" data-testid="churn-radar">
        <p className="mb-3 text-xs text-muted-foreground">
          {t("أعضاء اشتراكهم ساري بس فيه علامات إنهم ممكن يبطلوا: غياب، قلة حضور، تجديد قريب، أو مبلغ متبقي")}
        </p>
        {entries === null ? (
          <div className="h-40" />
        ) : entries.length === 0 ? (
          <EmptyState icon={Radar} title={t("كل الأعضاء ماشيين تمام 💪")} />
        ) : (
          <ul className="max-h-80 space-y-1 overflow-y-auto" data-testid="churn-rows">
            {entries.slice(0, rowsOnCard).map((entry) => (
              <li key={entry.memberId}>
                <ChurnRadarRow entry={entry} onOpen={openMember} />
              </li>
            ))}
          </ul>
        )}
      </div>
      {entries ? (
        <ChurnRadarList
          open={fullListOpen}
          onOpenChange={setFullListOpen}
          entries={entries}
          onOpen={openMember}
          onMessage={canMessage ? (memberId) => onMessage([memberId]) : null}
        />
      ) : null}
    </section>
  );
}

export function ChurnRadarRow({ entry, onOpen }: { entry: ChurnEntry; onOpen: (memberId: string) => void }) {
  const high = isHighRisk(entry);
  return (
    <button
      type="button"
      className="flex w-full items-center gap-3 rounded-xl p-2 text-start hover:bg-accent"
      onClick={() => onOpen(entry.memberId)}
      data-testid="churn-row"
      data-level={entry.level}
    >
      <MemberAvatar memberId={entry.memberId} name={entry.name} size={34} />
      <div className="min-w-0 flex-1">
        <div dir="auto" className="truncate text-sm font-medium text-match-parent" title={entry.name}>{entry.name}</div>
        {/* The reasons are why the member is listed: they wrap rather than lose their end. */}
        <div className="break-words text-xs text-muted-foreground" data-testid="churn-reasons">
          {entry.reasons.slice(0, 2).join(" • ")}
        </div>
      </div>
      <div className="w-14 shrink-0 text-end">
        <div className={cn("num text-sm font-bold", high ? "text-red-400" : "text-amber-400")} data-testid="churn-score">
          {formatPercent(entry.score)}
        </div>
        <div className="mt-1 h-1 overflow-hidden rounded-full bg-muted">
          <div className={cn("h-full rounded-full", high ? "bg-red-500" : "bg-amber-500")} style={{ width: `${entry.score}%` }} />
        </div>
      </div>
    </button>
  );
}

function ChurnRadarList({
  open, onOpenChange, entries, onOpen, onMessage,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  entries: readonly ChurnEntry[];
  onOpen: (memberId: string) => void;
  onMessage: ((memberId: string) => void) | null;
}) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-xl" data-testid="churn-list">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Radar className="h-5 w-5 text-primary" />
            {t("رادار الانسحاب")}
          </DialogTitle>
          <DialogDescription>{t("مترتبين حسب الخطر — كل ما الرقم يعلى، احتمال إنه يبطل أكبر")}</DialogDescription>
        </DialogHeader>
        <ul className="max-h-[60vh] space-y-1 overflow-y-auto">
          {entries.map((entry) => (
            <li key={entry.memberId} className="flex items-center gap-1">
              <div className="min-w-0 flex-1">
                <ChurnRadarRow entry={entry} onOpen={onOpen} />
              </div>
              {onMessage ? (
                <Button
                  size="icon-sm"
                  variant="ghost"
                  className="text-[#25D366]"
                  aria-label={t("واتساب")}
                  onClick={() => onMessage(entry.memberId)}
                >
                  <WhatsAppIcon />
                </Button>
              ) : null}
            </li>
          ))}
        </ul>
      </DialogContent>
    </Dialog>
  );
}

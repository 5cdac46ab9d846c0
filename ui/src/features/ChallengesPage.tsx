// Visit challenges: each one's participants, finishers and leaders, and messages to the
// winners and to those close to finishing.
import { Flag, LoaderCircle, Pencil, Plus, Trash2, Trophy } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { cn } from "../lib/cn";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { LazyComposer } from "../members/LazyComposer";
import { useComposerRequest } from "../messaging/composerRequest";
import { DeleteQuestion, EmptyState, PageHeader, WhatsAppIcon } from "../shared/components";
import { formatNumber, formatShortDate, todayText } from "../shared/format";
import { MemberAvatar } from "../shared/MemberAvatar";
import { Button } from "../shared/ui/button";
import { ChallengeEditor } from "./ChallengeEditor";
import {
  challengeDeleteDescription, challengeStatus, closeToFinishing, congratulationText, editChallengeForm, encouragementText, leaderMembers,
  newChallengeForm, progressPercent, winners, type ChallengeForm, type ChallengeRow, type ChallengeStatus,
} from "./challengesLogic";
import { showFailure } from "./notify";

const statusChips: Record<ChallengeStatus, { label: string; className: string }> = {
  active: { label: "نشط", className: "chip-success" },
  completed: { label: "مكتمل", className: "chip-muted" },
  upcoming: { label: "قادم", className: "chip-info" },
};

/** How many leaders a card lists: a challenge of the whole club still draws a short list. */
const shownLeaders = 20;

export function ChallengesPage() {
  const { hasPermission } = useAuth();
  const canEdit = hasPermission("challenges", "create");
  const [challenges, setChallenges] = useState<ChallengeRow[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [reading, setReading] = useState(true);
  const [form, setForm] = useState<ChallengeForm | null>(null);
  const [deleting, setDeleting] = useState<ChallengeRow | null>(null);
  const composer = useComposerRequest();

  const load = useCallback(async () => {
    try {
      setChallenges(await invokeCommand<ChallengeRow[]>("get_challenges"));
      setLoaded(true);
    } catch (failure) {
      showFailure(failure);
    } finally {
      setReading(false);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const startNew = () => setForm(newChallengeForm(new Date()));

  async function remove(row: ChallengeRow) {
    try {
      await invokeCommand("delete_challenge", { id: row.id });
    } catch (failure) {
      showFailure(failure);
      return;
    }
    void load();
  }

  const today = todayText();
  return (
    <div className="mx-auto max-w-7xl">
      <PageHeader
        icon={Flag}
        title={t("التحديات")}
        description={t("تحدي شهري (مثلاً 20 يوم حضور) — كل عضو بيشوف تقدمه على شاشة الكشك، واللي يخلّص ياخد الجايزة")}
        actions={
          canEdit ? (
            <Button onClick={startNew}>
              <Plus />
              {t("تحدي جديد")}
            </Button>
          ) : null
        }
      />

      {!loaded ? (
        // The header and its button are there at once; a club's year of visits takes a moment to count.
        // A first read that failed has said so in its notification, and leaves the place empty.
        reading ? (
          <div className="flex justify-center py-14" role="status" aria-label={t("جاري التحميل")} data-testid="challenges-loading">
            <LoaderCircle className="h-6 w-6 animate-spin text-primary" />
          </div>
        ) : null
      ) : challenges.length === 0 ? (
        <div className="surface">
          <EmptyState
            icon={Trophy}
            title={t("لسه مفيش تحديات")}
            description={t("التحديات بتزوّد الحضور جدًا — جرّب واحد الشهر ده")}
            action={canEdit ? <Button onClick={startNew}>{t("ابدأ تحدي")}</Button> : null}
          />
        </div>
      ) : (
        <div className="grid gap-4 lg:grid-cols-2">
          {challenges.map((row) => (
            <ChallengeCard
              key={row.id}
              row={row}
              status={challengeStatus(row, today)}
              canEdit={canEdit}
              onEdit={() => setForm(editChallengeForm(row))}
              onDelete={() => setDeleting(row)}
              onMessage={(leaders, initialText) =>
                composer.open({ members: leaders, initialText, defaultCategory: "milestone" })
              }
            />
          ))}
        </div>
      )}

      {form ? (
        <ChallengeEditor
          form={form}
          onClose={() => setForm(null)}
          onSaved={() => {
            setForm(null);
            void load();
          }}
        />
      ) : null}
      <DeleteQuestion
        record={deleting}
        onClose={() => setDeleting(null)}
        title={(row) => t("حذف التحدي «{title}»؟", { title: row.title })}
        description={challengeDeleteDescription}
        onConfirm={remove}
      />
      <LazyComposer {...composer.props} />
    </div>
  );
}

function ChallengeCard({
  row, status, canEdit, onEdit, onDelete, onMessage,
}: {
  row: ChallengeRow;
  status: ChallengeStatus;
  canEdit: boolean;
  onEdit: () => void;
  onDelete: () => void;
  onMessage: (members: ReturnType<typeof leaderMembers>, text: string) => void;
}) {
  const { membersById } = useData();
  const finished = winners(row);
  const close = status === "active" ? closeToFinishing(row) : [];
  const chip = statusChips[status];
  return (
    <section className="surface flex flex-col gap-4 p-4" data-testid="challenge-card">
      <div className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <div className="flex flex-wrap items-center gap-2">
            <h2 dir="auto" className="truncate text-start text-lg font-bold" title={row.title}>{row.title}</h2>
            <span className={chip.className} data-testid="challenge-status">{t(chip.label)}</span>
          </div>
          <p className="mt-1 text-sm text-muted-foreground">
            <span className="num">{formatShortDate(row.startDate)}</span>
            {" – "}
            <span className="num">{formatShortDate(row.endDate)}</span>
            {row.prize ? <span>{` • 🎁 ${row.prize}`}</span> : null}
          </p>
        </div>
        {canEdit ? (
          <div className="flex shrink-0 gap-1.5">
            <Button size="sm" variant="outline" onClick={onEdit}>
              <Pencil />
              {t("تعديل")}
            </Button>
            <Button size="icon-sm" variant="ghost" aria-label={t("حذف")} onClick={onDelete}>
              <Trash2 />
            </Button>
          </div>
        ) : null}
      </div>

      <div className="grid grid-cols-3 gap-2 text-center" data-testid="challenge-figures">
        <Figure label={t("يوم حضور")} value={row.target} />
        <Figure label={t("المشاركين")} value={row.participants} />
        <Figure label={t("خلّصوا")} value={row.completed} />
      </div>

      {row.leaders.length === 0 ? (
        <p className="py-4 text-center text-sm text-muted-foreground">{t("لسه محدش حضر في فترة التحدي")}</p>
      ) : (
        // One column never wider than the card: a long name is cut, never widens the list.
        <ol className="grid grid-cols-1 gap-2" data-testid="challenge-leaders">
          {row.leaders.slice(0, shownLeaders).map((leader, index) => {
            const done = leader.progress >= row.target;
            return (
              <li key={leader.memberId} className="flex min-w-0 items-center gap-3">
                <span className="w-6 shrink-0 text-center text-sm font-bold">
                  {index < 3 ? <Trophy className={cn("mx-auto h-4 w-4", trophyColors[index])} /> : <span className="num">{index + 1}</span>}
                </span>
                <MemberAvatar memberId={leader.memberId} name={leader.name} size={30} />
                <div className="min-w-0 flex-1">
                  <div className="line-clamp-1 break-words text-sm font-medium" title={leader.name}><bdi>{leader.name}</bdi></div>
                  <div className="mt-1 h-1.5 overflow-hidden rounded-full bg-muted">
                    <div
                      className={cn("h-full rounded-full", done ? "bg-emerald-500" : "bg-primary")}
                      style={{ width: `${progressPercent(leader.progress, row.target)}%` }}
                    />
                  </div>
                </div>
                <span className="num shrink-0 text-sm" dir="ltr">{`${leader.progress}/${row.target}`}</span>
              </li>
            );
          })}
        </ol>
      )}

      {finished.length > 0 || close.length > 0 ? (
        <div className="flex flex-wrap gap-2 border-t pt-3">
          {finished.length > 0 ? (
            <Button size="sm" variant="whatsapp" onClick={() => onMessage(leaderMembers(finished, membersById), congratulationText(row))}>
              <WhatsAppIcon />
              {t("هنّي الفايزين")}
            </Button>
          ) : null}
          {close.length > 0 ? (
            <Button size="sm" variant="outline" onClick={() => onMessage(leaderMembers(close, membersById), encouragementText(row))}>
              {t("شجّع اللي قربوا ({length})", { length: formatNumber(close.length) })}
            </Button>
          ) : null}
        </div>
      ) : null}
    </section>
  );
}

const trophyColors = ["text-amber-400", "text-slate-300", "text-orange-400"];

function Figure({ label, value }: { label: string; value: number }) {
  return (
    <div className="rounded-xl border p-2">
      <div className="num text-xl font-bold">{formatNumber(value)}</div>
      <div className="text-xs text-muted-foreground">{label}</div>
    </div>
  );
}

// The club's trainers: a card each, the editor and deleting. Below the cards sit the month's
// trainer payouts.
import { Dumbbell, Pencil, Phone, Plus, Trash2, Users } from "lucide-react";
import { useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { TrainerPayoutsCard } from "../features/TrainerPayoutsCard";
import { monthRange, trainerTiesLines, type TrainerTies } from "../features/trainerPayLogic";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { Avatar, ConfirmDialog, EmptyState, PageHeader } from "../shared/components";
import { Button } from "../shared/ui/button";
import { isolated } from "../store/salesLogic";
import { deleteThenReload, usePageLoad } from "./pageLoad";
import { TrainerEditor } from "./TrainerEditor";
import { isActiveTrainer, newTrainer, type TrainerDraft } from "./trainersLogic";
import type { Trainer } from "./types";

export function TrainersPage() {
  const { hasPermission } = useAuth();
  const canCreate = hasPermission("trainers", "create");
  const canEdit = hasPermission("trainers", "edit");
  const canDelete = hasPermission("trainers", "delete");
  const [trainers, setTrainers] = useState<Trainer[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [editing, setEditing] = useState<TrainerDraft | null>(null);
  const [deleting, setDeleting] = useState<{ trainer: Trainer; ties: string[] } | null>(null);
  const load = usePageLoad(async (open) => {
    let listed: Trainer[] = [];
    try {
      listed = await invokeCommand<Trainer[]>("get_trainers");
    } catch {
      // A list that cannot be read shows as empty.
    }
    if (!open()) return;
    setTrainers(listed);
    setLoaded(true);
  });

  // The question names what the trainer still has, read before it is asked; a failed read asks without it.
  async function askToDelete(trainer: Trainer) {
    let ties: string[] = [];
    try {
      const read = await invokeCommand<TrainerTies>("get_trainer_ties", { trainerId: trainer.id, ...monthRange(new Date()) });
      ties = trainerTiesLines(read);
    } catch {
      // The question still names the trainer.
    }
    setDeleting({ trainer, ties });
  }

  return (
    <div className="mx-auto max-w-7xl">
      <PageHeader
        icon={Dumbbell}
        title={t("المدربين")}
        actions={
          canCreate ? (
            <Button onClick={() => setEditing({ ...newTrainer })}>
              <Plus />
              {t("مدرب جديد")}
            </Button>
          ) : null
        }
      />

      {trainers.length === 0 ? (
        loaded ? <div className="surface"><EmptyState icon={Users} title={t("مفيش مدربين")} /></div> : <div className="py-14" />
      ) : (
        <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-3" data-testid="trainer-cards">
          {trainers.map((trainer) => (
            <TrainerCard
              key={trainer.id}
              trainer={trainer}
              canEdit={canEdit}
              canDelete={canDelete}
              onEdit={() => setEditing({ ...trainer })}
              onDelete={() => void askToDelete(trainer)}
            />
          ))}
        </div>
      )}

      {/* Read again whenever the trainers are, so a trainer added or paused shows there too.
          Colleagues' pay is for those who set it: the card needs the right to edit trainers. */}
      {canEdit ? <TrainerPayoutsCard className="mt-6" reloadKey={trainers} /> : null}

      <TrainerEditor trainer={editing} onClose={() => setEditing(null)} onSaved={() => void load()} />
      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(open) => {
          if (!open) setDeleting(null);
        }}
        title={t("حذف {fullName}؟", { fullName: isolated(deleting?.trainer.fullName ?? "") })}
        description={deleting && deleting.ties.length > 0 ? (
          <span className="grid gap-1" data-testid="trainer-ties">
            <span>{t("{name} لسه عنده:", { name: isolated(deleting.trainer.fullName) })}</span>
            {deleting.ties.map((line) => <span key={line} className="block">• {line}</span>)}
          </span>
        ) : undefined}
        confirmText={t("حذف")}
        destructive
        onConfirm={() => (deleting ? deleteThenReload("delete_trainer", deleting.trainer.id, load) : undefined)}
      />
    </div>
  );
}

function TrainerCard({
  trainer, canEdit, canDelete, onEdit, onDelete,
}: { trainer: Trainer; canEdit: boolean; canDelete: boolean; onEdit: () => void; onDelete: () => void }) {
  const active = isActiveTrainer(trainer);
  return (
    <article className="surface flex min-w-0 flex-col gap-3 p-4" data-testid="trainer-card">
      <div className="flex items-start gap-3">
        <Avatar name={trainer.fullName} size={48} />
        <div className="min-w-0 flex-1">
          <div className="flex items-start justify-between gap-2">
            <h2 className="min-w-0 break-words font-semibold leading-snug [overflow-wrap:anywhere]"><bdi>{trainer.fullName}</bdi></h2>
            <span className={active ? "chip-success shrink-0" : "chip-muted shrink-0"} data-testid="trainer-status">
              {active ? t("نشط") : t("متوقف")}
            </span>
          </div>
          <div className="mt-0.5 text-sm text-muted-foreground [overflow-wrap:anywhere]" data-testid="trainer-specialty">
            <bdi>{trainer.specialty || t("مدرب")}</bdi>
          </div>
          {trainer.phone ? (
            <div className="mt-1 flex items-center gap-1.5 text-xs text-muted-foreground" data-testid="trainer-phone">
              <Phone className="h-3.5 w-3.5 shrink-0" />
              <bdi dir="ltr" className="num break-all">{trainer.phone}</bdi>
            </div>
          ) : null}
        </div>
      </div>
      {trainer.bio ? (
        <p className="line-clamp-3 whitespace-pre-line text-sm text-muted-foreground [overflow-wrap:anywhere]" data-testid="trainer-bio">
          {trainer.bio}
        </p>
      ) : null}
      {canEdit || canDelete ? (
        <div className="mt-auto flex items-center gap-2 border-t pt-3">
          {canEdit ? (
            <Button size="sm" variant="soft" className="flex-1" onClick={onEdit}>
              <Pencil />
              {t("تعديل")}
            </Button>
          ) : null}
          {canDelete ? (
            <Button size="icon-sm" variant="ghost" aria-label={t("حذف")} onClick={onDelete}>
              <Trash2 className="text-destructive" />
            </Button>
          ) : null}
        </div>
      ) : null}
    </article>
  );
}

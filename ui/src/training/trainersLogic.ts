// What the trainers page computes: the record its editor saves and the texts of a card.
// Nothing here touches the page.
import type { Trainer } from "./types";

/** A new trainer starts with empty texts, not nulls, and active. */
export const newTrainer = { fullName: "", specialty: "", phone: "", bio: "", active: 1 };

/** What the editor works on: a new trainer has no id and no `createdAt` yet. */
export type TrainerDraft = Partial<Trainer> & Pick<Trainer, "fullName">;

export const isSavedTrainer = (draft: TrainerDraft): boolean => Boolean(draft.id);

/** The name is taken as typed: a name of spaces is still a name. */
export const canSaveTrainer = (draft: TrainerDraft): boolean => draft.fullName !== "";

/** An absent flag counts as active, as the back end stores it. */
export const isActiveTrainer = (trainer: Pick<Trainer, "active">): boolean => (trainer.active ?? 1) !== 0;

/**
 * The record the editor sends. An edited trainer keeps the nulls it came with; a new one sends
 * the fields never touched as empty texts.
 */
export function trainerRecord(draft: TrainerDraft, now: number): Trainer {
  return {
    ...newTrainer,
    ...draft,
    id: draft.id || `TRN-${now}`,
    createdAt: draft.createdAt ?? now,
  } as Trainer;
}

// The message composer's rules without React: who can be sent to, where the chat-by-chat
// cursor goes, which template the dialog opens on and which templates the list shows.
import type { Member } from "../members/types";
import { hasValidPhone } from "./chat";
import { templateCategories } from "./categories";
import type { Template } from "./types";

export type SendStatus = "pending" | "invalid" | "sent" | "skipped";

/** One status per member, in the members' order. */
export const initialStatuses = (members: readonly Member[]): SendStatus[] =>
  members.map((member) => (hasValidPhone(member.phoneNumber) ? "pending" : "invalid"));

/** Positions (in the members' list) of the members that can be sent to; the cursor counts these. */
export const validPositions = (statuses: readonly SendStatus[]): number[] =>
  statuses.flatMap((status, position) => (status === "invalid" ? [] : [position]));

export const sentCount = (statuses: readonly SendStatus[]): number => statuses.filter((status) => status === "sent").length;

export const doneCount = (statuses: readonly SendStatus[]): number =>
  statuses.filter((status) => status === "sent" || status === "skipped").length;

export interface SendingState {
  statuses: SendStatus[];
  /** Index into the valid members; their count once the list is finished. */
  cursor: number;
}

export interface HandledState extends SendingState {
  /** True when no pending member is left after the cursor: the list has just been finished. */
  finished: boolean;
}

/**
 * Marks the member at the cursor (sent or skipped) and moves on to the next valid member still
 * pending after it; past the end when there is none.
 */
export function handleCurrent(state: SendingState, outcome: "sent" | "skipped"): HandledState {
  const valid = validPositions(state.statuses);
  const position = valid[state.cursor];
  if (position === undefined) return { ...state, finished: true };
  const statuses = [...state.statuses];
  statuses[position] = outcome;
  let cursor = state.cursor + 1;
  while (cursor < valid.length && statuses[valid[cursor]] !== "pending") cursor += 1;
  return { statuses, cursor, finished: cursor >= valid.length };
}

/** The cursor that puts the member at `position` (in the members' list) in front; null for an invalid number. */
export function cursorForMember(statuses: readonly SendStatus[], position: number): number | null {
  const cursor = validPositions(statuses).indexOf(position);
  return cursor < 0 ? null : cursor;
}

/**
 * The template a dialog opens on: the one named by the (already translated) title, else the
 * first of the category, in the list's order.
 */
export function openingTemplate(templates: readonly Template[], title: string | undefined, category: string): Template | null {
  if (title) {
    const named = templates.find((template) => template.title === title);
    if (named) return named;
  }
  return templates.find((template) => template.category === category) ?? null;
}

/** A search (case-sensitive, in title and body) looks through every category; else the chosen one. */
export function visibleTemplates(templates: readonly Template[], search: string, category: string): Template[] {
  const wanted = search.trim();
  if (wanted !== "") return templates.filter((template) => template.title.includes(wanted) || template.body.includes(wanted));
  return templates.filter((template) => template.category === category);
}

/** The category chips: only the categories that hold a template, in the vocabulary's order. */
export const usedCategories = (templates: readonly Template[]): typeof templateCategories => {
  const used = new Set(templates.map((template) => template.category));
  return templateCategories.filter((category) => used.has(category.key));
};

/** The first two lines of a body, as a list item shows them. */
export const bodyPreview = (body: string): string => body.split("\n").slice(0, 2).join("\n");

/** Whole percent of the valid members handled; 0 with no valid member. */
export const donePercent = (done: number, total: number): number => (total > 0 ? Math.round((done / total) * 100) : 0);

// The families dialog's rules: what a group owes, which members the search offers, and what
// saving a group sends and says.
import { t } from "../lib/i18n";
import { formatNumber, formatPercent } from "../shared/format";
import type { Member } from "../members/types";
import type { FamilyGroup } from "./types";

/** What the editor holds: a new group while `id` is null. */
export interface FamilyEditor {
  id: string | null;
  name: string;
  discountPct: number;
  memberIds: string[];
}

// Most families get the same modest discount, so a new group starts with it.
const usualDiscountPct = 10;
// The back end keeps a group's percentage within these bounds.
const maxDiscountPct = 90;
const minGroupSize = 2;

export const newFamilyEditor = (): FamilyEditor => ({ id: null, name: "", discountPct: usualDiscountPct, memberIds: [] });

export const familyEditorFor = (group: FamilyGroup): FamilyEditor => ({
  id: group.id,
  name: group.name,
  discountPct: group.discountPct,
  memberIds: group.members.map((member) => member.id),
});

/** What the group's members still owe between them. */
export const familyDebt = (group: FamilyGroup): number =>
  group.members.reduce((sum, member) => sum + member.remaining, 0);

/** Members the search leaves out: those already in the group. */
export function inGroup(memberIds: readonly string[]): (member: Member) => boolean {
  const ids = new Set(memberIds);
  return (member) => ids.has(member.id);
}

export const withMember = (editor: FamilyEditor, memberId: string): FamilyEditor =>
  editor.memberIds.includes(memberId) ? editor : { ...editor, memberIds: [...editor.memberIds, memberId] };

export const withoutMember = (editor: FamilyEditor, memberId: string): FamilyEditor => ({
  ...editor,
  memberIds: editor.memberIds.filter((id) => id !== memberId),
});

export const canSaveFamily = (editor: FamilyEditor): boolean =>
  editor.name.trim() !== "" && editor.memberIds.length >= minGroupSize;

// A cleared or fractional number field must not make the command refuse its argument's type.
const wholePct = (pct: number): number => (Number.isFinite(pct) ? Math.round(pct) : 0);

export function saveFamilyRequest(editor: FamilyEditor) {
  return { id: editor.id, name: editor.name, discountPct: wholePct(editor.discountPct), memberIds: editor.memberIds };
}

/**
 * The saved toast's description, with the percentage the group now carries (a typed 150 is
 * kept as 90); none when there is no discount.
 */
export function familySavedDescription(editor: FamilyEditor): string | undefined {
  const pct = Math.min(Math.max(wholePct(editor.discountPct), 0), maxDiscountPct);
  return pct === 0 ? undefined : t("خصم {discountPct} هيتطبق تلقائي عند التجديد", { discountPct: formatPercent(pct) });
}

/** What deleting the group takes away: the group and its discount, never the members. */
export function familyDeleteDescription(group: FamilyGroup): string {
  const count = group.members.length;
  if (count === 0) return t("المجموعة فاضية، مفيش أعضاء هيتأثروا.");
  const who = count === 1
    ? t("العضو الوحيد فيها هيخرج من المجموعة")
    : t("الـ{count} أعضاء هيخرجوا من المجموعة", { count: formatNumber(count) });
  return group.discountPct > 0
    ? t("{who} وخصم {discountPct} مش هيتطبق في تجديداتهم الجاية. الأعضاء نفسهم مش هيتمسحوا.", { who, discountPct: formatPercent(group.discountPct) })
    : t("{who}. الأعضاء نفسهم مش هيتمسحوا.", { who });
}

// Finding a member by what the desk types, the same way wherever a member is looked for: part of
// the name, of the mobile number or of the card code, whatever the case, and digits typed on an
// Arabic keyboard as the same digits.
import type { Member } from "../members/types";
import { foldDigits } from "./digits";

/** What a search looks through, lower-cased and folded once per member instead of per keystroke. */
export interface MemberSearchKeys {
  name: string;
  phone: string;
  code: string;
}

export const memberSearchKeys = (member: Member): MemberSearchKeys => ({
  name: (member.fullName ?? "").toLowerCase(),
  phone: foldDigits(member.phoneNumber ?? ""),
  code: (member.qrCode ?? "").toLowerCase(),
});

/** The typed text in the form the keys are kept in; blank matches everyone. */
export const searchNeedle = (typed: string): string => foldDigits(typed.trim().toLowerCase());

export const keysMatch = (keys: MemberSearchKeys, needle: string): boolean =>
  needle === "" || keys.name.includes(needle) || keys.phone.includes(needle) || keys.code.includes(needle);

// One set of keys per read of the members list, shared by every chooser open on it.
const indexes = new WeakMap<readonly Member[], MemberSearchKeys[]>();

function searchIndex(members: readonly Member[]): MemberSearchKeys[] {
  let index = indexes.get(members);
  if (!index) {
    index = members.map(memberSearchKeys);
    indexes.set(members, index);
  }
  return index;
}

/**
 * The first `limit` members whose name, phone or code holds the typed text, in the list's order;
 * the first of all members for a blank text.
 */
export function findMembers(members: readonly Member[], typed: string, limit = Infinity): readonly Member[] {
  const needle = searchNeedle(typed);
  if (needle === "") return members.length > limit ? members.slice(0, limit) : members;
  const index = searchIndex(members);
  const found: Member[] = [];
  for (let at = 0; at < members.length && found.length < limit; at += 1) if (keysMatch(index[at], needle)) found.push(members[at]);
  return found;
}

// Picking a member by typing part of the name or the mobile number, the way the club
// features' dialogs offer them.
import type { Member } from "../members/types";
import { foldDigits } from "../shared/digits";

/**
 * At most `limit` members, in the list's order, whose full name or phone holds the trimmed
 * text as typed (case-sensitive), leaving out those `skip` names. Fewer than 2 characters
 * offer nothing: one letter matches half the club.
 */
export function searchMembers(
  query: string,
  members: readonly Member[],
  skip: (member: Member) => boolean = () => false,
  limit = 6,
): Member[] {
  const needle = foldDigits(query.trim());
  if (needle.length < 2) return [];
  const found: Member[] = [];
  for (const member of members) {
    if (found.length === limit) break;
    if (skip(member)) continue;
    if ((member.fullName ?? "").includes(needle) || foldDigits(member.phoneNumber ?? "").includes(needle)) found.push(member);
  }
  return found;
}

import { describe, expect, it } from "vitest";
import type { Member } from "../members/types";
import { findMembers } from "./memberMatch";

const member = (id: string, fullName: string, phoneNumber: string, qrCode: string | null = null) =>
  ({ id, fullName, phoneNumber, qrCode }) as Member;

const club = [
  member("a", "Omar Said", "01011112222", "MEM-000101"),
  member("b", "Sara Omar", "01233334444"),
  member("c", "أحمد محمود", "01155556666", "mem-000202"),
  member("d", "Nour Hassan", "01099990000"),
  member("e", "محمود علي", "01511112222"),
];
const ids = (found: readonly Member[]) => found.map((entry) => entry.id);

describe("finding a member by what is typed", () => {
  it.each([
    ["a name in any case, in the list's order", "omar", ["a", "b"]],
    ["part of a name, blanks around it ignored", "  HASS ", ["d"]],
    ["Arabic letters as typed on an Arabic keyboard", "محمود", ["c", "e"]],
    ["an Arabic name from its start", "أحمد", ["c"]],
    ["part of the mobile number", "1111222", ["a", "e"]],
    ["the mobile number in Arabic-Indic digits", "٠١٢٣٣", ["b"]],
    ["the mobile number in Persian digits", "۰۱۰۹۹", ["d"]],
    ["the card code in any case", "mem-000101", ["a"]],
    ["the card code's digits typed in Arabic", "٢٠٢", ["c"]],
    ["nobody for a text nobody has", "zzz", []],
  ])("%s", (_, typed, expected) => {
    expect(ids(findMembers(club, typed))).toEqual(expected);
  });

  it("offers the whole list, as it stands, for a blank text", () => {
    expect(findMembers(club, "")).toBe(club);
    expect(findMembers(club, "   ")).toBe(club);
  });

  it("finds a member past the first few hundred of a big club, and stops at the limit", () => {
    const big = Array.from({ length: 20_000 }, (_, at) => member(`M${at}`, `Member ${at}`, `010${String(at).padStart(8, "0")}`));
    expect(ids(findMembers(big, "member 19999", 200))).toEqual(["M19999"]);
    expect(ids(findMembers(big, "٠١٠٠٠٠١٢٣٤٥", 200))).toEqual(["M12345"]);
    expect(ids(findMembers(big, "member 1", 3))).toEqual(["M1", "M10", "M11"]);
    expect(ids(findMembers(big, "", 2))).toEqual(["M0", "M1"]);
    expect(findMembers(club, "", 200)).toBe(club);
  });

  it("searches a list read again by what it now holds", () => {
    expect(ids(findMembers(club, "nour"))).toEqual(["d"]);
    const reread = [...club.slice(0, 3), member("d", "Nada Hassan", "01099990000")];
    expect(ids(findMembers(reread, "nour"))).toEqual([]);
    expect(ids(findMembers(reread, "nada"))).toEqual(["d"]);
  });
});

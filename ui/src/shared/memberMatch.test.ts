import { describe, expect, it } from "vitest";
import type { Member } from "../members/types";
import { findMembers, foldForSearch, foldMobile, searchKeys, searchNeedle, keysMatch } from "./memberMatch";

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
    expect(ids(findMembers(big, "member 19999", { limit: 200 }))).toEqual(["M19999"]);
    expect(ids(findMembers(big, "٠١٠٠٠٠١٢٣٤٥", { limit: 200 }))).toEqual(["M12345"]);
    expect(ids(findMembers(big, "member 1", { limit: 3 }))).toEqual(["M1", "M10", "M11"]);
    expect(ids(findMembers(big, "", { limit: 2 }))).toEqual(["M0", "M1"]);
    expect(findMembers(club, "", { limit: 200 })).toBe(club);
  });

  it("searches a list read again by what it now holds", () => {
    expect(ids(findMembers(club, "nour"))).toEqual(["d"]);
    const reread = [...club.slice(0, 3), member("d", "Nada Hassan", "01099990000")];
    expect(ids(findMembers(reread, "nour"))).toEqual([]);
    expect(ids(findMembers(reread, "nada"))).toEqual(["d"]);
  });
});

describe("what the desk types, folded to one form", () => {
  const ahmed = searchKeys("أحمد عبد الله", "01017770001", "ZV-1234");
  const keysFor = {
    ahmed,
    latin: searchKeys("Ahmed Samir", "0101 777 0002", null),
    fatma: searchKeys("فاطمة مصطفى", "+20 122 333 4444", "mem-000042"),
    dotted: searchKeys("مُحَمَّــد علي", "00201555666777", null),
  };
  type Who = keyof typeof keysFor;
  const found = (typed: string) => (Object.keys(keysFor) as Who[]).filter((who) => keysMatch(keysFor[who], searchNeedle(typed)));

  it.each<[string, string, Who[]]>([
    ["alef without its hamza", "احمد", ["ahmed"]],
    ["alef with a hamza typed as written", "أحمد", ["ahmed"]],
    ["alef with madda", "آحمد", ["ahmed"]],
    ["alef wasla", "ٱحمد", ["ahmed"]],
    ["a Latin name in lower case", "ahmed", ["latin"]],
    ["a Latin name in capitals", "AHMED S", ["latin"]],
    ["the mobile in groups", "0101 777 0001", ["ahmed"]],
    ["the mobile with +20", "+201017770001", ["ahmed"]],
    ["the mobile with 0020", "00201017770001", ["ahmed"]],
    ["the mobile with dashes", "0101-777-0001", ["ahmed"]],
    ["part of a mobile kept with +20", "01223334", ["fatma"]],
    ["part of a mobile kept with 0020", "555 666", ["dotted"]],
    ["the mobile in Arabic-Indic digits", "٠١٠١٧٧٧٠٠٠١", ["ahmed"]],
    ["the mobile in Eastern digits", "۰۱۰۱۷۷۷", ["ahmed", "latin"]],
    ["taa marbuta typed as haa", "فاطمه", ["fatma"]],
    ["haa typed as taa marbuta", "فاطمة", ["fatma"]],
    ["alef maqsura typed as yaa", "مصطفي", ["fatma"]],
    ["yaa typed as alef maqsura", "على", ["dotted"]],
    ["a name written with harakat and tatweel, typed plain", "محمد", ["dotted"]],
    ["a name typed with harakat and tatweel", "مـحَمّد", ["dotted"]],
    ["the card code in any case", "zv-12", ["ahmed"]],
    ["the card code's digits in Arabic", "mem-٠٠٠٠٤٢", ["fatma"]],
    ["a dash alone finds the codes holding one, not every mobile", "-", ["ahmed", "fatma"]],
    ["the country code alone finds every Egyptian mobile", "+20", ["ahmed", "latin", "fatma", "dotted"]],
  ])("%s: %s", (_, typed, expected) => {
    expect(found(typed)).toEqual(expected);
  });

  it("folds letters, marks and digits, and leaves everything else alone", () => {
    expect(foldForSearch("أإآٱ ة ى ـَ ٠١٢ ۳۴۵ ABC ؤ ئ")).toBe("اااا ه ي  012 345 abc ؤ ئ");
    expect(foldMobile("+20 101-777 0001")).toBe("01017770001");
    expect(foldMobile("0020 101 777 0001")).toBe("01017770001");
    // Only a country code in front is read as one.
    expect(foldMobile("01020202020")).toBe("01020202020");
  });

  it("offers at most the limit, from a minimum length, leaving out whom it is told to", () => {
    expect(ids(findMembers(club, "م", { minLength: 2 }))).toEqual([]);
    expect(ids(findMembers(club, "", { minLength: 2 }))).toEqual([]);
    expect(ids(findMembers(club, "محمود", { minLength: 2, leaveOut: (m) => m.id === "c" }))).toEqual(["e"]);
    expect(ids(findMembers(club, "", { leaveOut: (m) => m.id !== "b" }))).toEqual(["b"]);
    expect(ids(findMembers(club, "o", { limit: 2 }))).toEqual(["a", "b"]);
  });
});

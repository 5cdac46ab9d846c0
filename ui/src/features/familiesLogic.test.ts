import { beforeAll, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import type { Member } from "../members/types";
import { findMembers } from "../shared/memberMatch";
import {
  canSaveFamily, familyDebt, familyDeleteDescription, familyEditorFor, familySavedDescription, inGroup, newFamilyEditor,
  saveFamilyRequest, withMember, withoutMember,
} from "./familiesLogic";
import type { FamilyGroup } from "./types";

beforeAll(() => applyLanguage("en"));

const member = (id: string, fullName: string, phoneNumber: string) => ({ id, fullName, phoneNumber }) as Member;

const group: FamilyGroup = {
  id: "f1",
  name: "Hassan family",
  discountPct: 15,
  members: [
    { id: "m1", name: "Ali Hassan", phone: "01011111111", endDate: "2025-04-01", remaining: 200 },
    { id: "m2", name: "Mona Hassan", phone: "01022222222", endDate: "2025-05-01", remaining: 0 },
    { id: "m3", name: "Omar Hassan", phone: "01033333333", endDate: "2025-06-01", remaining: 150 },
  ],
};

describe("a family's debt", () => {
  it("adds up what every member still owes", () => {
    expect(familyDebt(group)).toBe(350);
    expect(familyDebt({ ...group, members: [] })).toBe(0);
  });
});

describe("member suggestions", () => {
  const members = [
    member("m1", "Ali Hassan", "01011111111"),
    member("m2", "Mona Hassan", "01022222222"),
    member("m3", "علي حسن", "01233333333"),
    ...Array.from({ length: 8 }, (_, i) => member(`x${i}`, `Khaled ${i}`, `0155555555${i}`)),
  ];
  const ids = (found: readonly Member[]) => found.map((found) => found.id);
  // As the editor's chooser asks: six at most, from two characters, none already in the group.
  const familySuggestions = (query: string, chosen: string[]) =>
    findMembers(members, query, { limit: 6, minLength: 2, leaveOut: inGroup(chosen) });

  it.each([
    ["one character is too little to search", "a", [], []],
    ["blanks alone search nothing", "   ", [], []],
    ["the name, whatever its case, with blanks around", "  HASSAN ", [], ["m1", "m2"]],
    ["a piece of the phone", "0123", [], ["m3"]],
    ["an Arabic name", "علي", [], ["m3"]],
    ["an Arabic name typed with a plain yaa as alef maqsura", "على حسن", [], ["m3"]],
    ["members already in the group are left out", "hassan", ["m1"], ["m2"]],
    ["at most six", "khaled", [], ["x0", "x1", "x2", "x3", "x4", "x5"]],
  ])("%s", (_, query, chosen, expected) => {
    expect(ids(familySuggestions(query, chosen))).toEqual(expected);
  });
});

describe("the group editor", () => {
  it("starts a new group at 10% with nobody, and an existing one as it is", () => {
    expect(newFamilyEditor()).toEqual({ id: null, name: "", discountPct: 10, memberIds: [] });
    expect(familyEditorFor(group)).toEqual({ id: "f1", name: "Hassan family", discountPct: 15, memberIds: ["m1", "m2", "m3"] });
  });

  it("adds a member once and removes one", () => {
    const one = withMember(newFamilyEditor(), "m1");
    expect(withMember(one, "m1").memberIds).toEqual(["m1"]);
    expect(withoutMember(withMember(one, "m2"), "m1").memberIds).toEqual(["m2"]);
  });

  it.each([
    ["a name and two members", "Hassan family", ["m1", "m2"], true],
    ["a blank name", "   ", ["m1", "m2"], false],
    ["a single member", "Hassan family", ["m1"], false],
  ])("saves with %s: %s", (_, name, memberIds, allowed) => {
    expect(canSaveFamily({ ...newFamilyEditor(), name, memberIds })).toBe(allowed);
  });
});

describe("saving a group", () => {
  it("sends a null id for a new group and the percentage as a whole number", () => {
    const editor = { id: null, name: " Hassan family ", discountPct: 12.6, memberIds: ["m1", "m2"] };
    expect(saveFamilyRequest(editor)).toEqual({ id: null, name: " Hassan family ", discountPct: 13, memberIds: ["m1", "m2"] });
    expect(saveFamilyRequest({ ...editor, id: "f1", discountPct: Number.NaN })).toMatchObject({ id: "f1", discountPct: 0 });
  });

  it.each([
    [10, "A 10% discount applies automatically on renewal"],
    [150, "A 90% discount applies automatically on renewal"],
    [0, undefined],
    [-5, undefined],
  ])("describes a group saved at %s%% with the discount it carries", (discountPct, description) => {
    expect(familySavedDescription({ ...newFamilyEditor(), discountPct })).toBe(description);
  });
});

describe("deleting a group", () => {
  it.each([
    [3, 15, "Its 3 members leave the group and the 15% discount no longer applies to their renewals. The members themselves are not deleted."],
    [1, 0, "Its one member leaves the group. The members themselves are not deleted."],
    [0, 15, "The group is empty: no member is affected."],
  ])("names what goes with %s members at %s%%", (count, discountPct, description) => {
    expect(familyDeleteDescription({ ...group, discountPct, members: group.members.slice(0, count) })).toBe(description);
  });
});

// Finding a member by what the desk types, the same way on every screen that looks for one: part
// of the name, of the mobile number or of the card code. The desk types the way it happens to:
// any letter case, Arabic or Latin digits, "احمد" for "أحمد", a mobile in groups or with the
// country code. Both sides are folded to one form before they are compared, so each of those
// finds the member.
import type { Member } from "../members/types";
import { foldDigits } from "./digits";

// The forms an Egyptian keyboard gives one letter: hamza seats and madda on alef, taa marbuta
// (written and typed as haa), alef maqsura (as yaa).
const letterForms: Readonly<Record<string, string>> = {
  "أ": "ا", "إ": "ا", "آ": "ا", "ٱ": "ا",
  "ة": "ه",
  "ى": "ي",
};
const letterFormPattern = /[أإآٱةى]/g;
// The short vowels and the other marks above and below a letter (harakat, shadda, sukun,
// superscript alef), and the tatweel that stretches a word: names are typed with or without them.
const marksPattern = /[\u064B-\u0652\u0670\u0640]/g;

/** Text in the one form it is compared in: lower case, Latin digits, plain Arabic letters, no marks. */
export function foldForSearch(text: string): string {
  return foldDigits(text.toLowerCase())
    .replace(marksPattern, "")
    .replace(letterFormPattern, (letter) => letterForms[letter]);
}

const mobileSpacingPattern = /[\s\-\u2010-\u2015]/g;
// Egypt's country code in either international form stands for the leading 0 of the national number.
const countryCodePattern = /^(?:\+20|0020)/;

/** A mobile number as its digits: blanks and dashes dropped, "+20" and "0020" read as the leading 0. */
export function foldMobile(text: string): string {
  return foldDigits(text).replace(mobileSpacingPattern, "").replace(countryCodePattern, "0");
}

/** What a search looks through, folded once per member instead of per keystroke. */
export interface MemberSearchKeys {
  name: string;
  phone: string;
  code: string;
}

/** The keys of a name, a mobile number and a card code. */
export const searchKeys = (name: string | null | undefined, phone: string | null | undefined, code?: string | null): MemberSearchKeys => ({
  name: foldForSearch(name ?? ""),
  phone: foldMobile(phone ?? ""),
  code: foldForSearch(code ?? ""),
});

// Every read of a list brings new records, so keys kept by record are worked out once per read
// and go with the records they belong to.
const keptKeys = new WeakMap<object, MemberSearchKeys>();

/** The keys of `record`, worked out by `describe` the first time they are asked for. */
export function keysOf<T extends object>(record: T, describe: (record: T) => MemberSearchKeys): MemberSearchKeys {
  let keys = keptKeys.get(record);
  if (!keys) {
    keys = describe(record);
    keptKeys.set(record, keys);
  }
  return keys;
}

const describeMember = (member: Member): MemberSearchKeys => searchKeys(member.fullName, member.phoneNumber, member.qrCode);

export const memberSearchKeys = (member: Member): MemberSearchKeys => keysOf(member, describeMember);

/** The typed text, folded the way the keys are; its `mobile` form is empty when it holds no digit. */
export interface SearchNeedle {
  text: string;
  mobile: string;
}

export function searchNeedle(typed: string): SearchNeedle {
  const text = foldForSearch(typed.trim());
  const mobile = foldMobile(text);
  return { text, mobile: /\d/.test(mobile) ? mobile : "" };
}

/** A blank text matches everyone. */
export const isBlankNeedle = (needle: SearchNeedle): boolean => needle.text === "";

/** The one rule: the name, the card code or the mobile number holds the typed text. */
export const keysMatch = (keys: MemberSearchKeys, needle: SearchNeedle): boolean =>
  needle.text === ""
  || keys.name.includes(needle.text)
  || keys.code.includes(needle.text)
  || (needle.mobile !== "" && keys.phone.includes(needle.mobile));

export const memberMatches = (member: Member, needle: SearchNeedle): boolean => keysMatch(memberSearchKeys(member), needle);

export interface FindOptions {
  /** The most members returned. */
  limit?: number;
  /** Fewer folded characters than this find nobody: one letter matches half the club. */
  minLength?: number;
  /** Members never offered here, e.g. those already booked or the member being edited. */
  leaveOut?: (member: Member) => boolean;
}

/**
 * The first `limit` members, in the list's order, that the typed text finds. A blank text finds
 * everyone (the list as it stands when nothing is left out), unless a minimum length is asked for.
 */
export function findMembers(members: readonly Member[], typed: string, options: FindOptions = {}): readonly Member[] {
  const { limit = Infinity, minLength = 0, leaveOut } = options;
  const needle = searchNeedle(typed);
  if (needle.text.length < minLength) return [];
  if (needle.text === "" && !leaveOut) return members.length > limit ? members.slice(0, limit) : members;
  const found: Member[] = [];
  for (let at = 0; at < members.length && found.length < limit; at += 1) {
    const member = members[at];
    if (memberMatches(member, needle) && !leaveOut?.(member)) found.push(member);
  }
  return found;
}

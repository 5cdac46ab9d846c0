// The members list's rules: what each member shows (worked out once per read of the list),
// which members a choice of audience, package, gender and search keeps, their order,
// the pages, the selection, the row menu, the address query and the spreadsheet export.
import { getLanguage, isArabic, t, type Language } from "../lib/i18n";
import { hasValidPhone } from "../messaging/chat";
import { keysMatch, memberSearchKeys, searchNeedle, type MemberSearchKeys } from "../shared/memberMatch";
import type { ExcelColumn } from "../shared/exportExcel";
import {
  commitmentLevel, filterBit, isNewcomer, memberAudiences, memberFilters, memberStatusChip, remainingSessions, statusClock,
  type CommitmentLevel, type MemberFilterKey, type StatusChip, type StatusClock, type TemplateCategory,
} from "./memberStatus";
import type { MemberPrefill } from "./MemberForm";
import type { Member, Package } from "./types";

// ---------------------------------------------------------------- rows

/** A member with what the list shows and filters by, derived once per read of the list. */
export interface MemberRow extends MemberSearchKeys {
  member: Member;
  chip: StatusChip;
  commitment: CommitmentLevel;
  /** One bit per audience, in the order of `memberFilters`. */
  audiences: number;
}

export const inAudience = (row: MemberRow, key: MemberFilterKey): boolean => (row.audiences & filterBit(key)) !== 0;

export function prepareRows(
  members: readonly Member[],
  absenceDays: number,
  clock: StatusClock = statusClock(),
): MemberRow[] {
  // The chip hangs on the end date, the sessions left and the freeze alone, and the commitment
  // on the visits alone, or on being new for a member without any; members who share them
  // share one.
  const chips = new Map<string, StatusChip>();
  const commitments = new Map<number, CommitmentLevel>();
  return members.map((member) => {
    const audiences = memberAudiences(member, absenceDays, 2, clock);
    const chipKey =
      `${member.subscriptionEndDate}|${remainingSessions(member)}|${member.frozenUntil ?? ""}|${member.frozenFrom ?? ""}`;
    let chip = chips.get(chipKey);
    if (!chip) {
      chip = memberStatusChip(member, 2, clock);
      chips.set(chipKey, chip);
    }
    const visits = member.visits30d ?? 0;
    const commitmentKey = visits === 0 && isNewcomer(member, absenceDays, clock.now) ? -1 : visits;
    let commitment = commitments.get(commitmentKey);
    if (!commitment) {
      commitment = commitmentLevel(member, absenceDays, clock);
      commitments.set(commitmentKey, commitment);
    }
    return {
      member,
      chip,
      commitment,
      audiences,
      ...memberSearchKeys(member),
    };
  });
}

export function audienceCounts(rows: readonly MemberRow[]): Record<MemberFilterKey, number> {
  const counts = Object.fromEntries(memberFilters.map((filter) => [filter.key, 0])) as Record<MemberFilterKey, number>;
  for (const row of rows) {
    for (const filter of memberFilters) if (inAudience(row, filter.key)) counts[filter.key] += 1;
  }
  return counts;
}

// ---------------------------------------------------------------- filters

export type GenderFilter = "all" | "male" | "female";

export interface ListFilters {
  audience: MemberFilterKey;
  dueToday: boolean;
  /** "all", "none" (members without a package) or a package id. */
  packageFilter: string;
  gender: GenderFilter;
  search: string;
}

export function filterRows(rows: readonly MemberRow[], filters: ListFilters, today: string): MemberRow[] {
  const query = searchNeedle(filters.search);
  return rows.filter((row) => {
    const { member } = row;
    if (!inAudience(row, filters.audience)) return false;
    if (filters.dueToday && member.subscriptionEndDate !== today) return false;
    if (filters.packageFilter === "none" ? Boolean(member.packageId) : filters.packageFilter !== "all" && member.packageId !== filters.packageFilter) {
      return false;
    }
    if (filters.gender !== "all" && member.gender !== filters.gender) return false;
    return keysMatch(row, query);
  });
}

// ---------------------------------------------------------------- order

export type SortKey = "newest" | "ending" | "debt" | "visits" | "name";

export const sortChoices: ReadonlyArray<{ key: SortKey; label: () => string }> = [
  { key: "newest", label: () => t("الأحدث تسجيلًا") },
  { key: "ending", label: () => t("الأقرب انتهاءً") },
  { key: "debt", label: () => t("الأعلى مديونية") },
  { key: "visits", label: () => t("الأكثر حضورًا") },
  { key: "name", label: () => t("الاسم") },
];

/** The order a list opens in until somebody picks one. */
export const defaultSort = (audience: MemberFilterKey): SortKey =>
  audience === "expiring" || audience === "recently_expired" ? "ending" : "newest";

const collators = new Map<Language, Intl.Collator>();

/** One collator per language for the life of the page: making one is far dearer than using it. */
export function collatorFor(language: Language = getLanguage()): Intl.Collator {
  let collator = collators.get(language);
  if (!collator) {
    collator = new Intl.Collator(language === "ar" ? "ar" : "en");
    collators.set(language, collator);
  }
  return collator;
}

const byText = (a: string, b: string): number => (a < b ? -1 : a > b ? 1 : 0);

/** A sorted copy; ties keep the list's own order (newest registration first, as the list is read). */
export function sortRows(rows: readonly MemberRow[], key: SortKey, collator?: Intl.Collator): MemberRow[] {
  // Made only for a sort by name: a page's first collator costs tens of milliseconds.
  const names = () => (collator ??= collatorFor());
  const compare: Record<SortKey, (a: Member, b: Member) => number> = {
    newest: (a, b) => (b.createdAt ?? 0) - (a.createdAt ?? 0),
    ending: (a, b) => byText(a.subscriptionEndDate ?? "", b.subscriptionEndDate ?? ""),
    debt: (a, b) => (b.remainingAmount ?? 0) - (a.remainingAmount ?? 0),
    visits: (a, b) => (b.visits30d ?? 0) - (a.visits30d ?? 0),
    name: (a, b) => names().compare(a.fullName ?? "", b.fullName ?? ""),
  };
  const order = compare[key];
  // Array sort is stable, so equal members stay as they came.
  return [...rows].sort((a, b) => order(a.member, b.member));
}

// ---------------------------------------------------------------- pages

export const pageSize = 20;

export const pageCount = (results: number): number => Math.max(1, Math.ceil(results / pageSize));

/**
 * The page shown. A reload that shortens the list can leave the page asked for past the end;
 * the last page is shown then, and the page asked for is kept for when the list grows back.
 */
export const shownPage = (page: number, results: number): number => Math.min(Math.max(1, page), pageCount(results));

export function pageRows<Row>(rows: readonly Row[], page: number): Row[] {
  const start = (shownPage(page, rows.length) - 1) * pageSize;
  return rows.slice(start, start + pageSize);
}

/** The first and last row numbers of the page, counted from 1. */
export function pageRange(page: number, results: number): { first: number; last: number } {
  const first = (shownPage(page, results) - 1) * pageSize + 1;
  return { first: Math.min(first, results), last: Math.min(first + pageSize - 1, results) };
}

/** What sends the list back to its first page when it changes. */
export const pagingKey = (filters: ListFilters, sort: SortKey): string =>
  JSON.stringify([filters.audience, filters.dueToday, filters.packageFilter, filters.gender, filters.search, sort]);

export interface Paging {
  key: string;
  page: number;
}

/**
 * The paging under the current key: a changed key starts over at page 1. The screen keeps the
 * result as its state, so that coming back to an earlier key (a search typed and cleared) does
 * not bring back the page that was left.
 */
export const pagingFor = (paging: Paging, key: string): Paging => (paging.key === key ? paging : { key, page: 1 });

// ---------------------------------------------------------------- selection

/** A selection lasts as long as its audience (and due-today restriction); search, package, gender and order keep it. */
export interface Selection {
  scope: string;
  ids: ReadonlySet<string>;
}

export const selectionScope = (audience: MemberFilterKey, dueToday: boolean): string => `${audience}|${dueToday ? "today" : ""}`;

/** The selection under the current scope: another audience starts empty, and so does coming back. */
export const selectionFor = (selection: Selection, scope: string): Selection =>
  selection.scope === scope ? selection : { scope, ids: new Set() };

export const isExpiringAudience = (audience: MemberFilterKey): boolean =>
  audience === "expiring" || audience === "recently_expired";

/**
 * The selected members: in the expiring audiences only those among the results; elsewhere
 * those anywhere in the list, so that narrowing a search does not drop what was picked.
 */
export function selectedMembers(
  ids: ReadonlySet<string>,
  audience: MemberFilterKey,
  results: readonly MemberRow[],
  members: readonly Member[],
): Member[] {
  if (ids.size === 0) return [];
  const pool = isExpiringAudience(audience) ? results.map((row) => row.member) : members;
  return pool.filter((member) => ids.has(member.id));
}

export function withPage(ids: ReadonlySet<string>, pageIds: readonly string[], selected: boolean): Set<string> {
  const next = new Set(ids);
  for (const id of pageIds) {
    if (selected) next.add(id);
    else next.delete(id);
  }
  return next;
}

export const wholePageSelected = (ids: ReadonlySet<string>, pageIds: readonly string[]): boolean =>
  pageIds.length > 0 && pageIds.every((id) => ids.has(id));

// ---------------------------------------------------------------- WhatsApp

/**
 * The template a message from a row's WhatsApp button starts from: what the member most needs
 * to hear, ended before ending soon before owing; none for a member with nothing pending.
 */
export function rowMessageCategory(row: MemberRow): TemplateCategory | undefined {
  if (row.chip.days < 0) return "expired";
  if (row.chip.days <= 7) return "renewal";
  if ((row.member.remainingAmount ?? 0) > 0) return "debt";
  return undefined;
}

export const audienceCategory = (audience: MemberFilterKey): TemplateCategory =>
  memberFilters.find((filter) => filter.key === audience)?.category ?? "motivation";

export interface BulkWhatsApp {
  /** Whom "WhatsApp the selected" writes to. */
  selection: Member[];
  /** True where only reachable numbers are written to: the button then shows their count and is off without any. */
  countsTargets: boolean;
  /** The results bar: in the expiring audiences, with nothing selected and a reachable number among the results. */
  results: { targets: Member[]; invalid: number } | null;
}

/**
 * The bulk WhatsApp actions of the list. The expiring audiences are the daily renewal round,
 * written to result by result, so they leave out the numbers WhatsApp cannot reach and say how
 * many; elsewhere the composer gets the selection as it stands and marks the bad numbers itself.
 */
export function bulkWhatsApp(audience: MemberFilterKey, selected: readonly Member[], results: readonly MemberRow[]): BulkWhatsApp {
  if (!isExpiringAudience(audience)) return { selection: [...selected], countsTargets: false, results: null };
  if (selected.length > 0) {
    return { selection: selected.filter((member) => hasValidPhone(member.phoneNumber)), countsTargets: true, results: null };
  }
  const targets: Member[] = [];
  for (const row of results) if (hasValidPhone(row.member.phoneNumber)) targets.push(row.member);
  return {
    selection: [],
    countsTargets: true,
    results: targets.length > 0 ? { targets, invalid: results.length - targets.length } : null,
  };
}

// ---------------------------------------------------------------- row menu

export type MenuItem = "profile" | "collect" | "freeze" | "edit" | "delete";

export function rowMenuItems(row: MemberRow, may: { edit: boolean; delete: boolean }): MenuItem[] {
  const items: MenuItem[] = ["profile"];
  if (may.edit && (row.member.remainingAmount ?? 0) > 0) items.push("collect");
  // An ended subscription has nothing left to freeze.
  if (may.edit && row.chip.days >= 0) items.push("freeze");
  if (may.edit) items.push("edit");
  if (may.delete) items.push("delete");
  return items;
}

// ---------------------------------------------------------------- address query

/** The audience named by the address; anything else is everybody. */
export function audienceFrom(params: URLSearchParams): MemberFilterKey {
  const key = params.get("audience");
  return memberFilters.find((filter) => filter.key === key)?.key ?? "all";
}

export const dueTodayFrom = (params: URLSearchParams, audience: MemberFilterKey): boolean =>
  audience === "expiring" && params.get("due") === "today";

/** The address after a chip is chosen; null when the choice changes nothing. */
export function afterAudienceChoice(params: URLSearchParams, key: MemberFilterKey): URLSearchParams | null {
  const audience = audienceFrom(params);
  if (key === audience && !dueTodayFrom(params, audience)) return null;
  const next = new URLSearchParams(params);
  next.delete("due");
  if (key === "all") next.delete("audience");
  else next.set("audience", key);
  return next;
}

export function withoutKeys(params: URLSearchParams, keys: readonly string[]): URLSearchParams {
  const next = new URLSearchParams(params);
  for (const key of keys) next.delete(key);
  return next;
}

export const newMemberKeys = ["new", "lead", "name", "phone", "note"] as const;

/**
 * The form a `new` address asks for: null when it asks for none or the user may not add
 * members (the address then stays as it is). A lead's details come along only with its id.
 */
export function newMemberRequest(params: URLSearchParams, mayCreate: boolean): { prefill: MemberPrefill | null } | null {
  if (!params.get("new") || !mayCreate) return null;
  const lead = params.get("lead");
  if (lead === null) return { prefill: null };
  return {
    prefill: {
      leadId: lead,
      fullName: params.get("name") ?? "",
      phone: params.get("phone") ?? "",
      notes: params.get("note") ?? "",
    },
  };
}

// ---------------------------------------------------------------- export

export const exportFileName = (now: Date = new Date()): string =>
  t("الأعضاء-{v0}", { v0: now.toISOString().slice(0, 10) });

export const exportSheetName = (): string => t("الأعضاء");

// "النوع" also names an offer's kind, worded "Type"; the dictionary holds one wording per
// Arabic text, so the member's gender label carries its English wording itself.
export const genderLabel = (): string => (isArabic() ? "النوع" : "Gender");

export function exportColumns(packagesById: ReadonlyMap<string, Package>): ExcelColumn<MemberRow>[] {
  const packageName = (member: Member): string => {
    if (!member.packageId) return t("مخصص");
    return packagesById.get(member.packageId)?.name ?? "";
  };
  return [
    { header: t("الاسم"), value: (row) => row.member.fullName },
    { header: t("الموبايل"), value: (row) => row.member.phoneNumber },
    { header: genderLabel(), value: (row) => (row.member.gender === "male" ? t("ذكر") : t("أنثى")) },
    { header: t("الباقة"), value: (row) => packageName(row.member) },
    { header: t("من"), value: (row) => row.member.subscriptionStartDate },
    { header: t("إلى"), value: (row) => row.member.subscriptionEndDate },
    { header: t("الحالة"), value: (row) => row.chip.label },
    { header: t("السعر"), value: (row) => Number(row.member.subscriptionPrice ?? 0) },
    { header: t("المدفوع"), value: (row) => row.member.paidAmount },
    { header: t("المتبقي"), value: (row) => row.member.remainingAmount },
    { header: t("زيارات 30 يوم"), value: (row) => row.member.visits30d ?? 0 },
    { header: t("الكود"), value: (row) => row.member.qrCode ?? "" },
  ];
}

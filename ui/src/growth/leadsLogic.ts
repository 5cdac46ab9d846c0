// What the leads page computes from the list it read: which leads are due, the counters, the
// rows of a tab, the member a phone already belongs to, and the texts handed to WhatsApp.
import { isEnglish, t } from "../lib/i18n";
import type { Member } from "../members/types";
import type { Template } from "../messaging/types";
import { foldDigits } from "../shared/digits";
import { formatNumber, shiftDays, toDateText } from "../shared/format";
import type { Lead, LeadStatus } from "./types";

/** Arabic source texts; the screens show them through the dictionary. */
export const leadStatusLabels: Readonly<Record<LeadStatus, { label: string; chip: string }>> = {
  new: { label: "جديد", chip: "chip-info" },
  contacted: { label: "اتكلمنا معاه", chip: "chip-primary" },
  trial: { label: "حصة تجربة", chip: "chip-warning" },
  won: { label: "اشترك ✓", chip: "chip-success" },
  lost: { label: "مش مهتم", chip: "chip-danger" },
};

export const leadStatuses = Object.keys(leadStatusLabels) as LeadStatus[];

/** Stored in `source` as shown in the language of the day, so a report reads them as typed. */
export const leadSources: readonly string[] = [
  "زيارة للزارفو", "فيسبوك", "إنستجرام", "تيك توك", "ترشيح من عضو", "جوجل", "مكالمة", "أخرى",
];

/** Stored in `lostReason` the same way. */
export const lostReasons: readonly string[] = [
  "السعر", "المكان بعيد", "المواعيد", "اشترك في زارفو تاني", "مش جاهز دلوقتي", "مبيردش",
];

/** `label` names the date in the editor; `menuLabel` is the row menu's whole entry. */
export const followUpPresets: ReadonlyArray<{ days: number; label: string; menuLabel: string }> = [
  { days: 1, label: "بكرة", menuLabel: "تابع بكرة" },
  { days: 3, label: "بعد 3 أيام", menuLabel: "تابع بعد 3 أيام" },
  { days: 7, label: "بعد أسبوع", menuLabel: "تابع بعد أسبوع" },
];

/**
 * "Added just now", "Added 3 days ago": the relative time is worded to stand alone ("Just now",
 * "Yesterday"), so inside the English sentence it starts in lower case.
 */
export function addedText(relative: string): string {
  return t("اتضاف {createdAt}", { createdAt: isEnglish() ? relative.charAt(0).toLowerCase() + relative.slice(1) : relative });
}

/** "Contacted once", "twice", "3 times": the count and the word that goes with it in each language. */
export function contactsText(contacts: number, lastContact: string): string {
  if (contacts === 1) return t("اتكلمنا معاه مرة • {lastContact}", { lastContact });
  if (contacts === 2) return t("اتكلمنا معاه مرتين • {lastContact}", { lastContact });
  const values = { contacts: formatNumber(contacts), lastContact };
  return contacts <= 10
    ? t("اتكلمنا معاه {contacts} مرات • {lastContact}", values)
    : t("اتكلمنا معاه {contacts} مرة • {lastContact}", values);
}

/** The follow-up dialog's choices; "no date" keeps the stored date. */
export const nextContactChoices: ReadonlyArray<{ days: number | null; label: string }> = [
  { days: 1, label: "بكرة" },
  { days: 2, label: "بعد يومين" },
  { days: 3, label: "بعد 3 أيام" },
  { days: 7, label: "بعد أسبوع" },
  { days: null, label: "من غير ميعاد" },
];

export type LeadTab = "due" | "active" | LeadStatus;

export const leadTabs: ReadonlyArray<{ value: LeadTab; label: string }> = [
  { value: "due", label: "متابعات النهارده" },
  { value: "active", label: "كل النشطين" },
  { value: "new", label: "جديد" },
  { value: "contacted", label: "اتكلمنا معاه" },
  { value: "trial", label: "تجريبية" },
  { value: "won", label: "اشترك" },
  { value: "lost", label: "مش مهتم" },
];

/** The local calendar date `days` days after `now`, as "YYYY-MM-DD". */
export const dateInDays = (days: number, now: Date = new Date()): string => toDateText(shiftDays(now, days));

export function newLeadDefaults(now: Date = new Date()): Lead {
  return {
    id: "", name: "", phone: "", status: "new", contacts: 0, createdAt: 0, updatedAt: 0,
    source: t("زيارة للزارفو"), nextFollowUp: dateInDays(1, now),
  };
}

const isClosed = (lead: Pick<Lead, "status">): boolean => lead.status === "won" || lead.status === "lost";

export function isLeadDue(lead: Pick<Lead, "nextFollowUp" | "status">, today: string): boolean {
  return !!lead.nextFollowUp && lead.nextFollowUp <= today && !isClosed(lead);
}

/** How a row marks its follow-up date. */
export function followUpMark(lead: Lead, today: string): "overdue" | "today" | "later" | "none" {
  if (!lead.nextFollowUp) return "none";
  if (!isLeadDue(lead, today)) return "later";
  return lead.nextFollowUp < today ? "overdue" : "today";
}

const monthMs = 2_592_000_000;

export interface LeadCounters {
  due: number;
  open: number;
  /** Leads recorded in the last 30 days, and how many of them signed up. */
  month: number;
  won: number;
  /** Percent of `month` that signed up, whole. */
  rate: number;
  tabs: Record<LeadTab, number>;
}

export function leadCounters(leads: readonly Lead[], today: string, now: number): LeadCounters {
  const tabs: Record<LeadTab, number> = { due: 0, active: 0, new: 0, contacted: 0, trial: 0, won: 0, lost: 0 };
  let month = 0;
  let won = 0;
  for (const lead of leads) {
    if (isLeadDue(lead, today)) tabs.due += 1;
    if (!isClosed(lead)) tabs.active += 1;
    if (lead.status in tabs) tabs[lead.status] += 1;
    if (lead.createdAt >= now - monthMs) {
      month += 1;
      if (lead.status === "won") won += 1;
    }
  }
  return { due: tabs.due, open: tabs.active, month, won, rate: month ? Math.round((won * 100) / month) : 0, tabs };
}

function inTab(lead: Lead, tab: LeadTab, today: string): boolean {
  if (tab === "due") return isLeadDue(lead, today);
  if (tab === "active") return !isClosed(lead);
  return lead.status === tab;
}

export function matchesLeadSearch(lead: Lead, search: string): boolean {
  const needle = foldDigits(search.trim().toLowerCase());
  if (!needle) return true;
  return lead.name.toLowerCase().includes(needle)
    || foldDigits(lead.phone).includes(needle)
    || (lead.note ?? "").toLowerCase().includes(needle);
}

// An undated lead sorts after every real date.
const followUpKey = (lead: Lead): string => lead.nextFollowUp || "9999";

/** The rows of a tab that match the search: the nearest follow-up first, then the latest worked. */
export function shownLeads(leads: readonly Lead[], tab: LeadTab, search: string, today: string): Lead[] {
  return leads
    .filter((lead) => inTab(lead, tab, today) && matchesLeadSearch(lead, search))
    .sort((a, b) => {
      const byDate = followUpKey(a).localeCompare(followUpKey(b));
      return byDate !== 0 ? byDate : b.updatedAt - a.updatedAt;
    });
}

const phoneDigits = (phone: string | null | undefined): string => foldDigits(phone ?? "").replace(/\D/g, "");

/** Members by their phone's digits, so "010 1234-5678" finds "01012345678". */
export function membersByPhone(members: readonly Member[]): Map<string, Member> {
  const index = new Map<string, Member>();
  for (const member of members) {
    const digits = phoneDigits(member.phoneNumber);
    if (digits) index.set(digits, member);
  }
  return index;
}

/** The member a lead's number already belongs to; a lead that signed up is that member. */
export function leadMemberMatch(index: ReadonlyMap<string, Member>, lead: Lead): Member | undefined {
  return lead.status === "won" ? undefined : index.get(phoneDigits(lead.phone));
}

/** The member a number typed in the editor belongs to, once it is long enough to tell. */
export function typedPhoneMatch(index: ReadonlyMap<string, Member>, phone: string): Member | undefined {
  const digits = phoneDigits(phone);
  return digits.length >= 8 ? index.get(digits) : undefined;
}

/** The members page's address that opens the new-member form filled from the lead. */
export function signUpPath(lead: Lead): string {
  const query = [
    "new=1",
    `lead=${encodeURIComponent(lead.id)}`,
    `name=${encodeURIComponent(lead.name)}`,
    `phone=${encodeURIComponent(lead.phone)}`,
  ];
  if (lead.note) query.push(`note=${encodeURIComponent(lead.note)}`);
  return `/members?${query.join("&")}`;
}

/** The templates a lead may be sent, in the order the back end gave them. */
export const leadTemplates = (templates: readonly Template[]): Template[] =>
  templates.filter((template) => template.category === "lead" || template.category === "offers");

export function leadMessageValues(lead: Lead, zarvoName: string): Record<string, string> {
  return {
    name: lead.name,
    first_name: lead.name.trim().split(/\s+/)[0] ?? "",
    zarvo_name: zarvoName,
  };
}

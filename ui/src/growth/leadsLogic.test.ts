import { describe, expect, it } from "vitest";
import type { Member } from "../members/types";
import { fillTemplate } from "../messaging/placeholders";
import { applyLanguage, translate } from "../lib/i18n";
import {
  addedText, contactsText, followUpMark, followUpPresets, isLeadDue, leadCounters, leadMemberMatch, leadMessageValues, matchesLeadSearch, membersByPhone,
  shownLeads, signUpPath, typedPhoneMatch,
} from "./leadsLogic";
import type { Lead, LeadStatus } from "./types";

const today = "2026-03-10";
const dayMs = 86_400_000;
const now = Date.UTC(2026, 2, 10, 12);

const lead = (id: string, patch: Partial<Lead> = {}): Lead => ({
  id, name: `Lead ${id}`, phone: "01000000000", status: "new", contacts: 0, createdAt: 0, updatedAt: 0, ...patch,
});

const member = (fullName: string, phoneNumber: string) => ({ id: fullName, fullName, phoneNumber }) as Member;

describe("a lead is due", () => {
  it.each<[string | null | undefined, LeadStatus, boolean]>([
    ["2026-03-09", "new", true],
    ["2026-03-10", "contacted", true],
    ["2026-03-10", "trial", true],
    ["2026-03-11", "new", false],
    ["2026-03-01", "won", false],
    ["2026-03-01", "lost", false],
    ["", "new", false],
    [null, "contacted", false],
  ])("follow-up %j with status %s: %s", (nextFollowUp, status, due) => {
    expect(isLeadDue({ nextFollowUp, status }, today)).toBe(due);
  });

  it("marks a due date before today as overdue, today's as today, and the rest plainly", () => {
    expect(followUpMark(lead("a", { nextFollowUp: "2026-03-09" }), today)).toBe("overdue");
    expect(followUpMark(lead("b", { nextFollowUp: today }), today)).toBe("today");
    expect(followUpMark(lead("c", { nextFollowUp: "2026-03-09", status: "lost" }), today)).toBe("later");
    expect(followUpMark(lead("d", { nextFollowUp: "2026-03-12" }), today)).toBe("later");
    expect(followUpMark(lead("e"), today)).toBe("none");
  });
});

describe("the rows of a tab", () => {
  const leads = [
    lead("undated-new", { updatedAt: 9 }),
    lead("late", { nextFollowUp: "2026-03-12", updatedAt: 1 }),
    lead("same-older", { nextFollowUp: "2026-03-09", updatedAt: 2, status: "contacted" }),
    lead("same-newer", { nextFollowUp: "2026-03-09", updatedAt: 5, status: "trial" }),
    lead("won", { nextFollowUp: "2026-03-01", status: "won" }),
    lead("lost", { status: "lost" }),
  ];
  const ids = (tab: Parameters<typeof shownLeads>[1], search = "") => shownLeads(leads, tab, search, today).map((row) => row.id);

  it("puts the nearest date first, the latest worked first on one date, and undated leads last", () => {
    expect(ids("active")).toEqual(["same-newer", "same-older", "late", "undated-new"]);
  });

  it.each<[Parameters<typeof shownLeads>[1], string[]]>([
    ["due", ["same-newer", "same-older"]],
    ["new", ["late", "undated-new"]],
    ["won", ["won"]],
    ["lost", ["lost"]],
  ])("the %s tab holds %j", (tab, expected) => {
    expect(ids(tab)).toEqual(expected);
  });
});

describe("the counters", () => {
  it("counts due, open, per tab, and the month's conversion rounded", () => {
    const counters = leadCounters([
      lead("a", { createdAt: now - 30 * dayMs, status: "won" }),
      lead("b", { createdAt: now - dayMs, nextFollowUp: "2026-03-09" }),
      lead("c", { createdAt: now, status: "trial", nextFollowUp: today }),
      lead("old", { createdAt: now - 30 * dayMs - 1, status: "won" }),
      lead("gone", { createdAt: now - 40 * dayMs, status: "lost" }),
    ], today, now);
    expect(counters).toMatchObject({ due: 2, open: 2, month: 3, won: 1, rate: 33 });
    expect(counters.tabs).toEqual({ due: 2, active: 2, new: 1, contacted: 0, trial: 1, won: 2, lost: 1 });
  });

  it("gives a rate of 0 when nobody asked in the last 30 days", () => {
    expect(leadCounters([lead("old", { createdAt: now - 31 * dayMs, status: "won" })], today, now).rate).toBe(0);
    expect(leadCounters([], today, now).rate).toBe(0);
  });
});

describe("finding leads", () => {
  const karim = lead("k", { name: "Karim Adel", phone: "0101 234-5678", note: "Wants CrossFit" });

  it.each([
    ["", true], ["  karim ", true], ["ADEL", true], ["234-56", true], ["crossfit", true],
    ["2345678", false], ["Sara", false],
  ])("search %j finds Karim: %s", (search, found) => {
    expect(matchesLeadSearch(karim, search)).toBe(found);
  });
});

describe("a lead's number that belongs to a member", () => {
  const index = membersByPhone([member("Sara Nabil", "010-1234 5678"), member("No digits", "—")]);

  it("matches on the digits alone, until the lead has signed up", () => {
    expect(leadMemberMatch(index, lead("a", { phone: "0101 234 5678" }))?.fullName).toBe("Sara Nabil");
    expect(leadMemberMatch(index, lead("b", { phone: "0101 234 5678", status: "won" }))).toBeUndefined();
    expect(leadMemberMatch(index, lead("c", { phone: "01012345679" }))).toBeUndefined();
    expect(leadMemberMatch(index, lead("d", { phone: "—" }))).toBeUndefined();
  });

  it("warns in the editor only from 8 digits on, on an exact match", () => {
    const short = membersByPhone([member("Short", "1234567")]);
    expect(typedPhoneMatch(short, "1234567")).toBeUndefined();
    expect(typedPhoneMatch(index, "01012345678")?.fullName).toBe("Sara Nabil");
    // Typed on an Arabic keyboard, and against a number stored in Persian digits.
    expect(typedPhoneMatch(index, "٠١٠١٢٣٤٥٦٧٨")?.fullName).toBe("Sara Nabil");
    expect(typedPhoneMatch(membersByPhone([member("Old row", "۰۱۰۹۹۹۹۹۹۹۹")]), "01099999999")?.fullName).toBe("Old row");
    expect(typedPhoneMatch(index, "0101234567")).toBeUndefined();
  });
});

describe("handing a lead on", () => {
  it("asks the members page for the form with the lead's details, the note only when there is one", () => {
    expect(signUpPath(lead("L 1", { name: "Karim & Co", phone: "+20 100", note: "a/b" })))
      .toBe("/members?new=1&lead=L%201&name=Karim%20%26%20Co&phone=%2B20%20100&note=a%2Fb");
    expect(signUpPath(lead("L2", { name: "Ali", note: "" }))).toBe("/members?new=1&lead=L2&name=Ali&phone=01000000000");
  });

  it("fills a template with the first name and leaves fields it has no value for", () => {
    const values = leadMessageValues(lead("x", { name: " Karim  Adel " }), "Iron Hall");
    expect(fillTemplate("Hi {first_name} ({name}) from {zarvo_name}, ends {end_date}", values))
      .toBe("Hi Karim ( Karim  Adel ) from Iron Hall, ends {end_date}");
  });
});

describe("the words of a lead's row", () => {
  it.each([
    { contacts: 1, en: "Contacted once • 2 days ago", ar: "اتكلمنا معاه مرة • 2 days ago" },
    { contacts: 2, en: "Contacted twice • 2 days ago", ar: "اتكلمنا معاه مرتين • 2 days ago" },
    { contacts: 3, en: "Contacted 3 times • 2 days ago", ar: "اتكلمنا معاه 3 مرات • 2 days ago" },
    { contacts: 11, en: "Contacted 11 times • 2 days ago", ar: "اتكلمنا معاه 11 مرة • 2 days ago" },
  ])("$contacts contacts", ({ contacts, en, ar }) => {
    applyLanguage("en");
    expect(contactsText(contacts, "2 days ago")).toBe(en);
    applyLanguage("ar");
    expect(contactsText(contacts, "2 days ago")).toBe(ar);
    applyLanguage("en");
  });

  it("keeps the relative time in lower case inside the English sentence", () => {
    applyLanguage("en");
    expect(addedText("Just now")).toBe("Added just now");
    expect(addedText("3 days ago")).toBe("Added 3 days ago");
    applyLanguage("ar");
    expect(addedText("الآن")).toBe("اتضاف الآن");
    applyLanguage("en");
  });

  it("names each follow-up of the row menu in a sentence of its own", () => {
    applyLanguage("en");
    expect(followUpPresets.map((preset) => translate(preset.menuLabel))).toEqual([
      "Follow up tomorrow", "Follow up in 3 days", "Follow up in a week",
    ]);
  });
});

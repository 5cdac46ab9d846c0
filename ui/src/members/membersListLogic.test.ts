import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { shiftDays, toDateText } from "../shared/format";
import {
  afterAudienceChoice, audienceCategory, audienceCounts, audienceFrom, bulkWhatsApp, collatorFor, defaultSort, dueTodayFrom, exportColumns,
  exportFileName, filterRows, newMemberRequest, pageCount, pageRange, pageRows, pagingFor, pagingKey, prepareRows,
  rowMenuItems, rowMessageCategory, selectedMembers, selectionFor, selectionScope, shownPage, sortRows, wholePageSelected, withPage,
  type ListFilters, type MemberRow, type SortKey,
} from "./membersListLogic";
import type { Member, Package } from "./types";

// Mid-afternoon on 10 March 2025, local time.
const now = new Date(2025, 2, 10, 15, 30, 0, 0);
const today = toDateText(now);
const inDays = (n: number) => toDateText(shiftDays(now, n));

beforeAll(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(now);
  applyLanguage("en");
});
afterAll(() => vi.useRealTimers());

let serial = 0;
function member(fields: Partial<Member> = {}): Member {
  serial += 1;
  return {
    id: `m${serial}`, fullName: `Member ${serial}`, gender: "male", phoneNumber: `0100000${String(serial).padStart(4, "0")}`,
    subscriptionPrice: 500, subscriptionStartDate: inDays(-10), subscriptionEndDate: inDays(20), packageId: null,
    offerId: null, qrCode: null, qrCardFee: 0, vipStatus: 0, totalLoyaltyPoints: 0, paidAmount: 500, remainingAmount: 0,
    paymentStatus: "paid", photo: null, birthDate: null, goal: null, notes: null, discountAmount: 0,
    createdAt: now.getTime() - serial * 1000, sessionsTotal: 0, sessionsUsed: 0, blocked: 0, blockReason: null,
    frozenUntil: null, lastVisit: now.getTime(), visits30d: 0, totalVisits: 0,
    ...fields,
  };
}

const everyone: ListFilters = { audience: "all", dueToday: false, packageFilter: "all", gender: "all", search: "" };
const rowsOf = (members: Member[]) => prepareRows(members, 10);
const names = (rows: readonly MemberRow[]) => rows.map((row) => row.member.fullName);

describe("result list", () => {
  const list = [
    member({ fullName: "Ali Hassan", phoneNumber: "01011112222", qrCode: "MEM-000042", packageId: "p1", subscriptionEndDate: today }),
    member({ fullName: "Sara Nabil", gender: "female", phoneNumber: "01233334444", subscriptionEndDate: inDays(3) }),
    member({ fullName: "Omar Said", phoneNumber: "01155556666", packageId: "p2", subscriptionEndDate: inDays(-2) }),
    member({ fullName: "Mona Adel", gender: "female", phoneNumber: "01077778888", packageId: "p1", subscriptionEndDate: inDays(40) }),
  ];
  // Judged once the clock is set.
  let rows: MemberRow[] = [];
  beforeAll(() => {
    rows = rowsOf(list);
  });

  it.each<[string, Partial<ListFilters>, string[]]>([
    ["everybody", {}, ["Ali Hassan", "Sara Nabil", "Omar Said", "Mona Adel"]],
    ["the expiring audience", { audience: "expiring" }, ["Ali Hassan", "Sara Nabil"]],
    ["expiring and due today", { audience: "expiring", dueToday: true }, ["Ali Hassan"]],
    ["recently expired", { audience: "recently_expired" }, ["Omar Said"]],
    ["members without a package", { packageFilter: "none" }, ["Sara Nabil"]],
    ["one package", { packageFilter: "p1" }, ["Ali Hassan", "Mona Adel"]],
    ["women", { gender: "female" }, ["Sara Nabil", "Mona Adel"]],
    ["men on one package", { gender: "male", packageFilter: "p1" }, ["Ali Hassan"]],
    ["a card code in another letter case", { search: "mem-000042" }, ["Ali Hassan"]],
    ["digits with spaces around them", { search: "  3333 " }, ["Sara Nabil"]],
    ["a phone typed in Arabic digits", { search: "٠١١٥٥٥" }, ["Omar Said"]],
    ["a card number typed in Persian digits", { search: "۰۰۰۰۴۲" }, ["Ali Hassan"]],
    ["part of a name in any case", { search: "OMAR" }, ["Omar Said"]],
    ["blank search", { search: "   " }, ["Ali Hassan", "Sara Nabil", "Omar Said", "Mona Adel"]],
    ["nobody", { search: "zzz" }, []],
  ])("%s", (_, filters, expected) => {
    expect(names(filterRows(rows, { ...everyone, ...filters }, today))).toEqual(expected);
  });

  it("counts every audience once per read", () => {
    const counts = audienceCounts(rows);
    expect(counts).toMatchObject({ all: 4, active: 3, expiring: 2, recently_expired: 1, expired: 1 });
  });
});

describe("what a row shows", () => {
  it("shows a newcomer as new until the absence days have passed since joining, as the absent audience counts", () => {
    const fresh = member({ fullName: "Joined today", createdAt: now.getTime() - 3_600_000, lastVisit: null });
    const settled = member({ fullName: "Joined 11 days ago", createdAt: now.getTime() - 11 * 86_400_000, lastVisit: null });
    const regular = member({ fullName: "Comes often", visits30d: 8 });
    const [freshRow, settledRow, regularRow] = prepareRows([fresh, settled, regular], 10);
    expect(freshRow.commitment).toEqual({ label: "New", className: "chip-info" });
    expect(settledRow.commitment).toEqual({ label: "Dropped off", className: "chip-danger" });
    expect(regularRow.commitment.label).toBe("Regular");
    const absent = filterRows([freshRow, settledRow, regularRow], { ...everyone, audience: "absent" }, today);
    expect(names(absent)).toEqual(["Joined 11 days ago"]);
    // Both have no visit, yet only one is new at 10 days: the rows share a chip only when they share the answer.
    expect(prepareRows([fresh, settled], 14).map((row) => row.commitment.label)).toEqual(["New", "New"]);
  });

  it("shows a booked freeze as booked until its first day, in the list and in the export, while sharing chips", () => {
    const booked = { frozenFrom: inDays(2), frozenUntil: inDays(8), subscriptionEndDate: inDays(27) };
    const running = { frozenFrom: inDays(-1), frozenUntil: inDays(8), subscriptionEndDate: inDays(27) };
    const rows = prepareRows([member(booked), member(running), member(booked)], 10);
    expect(rows.map((row) => row.chip.label)).toEqual([
      "Freeze from Mar 12 to Mar 18", "❄️ Frozen until Mar 18", "Freeze from Mar 12 to Mar 18",
    ]);
    expect(names(filterRows(rows, { ...everyone, audience: "frozen" }, today))).toEqual([rows[1].member.fullName]);
    const status = exportColumns(new Map()).find((column) => column.header === "Status");
    expect(rows.map((row) => status?.value(row))).toEqual(rows.map((row) => row.chip.label));
  });
});

describe("order", () => {
  it("keeps the list's order among equals whatever the sort", () => {
    const list = [
      member({ fullName: "first", remainingAmount: 50, visits30d: 3, subscriptionEndDate: inDays(5) }),
      member({ fullName: "second", remainingAmount: 0, visits30d: 3, subscriptionEndDate: inDays(5) }),
      member({ fullName: "third", remainingAmount: 50, visits30d: 9, subscriptionEndDate: inDays(1) }),
      member({ fullName: "fourth", remainingAmount: 0, visits30d: 3, subscriptionEndDate: inDays(5) }),
    ];
    const rows = rowsOf(list);
    const order = (key: SortKey) => names(sortRows(rows, key));
    expect(order("debt")).toEqual(["first", "third", "second", "fourth"]);
    expect(order("visits")).toEqual(["third", "first", "second", "fourth"]);
    expect(order("ending")).toEqual(["third", "first", "second", "fourth"]);
    expect(order("newest")).toEqual(["first", "second", "third", "fourth"]);
    expect(names(rows)).toEqual(["first", "second", "third", "fourth"]);
  });

  it("sorts names by the language's collation, not by character codes", () => {
    const rows = rowsOf([member({ fullName: "Émile" }), member({ fullName: "bassem" }), member({ fullName: "Ali" }), member({ fullName: "Zeina" })]);
    expect(names(sortRows(rows, "name", collatorFor("en")))).toEqual(["Ali", "bassem", "Émile", "Zeina"]);
    const arabic = rowsOf([member({ fullName: "ياسر" }), member({ fullName: "أحمد" }), member({ fullName: "بسمة" })]);
    expect(names(sortRows(arabic, "name", collatorFor("ar")))).toEqual(["أحمد", "بسمة", "ياسر"]);
    expect(collatorFor("en")).toBe(collatorFor("en"));
  });

  it("opens the expiring audiences by end date and the others by registration", () => {
    expect(defaultSort("expiring")).toBe("ending");
    expect(defaultSort("recently_expired")).toBe("ending");
    expect(defaultSort("debts")).toBe("newest");
  });
});

describe("pages", () => {
  const rows = Array.from({ length: 41 }, (_, i) => i + 1);

  it("splits 41 results into three pages, the last holding the 41st alone", () => {
    expect(pageCount(41)).toBe(3);
    expect(pageRows(rows, 3)).toEqual([41]);
    expect(pageRows(rows, 2)).toHaveLength(20);
    expect(pageRange(3, 41)).toEqual({ first: 41, last: 41 });
    expect(pageRange(1, 41)).toEqual({ first: 1, last: 20 });
    expect(pageCount(0)).toBe(1);
    expect(pageCount(20)).toBe(1);
  });

  it("shows the last page when a reload leaves the page asked for beyond it", () => {
    expect(shownPage(3, 25)).toBe(2);
    expect(pageRows(rows.slice(0, 25), 3)).toEqual(rows.slice(20, 25));
  });

  it("goes back to page 1 when the order or a filter changes, and stays there when it changes back", () => {
    const start = { key: pagingKey(everyone, "newest"), page: 3 };
    const after = (...keys: string[]) => keys.reduce(pagingFor, start).page;
    expect(after(pagingKey(everyone, "newest"))).toBe(3);
    expect(after(pagingKey(everyone, "name"))).toBe(1);
    expect(after(pagingKey({ ...everyone, gender: "male" }, "newest"))).toBe(1);
    expect(after(pagingKey({ ...everyone, audience: "active" }, "newest"))).toBe(1);
    expect(after(pagingKey({ ...everyone, dueToday: true }, "newest"))).toBe(1);
    expect(after(pagingKey({ ...everyone, packageFilter: "none" }, "newest"))).toBe(1);
    // A search typed and cleared again.
    expect(after(pagingKey({ ...everyone, search: "a" }, "newest"), pagingKey(everyone, "newest"))).toBe(1);
  });
});

describe("selection", () => {
  it("is emptied by a change of audience or of the due-today restriction, kept through a search", () => {
    const selection = { scope: selectionScope("all", false), ids: new Set(["m1", "m2"]) };
    const after = (...scopes: string[]) => scopes.reduce(selectionFor, selection).ids;
    expect(after(selectionScope("all", false))).toEqual(new Set(["m1", "m2"]));
    expect(after(selectionScope("active", false)).size).toBe(0);
    // Going back to the first audience does not bring the old selection back.
    expect(after(selectionScope("active", false), selectionScope("all", false)).size).toBe(0);
    const expiring = { scope: selectionScope("expiring", true), ids: new Set(["m1"]) };
    expect(selectionFor(expiring, selectionScope("expiring", false)).ids.size).toBe(0);
  });

  it("counts the selected among the results in the expiring audiences and among everybody elsewhere", () => {
    const list = [member({ id: "a" }), member({ id: "b" }), member({ id: "c" })];
    const rows = rowsOf(list);
    const ids = new Set(["a", "c"]);
    expect(selectedMembers(ids, "all", rows.slice(0, 1), list).map((m) => m.id)).toEqual(["a", "c"]);
    expect(selectedMembers(ids, "expiring", rows.slice(0, 1), list).map((m) => m.id)).toEqual(["a"]);
  });

  it("ticks and clears a whole page", () => {
    const ids = withPage(new Set(["x"]), ["a", "b"], true);
    expect(ids).toEqual(new Set(["x", "a", "b"]));
    expect(wholePageSelected(ids, ["a", "b"])).toBe(true);
    expect(withPage(ids, ["a", "b"], false)).toEqual(new Set(["x"]));
    expect(wholePageSelected(new Set(), [])).toBe(false);
  });
});

describe("row menu", () => {
  const full = { edit: true, delete: true };
  it.each<[string, Partial<Member>, { edit: boolean; delete: boolean }, string[]]>([
    ["paid up and running", {}, full, ["profile", "freeze", "edit", "delete"]],
    ["owing", { remainingAmount: 100 }, full, ["profile", "collect", "freeze", "edit", "delete"]],
    ["expired and owing", { subscriptionEndDate: inDays(-1), remainingAmount: 100 }, full, ["profile", "collect", "edit", "delete"]],
    ["ending today", { subscriptionEndDate: today }, full, ["profile", "freeze", "edit", "delete"]],
    ["without edit or delete rights", { remainingAmount: 100 }, { edit: false, delete: false }, ["profile"]],
  ])("%s", (_, fields, may, items) => {
    expect(rowMenuItems(rowsOf([member(fields)])[0], may)).toEqual(items);
  });
});

describe("WhatsApp", () => {
  it.each<[string, Partial<Member>, string | undefined]>([
    ["expired, even with a balance", { subscriptionEndDate: inDays(-1), remainingAmount: 100 }, "expired"],
    ["3 days left", { subscriptionEndDate: inDays(3) }, "renewal"],
    ["7 days left, with a balance", { subscriptionEndDate: inDays(7), remainingAmount: 100 }, "renewal"],
    ["ending today", { subscriptionEndDate: today }, "renewal"],
    ["30 days left and a balance", { subscriptionEndDate: inDays(30), remainingAmount: 100 }, "debt"],
    ["30 days left and nothing due", { subscriptionEndDate: inDays(30) }, undefined],
  ])("a row's message to a member %s starts from %s", (_, fields, category) => {
    expect(rowMessageCategory(rowsOf([member(fields)])[0])).toBe(category);
  });

  it("starts an audience's message from the audience's category", () => {
    expect(audienceCategory("expiring")).toBe("renewal");
    expect(audienceCategory("recently_expired")).toBe("expired");
    expect(audienceCategory("all")).toBe("motivation");
  });

  // Five members ending this week, two of them with numbers WhatsApp cannot reach.
  const week = [
    member({ id: "w1", subscriptionEndDate: inDays(1), phoneNumber: "01011112222" }),
    member({ id: "w2", subscriptionEndDate: inDays(2), phoneNumber: "0101111" }),
    member({ id: "w3", subscriptionEndDate: inDays(3), phoneNumber: "+20 101 111 2222" }),
    member({ id: "w4", subscriptionEndDate: inDays(4), phoneNumber: "٠١٠١١١١٢٢٢٢" }),
    member({ id: "w5", subscriptionEndDate: inDays(5), phoneNumber: "010-1111-2222" }),
  ];
  const ids = (members: readonly Member[]) => members.map((m) => m.id);

  it("offers the expiring results with reachable numbers when nothing is selected, and counts the rest", () => {
    const results = filterRows(rowsOf(week), { ...everyone, audience: "expiring" }, today);
    const bulk = bulkWhatsApp("expiring", [], results);
    expect(ids(bulk.results?.targets ?? [])).toEqual(["w1", "w3", "w5"]);
    expect(bulk.results?.invalid).toBe(2);
  });

  it("writes to the reachable selected members in the expiring audiences, and shows no results bar then", () => {
    const rows = rowsOf(week);
    const bulk = bulkWhatsApp("recently_expired", [week[1], week[2]], rows);
    expect(bulk).toEqual({ selection: [week[2]], countsTargets: true, results: null });
    // A selection of bad numbers only leaves the button with nobody to write to.
    expect(bulkWhatsApp("expiring", [week[1], week[3]], rows).selection).toEqual([]);
  });

  it("has no results bar when no result can be reached", () => {
    expect(bulkWhatsApp("expiring", [], rowsOf([week[1], week[3]])).results).toBeNull();
    expect(bulkWhatsApp("expiring", [], []).results).toBeNull();
  });

  it("hands every selected member to the composer outside the expiring audiences, bad numbers too", () => {
    const bulk = bulkWhatsApp("debts", [week[0], week[1]], rowsOf(week));
    expect(bulk).toEqual({ selection: [week[0], week[1]], countsTargets: false, results: null });
    expect(bulkWhatsApp("all", [], rowsOf(week)).results).toBeNull();
  });
});

describe("address query", () => {
  const query = (text: string) => new URLSearchParams(text);

  it("reads the audience, anything unknown as everybody", () => {
    expect(audienceFrom(query("audience=debts"))).toBe("debts");
    expect(audienceFrom(query("audience=nonsense"))).toBe("all");
    expect(audienceFrom(query(""))).toBe("all");
    expect(dueTodayFrom(query("audience=expiring&due=today"), "expiring")).toBe(true);
    expect(dueTodayFrom(query("audience=active&due=today"), "active")).toBe(false);
  });

  it("changes the address on a chip only when the choice changes something", () => {
    expect(afterAudienceChoice(query("audience=debts"), "debts")).toBeNull();
    expect(afterAudienceChoice(query("audience=expiring&due=today"), "expiring")?.toString()).toBe("audience=expiring");
    expect(afterAudienceChoice(query("audience=debts&x=1"), "all")?.toString()).toBe("x=1");
    expect(afterAudienceChoice(query("audience=expiring&due=today"), "frozen")?.toString()).toBe("audience=frozen");
  });

  it("opens the form for new with a lead's details only alongside its id, and only for those who may add", () => {
    expect(newMemberRequest(query("new=1"), true)).toEqual({ prefill: null });
    expect(newMemberRequest(query("new=1&name=Ali"), true)).toEqual({ prefill: null });
    expect(newMemberRequest(query("new=1&lead=l7&name=Ali"), true)).toEqual({
      prefill: { leadId: "l7", fullName: "Ali", phone: "", notes: "" },
    });
    expect(newMemberRequest(query("new=1&lead=l7&name=Ali"), false)).toBeNull();
    expect(newMemberRequest(query("new="), true)).toBeNull();
  });
});

describe("export", () => {
  const packages = new Map<string, Package>([["p1", {
    id: "p1", name: "Monthly", price: 500, durationDays: 30, notes: null, createdAt: 0, active: 1, sessions: 0, maxFreezeDays: 0,
  }]]);

  it("holds exactly the shown results in the shown order, over every page", () => {
    const list = Array.from({ length: 45 }, (_, i) =>
      member({ fullName: `Name ${String(i).padStart(2, "0")}`, remainingAmount: i % 3 === 0 ? 0 : i, gender: i % 2 ? "female" : "male" }));
    const shown = sortRows(filterRows(rowsOf(list), { ...everyone, audience: "debts" }, today), "debt");
    const columns = exportColumns(packages);
    const table = shown.map((row) => columns.map((column) => column.value(row)));
    expect(table).toHaveLength(30);
    expect(table.map((cells) => cells[0])).toEqual(names(shown));
    expect(table.map((cells) => cells[9])).toEqual([...table.map((cells) => cells[9] as number)].sort((a, b) => b - a));
  });

  it("writes the columns in order with the package, status and code as shown", () => {
    const columns = exportColumns(packages);
    expect(columns.map((column) => column.header)).toEqual([
      "Name", "Mobile", "Gender", "Package", "From", "To", "Status", "Price", "Paid", "Remaining", "Visits (30 days)", "Code",
    ]);
    const values = (fields: Partial<Member>) => columns.map((column) => column.value(rowsOf([member(fields)])[0]));
    expect(values({
      fullName: "Ali", phoneNumber: "0101", gender: "male", packageId: "p1", subscriptionStartDate: "2025-03-01",
      subscriptionEndDate: "2025-03-31", subscriptionPrice: 500, paidAmount: 300, remainingAmount: 200, visits30d: 4, qrCode: "MEM-000001",
    })).toEqual(["Ali", "0101", "Male", "Monthly", "2025-03-01", "2025-03-31", "21 days left", 500, 300, 200, 4, "MEM-000001"]);
    const [, , gender, pkg, , , , , , , visits, code] = values({ gender: "female", packageId: null, visits30d: undefined as unknown as number });
    expect([gender, pkg, visits, code]).toEqual(["Female", "Custom", 0, ""]);
    expect(values({ packageId: "gone" })[3]).toBe("");
  });

  it("names the file by the UTC date", () => {
    expect(exportFileName(new Date(Date.UTC(2025, 11, 31, 23, 30)))).toBe("members-2025-12-31");
    applyLanguage("ar");
    expect(exportFileName(new Date(Date.UTC(2025, 0, 2)))).toBe("الأعضاء-2025-01-02");
    applyLanguage("en");
  });
});

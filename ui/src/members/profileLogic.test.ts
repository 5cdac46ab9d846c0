import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { shiftDays, toDateText } from "../shared/format";
import {
  attendanceGrid, blockBanner, blockRequest, cardChatText, cardFileName, cardTexts, closingMessage, freezeLabel, measurementSummary,
  monthAttendance, monthlyReportDocument, paymentKindLabel, profileActions, sessionBar, type Can, type ReportInput,
} from "./profileLogic";
import type { Member } from "./types";

// New York is behind UTC, so a late-evening visit there falls on the next UTC day: the
// grid and the report must still count it on the evening's own day.
const savedZone = process.env.TZ;
// Mid-afternoon on 16 February 2026, local time: a 28-day month.
let now: Date;

beforeAll(() => {
  process.env.TZ = "America/New_York";
  now = new Date(2026, 1, 16, 15, 0, 0, 0);
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(now);
  applyLanguage("en");
});
afterAll(() => {
  vi.useRealTimers();
  process.env.TZ = savedZone;
});

const at = (day: number, hour: number, minute = 0) => new Date(2026, 1, day, hour, minute).getTime();

const member = (over: Partial<Member> = {}): Member => ({
  id: "1760000000000", fullName: "Karim Fathy", gender: "male", phoneNumber: "01012345678",
  subscriptionPrice: 500, subscriptionStartDate: toDateText(shiftDays(now, -10)),
  subscriptionEndDate: toDateText(shiftDays(now, 20)), packageId: null, offerId: null, qrCode: "MEM-000001",
  qrCardFee: 0, vipStatus: 0, totalLoyaltyPoints: 0, paidAmount: 500, remainingAmount: 0, paymentStatus: "paid",
  photo: null, birthDate: null, goal: null, notes: null, discountAmount: 0, createdAt: 0, sessionsTotal: 0,
  sessionsUsed: 0, blocked: 0, blockReason: null, frozenUntil: null, lastVisit: null, visits30d: 0, totalVisits: 0,
  ...over,
});

describe("attendance grid", () => {
  it("holds the 70 local days ending today and marks a late-evening visit on its own day", () => {
    const lateEvening = at(13, 23, 30);
    expect(new Date(lateEvening).getUTCDate()).toBe(14); // the zone really is behind UTC
    const days = attendanceGrid([lateEvening, at(16, 8), at(16, 9)], now);
    expect(days).toHaveLength(70);
    expect(days[0].date).toBe(toDateText(shiftDays(now, -69)));
    expect(days[69]).toEqual({ date: "2026-02-16", marked: true });
    expect(days.filter((day) => day.marked).map((day) => day.date)).toEqual(["2026-02-13", "2026-02-16"]);
  });

  it("leaves out visits older than ten weeks", () => {
    const days = attendanceGrid([shiftDays(now, -70).getTime()], now);
    expect(days.some((day) => day.marked)).toBe(false);
  });
});

describe("session bar", () => {
  it.each([
    [50, 45, 40, 40],
    [50, 10, 40, 10],
    [10, 3, 10, 3],
    [5, 8, 5, 5],
    [0, 0, 0, 0],
  ])("%i sessions with %i used: %i segments, %i muted", (total, used, segments, muted) => {
    expect(sessionBar(total, used)).toEqual({ segments, muted });
  });
});

describe("actions offered", () => {
  const all: Can = () => true;
  const viewerOnly: Can = (resource, action) => resource === "members" && action === "view";
  const desk: Can = (resource, action) => !(resource === "members" && action === "edit");

  it("an ended subscription can be renewed and messaged but not checked in or frozen", () => {
    const actions = profileActions(member({ subscriptionEndDate: toDateText(shiftDays(now, -1)) }), all);
    expect(actions).toMatchObject({ checkin: false, freeze: false, renew: true, edit: true, more: true, block: true, whatsapp: true });
  });

  it("a subscription ending today still checks in and freezes", () => {
    const actions = profileActions(member({ subscriptionEndDate: toDateText(now) }), all);
    expect(actions).toMatchObject({ checkin: true, freeze: true });
  });

  it("without the right to edit members only the check-in stays", () => {
    const owing = member({ remainingAmount: 200, sessionsTotal: 10, sessionsUsed: 2 });
    expect(profileActions(owing, desk)).toEqual({
      whatsapp: true, checkin: true, renew: false, collect: false, freeze: false, edit: false, more: false, block: false, sessions: false,
    });
    expect(profileActions(owing, viewerOnly)).toMatchObject({ checkin: false, whatsapp: false });
  });

  it("collecting needs a balance and the session buttons need a pack", () => {
    expect(profileActions(member(), all)).toMatchObject({ collect: false, sessions: false });
    expect(profileActions(member({ remainingAmount: 1, sessionsTotal: 8 }), all)).toMatchObject({ collect: true, sessions: true });
  });
});

describe("block", () => {
  it.each([
    ["a cancelled prompt sends nothing", false, null, null],
    ["an empty reason stores none", false, "   ", { blocked: true, reason: null }],
    ["a reason is kept without its spaces", false, "  unpaid fees ", { blocked: true, reason: "unpaid fees" }],
    ["lifting ignores any answer", true, "anything", { blocked: false, reason: null }],
  ])("%s", (_name, blocked, answer, expected) => {
    expect(blockRequest(blocked, answer)).toEqual(expected);
  });

  it("names the reason in the banner only when one is stored", () => {
    expect(blockBanner(null)).toBe("⛔ This member is blocked from entry");
    expect(blockBanner("")).toBe("⛔ This member is blocked from entry");
    expect(blockBanner("unpaid fees")).toBe("⛔ This member is blocked from entry — Reason: unpaid fees");
  });
});

describe("labels", () => {
  it("a running freeze reads the same in English and with its article in Arabic", () => {
    expect([freezeLabel(true), freezeLabel(false)]).toEqual(["Freeze", "Freeze"]);
    applyLanguage("ar");
    try {
      expect([freezeLabel(true), freezeLabel(false)]).toEqual(["التجميد", "تجميد"]);
    } finally {
      applyLanguage("en");
    }
  });

  it("an unknown payment kind shows as stored", () => {
    expect(paymentKindLabel("membership_fee")).toBe("membership_fee");
  });
});

describe("month of visits", () => {
  it("counts distinct local days of this month only", () => {
    const visits = [at(1, 0, 10), at(1, 18), at(13, 23, 30), new Date(2026, 0, 31, 23, 59).getTime(), new Date(2026, 2, 1, 9).getTime()];
    const month = monthAttendance(visits, now);
    expect(month.daysInMonth).toBe(28);
    expect([...month.attended].sort((a, b) => a - b)).toEqual([1, 13]);
  });

  it.each([
    [12, "A great month!"],
    [11, "A good start"],
    [6, "A good start"],
    [5, "We missed you"],
    [0, "We missed you"],
  ])("%i attended days close with \"%s\"", (days, opening) => {
    expect(closingMessage(days).startsWith(opening)).toBe(true);
  });
});

describe("measurements of the report", () => {
  it("a single reading prints its values without a change", () => {
    const summary = measurementSummary([{ weightKg: 82, waistCm: 90, recordedAt: at(2, 10) }]);
    expect(summary?.lines).toEqual([
      { label: "Weight", value: "82 kg", change: "—" },
      { label: "Waist", value: "90 cm", change: "—" },
    ]);
  });

  it("changes run from the first reading to the last, whatever the order received", () => {
    const summary = measurementSummary([
      { weightKg: 80.5, bodyFatPct: 20.25, armsCm: 36, recordedAt: at(10, 10) },
      { weightKg: 82, bodyFatPct: 20, chestCm: 100, recordedAt: at(2, 10) },
    ]);
    expect(summary?.lines).toEqual([
      { label: "Weight", value: "80.5 kg", change: "-1.5 kg" },
      { label: "Body fat", value: "20.25 %", change: "+0.3 %" },
      // The first reading had no arm measure, and the last has no chest.
      { label: "Arm", value: "36 cm", change: "—" },
    ]);
    expect(summary?.latestAt).toBe(at(10, 10));
  });

  it("no reading, no table", () => {
    expect(measurementSummary([])).toBeNull();
  });
});

describe("monthly report document", () => {
  const input = (over: Partial<ReportInput> = {}): ReportInput => ({
    member: { fullName: "Sara <b>Ali</b> & Co", subscriptionEndDate: "2026-03-10", totalVisits: 31 },
    clubName: "Iron \"Gym\"",
    logo: "http://127.0.0.1:8080/logo.png?a=1&b=\"x\"",
    primary: "#123abc",
    packageName: "Monthly <VIP>",
    visits: [at(1, 9), at(2, 9)],
    achievements: null,
    progress: [],
    now,
    ...over,
  });

  it("prints every name as text and quotes the logo address", () => {
    const report = monthlyReportDocument(input());
    expect(report.title).toBe("Sara <b>Ali</b> & Co monthly report 2026-02");
    expect(report.body).toContain("Sara &lt;b&gt;Ali&lt;/b&gt; &amp; Co");
    expect(report.body).not.toContain("<b>Ali");
    expect(report.body).toContain("Iron &quot;Gym&quot; • Monthly &lt;VIP&gt; • Subscription valid until Mar 10, 2026");
    expect(report.body).toContain('<img src="http://127.0.0.1:8080/logo.png?a=1&amp;b=&quot;x&quot;" alt="">');
  });

  it("takes the brand colour only as #rrggbb", () => {
    expect(monthlyReportDocument(input()).css).toBe(":root{--brand:#123abc;}");
    for (const primary of ["red;}body{display:none", "#12345", "url(x)", ""]) {
      const report = monthlyReportDocument(input({ primary }));
      expect(report.css).toBe(":root{--brand:#f5b82e;}");
      expect(report.body).not.toContain(primary || "background:;");
    }
  });

  it("draws one box per day of the month and marks the attended ones", () => {
    const report = monthlyReportDocument(input());
    expect(report.body.match(/class="day num"/g)).toHaveLength(28);
    expect(report.body.match(/background:#123abc;color:#111;font-weight:700;/g)).toHaveLength(2);
    expect(report.body).toContain("Report for February — Sara");
  });

  it("falls back to the member's visits without achievements and lists earned badges only", () => {
    const plain = monthlyReportDocument(input());
    expect(plain.body).toContain("<b class=\"num\">31</b>Your total visits");
    expect(plain.body).not.toContain("Your achievements");
    expect(plain.body).not.toContain("Measurements");

    const rich = monthlyReportDocument(input({
      achievements: {
        totalVisits: 40, streakWeeks: 3, bestStreak: 5,
        badges: [{ title: "First <visit>", earned: true }, { title: "Hidden", earned: false }],
      },
      progress: [{ weightKg: 80, recordedAt: at(3, 9) }],
    }));
    expect(rich.body).toContain("<b class=\"num\">40</b>Your total visits");
    expect(rich.body).toContain("<b class=\"num\">3</b>Week streak");
    expect(rich.body).toContain("First &lt;visit&gt;");
    expect(rich.body).not.toContain("Hidden");
    expect(rich.body).toContain("Latest reading (Feb 3, 2026)");
  });
});

describe("digital card", () => {
  const base = { clubName: "Kestrum", primary: "#10b981", font: "Cairo, sans-serif" };

  it("lays out the package line only when there is a package, and the code left to right", () => {
    const withPackage = cardTexts({ ...base, member: member(), packageName: "Gold" });
    expect(withPackage.map((line) => [line.text, line.y])).toEqual([
      ["Kestrum", 92], ["Membership card", 128], ["Karim Fathy", 260], ["Gold", 305],
      [`Valid until \u2066${member().subscriptionEndDate}\u2069`, 345], ["MEM-000001", 400],
    ]);
    expect(withPackage[5]).toMatchObject({ direction: "ltr", fill: "#10b981", font: "600 34px Cairo, sans-serif" });
    const plain = cardTexts({ ...base, member: member({ qrCode: null }), packageName: null });
    expect(plain.map((line) => line.text)).not.toContain("Gold");
    expect(plain[plain.length - 1].text).toBe("");
  });

  // 16 February: a freeze booked for the 18th to the 24th, one running since the 14th, none.
  it.each<[string, Partial<Member>, string | null]>([
    ["booked for later", { frozenFrom: "2026-02-18", frozenUntil: "2026-02-24" }, "Freeze from Feb 18 to Feb 24"],
    ["running", { frozenFrom: "2026-02-14", frozenUntil: "2026-02-24" }, "❄️ Frozen until Feb 24"],
    ["ended", { frozenFrom: "2026-02-01", frozenUntil: "2026-02-15" }, null],
    ["none", { frozenFrom: null, frozenUntil: null }, null],
  ])("writes a freeze %s under the code as it stands", (_, freeze, text) => {
    const lines = cardTexts({ ...base, member: member(freeze), packageName: null });
    const last = lines[lines.length - 1];
    if (text === null) {
      expect(last.text).toBe("MEM-000001");
    } else {
      expect(last).toMatchObject({ text, y: 445, font: "400 24px Cairo, sans-serif" });
    }
  });

  it.each([
    ["MEM-000001", "1760000000000", "card-MEM-000001.png"],
    [null, "1760000000000", "card-1760000000000.png"],
    ["../../etc/x", "1", "card-etcx.png"],
  ])("code %s names the file", (qrCode, id, expected) => {
    expect(cardFileName({ qrCode, id })).toBe(expected);
  });

  it("greets the member by first name in the chat the card is pasted into", () => {
    expect(cardChatText({ fullName: "  Karim Fathy Ali" }, "Kestrum")).toBe(
      "Hi Karim 👋\nThis is your membership card at *Kestrum* — save it on your phone and use it at the kiosk 📲",
    );
    applyLanguage("ar");
    try {
      expect(cardChatText({ fullName: "كريم فتحي" }, "كيستروم")).toBe(
        "أهلاً يا كريم 👋\nده كارت عضويتك في *كيستروم* — احفظه على موبايلك وادخل بيه من الكشك 📲",
      );
    } finally {
      applyLanguage("en");
    }
  });
});

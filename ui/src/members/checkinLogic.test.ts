import { beforeEach, describe, expect, it, vi } from "vitest";
import { CommandError } from "../lib/commands";
import { applyLanguage } from "../lib/i18n";
import {
  announceOutcome, cleanScannedCode, faceCheckIn, isRepeatScan, lookupAndCheckIn, lookupCode, memberForFace, offersRenewal,
  offersRetry, outcomeDetail, outcomeToast, packageLabel, readFaceSwitch, rememberScan, speak, stationFaceCheckIn,
  stationSpeech, writeFaceSwitch, type CheckinResult, type Invoke, type ScanOutcome, type SoundHost,
} from "./checkinLogic";
import type { Member, Package } from "./types";

const member = (over: Partial<Member> = {}): Member => ({
  id: "m-1", fullName: "Omar Said Ali", gender: "male", phoneNumber: "01012345678", subscriptionPrice: 500,
  subscriptionStartDate: "2020-01-01", subscriptionEndDate: "2999-12-31", packageId: null, offerId: null,
  qrCode: "MEM-000042", qrCardFee: 0, vipStatus: 0, totalLoyaltyPoints: 0, paidAmount: 500, remainingAmount: 0,
  paymentStatus: "paid", photo: null, birthDate: null, goal: null, notes: null, discountAmount: 0, createdAt: 0,
  sessionsTotal: 0, sessionsUsed: 0, blocked: 0, blockReason: null, frozenUntil: null, lastVisit: null,
  visits30d: 0, totalVisits: 0, ...over,
});

const result = (over: Partial<CheckinResult> = {}): CheckinResult => ({
  duplicate: false, unfrozen: false, sessionsLeft: null, totalVisits: 1, visitsThisMonth: 1, lastVisit: null,
  streakWeeks: 0, newBadges: [], challenge: null, ...over,
});

/** A back end that knows members by code and answers log_checkin as told. */
function fakeBackEnd(byCode: Record<string, Member>, checkin: () => CheckinResult | Promise<never>) {
  const calls: Array<[string, Record<string, unknown>]> = [];
  const invoke = (async (name: string, args: Record<string, unknown>) => {
    calls.push([name, args]);
    if (name === "get_member_by_qr") return byCode[String(args.code)] ?? null;
    if (name === "log_checkin") return checkin();
    throw new Error("unexpected " + name);
  }) as Invoke;
  return { invoke, calls };
}

const refusal = (text: string, message = text) => () => Promise.reject(new CommandError(message, text));

beforeEach(() => applyLanguage("en"));

describe("cleanScannedCode", () => {
  it.each([
    ["  MEM-000042\r\n", "MEM-000042"],
    ["\u200BMEM-\u0007000042\uFEFF", "MEM-000042"],
    ['{"id":"MEM-000007","code":"X"}', "MEM-000007"],
    ['{"id":null,"code":" mem-1 "}', "mem-1"],
    ['{"memberId":42}', "42"],
    ['{"id":{"nested":1}}', '{"id":{"nested":1}}'],
    ["{not json}", "{not json}"],
    ["https://club.example/m/MEM-000042/", "MEM-000042"],
    ["C:\\cards\\MEM-000009", "MEM-000009"],
    ['{"id":"https://club.example/c/MEM-000003"}', "MEM-000003"],
    ["///", "///"],
    ["", ""],
    ["MEM-٠٠٠٠٤٢", "MEM-000042"],
    [" ۰۱۱۵۵۵۴۴۳۳۲ ", "01155544332"],
  ])("%j gives %j", (raw, cleaned) => {
    expect(cleanScannedCode(raw)).toBe(cleaned);
  });

  it("survives input that is not text", () => {
    expect(cleanScannedCode(null)).toBe("");
    expect(cleanScannedCode(undefined)).toBe("");
  });
});

it.each([
  ["42", "MEM-000042"],
  ["123456", "MEM-123456"],
  ["01012345678", "01012345678"],
  ["mem-000042", "MEM-000042"],
])("lookupCode(%j) is %j", (typed, code) => {
  expect(lookupCode(typed)).toBe(code);
});

describe("lookupAndCheckIn", () => {
  it("tries MEM-000042 first, then 42 as typed, and records the visit by barcode", async () => {
    const omar = member();
    const { invoke, calls } = fakeBackEnd({ "42": omar }, () => result({ sessionsLeft: 3 }));
    const outcome = await lookupAndCheckIn("42", { invoke });
    expect(calls).toEqual([
      ["get_member_by_qr", { code: "MEM-000042" }],
      ["get_member_by_qr", { code: "42" }],
      ["log_checkin", { memberId: "m-1", method: "barcode" }],
    ]);
    expect(outcome).toMatchObject({ kind: "recorded", member: omar, detail: "" });
    expect(outcome.info?.sessionsLeft).toBe(3);
  });

  it("looks a lower-case card code up once, in upper case; a second lookup only when the code changed", async () => {
    const found = fakeBackEnd({ "MEM-000042": member() }, () => result({ duplicate: true }));
    expect((await lookupAndCheckIn("mem-000042", { invoke: found.invoke })).kind).toBe("duplicate");
    expect(found.calls[0]).toEqual(["get_member_by_qr", { code: "MEM-000042" }]);

    const missing = fakeBackEnd({}, () => result());
    expect((await lookupAndCheckIn("MEM-999999", { invoke: missing.invoke })).kind).toBe("notFound");
    expect(missing.calls).toHaveLength(1);
  });

  it("refuses an ended subscription without calling log_checkin", async () => {
    const { invoke, calls } = fakeBackEnd({ "MEM-000042": member({ subscriptionEndDate: "2001-01-01" }) }, () => result());
    const outcome = await lookupAndCheckIn("42", { invoke });
    expect(outcome.kind).toBe("expired");
    expect(calls.map(([name]) => name)).not.toContain("log_checkin");
  });

  it.each([
    ["BLOCKED:Unpaid fees", "blocked", "Unpaid fees"],
    ["BLOCKED:", "blocked", ""],
    ["NO_SESSIONS", "noSessions", ""],
    ["PERMISSION_DENIED:checkin:create", "error", "No permission (worded)"],
    ["Member not found", "error", ""],
  ])("turns the refusal %j into %s, keeping the member", async (text, kind, detail) => {
    const omar = member();
    const { invoke } = fakeBackEnd(
      { "MEM-000042": omar },
      refusal(text, text.startsWith("PERMISSION") ? "No permission (worded)" : text),
    );
    expect(await lookupAndCheckIn("42", { invoke })).toEqual({ kind, member: omar, info: null, detail });
  });

  it("never throws: a failing lookup or a bare rejection is an error outcome", async () => {
    const broken = (async () => {
      throw "database is locked";
    }) as Invoke;
    expect(await lookupAndCheckIn("42", { invoke: broken })).toEqual({ kind: "error", member: null, info: null, detail: "" });
  });
});

describe("what the desk reads", () => {
  const omar = member();
  const outcome = (kind: ScanOutcome["kind"], info: CheckinResult | null = null, detail = ""): ScanOutcome =>
    ({ kind, member: omar, info, detail });

  it.each([
    [outcome("recorded", result({ sessionsLeft: 4, unfrozen: true })), "Sessions left: 4 • Freeze ended"],
    [outcome("recorded", result({ sessionsLeft: 0 })), "Sessions left: 0"],
    [outcome("recorded", result()), ""],
    [outcome("duplicate", result({ duplicate: true })), "This member has already checked in."],
    [outcome("expired"), "The member needs to renew before checking in."],
    [outcome("noSessions"), "The member needs to renew before checking in."],
    [outcome("blocked", null, "Unpaid fees"), "Unpaid fees — Check with management before letting them in."],
    [outcome("blocked"), "Check with management before letting them in."],
    [outcome("notFound"), "Check the code or mobile number and try again."],
    [outcome("error"), "Try checking in again."],
    [outcome("error", null, "No permission"), "No permission"],
  ])("detail line %#", (scan, line) => {
    expect(outcomeDetail(scan)).toBe(line);
  });

  it("shows the previous visit's time on a duplicate", () => {
    const at = new Date(2025, 0, 5, 18, 7).getTime();
    expect(outcomeDetail(outcome("duplicate", result({ duplicate: true, lastVisit: at })))).toBe("Last check-in at 06:07 PM");
  });

  it("adds milestones to the toast of a recorded visit only: every 25th visit, a streak, new badges", () => {
    const fiftieth = result({ totalVisits: 50, streakWeeks: 3, newBadges: [{ title: "Regular", emoji: "🔥" }] });
    expect(outcomeToast(outcome("recorded", fiftieth))).toEqual({
      title: "Check-in recorded",
      description: "Omar Said Ali • Visit #50 • 3 weeks in a row • New achievement: Regular",
      variant: "default",
    });
    expect(outcomeToast(outcome("recorded", result({ totalVisits: 51, streakWeeks: 1 }))).description).toBe("Omar Said Ali");
    expect(outcomeToast(outcome("duplicate", { ...fiftieth, duplicate: true })).description).toBe(
      "Omar Said Ali • This member has already checked in.",
    );
    expect(outcomeToast({ kind: "notFound", member: null, info: null, detail: "" })).toEqual({
      title: "Member not found",
      description: "Check the code or mobile number and try again.",
      variant: "destructive",
    });
  });

  it("offers renewal, retry and the package name when they apply", () => {
    expect(offersRenewal("expired", true)).toBe(true);
    expect(offersRenewal("noSessions", false)).toBe(false);
    expect(offersRenewal("blocked", true)).toBe(false);
    expect(offersRetry(outcome("error"))).toBe(true);
    expect(offersRetry(outcome("error", null, "No permission"))).toBe(false);
    const packages = new Map<string, Package>([["p1", { id: "p1", name: "Gold" } as Package]]);
    expect(packageLabel(member({ packageId: "p1" }), packages)).toBe("Gold");
    expect(packageLabel(member({ packageId: "gone" }), packages)).toBe("—");
    expect(packageLabel(member(), packages)).toBe("Live subscription");
  });
});

describe("repeat guard", () => {
  const recorded: ScanOutcome = { kind: "recorded", member: member(), info: result(), detail: "" };
  const refused: ScanOutcome = { kind: "blocked", member: member(), info: null, detail: "" };

  it("drops the same card within 1.5 s of letting the member in, and only then", () => {
    const last = rememberScan(null, recorded, "mem-000042", 10_000);
    expect(isRepeatScan(last, "MEM-000042", 11_499)).toBe(true);
    expect(isRepeatScan(last, "MEM-000042", 12_000)).toBe(false);
    expect(isRepeatScan(last, "MEM-000043", 10_100)).toBe(false);
  });

  it("lets a refused card be read again at once", () => {
    expect(rememberScan(null, refused, "MEM-000042", 10_000)).toBeNull();
    const earlier = { code: "MEM-000001", at: 5 };
    expect(rememberScan(earlier, refused, "MEM-000042", 10_000)).toBe(earlier);
  });
});

/** A host that records what would have been heard. */
function fakeHost(voices: Array<{ lang: string; name: string }> = []) {
  const heard: { tones: number[]; closed: number; spoken: Array<{ text: string; lang: string; voice?: string }>; cancelled: number } =
    { tones: [], closed: 0, spoken: [], cancelled: 0 };
  class FakeContext {
    currentTime = 0;
    destination = {};
    createGain() {
      return { gain: { setValueAtTime: vi.fn(), exponentialRampToValueAtTime: vi.fn() }, connect: vi.fn() };
    }
    createOscillator() {
      const oscillator = {
        frequency: { value: 0 },
        onended: null as null | (() => void),
        connect: vi.fn(),
        start: vi.fn(),
        stop: () => {
          heard.tones.push(oscillator.frequency.value);
          oscillator.onended?.();
        },
      };
      return oscillator;
    }
    close() {
      heard.closed += 1;
      return Promise.resolve();
    }
  }
  class FakeUtterance {
    lang = "";
    voice?: { name: string };
    constructor(public text: string) {}
  }
  const host = {
    AudioContext: FakeContext,
    SpeechSynthesisUtterance: FakeUtterance,
    speechSynthesis: {
      cancel: () => {
        heard.cancelled += 1;
      },
      getVoices: () => voices,
      speak: (u: FakeUtterance) => heard.spoken.push({ text: u.text, lang: u.lang, voice: u.voice?.name }),
    },
  } as unknown as SoundHost;
  return { host, heard };
}

describe("tone and speech", () => {
  it("beeps high, middle or low by outcome, closes each audio context, and speaks the title", () => {
    const { host, heard } = fakeHost([{ lang: "ar-EG", name: "Salma" }, { lang: "en-GB", name: "Daniel" }]);
    announceOutcome("recorded", true, host);
    announceOutcome("duplicate", true, host);
    announceOutcome("notFound", true, host);
    expect(heard.tones).toEqual([880, 480, 220]);
    expect(heard.closed).toBe(3);
    expect(heard.spoken.at(-1)).toEqual({ text: "Member not found", lang: "en-US", voice: "Daniel" });
    expect(heard.cancelled).toBeGreaterThanOrEqual(3);
  });

  it("speaks Arabic with an Arabic voice when the interface is Arabic", () => {
    applyLanguage("ar");
    const { host, heard } = fakeHost([{ lang: "en-US", name: "Daniel" }, { lang: "ar-SA", name: "Maged" }]);
    speak("أهلاً", stationSpeech(), host);
    expect(heard.spoken).toEqual([{ text: "أهلاً", lang: "ar-SA", voice: "Maged" }]);
  });

  it("is silent with the sound off, and quiet where the browser has no audio or its audio fails", () => {
    const { host, heard } = fakeHost();
    announceOutcome("recorded", false, host);
    expect(heard).toMatchObject({ tones: [], spoken: [] });
    expect(() => announceOutcome("recorded", true, {})).not.toThrow();
    const failing = {
      AudioContext: class {
        constructor() {
          throw new Error("no audio device");
        }
      },
      speechSynthesis: { cancel: () => { throw new Error("busy"); } },
      SpeechSynthesisUtterance: class {},
    } as unknown as SoundHost;
    expect(() => announceOutcome("error", true, failing)).not.toThrow();
  });
});

describe("face check-in", () => {
  it("greets by first name and toasts sessions left; a duplicate says so", async () => {
    const recorded = fakeBackEnd({}, () => result({ sessionsLeft: 2 }));
    const answer = await faceCheckIn("m-1", "Omar Said Ali", recorded.invoke);
    expect(recorded.calls).toEqual([["log_checkin", { memberId: "m-1", method: "face" }]]);
    expect(answer).toEqual({
      ok: true,
      spoken: "Welcome Omar",
      toast: { title: "✅ Checked in by face: Omar Said Ali", description: "2 sessions left", variant: "default" },
    });
    const again = await faceCheckIn("m-1", "Omar Said Ali", fakeBackEnd({}, () => result({ duplicate: true })).invoke);
    expect(again.spoken).toBe("Omar, you're already checked in");
    expect(again.toast).toMatchObject({ title: "Omar Said Ali is already checked in", description: "" });
  });

  it("sends a refused face to reception with the worded reason", async () => {
    const blocked = fakeBackEnd({}, refusal("BLOCKED:Unpaid", "⛔ This member is blocked from entry — Reason: Unpaid"));
    expect(await faceCheckIn("m-1", "Omar Said Ali", blocked.invoke)).toEqual({
      ok: false,
      spoken: "Sorry Omar, please see reception",
      toast: { title: "Omar Said Ali: ⛔ This member is blocked from entry — Reason: Unpaid", description: "", variant: "destructive" },
    });
  });

  it("tests the end date at the station: an ended subscription records nothing and goes to reception", async () => {
    const backEnd = fakeBackEnd({}, () => result());
    const ended = await stationFaceCheckIn(member({ subscriptionEndDate: "2001-01-31" }), backEnd.invoke);
    expect(backEnd.calls).toEqual([]);
    expect(ended).toEqual({
      ok: false,
      spoken: "Sorry Omar, please see reception",
      toast: { title: "Omar Said Ali: Subscription expired", description: "", variant: "destructive" },
    });
    expect((await stationFaceCheckIn(member(), backEnd.invoke)).ok).toBe(true);
    expect(backEnd.calls).toEqual([["log_checkin", { memberId: "m-1", method: "face" }]]);
  });

  it("takes a recognised member from the loaded list, else from one read of the list without its photos", async () => {
    const known = new Map([["m-1", member()]]);
    const reads: Array<[string, Record<string, unknown>]> = [];
    const listed = [member({ id: "m-7", fullName: "Mona Adel" }), member({ id: "m-9", fullName: "Hala Samy" })];
    const invoke = (async (name: string, args: Record<string, unknown>) => {
      reads.push([name, args]);
      return listed;
    }) as Invoke;

    expect(await memberForFace("m-1", known, invoke)).toBe(known.get("m-1"));
    expect(reads).toEqual([]);
    expect((await memberForFace("m-9", known, invoke))?.fullName).toBe("Hala Samy");
    expect(await memberForFace("m-404", known, invoke)).toBeNull();
    // Every photo of a big club is about a gigabyte: the read must ask for none.
    expect(reads).toEqual([
      ["get_members", { withPhotos: false }],
      ["get_members", { withPhotos: false }],
    ]);
  });

  it("keeps the face switch in storage as 1 or 0 and treats anything else, or a broken storage, as off", () => {
    const store = new Map<string, string>();
    const storage = { getItem: (k: string) => store.get(k) ?? null, setItem: (k: string, v: string) => void store.set(k, v) };
    writeFaceSwitch(storage, true);
    expect(store.get("checkin_face")).toBe("1");
    expect(readFaceSwitch(storage)).toBe(true);
    store.set("checkin_face", "true");
    expect(readFaceSwitch(storage)).toBe(false);
    const broken = { getItem: () => { throw new Error("denied"); }, setItem: () => { throw new Error("full"); } };
    expect(readFaceSwitch(broken)).toBe(false);
    expect(() => writeFaceSwitch(broken, true)).not.toThrow();
  });
});

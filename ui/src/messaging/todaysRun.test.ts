import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import type { AutoSendResult, TodaysGroup } from "./types";

const autoSend = vi.fn();
vi.mock("./autoSend", () => ({ autoSendTodaysMessages: (...args: unknown[]) => autoSend(...args) }));
const toast = vi.fn();
vi.mock("../shared/toast", () => ({ toast: (...args: unknown[]) => toast(...args) }));

const { runExclusive } = await import("./autoRun");
const { dailyRunKey, sendTodaysAutomatically, toastDailyOutcome } = await import("./todaysRun");
const { testMember } = await import("./testMember");

const wa = { countryCode: "20", mode: "app", zarvoName: "", zarvoPhone: "", referralDays: "7", seasonHours: "", openingHours: "" };
const ana = testMember("ana", "2025-03-12");
const bob = testMember("bob", "2025-03-12");
// As the brief had it before the fresh read: nobody messaged yet.
const groups: TodaysGroup[] = [{
  key: "ending", title: "", hint: "", icon: "", color: "", category: "renewal", members: [ana, bob], pending: [ana, bob],
}];

function briefReading(...answers: Array<ReadonlySet<string> | null>) {
  const refresh = vi.fn(async () => (answers.length > 1 ? answers.shift()! : answers[0]));
  return { groups, refresh };
}

beforeAll(() => applyLanguage("en"));

afterEach(() => {
  autoSend.mockReset();
  toast.mockReset();
});

describe("sending today's messages automatically", () => {
  it("sends only to members still pending in a list read just before, marking the day first", async () => {
    const order: string[] = [];
    autoSend.mockImplementation(async (sentGroups: TodaysGroup[]) => {
      order.push("send");
      return { sent: sentGroups[0].pending.length, failed: 0, lastErr: "" } satisfies AutoSendResult;
    });
    const brief = briefReading(new Set(["ana"]));
    const outcome = await sendTodaysAutomatically(brief, new Map(), wa, () => order.push("mark"));
    expect(order).toEqual(["mark", "send"]);
    expect(autoSend.mock.calls[0][0][0].pending.map((m: { id: string }) => m.id)).toEqual(["bob"]);
    expect(outcome).toEqual({ kind: "sent", result: { sent: 1, failed: 0, lastErr: "" } });
    // Read before the run, and again after it so the screens show what went out.
    expect(brief.refresh).toHaveBeenCalledTimes(2);
  });

  it("sends nothing and leaves the day unmarked when the messaged list can't be read", async () => {
    const mark = vi.fn();
    const outcome = await sendTodaysAutomatically(briefReading(null), new Map(), wa, mark);
    expect(outcome).toEqual({ kind: "unread" });
    expect(mark).not.toHaveBeenCalled();
    expect(autoSend).not.toHaveBeenCalled();
  });

  it("waits its turn: nothing is read or sent while another run holds the window's slot", async () => {
    let release = () => {};
    const other = runExclusive(() => new Promise<void>((resolve) => { release = resolve; }));
    const brief = briefReading(new Set());
    expect(await sendTodaysAutomatically(brief, new Map(), wa)).toEqual({ kind: "busy" });
    expect(brief.refresh).not.toHaveBeenCalled();
    release();
    await other;
  });

  it("reports a run that couldn't read its templates, with nothing sent", async () => {
    autoSend.mockRejectedValue(new Error("no such table: message_templates"));
    const outcome = await sendTodaysAutomatically(briefReading(new Set()), new Map(), wa);
    expect(outcome).toEqual({ kind: "failed", error: "no such table: message_templates" });
  });
});

describe("the daily run's report", () => {
  it.each([
    ["nothing to send", { sent: 0, failed: 0, lastErr: "" }, null],
    ["all went", { sent: 3, failed: 0, lastErr: "" }, { title: "Auto WhatsApp: 3 messages sent today", description: undefined, variant: "default" }],
    ["some failed", { sent: 2, failed: 1, lastErr: "HTTP 401" },
      { title: "Auto WhatsApp: 2 messages sent today", description: "1 failed — HTTP 401", variant: "default" }],
    ["a message went out unrecorded", { sent: 1, failed: 0, lastErr: "", stoppedOnLog: "disk full" },
      { title: "Sending stopped: a sent message couldn't be recorded — disk full", variant: "destructive" }],
  ])("%s", (_case, result, shown) => {
    toastDailyOutcome({ kind: "sent", result });
    if (shown === null) expect(toast).not.toHaveBeenCalled();
    else expect(toast.mock.calls).toEqual([[shown]]);
  });

  it("keys the day by the local date", () => {
    expect(dailyRunKey(new Date(2025, 2, 5, 23, 59).getTime())).toBe("auto_wa_2025-03-05");
  });
});

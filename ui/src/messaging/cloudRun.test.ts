import { afterEach, describe, expect, it, vi } from "vitest";
import type { Member } from "../members/types";

const invokeCommand = vi.fn();
vi.mock("../lib/commands", async (original) => ({
  ...(await original<typeof import("../lib/commands")>()),
  invokeCommand: (...args: unknown[]) => invokeCommand(...args),
}));

const { runCloudSend } = await import("./cloudRun");

const member = (id: string, phoneNumber: string) => ({ id, fullName: `Member ${id}`, phoneNumber }) as Member;
const items = ["a", "b", "c"].map((id, i) => ({
  member: member(id, `0101234567${i}`), text: `Hi ${id}`, templateTitle: "Renewal",
}));

/** Answers the two commands of a run; `sendFails`/`logFails` name the members whose call fails. */
function backEnd({ sendFails = [] as string[], logFails = [] as string[] } = {}) {
  const calls: string[] = [];
  invokeCommand.mockImplementation(async (name: string, args: Record<string, unknown>) => {
    if (name === "wa_send_message") {
      const to = String(args.to);
      calls.push(`send ${to}`);
      const id = items.find((item) => to.endsWith(item.member.phoneNumber.slice(1)))!.member.id;
      if (sendFails.includes(id)) throw new Error(`HTTP 401 for ${id}`);
      return { messages: [{ id: "wamid" }] };
    }
    if (name === "log_messages") {
      const entry = (args.entries as Array<{ memberId: string }>)[0];
      calls.push(`log ${entry.memberId}`);
      if (logFails.includes(entry.memberId)) throw new Error("database is locked");
      return null;
    }
    throw new Error(`unexpected ${name}`);
  });
  return calls;
}

afterEach(() => invokeCommand.mockReset());

describe("runCloudSend", () => {
  it("sends one at a time, records each before the next, and pauses 900 ms after every member", async () => {
    const calls = backEnd();
    const sleep = vi.fn(async (ms: number) => {
      calls.push(`sleep ${ms}`);
    });
    const progress: unknown[] = [];
    const result = await runCloudSend(items, { countryCode: "20", sleep, onProgress: (counts) => progress.push(counts) });
    expect(result).toEqual({ sent: 3, failed: 0, lastErr: "" });
    expect(calls).toEqual([
      "send 201012345670", "log a", "sleep 900",
      "send 201012345671", "log b", "sleep 900",
      "send 201012345672", "log c", "sleep 900",
    ]);
    expect(progress).toEqual([
      { done: 1, failed: 0, total: 3 },
      { done: 2, failed: 0, total: 3 },
      { done: 3, failed: 0, total: 3 },
    ]);
    expect(invokeCommand.mock.calls[1]).toEqual([
      "log_messages",
      { entries: [{ memberId: "a", memberName: "Member a", phone: "01012345670", templateTitle: "Renewal", body: "Hi a" }] },
    ]);
  });

  it("counts failures, keeps the last one's text, pauses after them too and records nothing for them", async () => {
    const calls = backEnd({ sendFails: ["a", "c"] });
    const sent: string[] = [];
    const result = await runCloudSend(items, { countryCode: "20", sleep: async () => {}, onSent: (item) => sent.push(item.member.id) });
    expect(result).toEqual({ sent: 1, failed: 2, lastErr: "HTTP 401 for c" });
    expect(calls).toEqual(["send 201012345670", "send 201012345671", "log b", "send 201012345672"]);
    expect(sent).toEqual(["b"]);
  });

  it("stops at the first message that went out but could not be recorded", async () => {
    const calls = backEnd({ logFails: ["b"] });
    const sleep = vi.fn(async () => {});
    const sent: string[] = [];
    const result = await runCloudSend(items, { countryCode: "20", sleep, onSent: (item) => sent.push(item.member.id) });
    expect(result).toEqual({ sent: 2, failed: 0, lastErr: "", stoppedOnLog: "database is locked" });
    expect(calls).toEqual(["send 201012345670", "log a", "send 201012345671", "log b"]);
    // The unrecorded message did go out: the composer must not send it again.
    expect(sent).toEqual(["a", "b"]);
    expect(sleep).toHaveBeenCalledTimes(1);
  });

  it("sends nothing for an empty list", async () => {
    backEnd();
    expect(await runCloudSend([], { countryCode: "20", sleep: async () => {} })).toEqual({ sent: 0, failed: 0, lastErr: "" });
    expect(invokeCommand).not.toHaveBeenCalled();
  });
});

// The desktop window's bridge script (src/shell/page/bridge.js), run as the program gives it to a
// page: a small reply read from its text, a big one taken by its ticket from the web process and
// joined a slice at a time, and every failure passed on as the text the command wrote.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const script = readFileSync(fileURLToPath(new URL("../../../src/shell/page/bridge.js", import.meta.url)), "utf8");

type Part = (index: number) => string | null;
interface Bridge {
  invoke(name: string, args?: unknown): Promise<unknown>;
  request(name: string, args?: unknown): Promise<{ text: string } | { ticket: string }>;
  take(ticket: string): Promise<Part | null>;
}

/** The parts the web process would give: the head, then each slice of rows; null past the last. */
function partsOf(head: unknown, ...slices: unknown[][]): Part {
  const texts = [JSON.stringify(head), ...slices.map((rows) => JSON.stringify(rows))];
  return (index) => texts[index] ?? null;
}

/**
 * A page with the bridge installed: the program answers each call with `answer` (a reply's text),
 * and the web process gives the parts kept under a ticket once (none when `withPart` is false).
 */
function pageWith(answer: (call: { cmd: string; args: unknown }) => string | Promise<string>,
  parts: Record<string, Part> = {}, withPart = true) {
  const page: Record<string, unknown> = {
    webkit: { messageHandlers: { zarvo: { postMessage: async (message: string) => answer(JSON.parse(message)) } } },
  };
  if (withPart) {
    page.__zarvoTakeReply = (ticket: string, callback: (part: Part | null) => void) => {
      const part = parts[ticket] ?? null;
      delete parts[ticket];
      callback(part);
    };
  }
  new Function("window", script)(page);
  return { page, bridge: page.__ZARVO__ as Bridge };
}

const outcomeOf = (call: Promise<unknown>) => call.then((value) => ({ value }), (error: unknown) => ({ error }));
const ticket = "0123456789abcdef0123456789abcdef";

describe("the desktop bridge's invoke", () => {
  const rows = (from: number, count: number) => Array.from({ length: count }, (_, i) => ({ id: from + i }));
  const cases: Array<[string, string, Part | null, unknown]> = [
    ["a small value", '{"ok":true,"value":{"id":"m1","photo":null}}', null, { value: { id: "m1", photo: null } }],
    ["a small null", '{"ok":true,"value":null}', null, { value: null }],
    ["a small failure, as the command wrote it", '{"ok":false,"error":"PERMISSION_DENIED:members:view"}', null,
      { error: "PERMISSION_DENIED:members:view" }],
    ["a big reply's long lists put back in place, the key order kept", ticket,
      partsOf({ keys: ["payments", "days"], lists: [0, 1, 0], envelope: { ok: true, value: { from: 1, payments: [], days: [], total: 9 } } },
        rows(0, 2), ["d1"], rows(2, 1)),
      { value: { from: 1, payments: rows(0, 3), days: ["d1"], total: 9 } }],
    ["a big reply that is itself a list", ticket,
      partsOf({ keys: [null], lists: [0, 0], envelope: { ok: true, value: [] } }, rows(0, 2), rows(2, 2)), { value: rows(0, 4) }],
    ["a big reply with no long list, whole in its head", ticket,
      partsOf({ keys: [], lists: [], envelope: { ok: true, value: { photo: "x".repeat(70000) } } }),
      { value: { photo: "x".repeat(70000) } }],
    ["a big failure", ticket, partsOf({ keys: [], lists: [], envelope: { ok: false, error: "Gift code not found" } }),
      { error: "Gift code not found" }],
    ["a ticket that gives nothing", ticket, null, { error: "The reply could not be taken from the program" }],
    ["parts that end before the head's slices", ticket,
      partsOf({ keys: [null], lists: [0, 0, 0], envelope: { ok: true, value: [] } }, rows(0, 1), rows(1, 1)),
      { error: "The reply ended before its last part" }],
  ];

  it.each(cases)("settles with %s", async (_what, text, part, expected) => {
    const { bridge } = pageWith(() => text, part ? { [ticket]: part } : {});
    expect(await outcomeOf(bridge.invoke("get_cash_report", { token: "t" }))).toEqual(expected);
  });

  it("sends the name and the arguments as they are, and no arguments as an empty object", async () => {
    const calls: unknown[] = [];
    const { bridge } = pageWith((call) => {
      calls.push(call);
      return '{"ok":true,"value":true}';
    });
    await bridge.invoke("login", { req: { email: "a@b.c", password: "x" } });
    await bridge.invoke("needs_setup");
    expect(calls).toEqual([{ cmd: "login", args: { req: { email: "a@b.c", password: "x" } } }, { cmd: "needs_setup", args: {} }]);
  });

  it("fails with a text when the call cannot be sent or the program refuses it", async () => {
    const { bridge } = pageWith(() => Promise.reject(new Error("The page is closing")));
    expect(await outcomeOf(bridge.invoke("x", {}))).toEqual({ error: "The page is closing" });
    const { bridge: sending } = pageWith(() => '{"ok":true,"value":1}');
    const unsendable = await outcomeOf(sending.invoke("x", { count: 1n }));
    expect(typeof (unsendable as { error: unknown }).error).toBe("string");
  });

  it("fails a big reply when the web process has no part to take it", async () => {
    const { bridge } = pageWith(() => ticket, { [ticket]: partsOf({ keys: [], lists: [], envelope: { ok: true, value: 1 } }) }, false);
    expect(await outcomeOf(bridge.invoke("get_members", {}))).toEqual({ error: "The reply could not be taken from the program" });
  });

  it("lets the page's other work run before each slice", async () => {
    // A run of promise steps started with the head ends before the first slice is read only when
    // the join waits for a task of its own, not for a step of its own.
    let otherWorkDone = false;
    const seen: boolean[] = [];
    const part: Part = (index) => {
      if (index === 0) {
        let steps = Promise.resolve();
        for (let i = 0; i < 50; i++) steps = steps.then(() => undefined);
        void steps.then(() => (otherWorkDone = true));
        return JSON.stringify({ keys: [null], lists: [0, 0], envelope: { ok: true, value: [] } });
      }
      seen.push(otherWorkDone);
      return index <= 2 ? "[1]" : null;
    };
    const { bridge } = pageWith(() => ticket, { [ticket]: part });
    expect(await bridge.invoke("get_orders", {})).toEqual([1, 1]);
    expect(seen).toEqual([true, true]);
  });
});

describe("the desktop bridge on the page", () => {
  it("keeps the web process's take function off the window and cannot be replaced", () => {
    const { page, bridge } = pageWith(() => "{}");
    expect(page.__zarvoTakeReply).toBeUndefined();
    expect(Object.isFrozen(bridge)).toBe(true);
    expect(() => {
      "use strict";
      Object.defineProperty(page, "__ZARVO__", { value: {} });
    }).toThrow();
  });

  it("gives a small reply's text and a big one's ticket, which takes the reply once", async () => {
    const head = { keys: [], lists: [], envelope: { ok: true, value: 1 } };
    const { bridge } = pageWith(({ cmd }) => (cmd === "small" ? '{"ok":true,"value":1}' : ticket), { [ticket]: partsOf(head) });
    expect(await bridge.request("small", {})).toEqual({ text: '{"ok":true,"value":1}' });
    expect(await bridge.request("big", {})).toEqual({ ticket });
    expect((await bridge.take(ticket))?.(0)).toBe(JSON.stringify(head));
    expect(await bridge.take(ticket)).toBeNull();
  });

  it("is not installed on a page without the program's handler", () => {
    const page: Record<string, unknown> = {};
    new Function("window", script)(page);
    expect(page.__ZARVO__).toBeUndefined();
  });
});

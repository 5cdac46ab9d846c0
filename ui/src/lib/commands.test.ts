import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "./i18n";
import { CommandError, describeCommandError, failureText, invokeCommand, permissionAreas } from "./commands";
import { permissionAreaRows } from "./dictionary";
import { answerRequest, type ReplyMessage, type ReplyRequest } from "./replyAnswer";
import { sliceRows } from "./replySlices";

describe("describeCommandError", () => {
  beforeEach(() => applyLanguage("en"));

  it.each([
    ["PERMISSION_DENIED:members:create", "You don't have permission to create members"],
    ["PERMISSION_DENIED:qr:create", "You don't have permission to create codes"],
    ["PERMISSION_DENIED:qr:delete", "You don't have permission to delete codes"],
    ["PERMISSION_DENIED:members:edit", "You don't have permission to edit members"],
    ["PERMISSION_DENIED:reports:view", "You don't have permission to view reports"],
    ["PERMISSION_DENIED:sales:refund", "You don't have permission to refund sales"],
    ["PERMISSION_DENIED:reports:export", "You don't have permission to export reports"],
    ["PERMISSION_DENIED:cashbox:view_all", "You don't have permission to view every staff member's cashbox entries"],
    ["PERMISSION_DENIED:settings", 'You don\'t have permission for "Settings". Contact the manager.'],
    ["PERMISSION_DENIED:qr:print", 'You don\'t have permission for "Codes". Contact the manager.'],
    ["PERMISSION_DENIED:widget:crowd_meter", 'You don\'t have permission for "widget". Contact the manager.'],
    ["PERMISSION_DENIED:mystery:view", 'You don\'t have permission for "mystery". Contact the manager.'],
    ["PERMISSION_DENIED", 'You don\'t have permission for "". Contact the manager.'],
    ["SESSION_EXPIRED", "Session expired, please log in again"],
    ["SESSION_INVALID", "Session expired, please log in again"],
    ["ACCOUNT_DISABLED", "This account has been disabled"],
    ["BLOCKED:", "⛔ This member is blocked from entry"],
    ["BLOCKED:unpaid: since May", "⛔ This member is blocked from entry — Reason: unpaid: since May"],
    ["NO_SESSIONS", "All sessions in this member's pack are used up — renewal needed"],
    ["ERR_NO_AVAILABLE_QR", "No codes available. Create a new batch of codes from the Codes page"],
    ["SESSION_EXPIRED_SOON", "SESSION_EXPIRED_SOON"],
    ["Incorrect email or password", "Incorrect email or password"],
  ])("words %s", (failure, message) => {
    expect(describeCommandError(failure)).toBe(message);
  });

  it("words a refused permission in Arabic by its action and area", () => {
    applyLanguage("ar");
    expect(describeCommandError("PERMISSION_DENIED:qr:create")).toBe("ليس لديك صلاحية إنشاء الأكواد");
    expect(describeCommandError("PERMISSION_DENIED:members:delete")).toBe("ليس لديك صلاحية حذف الأعضاء");
    expect(describeCommandError("PERMISSION_DENIED:settings")).toBe('ليس لديك صلاحية على "الإعدادات". تواصل مع المدير.');
  });

  it("has English words for every area it names", () => {
    // An area without its English row would read in Arabic inside the English sentence.
    for (const [resource, arabic] of Object.entries(permissionAreas)) {
      expect(permissionAreaRows[arabic], resource).toMatch(/^[a-z][a-z -]*$/);
    }
  });

  it("takes the message of an error object", () => {
    expect(describeCommandError(new Error("ACCOUNT_DISABLED"))).toBe("This account has been disabled");
  });
});

describe("failureText", () => {
  beforeEach(() => applyLanguage("en"));

  it.each([
    ["a refused permission as the back end sent it", "PERMISSION_DENIED:qr:create", "You don't have permission to create codes"],
    ["a code inside an error object", new Error("ERR_NO_AVAILABLE_QR"), "No codes available. Create a new batch of codes from the Codes page"],
    ["a worded failure, kept as it was worded", new CommandError("You don't have permission to create codes", "PERMISSION_DENIED:qr:create"),
      "You don't have permission to create codes"],
    ["a sentence of the back end", "Gift code not found", "Gift code not found"],
    ["a rejection without text", 42, ""],
    ["nothing", undefined, ""],
  ])("gives %s", (_what, failure, text) => {
    expect(failureText(failure)).toBe(text);
  });

  it("words what invokeCommand raises for a refused permission", async () => {
    vi.stubGlobal("window", {
      localStorage: { getItem: () => null },
      dispatchEvent: () => true,
      __ZARVO__: { invoke: async () => { throw "PERMISSION_DENIED:qr:create"; } },
    });
    try {
      expect(failureText(await invokeCommand("generate_qr_codes").catch((e) => e))).toBe("You don't have permission to create codes");
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe("invokeCommand", () => {
  const events: string[] = [];
  const storage = new Map<string, string>();
  let lastArgs: unknown;
  let failure: unknown;
  let result: unknown;

  beforeEach(() => {
    applyLanguage("en");
    events.length = 0;
    storage.clear();
    failure = undefined;
    result = undefined;
    vi.stubGlobal("window", {
      localStorage: { getItem: (k: string) => storage.get(k) ?? null },
      dispatchEvent: (event: CustomEvent) => events.push(`${event.type}:${event.detail}`),
      __ZARVO__: {
        invoke: async (_name: string, args: unknown) => {
          lastArgs = args;
          if (failure !== undefined) throw failure;
          return result;
        },
      },
    });
    vi.stubGlobal("CustomEvent", class { constructor(public type: string, init: { detail: unknown }) { this.detail = init.detail; } detail: unknown; });
  });
  afterEach(() => vi.unstubAllGlobals());

  it("sends the stored token first and returns falsy results as they are", async () => {
    storage.set("auth_token", "abc");
    for (const value of [null, false, 0, []]) {
      result = value;
      expect(await invokeCommand("get_members", { page: 2 })).toEqual(value);
    }
    expect(lastArgs).toEqual({ token: "abc", page: 2 });
    expect(Object.keys(lastArgs as object)[0]).toBe("token");
  });

  it("fires auth:expired for a session failure and raises a CommandError", async () => {
    failure = "SESSION_EXPIRED";
    const error = (await invokeCommand("get_members").catch((e) => e)) as CommandError;
    expect(events).toEqual(["auth:expired:SESSION_EXPIRED"]);
    expect(error).toBeInstanceOf(CommandError);
    expect(error.code).toBe("SESSION_EXPIRED");
    expect(error.detail).toBe("");
    expect(lastArgs).toEqual({ token: null });
  });

  it("splits code and detail at the first colon and fires nothing for other failures", async () => {
    failure = "BLOCKED:late: fees";
    const error = (await invokeCommand("log_checkin").catch((e) => e)) as CommandError;
    expect(events).toEqual([]);
    expect(error.code).toBe("BLOCKED");
    expect(error.detail).toBe("late: fees");
  });

  it("gives an empty code for a rejection that carries no text", async () => {
    failure = 42;
    const error = (await invokeCommand("x").catch((e) => e)) as CommandError;
    expect(error.code).toBe("");
    expect(error.message).toBe("42");
  });
});

describe("invokeRaw's roads", () => {
  const fetched: Array<{ url: string; method: string; body: unknown }> = [];
  let replies: Map<string, () => Response>;
  // The page's messages from the reply worker, each as a task of its own would see it.
  let messages: ReplyMessage[];

  /** The worker as the browser runs it, on the module's own code; null when it cannot start. */
  class FakeWorker {
    private listeners: Array<(event: { data: ReplyMessage }) => void> = [];
    constructor() {
      queueMicrotask(() => this.deliver({ type: "ready" }));
    }
    addEventListener(type: string, listener: (event: { data: ReplyMessage }) => void) {
      if (type === "message") this.listeners.push(listener);
    }
    postMessage(request: ReplyRequest) {
      void answerRequest(structuredClone(request), (message) => setTimeout(() => this.deliver(message)));
    }
    private deliver(message: ReplyMessage) {
      if (message.type !== "ready") messages.push(message);
      for (const listener of this.listeners) listener({ data: structuredClone(message) });
    }
  }

  /** A fresh copy of the module: which road it takes is settled at its first big call. */
  async function freshInvokeRaw(worker: boolean) {
    vi.resetModules();
    if (worker) vi.stubGlobal("Worker", FakeWorker);
    return (await import("./commands")).invokeRaw;
  }

  beforeEach(() => {
    fetched.length = 0;
    messages = [];
    replies = new Map();
    vi.stubGlobal("fetch", async (url: string, init?: RequestInit) => {
      fetched.push({ url, method: init?.method ?? "GET", body: init?.body === undefined ? undefined : JSON.parse(String(init.body)) });
      const reply = replies.get(url);
      if (!reply) throw new TypeError("Failed to fetch");
      return reply();
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  const envelope = (value: unknown) => () => new Response(JSON.stringify({ ok: true, value }));
  const answer = (body: string, status = 200, statusText = "") => () => new Response(body, { status, statusText });
  const outcomeOf = (call: Promise<unknown>) => call.then((value) => value, (failure) => `rejects:${failure}`);

  const httpCases: Array<[string, (() => Response) | undefined, unknown]> = [
    ["a value", envelope({ id: "m1" }), { id: "m1" }],
    ["nothing", answer(JSON.stringify({ ok: true })), null],
    ["a failure", answer(JSON.stringify({ ok: false, error: "PERMISSION_DENIED:cashbox:view" })), "rejects:PERMISSION_DENIED:cashbox:view"],
    ["a failure without text", answer(JSON.stringify({ ok: false, error: 7 })), "rejects:7"],
    ["a page that is not an envelope", answer("<html>Bad gateway</html>", 502), "rejects:HTTP 502"],
  ];

  describe.each([
    ["on this thread", false, "get_settings"],
    ["on this thread, when no worker can be had", false, "get_cash_report"],
    ["on the reply worker", true, "get_cash_report"],
  ])("over HTTP, read %s", (_road, worker, command) => {
    beforeEach(() => vi.stubGlobal("window", {}));

    it("posts the arguments and answers each reply as its envelope says", async () => {
      const invokeRaw = await freshInvokeRaw(worker);
      for (const [what, reply, expected] of httpCases) {
        if (reply) replies.set(`/invoke/${command}`, reply);
        expect(await outcomeOf(invokeRaw(command, { from: 1 })), what).toEqual(expected);
      }
      expect(fetched.at(-1)).toEqual({ url: `/invoke/${command}`, method: "POST", body: { from: 1 } });
      expect(messages.length > 0).toBe(worker);
    });
  });

  it("hands a long list over in slices and puts it back together whole", async () => {
    vi.stubGlobal("window", {});
    const invokeRaw = await freshInvokeRaw(true);
    const payments = Array.from({ length: 2 * sliceRows + 1 }, (_, i) => ({ id: `p${i}`, amount: i }));
    const report = { from: 1, days: [{ date: "2026-01-01" }], payments, totals: { income: 5 }, expenses: [] };
    replies.set("/invoke/get_cash_report", envelope(report));
    expect(await invokeRaw("get_cash_report")).toEqual(report);
    expect(messages.map((message) => message.type)).toEqual(["head", "slice", "slice", "slice", "end"]);
  });

  it("fails only the call whose fetch fails", async () => {
    vi.stubGlobal("window", {});
    const invokeRaw = await freshInvokeRaw(true);
    replies.set("/invoke/get_members", envelope([{ id: "m1" }]));
    const [members, report] = await Promise.all([outcomeOf(invokeRaw("get_members")), outcomeOf(invokeRaw("get_cash_report"))]);
    expect(members).toEqual([{ id: "m1" }]);
    expect(report).toBe("rejects:Failed to fetch");
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "./i18n";
import { CommandError, describeCommandError, invokeCommand } from "./commands";

describe("describeCommandError", () => {
  beforeEach(() => applyLanguage("en"));

  it.each([
    ["PERMISSION_DENIED:members:create", 'You don\'t have permission for "Members". Contact the manager.'],
    ["PERMISSION_DENIED:qr:create", 'You don\'t have permission for "Codes". Contact the manager.'],
    ["PERMISSION_DENIED:settings", 'You don\'t have permission for "Settings". Contact the manager.'],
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

  it("words the no-permission message in Arabic with the Arabic label", () => {
    applyLanguage("ar");
    expect(describeCommandError("PERMISSION_DENIED:members:create")).toBe('ليس لديك صلاحية على "الأعضاء". تواصل مع المدير.');
  });

  it("takes the message of an error object", () => {
    expect(describeCommandError(new Error("ACCOUNT_DISABLED"))).toBe("This account has been disabled");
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

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { WhatsAppOptions } from "../data/dataLogic";
import { applyLanguage } from "../lib/i18n";
import type { Member, Package } from "../members/types";
import type { Template, TodaysGroup } from "./types";

const invokeCommand = vi.fn();
vi.mock("../lib/commands", async (original) => ({
  ...(await original<typeof import("../lib/commands")>()),
  invokeCommand: (...args: unknown[]) => invokeCommand(...args),
}));

const { autoSendTodaysMessages, templateForGroup } = await import("./autoSend");

const member = (id: string, fields: Partial<Member> = {}) =>
  ({ id, fullName: `${id} Adel`, phoneNumber: "01012345678", packageId: null, subscriptionEndDate: "", ...fields }) as Member;

const template = (id: string, category: string, title: string, body: string): Template => ({
  id, category, title, body, isSystem: true, createdAt: 0,
});

const templates = [
  template("t1", "renewal", "Reminder before the subscription ends", "Renew, {first_name}!"),
  template("t2", "renewal", "Your sessions are almost used up", "{first_name}, {sessions_left} left of {package}"),
  template("t3", "freeze", "Freeze confirmation", "Frozen"),
  template("t4", "freeze", "The freeze ends tomorrow", "{first_name}, see you at {zarvo_name}"),
];

const group = (key: string, category: string, pending: Member[], templateTitle?: string): TodaysGroup => ({
  key, title: key, hint: "", icon: "", color: "", category, templateTitle, members: pending, pending,
});

const wa: WhatsAppOptions = {
  countryCode: "20", mode: "app", zarvoName: "Iron Hall", zarvoPhone: "", referralDays: "7", seasonHours: "", openingHours: "",
};

beforeEach(() => applyLanguage("en"));
afterEach(() => {
  invokeCommand.mockReset();
  applyLanguage("en");
});

describe("templateForGroup", () => {
  it.each([
    ["the group's own template, its Arabic title translated", "renewal", "حصصك قربت تخلص", "t2"],
    ["the category's first when the group names none", "renewal", undefined, "t1"],
    ["the category's first when the named title is not there", "freeze", "عرض جديد", "t3"],
    ["none for a category without templates", "birthday", undefined, null],
  ])("%s", (_case, category, title, expected) => {
    expect(templateForGroup({ category, templateTitle: title }, templates)?.id ?? null).toBe(expected);
  });

  it("finds the group's template by its Arabic title in an Arabic window", () => {
    applyLanguage("ar");
    const arabic = [template("a1", "freeze", "تأكيد تجميد الاشتراك", "x"), template("a2", "freeze", "التجميد هينتهي بكرة", "y")];
    expect(templateForGroup({ category: "freeze", templateTitle: "التجميد هينتهي بكرة" }, arabic)?.id).toBe("a2");
  });
});

describe("autoSendTodaysMessages", () => {
  it("fills each group's template per pending member, passes over a group without one, and sends a member of two groups twice", async () => {
    const sent: Array<[string, string]> = [];
    const logged: string[] = [];
    invokeCommand.mockImplementation(async (name: string, args: Record<string, unknown>) => {
      if (name === "get_templates") return templates;
      if (name === "wa_send_message") sent.push([String(args.to), String(args.text)]);
      if (name === "log_messages") logged.push((args.entries as Array<{ templateTitle: string }>)[0].templateTitle);
      return null;
    });
    const omar = member("Omar", { packageId: "p1", sessionsTotal: 10, sessionsUsed: 9 });
    const sara = member("Sara", { phoneNumber: "+966 55 1234567" });
    const packages = new Map<string, Package>([["p1", { id: "p1", name: "Gold" } as Package]]);
    const groups = [
      group("ending", "renewal", [omar]),
      group("sessions", "renewal", [omar], "حصصك قربت تخلص"),
      group("birthday", "birthday", [sara]),
      group("freeze", "freeze", [sara], "التجميد هينتهي بكرة"),
    ];
    const result = await autoSendTodaysMessages(groups, packages, wa, { sleep: async () => {} });
    expect(result).toEqual({ sent: 3, failed: 0, lastErr: "" });
    expect(sent).toEqual([
      ["201012345678", "Renew, Omar!"],
      ["201012345678", "Omar, 1 left of Gold"],
      ["966551234567", "Sara, see you at Iron Hall"],
    ]);
    expect(logged).toEqual(["Reminder before the subscription ends", "Your sessions are almost used up", "The freeze ends tomorrow"]);
  });

  it("fails before sending anything when the templates can't be read", async () => {
    invokeCommand.mockRejectedValueOnce(new Error("PERMISSION_DENIED"));
    await expect(autoSendTodaysMessages([group("ending", "renewal", [member("Omar")])], new Map(), wa)).rejects.toThrow("PERMISSION_DENIED");
    expect(invokeCommand).toHaveBeenCalledTimes(1);
  });
});

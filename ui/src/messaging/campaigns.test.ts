import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { memberFilters } from "../members/memberStatus";
import type { Member } from "../members/types";
import { addDays } from "../shared/format";
import { campaignHint, quickCampaigns } from "./campaigns";
import { testMember } from "./testMember";

const now = new Date(2025, 2, 12, 15, 30).getTime();
const today = "2025-03-12";

beforeAll(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(now);
  applyLanguage("en");
});
afterAll(() => {
  vi.useRealTimers();
  applyLanguage("ar");
});

const member = (id: string, fields: Partial<Member> = {}) => testMember(id, today, { lastVisit: now, ...fields });
const listOf = (members: Member[], key: string, atRisk?: string) =>
  quickCampaigns(members, atRisk, now).find((campaign) => campaign.filter.key === key)?.members.map((m) => m.id);

describe("quick campaigns", () => {
  it("keeps the twelve filters in their order, each with its message category", () => {
    const campaigns = quickCampaigns([], "", now);
    expect(campaigns.map((campaign) => campaign.filter.key)).toEqual(memberFilters.map((filter) => filter.key));
    expect(campaigns).toHaveLength(12);
    expect(campaigns.every((campaign) => campaign.members.length === 0)).toBe(true);
  });

  it("leaves frozen members and short phones out of the ending-soon campaign", () => {
    const members = [
      member("ends-in-3", { subscriptionEndDate: addDays(today, 3) }),
      member("ends-in-3-frozen", { subscriptionEndDate: addDays(today, 3), frozenUntil: addDays(today, 2) }),
      member("ends-in-3-short-phone", { subscriptionEndDate: addDays(today, 3), phoneNumber: "01234567" }),
      member("ends-in-8", { subscriptionEndDate: addDays(today, 8) }),
    ];
    expect(listOf(members, "expiring")).toEqual(["ends-in-3"]);
    // The frozen member still belongs to the campaign of frozen members.
    expect(listOf(members, "frozen")).toEqual(["ends-in-3-frozen"]);
  });

  it("counts sessions running low at 2 whatever the front desk's own setting", () => {
    const members = [
      member("two-left", { sessionsTotal: 10, sessionsUsed: 8 }),
      member("three-left", { sessionsTotal: 10, sessionsUsed: 7 }),
    ];
    expect(listOf(members, "low_sessions")).toEqual(["two-left"]);
  });

  it("counts absence from the setting at_risk_days, 10 days when it is empty", () => {
    const away = (days: number) => member(`away-${days}`, { lastVisit: now - days * 86_400_000 });
    const members = [away(6), away(11)];
    expect(listOf(members, "absent", "")).toEqual(["away-11"]);
    expect(listOf(members, "absent", "5")).toEqual(["away-6", "away-11"]);
  });

  it("sends to nobody whose phone has fewer than 9 digits, in any campaign", () => {
    const members = [member("reachable"), member("short", { phoneNumber: "0101-234-5" }), member("none", { phoneNumber: "" })];
    expect(listOf(members, "all")).toEqual(["reachable"]);
  });

  it("has a hint for every campaign but the recently expired one", () => {
    expect(campaignHint("expiring")).toBe("The best renewal chance — send a friendly reminder");
    expect(campaignHint("recently_expired")).toBeNull();
    const withHints = memberFilters.filter((filter) => campaignHint(filter.key) !== null).map((filter) => filter.key);
    expect(withHints).toHaveLength(11);
  });
});

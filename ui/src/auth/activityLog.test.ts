import { describe, expect, it } from "vitest";
import { uiDictionary } from "../lib/dictionary";
import { applyLanguage, translate } from "../lib/i18n";
import { actionLabel, filterAuditRows, isAlarmingAction, knownActions, type AuditLogRow } from "./activityLog";

const entry = (id: number, action: string, userName: string | null, details: string | null = null): AuditLogRow => ({
  id, userId: null, userName, action, resourceType: null, resourceId: null, details, timestamp: 0,
});

const rows = [
  entry(1, "delete_user", "Mona", "sara@club.test"),
  entry(2, "delete_member", "Omar"),
  entry(3, "delete_day_pass", "Omar", "visitor"),
  entry(4, "freeze_member", null, "14 days"),
  entry(5, "update_member", "Mona"),
];

describe("activity log", () => {
  it("has an English label for every known action and shows unknown ones by name", () => {
    applyLanguage("en");
    expect(knownActions()).toHaveLength(45);
    for (const action of knownActions()) expect(actionLabel(action), action).not.toBe(action);
    expect(actionLabel("freeze_member")).toBe("freeze_member");
    expect(uiDictionary["تعديل صلاحيات دور"]).toBe("Edit role permissions");
  });

  it("names a staff sign-in apart from a member's check-in at the desk", () => {
    applyLanguage("en");
    expect(actionLabel("login")).toBe("Sign in");
    expect(actionLabel("login")).not.toBe(translate("تسجيل دخول"));
    applyLanguage("ar");
    expect(actionLabel("login")).toContain("تسجيل دخول");
    expect(filterAuditRows([entry(6, "login", "Mona"), ...rows], "تسجيل دخول").map((row) => row.id)).toEqual([6]);
  });

  it("searches labels as shown, respecting letter case", () => {
    applyLanguage("en");
    const ids = (query: string) => filterAuditRows(rows, query).map((row) => row.id);
    expect(ids("Delete")).toEqual([1, 2]);
    expect(ids("delete")).toEqual([3]);
    expect(ids("  freeze_member ")).toEqual([4]);
    expect(ids("Mona")).toEqual([1, 5]);
    expect(ids("14 days")).toEqual([4]);
    expect(ids("   ")).toHaveLength(5);
  });

  it("marks deletions, refunds and failed sign-ins", () => {
    expect(["delete_attendance", "refund_order", "login_failed", "delete_day_pass"].every(isAlarmingAction)).toBe(true);
    expect(["update_member", "login", "checkout"].some(isAlarmingAction)).toBe(false);
  });
});

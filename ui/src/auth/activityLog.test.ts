import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { uiDictionary } from "../lib/dictionary";
import { applyLanguage, translate, type Language } from "../lib/i18n";
import { incomeKindLabels, setCurrency } from "../shared/format";
import {
  actionLabel, actionText, auditDetails, filterAuditRows, isAlarmingAction, knownActions, type AuditLogRow,
} from "./activityLog";

afterAll(() => applyLanguage("ar"));

const entry = (id: number, action: string, userName: string | null, details: string | null = null): AuditLogRow => ({
  id, userId: null, userName, action, resourceType: null, resourceId: null, details, timestamp: 0,
});

const backEnd = join(__dirname, "../../../src");

function backEndSources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return backEndSources(path);
    return /\.(cpp|hpp)$/.test(name) ? [path] : [];
  });
}

/** The text between a call's parentheses, strings and nested calls kept whole. */
function callArguments(source: string, open: number): string[] {
  const parts: string[] = [];
  let depth = 0;
  let current = "";
  for (let at = open; at < source.length; at++) {
    const c = source[at];
    if (c === '"') {
      const close = source.indexOf('"', at + 1);
      current += source.slice(at, close + 1);
      at = close;
      continue;
    }
    if (c === "(") depth += 1;
    if (c === ")") depth -= 1;
    if (depth === 0) return [...parts, current.trim()];
    if (c === "," && depth === 1) {
      parts.push(current.trim());
      current = "";
    } else if (at > open) {
      current += c;
    }
  }
  return parts;
}

/** Every action the back end writes to the audit log, with where; an action it can't read is reported as such. */
function writtenActions(): Map<string, string> {
  const written = new Map<string, string>();
  for (const file of backEndSources(backEnd)) {
    const source = readFileSync(file, "utf8");
    for (const call of source.matchAll(/\bwrite_audit\s*\(/g)) {
      const before = source.slice(Math.max(0, call.index - 5), call.index);
      if (/void\s*$/.test(before)) continue; // the writer itself
      const where = `${relative(backEnd, file)}:${source.slice(0, call.index).split("\n").length}`;
      const action = callArguments(source, call.index + call[0].length - 1)[2] ?? "";
      let names = [...action.matchAll(/"([^"]*)"/g)].map((match) => match[1]);
      // An action chosen ahead of the call: every text the file assigns to that name.
      if (names.length === 0 && /^\w+$/.test(action)) {
        names = [...source.matchAll(new RegExp(`\\b${action}\\s*=\\s*"([^"]*)"`, "g"))].map((match) => match[1]);
      }
      if (names.length === 0) written.set(`<unreadable: ${action}>`, where);
      for (const name of names) written.set(name, where);
    }
  }
  return written;
}

describe("activity log labels", () => {
  it("has a label in both languages for every action the back end writes", () => {
    const written = writtenActions();
    expect(written.size).toBeGreaterThan(60);
    const unlabelled = [...written].filter(([action]) => !actionText(action)).map(([action, where]) => `${action} (${where})`);
    expect(unlabelled).toEqual([]);
    for (const action of knownActions()) {
      expect(uiDictionary[actionText(action) as string], action).toBeTruthy();
    }
  });

  it("shows an action it doesn't know by its own name", () => {
    applyLanguage("en");
    expect(actionLabel("archive_member")).toBe("archive_member");
    expect(actionLabel("add_day_pass")).toBe("Day pass sold");
    applyLanguage("ar");
    expect(actionLabel("create_lead")).toBe("إضافة عميل محتمل");
  });

  it("names a staff sign-in apart from a member's check-in at the desk", () => {
    applyLanguage("en");
    expect(actionLabel("login")).toBe("Sign in");
    expect(actionLabel("login")).not.toBe(translate("تسجيل دخول"));
    applyLanguage("ar");
    expect(actionLabel("login")).toContain("تسجيل دخول");
    expect(filterAuditRows([entry(6, "login", "Mona"), entry(7, "delete_user", "Omar")], "تسجيل دخول").map((row) => row.id)).toEqual([6]);
  });

  it("marks deletions, refunds and failed sign-ins", () => {
    expect(["delete_attendance", "refund_order", "login_failed", "delete_day_pass"].every(isAlarmingAction)).toBe(true);
    expect(["update_member", "login", "checkout"].some(isAlarmingAction)).toBe(false);
  });
});

describe("activity log details", () => {
  // What the back end stores, and how each language shows it; old rows kept either language's wording.
  it.each<[string, string, string, string]>([
    ["close_shift", "expected 4830 counted 0", "Expected 4,830 EGP • counted 0 EGP", "المتوقع 4,830 ج.م • المعدود 0 ج.م"],
    ["renew_member", "2027-01-11 → 2027-02-10", "Jan 11, 2027 → Feb 10, 2027", "11 يناير 2027 ← 10 فبراير 2027"],
    ["freeze_member", "14 يوم من 2027-01-05", "14 days from Jan 5, 2027", "14 يوم من 5 يناير 2027"],
    ["freeze_member", "14 days from 2027-01-05", "14 days from Jan 5, 2027", "14 يوم من 5 يناير 2027"],
    ["update_role_permissions", "12 صلاحية", "12 permissions", "12 صلاحية"],
    ["import_members", "40 members", "40 members", "40 عضو"],
    ["referral_reward", "7 days", "7 bonus days", "7 يوم هدية"],
    ["adjust_sessions", "-2", "-2 sessions", "\u200e-2 حصة"],
    ["add_expense", "إيجار 9000", "Rent • 9,000 EGP", "إيجار • 9,000 ج.م"],
    ["add_day_pass", "Visitor 5 from the morning group 50", "Visitor 5 from the morning group • 50 EGP", "Visitor 5 from the morning group • 50 ج.م"],
    ["adjust_stock", "damage -3", "Damaged/spoiled • -3", "تالف/منتهي • \u200e-3"],
    ["assign_locker", "12 → Omar Said", "Locker 12 to Omar Said", "خزنة 12 لـ Omar Said"],
    ["update_booking", "no_show", "No-show", "محضرش"],
    ["update_lead", "won", "Subscribed ✓", "اشترك ✓"],
    ["clear_duplicate_qr_code", "qr_code: MEM-000007", "Code MEM-000007", "الكود MEM-000007"],
    ["update_member", "Omar Said", "Omar Said", "Omar Said"],
    ["close_shift", "a note typed by hand", "a note typed by hand", "a note typed by hand"],
  ])("%s %j reads %j in English and %j in Arabic", (action, details, english, arabic) => {
    setCurrency("ج.م");
    const shown = (language: Language) => {
      applyLanguage(language);
      return auditDetails({ action, details });
    };
    expect([shown("en"), shown("ar")]).toEqual([english, arabic]);
  });

  it("names a manual income by its kind", () => {
    // The kinds' labels are read once, in the language the page loaded with.
    applyLanguage("ar");
    expect(auditDetails({ action: "add_income", details: "other 1500" })).toBe(`${incomeKindLabels.other} • 1,500 ج.م`);
  });

  it("searches labels and details as shown and as stored, respecting letter case", () => {
    applyLanguage("en");
    const rows = [
      entry(1, "delete_user", "Mona", "sara@club.test"),
      entry(2, "delete_member", "Omar"),
      entry(3, "purge_cache", "Omar", "delete old files"),
      entry(4, "archive_member", null, "14 days"),
      entry(5, "close_shift", "Mona", "expected 4830 counted 0"),
    ];
    const ids = (query: string) => filterAuditRows(rows, query).map((row) => row.id);
    expect(ids("Delete")).toEqual([1, 2]);
    expect(ids("delete")).toEqual([3]);
    expect(ids("  archive_member ")).toEqual([4]);
    expect(ids("Mona")).toEqual([1, 5]);
    expect(ids("4,830 EGP")).toEqual([5]);
    expect(ids("counted 0")).toEqual([5]);
    expect(ids("   ")).toHaveLength(5);
  });
});

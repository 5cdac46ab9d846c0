import { describe, expect, it } from "vitest";
import { dashboardWidgets, pageRegistry } from "../frame/pageRegistry";
import { applyLanguage } from "../lib/i18n";
import {
  chooseSelection, roleChanged, roleLabel, tickWidgets, toggleKey, togglePageAll, type RoleRow,
} from "./rolesLogic";

const members = pageRegistry.find((page) => page.key === "members")!;
const role = (id: string, name: string): RoleRow => ({
  id, name, description: null, createdAt: 0, userCount: 0, permissionCount: 0, isSystem: false,
});

describe("ticking a role's keys", () => {
  it("pulls in the page's view right with an action and clears the page's actions with it", () => {
    let keys = toggleKey(new Set(), "members:create", true);
    expect([...keys].sort()).toEqual(["members:create", "members:view"]);
    keys = toggleKey(keys, "members:edit", true);
    keys = toggleKey(new Set([...keys, "leads:view"]), "members:view", false);
    expect([...keys]).toEqual(["leads:view"]);
  });

  it("ties widgets to the dashboard page both ways", () => {
    let keys = toggleKey(new Set(), "widget:crowd_meter", true);
    keys = toggleKey(keys, "widget:kpi_debts", true);
    expect(keys.has("dashboard:view")).toBe(true);
    keys = toggleKey(keys, "dashboard:view", false);
    expect(keys.size).toBe(0);
  });

  it("unticking an action leaves the view right in place", () => {
    const keys = toggleKey(new Set(["members:view", "members:delete"]), "members:delete", false);
    expect([...keys]).toEqual(["members:view"]);
  });
});

describe("the page and widget buttons", () => {
  it("adds only what the user may grant, and clears everything once all is held", () => {
    const mine = new Set(["members:view", "members:create"]);
    const canGrant = (key: string) => mine.has(key);
    const some = togglePageAll(new Set(), members, canGrant);
    expect([...some].sort()).toEqual(["members:create", "members:view"]);

    const all = new Set(members.actions.map((action) => `members:${action}`));
    expect(togglePageAll(new Set([...all, "leads:view"]), members, canGrant)).toEqual(new Set(["leads:view"]));
  });

  it("non-financial only leaves financial widgets as they were", () => {
    const start = new Set(["dashboard:view", "widget:kpi_revenue_today"]);
    const keys = tickWidgets(start, dashboardWidgets, () => true, true);
    expect(keys.has("widget:kpi_revenue_today")).toBe(true);
    expect(keys.has("widget:kpi_debts")).toBe(false);
    expect(keys.has("widget:kpi_members")).toBe(true);
    const everything = tickWidgets(new Set(), dashboardWidgets, () => true, false);
    expect(everything.size).toBe(dashboardWidgets.length + 1);
  });
});

describe("role list", () => {
  it("labels the built-in roles and leaves others as named", () => {
    applyLanguage("en");
    expect(roleLabel("Admin")).toBe("Manager (Admin)");
    expect(roleLabel("Super Admin")).toBe("Super admin (Super Admin)");
    expect(roleLabel("Cashier")).toBe("Cashier");
    applyLanguage("ar");
    expect(roleLabel("Reception")).toBe("استقبال (Reception)");
    applyLanguage("en");
  });

  it("selects the asked-for role, then the current one, then the first that isn't Super Admin", () => {
    const roles = [role("s", "Super Admin"), role("a", "Admin"), role("r", "Reception")];
    expect(chooseSelection(roles, "r", "a")).toBe("r");
    expect(chooseSelection(roles, "gone", "a")).toBe("a");
    expect(chooseSelection(roles, null, "gone")).toBe("a");
    expect(chooseSelection([role("s", "Super Admin")])).toBe("s");
    expect(chooseSelection([])).toBeNull();
  });

  it("counts an absent description as empty when deciding whether anything changed", () => {
    const saved = new Set(["members:view"]);
    expect(roleChanged(role("a", "Admin"), "Admin", "", new Set(saved), saved)).toBe(false);
    expect(roleChanged(role("a", "Admin"), "Admin", "x", new Set(saved), saved)).toBe(true);
    expect(roleChanged(role("a", "Admin"), "Admin", "", new Set(["leads:view"]), saved)).toBe(true);
  });
});

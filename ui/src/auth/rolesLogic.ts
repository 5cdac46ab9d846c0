// The rules of the roles screen, kept free of React so they can be tested:
// how one tick pulls in or clears the keys it depends on, what the page
// "all" buttons do, and which role is selected after a reload.
import { translate } from "../lib/i18n";

export interface RoleRow {
  id: string;
  name: string;
  description: string | null;
  createdAt: number;
  userCount: number;
  permissionCount: number;
  isSystem: boolean;
}

export const SUPER_ADMIN_ROLE = "Super Admin";

const builtInRoleLabels: Record<string, string> = {
  "Super Admin": "المدير العام",
  Admin: "مدير",
  Reception: "استقبال",
  Trainer: "مدرب",
};

/** A built-in role shows its label with the stored name beside it; any other role its own name. */
export function roleLabel(name: string): string {
  const label = builtInRoleLabels[name];
  return label ? `${translate(label)} (${name})` : name;
}

export function splitKey(key: string): { resource: string; action: string } {
  const colon = key.indexOf(":");
  return colon < 0 ? { resource: key, action: "" } : { resource: key.slice(0, colon), action: key.slice(colon + 1) };
}

/**
 * Ticks or unticks one key. An action is useless without its page's view
 * right and a widget without the dashboard, so ticking pulls those in;
 * taking a view right away clears what hangs on it.
 */
export function toggleKey(keys: ReadonlySet<string>, key: string, on: boolean): Set<string> {
  const next = new Set(keys);
  const { resource, action } = splitKey(key);
  if (on) {
    next.add(key);
    if (resource === "widget") next.add("dashboard:view");
    else if (action !== "view") next.add(`${resource}:view`);
    return next;
  }
  next.delete(key);
  if (action === "view") {
    for (const held of keys) if (held.startsWith(`${resource}:`)) next.delete(held);
  }
  if (key === "dashboard:view") {
    for (const held of keys) if (held.startsWith("widget:")) next.delete(held);
  }
  return next;
}

export const pageKeys = (page: { key: string; actions: readonly string[] }): string[] =>
  page.actions.map((action) => `${page.key}:${action}`);

export function holdsAllOfPage(keys: ReadonlySet<string>, page: { key: string; actions: readonly string[] }): boolean {
  return pageKeys(page).every((key) => keys.has(key));
}

/** The page's "all" button: clears every action when all are held, else adds those the user may grant. */
export function togglePageAll(
  keys: ReadonlySet<string>,
  page: { key: string; actions: readonly string[] },
  canGrant: (key: string) => boolean,
): Set<string> {
  let next = new Set(keys);
  if (holdsAllOfPage(keys, page)) {
    for (const key of pageKeys(page)) next.delete(key);
    return next;
  }
  for (const key of pageKeys(page)) if (canGrant(key)) next = toggleKey(next, key, true);
  return next;
}

/** The widget buttons: tick every widget the user may grant, or only the non-financial ones. */
export function tickWidgets(
  keys: ReadonlySet<string>,
  widgets: ReadonlyArray<{ key: string; financial?: boolean }>,
  canGrant: (key: string) => boolean,
  nonFinancialOnly: boolean,
): Set<string> {
  let next = new Set(keys);
  for (const widget of widgets) {
    if (nonFinancialOnly && widget.financial) continue;
    const key = `widget:${widget.key}`;
    if (canGrant(key)) next = toggleKey(next, key, true);
  }
  return next;
}

export function sameKeys(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  if (a.size !== b.size) return false;
  for (const key of a) if (!b.has(key)) return false;
  return true;
}

/** The role to select after the list is read: the one asked for, the current one, else the first editable one. */
export function chooseSelection(roles: readonly RoleRow[], wanted?: string | null, current?: string | null): string | null {
  for (const id of [wanted, current]) {
    if (id && roles.some((role) => role.id === id)) return id;
  }
  const firstEditable = roles.find((role) => role.name !== SUPER_ADMIN_ROLE);
  return firstEditable?.id ?? roles[0]?.id ?? null;
}

export function roleChanged(
  role: Pick<RoleRow, "name" | "description">,
  name: string,
  description: string,
  edited: ReadonlySet<string>,
  saved: ReadonlySet<string>,
): boolean {
  return name !== role.name || description !== (role.description ?? "") || !sameKeys(edited, saved);
}

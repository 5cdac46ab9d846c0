// The frame's function keys and quick actions, one table each, so the key handler, the
// quick-action menu and the search palette all read the same entries.
import { ScanLine, ShoppingCart, UserSearch, type LucideIcon } from "lucide-react";

type Can = (resource: string, action: string) => boolean;

export interface KeyShortcut {
  key: string;
  resource: string;
  action: string;
  to: string;
}

/** Function keys that go to a page; each acts only with its permission, also while typing in a field. */
export const keyShortcuts: readonly KeyShortcut[] = [
  { key: "F2", resource: "checkin", action: "view", to: "/checkin" },
  { key: "F4", resource: "pos", action: "view", to: "/pos" },
];

export interface QuickAction {
  /** Arabic source text, shown through the dictionary. */
  label: string;
  icon: LucideIcon;
  /** Shown only; the key itself is handled through `keyShortcuts`. */
  keyHint?: string;
  resource: string;
  action: string;
  to: string;
}

export const quickActions: readonly QuickAction[] = [
  { label: "تسجيل دخول عضو", icon: ScanLine, keyHint: "F2", resource: "checkin", action: "view", to: "/checkin" },
  { label: "بيع من المتجر", icon: ShoppingCart, keyHint: "F4", resource: "pos", action: "create", to: "/pos" },
  { label: "عميل محتمل (سأل عن الأسعار)", icon: UserSearch, resource: "leads", action: "create", to: "/leads?new=1" },
];

/** Actions the search palette offers beside pages and members, with the same permission rule. */
export const paletteActions: readonly QuickAction[] = [
  { label: "عميل محتمل جديد (سأل عن الأسعار)", icon: UserSearch, resource: "leads", action: "create", to: "/leads?new=1" },
];

export const permittedQuickActions = (can: Can): QuickAction[] =>
  quickActions.filter((entry) => can(entry.resource, entry.action));

/**
 * Where a key press leads: a function key of the table, with its permission. A key whose
 * permission is missing gives nothing, so its default action in the web view stays.
 */
export function shortcutTarget(press: { key: string }, can: Can): string | null {
  const entry = keyShortcuts.find((shortcut) => shortcut.key === press.key);
  return entry && can(entry.resource, entry.action) ? entry.to : null;
}

/**
 * F7 opens today's messages for a user who may send them; like the keys above it acts also
 * while typing in a field, and without the permission its default action stays.
 */
export const opensTodaysMessages = (press: { key: string }, can: Can): boolean =>
  press.key === "F7" && can("messages", "create");

/** Alt+N opens the quick-action menu. */
export const opensQuickActions = (press: { key: string; altKey?: boolean }): boolean =>
  !!press.altKey && (press.key === "n" || press.key === "N");

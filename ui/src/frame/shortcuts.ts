// The frame's keys, quick actions and palette actions, one table each, so the key handler, the
// quick-action menu and the search palette all read the same entries.
import {
  HandCoins, MessageCircle, Receipt, RefreshCw, ScanLine, Send, ShoppingCart, UserPlus, UserSearch, Wallet, type LucideIcon,
} from "lucide-react";
import { useEffect, useRef } from "react";
import { useNavigate } from "react-router";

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
  { key: "F3", resource: "members", action: "create", to: "/members?new=1" },
  { key: "F4", resource: "pos", action: "view", to: "/pos" },
  { key: "F6", resource: "checkin", action: "create", to: "/kiosk" },
];

/** Dialogs of the frame a quick action may open instead of going to a page. */
export type FrameOverlay = "palette" | "expense" | "income" | "ownerReport";

export interface QuickAction {
  /** Arabic source text, shown through the dictionary. */
  label: string;
  icon: LucideIcon;
  /** Shown only; the key itself is handled by the frame's key handler. */
  keyHint?: string;
  resource: string;
  action: string;
  /** Either a path to go to or a frame dialog to open. */
  to?: string;
  opens?: FrameOverlay;
}

export const quickActions: readonly QuickAction[] = [
  { label: "عضو جديد", icon: UserPlus, keyHint: "F3", resource: "members", action: "create", to: "/members?new=1" },
  { label: "تسجيل دخول عضو", icon: ScanLine, keyHint: "F2", resource: "checkin", action: "view", to: "/checkin" },
  { label: "تجديد اشتراك", icon: RefreshCw, resource: "members", action: "edit", opens: "palette" },
  { label: "عميل محتمل (سأل عن الأسعار)", icon: UserSearch, resource: "leads", action: "create", to: "/leads?new=1" },
  { label: "بيع من المتجر", icon: ShoppingCart, keyHint: "F4", resource: "pos", action: "create", to: "/pos" },
  { label: "تسجيل مصروف", icon: Receipt, resource: "expenses", action: "create", opens: "expense" },
  { label: "إيراد إضافي للخزنة", icon: HandCoins, resource: "cashbox", action: "create", opens: "income" },
  { label: "تقرير اليوم للمالك", icon: Send, resource: "dashboard", action: "view", opens: "ownerReport" },
];

/** Actions the search palette offers beside pages and members, each with its permission. */
export const paletteActions: readonly (QuickAction & { to: string })[] = [
  { label: "تسجيل عضو جديد", icon: UserPlus, resource: "members", action: "create", to: "/members?new=1" },
  { label: "تسجيل دخول عضو", icon: ScanLine, resource: "checkin", action: "view", to: "/checkin" },
  { label: "عميل محتمل جديد (سأل عن الأسعار)", icon: UserSearch, resource: "leads", action: "create", to: "/leads?new=1" },
  { label: "بيع من المتجر", icon: ShoppingCart, resource: "pos", action: "create", to: "/pos" },
  { label: "تقفيل الوردية / الجرد", icon: Wallet, resource: "cashbox", action: "view", to: "/cashbox" },
  { label: "إرسال رسائل واتساب", icon: MessageCircle, resource: "messages", action: "view", to: "/messages" },
];

export const permittedPaletteActions = (can: Can) => paletteActions.filter((entry) => can(entry.resource, entry.action));

/** Who may send the owner's daily report: the manager of every cashbox or a reader of the reports. */
export const maySendOwnerReport = (can: Can): boolean => can("cashbox", "view_all") || can("reports", "view");

/**
 * The quick actions a user gets. The owner's report is there only for whoever may send it, and
 * then needs no further permission; every other entry needs its own.
 */
export function permittedQuickActions(can: Can): QuickAction[] {
  if (!maySendOwnerReport(can)) {
    return quickActions.filter((entry) => entry.opens !== "ownerReport" && can(entry.resource, entry.action));
  }
  return quickActions.filter((entry) => entry.resource === "dashboard" || can(entry.resource, entry.action));
}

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

export interface KeyPress {
  key: string;
  altKey?: boolean;
  ctrlKey?: boolean;
  metaKey?: boolean;
  target?: unknown;
}

/** A press counts as typing when it lands in a text field, a list box or an editable element. */
export function isTyping(target: unknown): boolean {
  if (!target || typeof target !== "object") return false;
  const element = target as { tagName?: string; isContentEditable?: boolean };
  return ["INPUT", "TEXTAREA", "SELECT"].includes(element.tagName ?? "") || element.isContentEditable === true;
}

export type FrameKeyAction =
  | { kind: "palette" }
  | { kind: "go"; to: string }
  | { kind: "todaysMessages" }
  | { kind: "quickActions" }
  | { kind: "shortcuts" };

/**
 * What the frame does with a key press, checked in a fixed order: Ctrl/Meta+K everywhere, then
 * the function keys and Alt+N (also while typing), then "?" only outside text fields.
 */
export function frameKeyAction(press: KeyPress, can: Can): FrameKeyAction | null {
  if ((press.ctrlKey || press.metaKey) && (press.key === "k" || press.key === "K")) return { kind: "palette" };
  const typing = isTyping(press.target);
  const to = shortcutTarget(press, can);
  if (to) return { kind: "go", to };
  if (opensTodaysMessages(press, can)) return { kind: "todaysMessages" };
  if (opensQuickActions(press)) return { kind: "quickActions" };
  if (press.key === "?" && !typing) return { kind: "shortcuts" };
  return null;
}

/**
 * The kiosk stands outside the frame, but the frame stays on screen while the kiosk's screen
 * loads: the frame's keys end with the address, not with the frame.
 */
export const onKioskAddress = (): boolean => window.location.pathname === "/kiosk";

export interface FrameKeyHandlers {
  togglePalette: () => void;
  openQuickActions: () => void;
  openShortcuts: () => void;
}

/**
 * The frame's one window-wide key listener, installed while the frame is mounted. F7 is
 * answered by today's-messages button itself, which owns that dialog and its focus return.
 */
export function useFrameKeys(can: Can, handlers: FrameKeyHandlers) {
  const navigate = useNavigate();
  const latest = useRef(handlers);
  latest.current = handlers;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (onKioskAddress()) return;
      const action = frameKeyAction(event, can);
      if (!action || action.kind === "todaysMessages") return;
      if (action.kind === "quickActions" && permittedQuickActions(can).length === 0) return;
      event.preventDefault();
      if (action.kind === "palette") latest.current.togglePalette();
      else if (action.kind === "go") navigate(action.to);
      else if (action.kind === "quickActions") latest.current.openQuickActions();
      else latest.current.openShortcuts();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [can, navigate]);
}

// What the top bar's bell lists: members who need attention today, worked out from the members
// the data provider already holds, and the products running low. Nothing here touches the page.
import { t } from "../lib/i18n";
import { absenceDaysFrom, isAbsentLongerThan } from "../members/memberStatus";
import type { Member } from "../members/types";
import type { ComposerRequest } from "../messaging/composerRequest";
import { isActive } from "../store/inventoryLogic";
import type { Product } from "../store/types";
import { daysFromToday, formatMoney, formatRelative, toDateText } from "../shared/format";

export type AlertKey = "today" | "soon" | "expired" | "debts" | "risk" | "birthday";

export interface AlertGroup {
  key: AlertKey;
  label: string;
  /** The message-template category offered first when messaging the group. */
  category: string;
  members: Member[];
  detail: (member: Member) => string;
}

/** The fields of a product the bell reads. */
export type StockProduct = Pick<Product, "id" | "name" | "stockQuantity" | "minStockAlert" | "active">;

export interface AlertsValue {
  groups: AlertGroup[];
  lowStock: StockProduct[];
  total: number;
}

export const lowStockPollMs = 300_000;

const defaultRiskDays = 10;

/** The setting `at_risk_days` as a number of days; anything but a positive number means 10, as on the members screen. */
export function riskDaysOf(setting: string | null | undefined): number {
  const days = absenceDaysFrom(setting);
  return days > 0 ? days : defaultRiskDays;
}

/** Products on sale at or below their alert level, out-of-stock ones included, in the order given. */
export const lowStockOf = (products: readonly StockProduct[]): StockProduct[] =>
  products.filter((product) => isActive(product) && product.stockQuantity <= product.minStockAlert);

export const stockChip = (product: StockProduct): { text: string; danger: boolean } =>
  product.stockQuantity <= 0
    ? { text: t("نفد"), danger: true }
    : { text: t("متبقي {stockQuantity}", { stockQuantity: product.stockQuantity }), danger: false };

interface GroupRule {
  key: AlertKey;
  label: (riskDays: number) => string;
  category: string;
  admits: (member: Member, days: number) => boolean;
  detail: (member: Member, days: number) => string;
}

function rules(now: number, riskDays: number): GroupRule[] {
  const monthDay = toDateText(new Date(now)).slice(5);
  return [
    {
      key: "today", label: () => t("اشتراكات تنتهي اليوم"), category: "renewal",
      admits: (_, days) => days === 0, detail: () => t("ينتهي اليوم"),
    },
    {
      key: "soon", label: () => t("تنتهي خلال 3 أيام"), category: "renewal",
      admits: (_, days) => days >= 1 && days <= 3,
      detail: (_, days) => t("باقي {subscriptionEndDate} يوم", { subscriptionEndDate: days }),
    },
    {
      key: "expired", label: () => t("انتهت آخر 7 أيام"), category: "expired",
      admits: (_, days) => days >= -7 && days <= -1, detail: (_, days) => t("منتهي منذ {v0} يوم", { v0: -days }),
    },
    {
      key: "debts", label: () => t("عليهم مبالغ متبقية"), category: "debt",
      admits: (member) => member.remainingAmount > 0,
      detail: (member) => t("متبقي {remainingAmount}", { remainingAmount: formatMoney(member.remainingAmount) }),
    },
    {
      key: "risk", label: (n) => t("غائبين أكثر من {riskDays} يوم", { riskDays: n }), category: "absence",
      admits: (member, days) => days >= 0 && isAbsentLongerThan(member, riskDays, now),
      detail: (member) => t("آخر زيارة: {lastVisit}", { lastVisit: formatRelative(member.lastVisit) }),
    },
    {
      key: "birthday", label: () => t("أعياد ميلاد اليوم"), category: "birthday",
      admits: (member) => !!member.birthDate && member.birthDate.slice(5) === monthDay,
      detail: () => t("🎂 عيد ميلاده النهارده"),
    },
  ];
}

/** Only these groups add to the number on the bell; balances and absences are listed, not counted. */
const countedGroups: ReadonlySet<AlertKey> = new Set(["today", "soon", "expired", "birthday"]);

/** `daysFromToday`, worked out once per end date: thousands of members share a few hundred dates. */
function daysFromTodayOnce(): (endDate: string) => number {
  const known = new Map<string, number>();
  return (endDate) => {
    let days = known.get(endDate);
    if (days === undefined) {
      days = daysFromToday(endDate);
      known.set(endDate, days);
    }
    return days;
  };
}

export function computeAlerts(input: {
  members: readonly Member[];
  riskSetting: string | null | undefined;
  canViewMembers: boolean;
  lowStock: readonly StockProduct[];
  now: number;
}): AlertsValue {
  const lowStock = [...input.lowStock];
  if (!input.canViewMembers) return { groups: [], lowStock, total: lowStock.length };
  const riskDays = riskDaysOf(input.riskSetting);
  const daysLeft = daysFromTodayOnce();
  const withDays = input.members.map((member) => ({ member, days: daysLeft(member.subscriptionEndDate) }));
  const groups: AlertGroup[] = [];
  for (const rule of rules(input.now, riskDays)) {
    const picked = withDays.filter(({ member, days }) => rule.admits(member, days));
    if (rule.key === "debts") picked.sort((a, b) => b.member.remainingAmount - a.member.remainingAmount);
    if (picked.length === 0) continue;
    const daysOf = new Map(picked.map(({ member, days }) => [member, days]));
    groups.push({
      key: rule.key,
      label: rule.label(riskDays),
      category: rule.category,
      members: picked.map(({ member }) => member),
      detail: (member) => rule.detail(member, daysOf.get(member) ?? daysFromToday(member.subscriptionEndDate)),
    });
  }
  const counted = groups.reduce((sum, group) => sum + (countedGroups.has(group.key) ? group.members.length : 0), 0);
  return { groups, lowStock, total: counted + lowStock.length };
}

/** The badge: the total, or "99+" above 99. */
export const badgeText = (total: number): string => (total > 99 ? "99+" : String(total));

/** The bell's accessible name carries the whole total. */
export const bellLabel = (total: number): string => t("التنبيهات{v0}", { v0: total !== 0 ? ` — ${total}` : "" });

/** The rows a group lists; the rest are counted in its chip only. */
export const shownMembersPerGroup = 50;

/**
 * The composer for a group, or for one of its members, starting on the group's category. A whole
 * group goes in full: the rows listed stop at 50, the message does not.
 */
export const groupMessageRequest = (group: AlertGroup, member?: Member): ComposerRequest => ({
  members: member ? [member] : [...group.members],
  defaultCategory: group.category,
});

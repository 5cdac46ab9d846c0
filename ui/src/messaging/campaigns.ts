// The messages page's quick campaigns: one per member filter of the members page, each the
// filter's members that WhatsApp can reach, with a line on what the campaign is good for.
import { t } from "../lib/i18n";
import {
  absenceDaysFrom, filterBit, isFrozen, memberAudiences, memberFilters, statusClock, type MemberFilter,
  type MemberFilterKey,
} from "../members/memberStatus";
import type { Member } from "../members/types";
import { hasValidPhone } from "./chat";

/** What each campaign is for, in Arabic (shown through the dictionary); a recent expiry has none. */
export const campaignHints: Readonly<Partial<Record<MemberFilterKey, string>>> = {
  all: "رسالة لكل الأعضاء (إعلان، إجازة، عرض)",
  active: "تحفيز وتمارين ونصايح للأعضاء الحاليين",
  expiring: "أحسن فرصة للتجديد — ابعت تذكير لطيف",
  expired: "رجّعهم بعرض رجوع مخصوص",
  debts: "تذكير لطيف بالمبالغ المتبقية",
  absent: "مشتركين بس مش بيجوا — قبل ما اشتراكهم يضيع",
  new: "ترحيب ونصايح أول أسبوع",
  birthday: "تهنئة وهدية في عيد ميلادهم",
  low_sessions: "باقي حصتين أو أقل — وقت التجديد",
  frozen: "اطمن عليهم وفكّرهم بميعاد رجوعهم",
  blocked: "بلّغ الأعضاء الممنوعين بأي إجراء",
};

/** The campaign's hint in the interface language, or null for a filter without one. */
export function campaignHint(key: MemberFilterKey): string | null {
  const hint = campaignHints[key];
  return hint ? t(hint) : null;
}

export interface Campaign {
  filter: MemberFilter;
  members: Member[];
}

// A campaign's session limit is fixed: "two sessions or fewer" is what its hint promises,
// whatever the club set for the front desk's own warnings.
const campaignSessionLimit = 2;

/**
 * The twelve campaigns in the filters' order. Absence follows the setting `at_risk_days`; an
 * ending subscription leaves frozen members out, as they are not coming in to renew anyway.
 */
export function quickCampaigns(members: readonly Member[], atRiskSetting: string | null | undefined, now = Date.now()): Campaign[] {
  const clock = statusClock(now);
  const absenceDays = absenceDaysFrom(atRiskSetting);
  const lists = memberFilters.map((): Member[] => []);
  for (const member of members) {
    if (!hasValidPhone(member.phoneNumber)) continue;
    const audiences = memberAudiences(member, absenceDays, campaignSessionLimit, clock);
    memberFilters.forEach((filter, i) => {
      if ((audiences & filterBit(filter.key)) === 0) return;
      if (filter.key === "expiring" && isFrozen(member, clock)) return;
      lists[i].push(member);
    });
  }
  return memberFilters.map((filter, i) => ({ filter, members: lists[i] }));
}

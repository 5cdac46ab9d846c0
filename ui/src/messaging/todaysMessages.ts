// Today's messages: the groups of members the club should write to today (renewals, used-up
// session packs, win-backs, birthdays, absences, freezes ending, newcomers and, on Saturdays,
// balances due), worked out in the page from the members the data provider holds. The back end
// adds only who has been messaged since local midnight and which freezes are running.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import type { Settings } from "../data/dataLogic";
import { invokeCommand, tzOffset } from "../lib/commands";
import { t } from "../lib/i18n";
import {
  absenceDaysFrom, daysUntil, isFrozen, remainingSessions, statusClock, type StatusClock,
} from "../members/memberStatus";
import type { Member } from "../members/types";
import { shiftDays, toDateText } from "../shared/format";
import { hasValidPhone } from "./chat";
import type { TodaysBrief, TodaysGroup } from "./types";

/** The fields of a `get_active_freezes` row that the freeze group reads. */
export interface FreezeRow {
  memberId: string;
  endDate: string;
}

export interface GroupingInput {
  members: readonly Member[];
  settings: Settings;
  freezes: readonly FreezeRow[];
  messaged: ReadonlySet<string>;
  now: number;
}

const dayMs = 86_400_000;
const saturday = 6;

/** The setting `low_sessions_alert` as a session count; 2 when empty or unreadable. */
export function sessionLimitFrom(settingValue: string | null | undefined): number {
  if (settingValue === null || settingValue === undefined || settingValue.trim() === "") return 2;
  const limit = Number(settingValue);
  return Number.isFinite(limit) ? limit : 2;
}

interface GroupRule {
  key: string;
  title: string;
  hint: string;
  icon: string;
  color: string;
  category: string;
  templateTitle?: string;
  admits: (member: Member) => boolean;
}

function groupRules(input: GroupingInput, clock: StatusClock): GroupRule[] {
  const riskDays = absenceDaysFrom(input.settings.at_risk_days);
  const sessionLimit = sessionLimitFrom(input.settings.low_sessions_alert);
  const tomorrow = toDateText(shiftDays(clock.now, 1));
  const monthDay = clock.today.slice(5);
  const isSaturday = new Date(clock.now).getDay() === saturday;
  const freezeEndsTomorrow = new Set(
    input.freezes.filter((freeze) => freeze.endDate === tomorrow).map((freeze) => freeze.memberId),
  );
  const daysLeft = (member: Member) => daysUntil(member.subscriptionEndDate ?? "", clock);
  const frozen = (member: Member) => isFrozen(member, clock);
  return [
    {
      key: "ending", title: t("اشتراكهم بيخلص خلال 3 أيام"), hint: t("تذكير ودي بالتجديد"),
      icon: "CalendarClock", color: "text-amber-400", category: "renewal",
      admits: (member) => daysLeft(member) >= 0 && daysLeft(member) <= 3 && !frozen(member),
    },
    {
      key: "sessions", title: t("باقي لهم {lowS} حصص أو أقل", { lowS: sessionLimit }), hint: t("وقت تجديد باقة الحصص"),
      icon: "Ticket", color: "text-orange-400", category: "renewal", templateTitle: "حصصك قربت تخلص",
      admits: (member) => {
        const left = remainingSessions(member);
        return left !== null && left <= sessionLimit && daysLeft(member) >= 0;
      },
    },
    {
      key: "expired", title: t("اشتراكهم خلص امبارح أو أول امبارح"), hint: t("ارجع + عرض رجوع"),
      icon: "UserMinus", color: "text-red-400", category: "expired",
      admits: (member) => daysLeft(member) === -1 || daysLeft(member) === -2,
    },
    {
      key: "birthday", title: t("عيد ميلادهم النهارده 🎂"), hint: t("تهنئة وهدية"),
      icon: "Cake", color: "text-pink-400", category: "birthday",
      admits: (member) => Boolean(member.birthDate) && (member.birthDate as string).slice(5) === monthDay,
    },
    {
      key: "absent", title: t("بقالهم {riskDays} يوم ما جوش", { riskDays }), hint: t("قبل ما اشتراكهم يضيع عليهم"),
      icon: "UserX", color: "text-sky-400", category: "absence",
      admits: (member) => {
        if (daysLeft(member) < 0 || frozen(member)) return false;
        const seen = member.lastVisit || member.createdAt || 0;
        const away = (clock.now - seen) / dayMs;
        return away >= riskDays && away < riskDays + 3;
      },
    },
    {
      key: "freeze", title: t("تجميدهم بيخلص بكرة"), hint: t("فكّرهم بميعاد رجوعهم"),
      icon: "Snowflake", color: "text-cyan-400", category: "freeze", templateTitle: "التجميد هينتهي بكرة",
      admits: (member) => freezeEndsTomorrow.has(member.id),
    },
    {
      key: "welcome", title: t("اشتركوا امبارح"), hint: t("ترحيب ونصايح أول أسبوع"),
      icon: "PartyPopper", color: "text-emerald-400", category: "welcome", templateTitle: "نصايح أول أسبوع",
      admits: (member) => {
        const joined = member.createdAt ?? 0;
        return joined >= clock.midnight - dayMs && joined < clock.midnight;
      },
    },
    {
      key: "debts", title: t("عليهم مبالغ متبقية (كل سبت)"), hint: t("تذكير لطيف بالدفع"),
      icon: "CreditCard", color: "text-violet-400", category: "debt",
      admits: (member) => isSaturday && (member.remainingAmount ?? 0) > 0,
    },
  ];
}

/** Only members WhatsApp can reach and the club may contact are in any group. */
const reachable = (member: Member): boolean => hasValidPhone(member.phoneNumber) && member.blocked !== 1;

/** Today's groups with at least one member, in their fixed order, each with its pending members. */
export function todaysGroups(input: GroupingInput): TodaysGroup[] {
  const clock = statusClock(input.now);
  const candidates = input.members.filter(reachable);
  const groups: TodaysGroup[] = [];
  for (const rule of groupRules(input, clock)) {
    const members = candidates.filter(rule.admits);
    if (members.length === 0) continue;
    const { admits: _admits, ...look } = rule;
    groups.push({ ...look, members, pending: members.filter((member) => !input.messaged.has(member.id)) });
  }
  return groups;
}

/** A member in two groups counts twice, in the total and, once messaged, in the done count. */
export function briefCounts(groups: readonly TodaysGroup[]): { total: number; done: number } {
  let total = 0;
  let done = 0;
  for (const group of groups) {
    total += group.members.length;
    done += group.members.length - group.pending.length;
  }
  return { total, done };
}

/** Members still to message across the groups, as the badge and the send-all button count them. */
export const pendingCount = (brief: Pick<TodaysBrief, "total" | "done">): number => Math.max(0, brief.total - brief.done);

/**
 * Today's messages for one screen: each holder (the frame, the messages page) keeps its own
 * messaged set and freezes, read when it starts and at each `refresh`. With `enabled` false
 * (a user who may not send) nothing is read and the groups stay empty.
 */
export function useTodaysMessages(enabled = true): TodaysBrief {
  const { user } = useAuth();
  const { members, settings } = useData();
  const [messaged, setMessaged] = useState<ReadonlySet<string>>(() => new Set());
  const [messagedLoaded, setMessagedLoaded] = useState(false);
  const [freezes, setFreezes] = useState<FreezeRow[]>([]);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const refresh = useCallback(async (): Promise<ReadonlySet<string> | null> => {
    const [messagedRead, freezesRead] = await Promise.allSettled([
      invokeCommand<string[]>("get_messaged_today", { tzOffset: tzOffset() }),
      invokeCommand<FreezeRow[]>("get_active_freezes"),
    ]);
    // A failed read keeps what was read before; at first that is nobody messaged and no freeze.
    if (freezesRead.status === "fulfilled" && Array.isArray(freezesRead.value) && live.current) {
      setFreezes(freezesRead.value);
    }
    if (messagedRead.status !== "fulfilled" || !Array.isArray(messagedRead.value)) return null;
    const fresh: ReadonlySet<string> = new Set(messagedRead.value);
    if (live.current) {
      setMessaged(fresh);
      setMessagedLoaded(true);
    }
    return fresh;
  }, []);

  useEffect(() => {
    if (enabled && user) void refresh();
  }, [enabled, user, refresh]);

  const atRisk = settings.at_risk_days;
  const lowSessions = settings.low_sessions_alert;
  const groups = useMemo(
    () => (enabled
      ? todaysGroups({ members, settings: { at_risk_days: atRisk, low_sessions_alert: lowSessions }, freezes, messaged, now: Date.now() })
      : []),
    [enabled, members, atRisk, lowSessions, freezes, messaged],
  );
  return useMemo(() => ({ groups, ...briefCounts(groups), messaged, refresh, messagedLoaded }), [groups, messaged, refresh, messagedLoaded]);
}

/** The hook under its shorter name. */
export const todaysMessages = useTodaysMessages;

/** The pending members of each group as they stand against `messaged`, e.g. a set read just now. */
export function pendingAgainst(groups: readonly TodaysGroup[], messaged: ReadonlySet<string>): TodaysGroup[] {
  return groups.map((group) => ({ ...group, pending: group.members.filter((member) => !messaged.has(member.id)) }));
}

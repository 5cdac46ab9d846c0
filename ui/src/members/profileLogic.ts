// The rules behind the member profile, its monthly report and its digital card, kept
// apart from the components so each can be checked alone. Days are the computer's local
// calendar days throughout: the front desk counts a late-evening visit on the evening's day.
import type { MessageLogRow } from "../messaging/types";
import { t } from "../lib/i18n";
import { monthFileText, safeFileName } from "../shared/fileNames";
import { escapeHtml } from "../shared/print";
import {
  formatDate, formatNumber, incomeKindLabels, monthName, paymentMethodLabels, shiftDays, startOfDay, toDateText,
} from "../shared/format";
import { initials } from "../shared/kitLogic";
import { isHexColor } from "../theme/colors";
import { cutToWidth, fitCardText, ownDirection, type FitRule, type FittedText } from "./cardFit";
import { firstName } from "./checkinLogic";
import { freezeText, memberStatusChip, remainingSessions } from "./memberStatus";
import type { Member } from "./types";

// ---------------------------------------------------------------- timeline records

export interface SubscriptionRow {
  id: string;
  memberId: string;
  memberName: string | null;
  packageId: string | null;
  packageName: string | null;
  offerId: string | null;
  startDate: string;
  endDate: string;
  basePrice: number;
  discount: number;
  total: number;
  paid: number;
  kind: string;
  userName: string | null;
  createdAt: number;
}

export interface PaymentRow {
  id: string;
  memberId: string | null;
  memberName: string | null;
  kind: string;
  amount: number;
  method: string;
  note: string | null;
  refId: string | null;
  userId: string | null;
  userName: string | null;
  createdAt: number;
}

export type { MessageLogRow } from "../messaging/types";

export interface MemberTimeline {
  subscriptions: SubscriptionRow[];
  payments: PaymentRow[];
  /** Visit instants, newest first. */
  visits: number[];
  messages: MessageLogRow[];
}

/** The measures of a reading the report prints; the rest of the record is not read here. */
export interface ProgressReading {
  weightKg?: number | null;
  bodyFatPct?: number | null;
  muscleKg?: number | null;
  chestCm?: number | null;
  waistCm?: number | null;
  armsCm?: number | null;
  recordedAt?: number | null;
}

export interface Achievements {
  totalVisits?: number | null;
  streakWeeks?: number | null;
  bestStreak?: number | null;
  badges?: Array<{ title?: string | null; earned?: boolean | null }> | null;
}

// ---------------------------------------------------------------- sheet

export const gridDayCount = 70;

export interface GridDay {
  date: string;
  marked: boolean;
}

const localDays = (instants: readonly number[]): Set<string> =>
  new Set(instants.map((instant) => toDateText(new Date(instant))));

/** The attendance grid: the last 70 local days ending today, oldest first. */
export function attendanceGrid(visits: readonly number[], now: Date = new Date()): GridDay[] {
  const visited = localDays(visits);
  const today = startOfDay(now);
  const days: GridDay[] = [];
  for (let back = gridDayCount - 1; back >= 0; back -= 1) {
    const date = toDateText(shiftDays(today, -back));
    days.push({ date, marked: visited.has(date) });
  }
  return days;
}

/** A pack of more than 40 sessions is drawn with 40 segments, so the bar keeps its size. */
export const maxSessionSegments = 40;

export function sessionBar(total: number, used: number): { segments: number; muted: number } {
  const segments = Math.max(0, Math.min(total, maxSessionSegments));
  return { segments, muted: Math.max(0, Math.min(used, segments)) };
}

export type Can = (resource: string, action: string) => boolean;

export interface ProfileActions {
  whatsapp: boolean;
  checkin: boolean;
  renew: boolean;
  collect: boolean;
  freeze: boolean;
  edit: boolean;
  more: boolean;
  block: boolean;
  sessions: boolean;
}

/** Which actions the sheet offers this user for this member. */
export function profileActions(member: Member, can: Can): ProfileActions {
  // An ended subscription cannot be checked in or frozen; it can only be renewed.
  const inForce = memberStatusChip(member).days >= 0;
  const edits = can("members", "edit");
  return {
    whatsapp: can("messages", "create"),
    checkin: can("checkin", "create") && inForce,
    renew: edits,
    collect: edits && member.remainingAmount > 0,
    freeze: edits && inForce,
    edit: edits,
    more: edits,
    block: edits,
    sessions: edits && remainingSessions(member) !== null,
  };
}

/** The freeze button's label; Arabic names a running freeze with its article. */
export const freezeLabel = (frozen: boolean): string => (frozen ? t("التجميد") : t("تجميد"));

export interface BlockRequest {
  blocked: boolean;
  reason: string | null;
}

/**
 * The call that the block button makes, given the answer to the reason prompt (null when
 * the prompt was cancelled); nothing when there is nothing to send.
 */
export function blockRequest(currentlyBlocked: boolean, promptAnswer: string | null): BlockRequest | null {
  if (currentlyBlocked) return { blocked: false, reason: null };
  if (promptAnswer === null) return null;
  const reason = promptAnswer.trim();
  return { blocked: true, reason: reason === "" ? null : reason };
}

/** The banner under the actions of a blocked member. */
export function blockBanner(reason: string | null | undefined): string {
  const suffix = reason ? t(" — السبب: {blockReason}", { blockReason: reason }) : "";
  return t("⛔ هذا العضو ممنوع من الدخول") + suffix;
}

export const paymentKindLabel = (kind: string): string => incomeKindLabels[kind] ?? kind;
export const paymentMethodLabel = (method: string): string => paymentMethodLabels[method] ?? method;
export const subscriptionKindLabel = (kind: string): string => (kind === "renewal" ? t("تجديد") : t("جديد"));

// ---------------------------------------------------------------- monthly report

/** The report's colour as a plain "#rrggbb"; anything else gives the default gold. */
export const reportColour = (value: string | null | undefined): string => (isHexColor(value) ? value : "#f5b82e");

export interface MonthAttendance {
  /** Days of the month (1 to 31) with at least one visit. */
  attended: Set<number>;
  daysInMonth: number;
  month: number;
}

export function monthAttendance(visits: readonly number[], now: Date = new Date()): MonthAttendance {
  const monthStart = new Date(now.getFullYear(), now.getMonth(), 1).getTime();
  const nextMonthStart = new Date(now.getFullYear(), now.getMonth() + 1, 1).getTime();
  const attended = new Set<number>();
  for (const instant of visits) {
    // A visit stamped after this month (a clock set wrong) would mark a day that has not come.
    if (instant >= monthStart && instant < nextMonthStart) attended.add(new Date(instant).getDate());
  }
  return { attended, daysInMonth: new Date(now.getFullYear(), now.getMonth() + 1, 0).getDate(), month: now.getMonth() };
}

export function closingMessage(attendedDays: number): string {
  if (attendedDays >= 12) return t("شهر عظيم! التزامك واضح — كمّل على نفس الحماس 💪");
  if (attendedDays >= 6) return t("بداية كويسة — حاول تزوّد يوم في الأسبوع الشهر الجاي وهتفرق معاك جدًا.");
  return t("وحشتنا الشهر ده — احنا مستنيينك، وكلّم المدرب لو محتاج تعديل في برنامجك.");
}

type MeasureKey = "weightKg" | "bodyFatPct" | "muscleKg" | "waistCm" | "chestCm" | "armsCm";

const measures: ReadonlyArray<{ key: MeasureKey; label: () => string; unit: () => string }> = [
  { key: "weightKg", label: () => t("الوزن"), unit: () => t("كجم") },
  { key: "bodyFatPct", label: () => t("نسبة الدهون"), unit: () => "%" },
  { key: "muscleKg", label: () => t("العضل"), unit: () => t("كجم") },
  { key: "waistCm", label: () => t("الوسط"), unit: () => t("سم") },
  { key: "chestCm", label: () => t("الصدر"), unit: () => t("سم") },
  { key: "armsCm", label: () => t("الدراع"), unit: () => t("سم") },
];

export interface MeasurementLine {
  label: string;
  value: string;
  change: string;
}

const isNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

/** The change of one measure, to one decimal and signed when it grew. */
export function formatChange(change: number | null, unit: string): string {
  if (change === null) return "—";
  const rounded = Math.round(change * 10) / 10;
  // -0 would print as "0" anyway; only a real gain gets its sign.
  return `${rounded > 0 ? "+" : ""}${Object.is(rounded, -0) ? 0 : rounded} ${unit}`;
}

export interface MeasurementSummary {
  lines: MeasurementLine[];
  /** The instant of the latest reading, when it has one. */
  latestAt: number | null;
}

/** The rows of the report's measurement table; nothing when there is no reading. */
export function measurementSummary(readings: readonly ProgressReading[]): MeasurementSummary | null {
  if (readings.length === 0) return null;
  const ordered = [...readings].sort((a, b) => (a.recordedAt ?? 0) - (b.recordedAt ?? 0));
  const first = ordered[0];
  const last = ordered[ordered.length - 1];
  const lines: MeasurementLine[] = [];
  for (const measure of measures) {
    const latest = last[measure.key];
    if (!isNumber(latest)) continue;
    const start = first[measure.key];
    const change = first !== last && isNumber(start) ? latest - start : null;
    lines.push({ label: measure.label(), value: `${latest} ${measure.unit()}`, change: formatChange(change, measure.unit()) });
  }
  return { lines, latestAt: last.recordedAt ? last.recordedAt : null };
}

export interface ReportInput {
  member: Pick<Member, "fullName" | "subscriptionEndDate" | "totalVisits">;
  clubName: string;
  /** The logo's address as the print frame can load it. */
  logo: string;
  primary: string;
  packageName: string | null;
  visits: readonly number[];
  achievements: Achievements | null;
  progress: readonly ProgressReading[];
  now?: Date;
}

export interface ReportDocument {
  title: string;
  body: string;
  css: string;
}

function calendarStrip(month: MonthAttendance, colour: string): string {
  const boxes: string[] = [];
  for (let day = 1; day <= month.daysInMonth; day += 1) {
    const attended = month.attended.has(day);
    const look = attended ? `background:${colour};color:#111;font-weight:700;` : "background:#f1f5f9;color:#94a3b8;";
    boxes.push(
      `<span class="day num" style="display:inline-flex;align-items:center;justify-content:center;` +
        `width:26px;height:26px;margin:2px;border-radius:6px;font-size:11px;${look}">${day}</span>`,
    );
  }
  return `<div class="strip" dir="ltr">${boxes.join("")}</div>`;
}

const statBox = (value: number, label: string): string =>
  `<div class="stat"><b class="num">${escapeHtml(formatNumber(value))}</b>${escapeHtml(label)}</div>`;

/** The monthly report as the document the print frame shows. */
export function monthlyReportDocument(input: ReportInput): ReportDocument {
  const now = input.now ?? new Date();
  const colour = reportColour(input.primary);
  const month = monthAttendance(input.visits, now);
  const achievements = input.achievements ?? {};
  const name = input.member.fullName;
  const parts: string[] = [];

  const heading = t("تقرير شهر {month} — {name}", { month: monthName(month.month), name });
  const subline = [
    input.clubName,
    input.packageName ?? "",
    t("الاشتراك ساري حتى {date}", { date: formatDate(input.member.subscriptionEndDate) }),
  ].join(" • ");
  const logo = input.logo ? `<img src="${escapeHtml(input.logo)}" alt="">` : "";
  parts.push(
    `<div class="head">${logo}<div><h1>${escapeHtml(heading)}</h1>` +
      `<div class="muted">${escapeHtml(subline)}</div></div></div>`,
  );

  parts.push(`<h2>${escapeHtml(t("الحضور"))}</h2>`);
  parts.push(
    `<div class="grid">` +
      statBox(month.attended.size, t("أيام حضور الشهر ده")) +
      statBox(achievements.totalVisits ?? input.member.totalVisits ?? 0, t("إجمالي زياراتك")) +
      statBox(achievements.streakWeeks ?? 0, t("سلسلة الأسابيع")) +
      statBox(achievements.bestStreak ?? 0, t("أطول سلسلة")) +
      `</div>`,
  );
  parts.push(calendarStrip(month, colour));

  const summary = measurementSummary(input.progress);
  if (summary) {
    const readAt = formatDate(summary.latestAt ?? now);
    const rows = summary.lines
      .map((line) => `<tr><td>${escapeHtml(line.label)}</td><td class="num">${escapeHtml(line.value)}</td>` +
        `<td class="num">${escapeHtml(line.change)}</td></tr>`)
      .join("");
    parts.push(`<h2>${escapeHtml(t("القياسات"))}</h2>`);
    parts.push(
      `<table><thead><tr><th>${escapeHtml(t("القياس"))}</th>` +
        `<th>${escapeHtml(t("آخر قراءة ({date})", { date: readAt }))}</th>` +
        `<th>${escapeHtml(t("التغير من البداية"))}</th></tr></thead><tbody>${rows}</tbody></table>`,
    );
  }

  const earned = (achievements.badges ?? []).filter((badge) => badge?.earned === true);
  if (earned.length > 0) {
    const pills = earned
      .map((badge) => `<span class="badge" style="display:inline-block;margin:3px;padding:4px 10px;` +
        `border-radius:999px;background:#fef3c7;">${escapeHtml(badge.title)}</span>`)
      .join("");
    parts.push(`<h2>${escapeHtml(t("إنجازاتك"))}</h2><div>${pills}</div>`);
  }

  parts.push(`<h2>${escapeHtml(t("رسالة من الزارفو"))}</h2>`);
  parts.push(`<p>${escapeHtml(closingMessage(month.attended.size))}</p>`);
  parts.push(`<p class="muted">${escapeHtml(t("اتعمل {date}", { date: formatDate(now) }))}</p>`);

  return {
    // The month it covers names it: this month's report does not overwrite last month's PDF.
    title: t("التقرير الشهري لـ {fullName} {month}", { fullName: name, month: monthFileText(now) }),
    body: parts.join("\n"),
    css: `:root{--brand:${colour};}`,
  };
}

// ---------------------------------------------------------------- digital card

export const cardWidth = 1012;
export const cardHeight = 638;

export interface CardText {
  text: string;
  x: number;
  y: number;
  font: string;
  fill: string;
  alpha: number;
  direction: "rtl" | "ltr" | "inherit";
}

export interface CardTextInput {
  member: Pick<Member, "fullName" | "subscriptionEndDate" | "qrCode"> & Partial<Pick<Member, "frozenUntil" | "frozenFrom">>;
  clubName: string;
  packageName: string | null;
  primary: string;
  font: string;
  /**
   * The width of a text in a canvas font ("700 46px Cairo"); the names are fitted with it.
   * Without it every text is taken to fit.
   */
  measure?: (text: string, font: string) => number;
}

const cardFont = (weight: number, size: number, family: string): string => `${weight} ${size}px ${family}`;

// Room for writing on the card. The club name runs from x 842 to the card's margin (x 50);
// the member's name from x 752 to the margin above the code box, which takes x 50 to 320
// from y 308 down, so every line at or below it stops short of x 340.
const cardMargin = 50;
const besideCodeBox = 752 - 340;
const clubNameRule: FitRule = { maxWidth: 842 - cardMargin, largest: 40, smallest: 28, maxLines: 1 };
// Two lines of 40 px at most end above the code box; a one-line name keeps the larger type.
const nameRule: FitRule = { maxWidth: 752 - cardMargin, largest: 46, oneLineSmallest: 40, twoLinesLargest: 40, smallest: 28, maxLines: 2 };

/** Every right-aligned line of writing on the card, in drawing order. */
export function cardTexts(input: CardTextInput): CardText[] {
  const { font, measure } = input;
  const white = "#ffffff";
  const fit = (text: string, weight: number, rule: FitRule): FittedText =>
    measure ? fitCardText(text, rule, (piece, size) => measure(piece, cardFont(weight, size, font))) : { size: rule.largest, lines: [text] };
  const cut = (text: string, weight: number, size: number, maxWidth: number): string =>
    measure ? cutToWidth(text, maxWidth, size, (piece, at) => measure(piece, cardFont(weight, at, font))) : text;
  // A name runs in its own direction, so its ellipsis lands at its end in either language.
  const directionOf = (text: string): CardText["direction"] => ownDirection(text) ?? "inherit";

  const club = fit(input.clubName, 700, clubNameRule);
  const texts: CardText[] = [
    { text: club.lines[0], x: 842, y: 92, font: cardFont(700, club.size, font), fill: white, alpha: 1, direction: directionOf(input.clubName) },
    { text: t("كارت عضوية"), x: 842, y: 128, font: cardFont(400, 24, font), fill: white, alpha: 0.6, direction: "inherit" },
  ];
  const name = fit(input.member.fullName, 700, nameRule);
  const nameDirection = directionOf(input.member.fullName);
  // A name on two lines starts higher, level with the photo's top, and moves the lines below it down.
  let lower = 0;
  if (name.lines.length === 1) {
    texts.push({ text: name.lines[0], x: 752, y: 260, font: cardFont(700, name.size, font), fill: white, alpha: 1, direction: nameDirection });
  } else {
    const first = 206 + Math.round(name.size * 0.8);
    const second = first + Math.round(name.size * 1.2);
    name.lines.forEach((line, index) => {
      texts.push({
        text: line, x: 752, y: index === 0 ? first : second, font: cardFont(700, name.size, font), fill: white, alpha: 1,
        direction: nameDirection,
      });
    });
    lower = Math.max(0, second - 260);
  }
  if (input.packageName) {
    texts.push({
      text: cut(input.packageName, 400, 26, besideCodeBox), x: 752, y: 305 + lower, font: cardFont(400, 26, font),
      fill: white, alpha: 0.7, direction: directionOf(input.packageName),
    });
  }
  texts.push({
    // The date is isolated left to right, or an Arabic line would show it back to front.
    text: t("ساري حتى {subscriptionEndDate}", { subscriptionEndDate: `\u2066${input.member.subscriptionEndDate}\u2069` }),
    x: 752, y: 345 + lower, font: cardFont(400, 26, font), fill: white, alpha: 0.7, direction: "inherit",
  });
  // Codes read left to right in either language.
  texts.push({
    text: cut(input.member.qrCode ?? "", 600, 34, besideCodeBox), x: 752, y: 400 + lower, font: cardFont(600, 34, font),
    fill: reportColour(input.primary), alpha: 1, direction: "ltr",
  });
  // A freeze says what it is under the code: running until its last day, or booked for later,
  // so a member sent the card before a booked freeze does not read it as already frozen.
  const freeze = freezeText(input.member);
  if (freeze) {
    texts.push({
      text: cut(freeze, 400, 24, besideCodeBox), x: 752, y: 445 + lower, font: cardFont(400, 24, font),
      fill: "#7dd3fc", alpha: 1, direction: "inherit",
    });
  }
  return texts;
}

/** The letters shown in the photo box of a member without a photo. */
export const cardInitials = (name: string): string => (name.trim() ? initials(name) : "");

/** The downloaded card's file name, named after the code, else the member id. */
/** The text that goes with the card picture into the member's chat, where the picture is pasted. */
export const cardChatText = (member: Pick<Member, "fullName">, clubName: string): string =>
  t("أهلاً يا {v0} 👋\nده كارت عضويتك في *{zarvo}* — احفظه على موبايلك وادخل بيه من الكشك 📲", {
    v0: firstName(member.fullName),
    zarvo: clubName,
  });

export function cardFileName(member: Pick<Member, "id" | "qrCode">): string {
  return `card-${safeFileName(member.qrCode || member.id, "member")}.png`;
}

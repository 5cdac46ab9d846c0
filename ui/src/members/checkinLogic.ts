// What happens between a card read and the words on the screen: cleaning the
// scanner's text, finding the member, recording the visit and turning every
// answer (including refusals and failures) into one outcome with its title,
// detail line, toast, tone and spoken words. Shared by the desk's station and
// the self check-in kiosk; nothing here touches React.
import { isEnglish, speechLanguage, t } from "../lib/i18n";
import { formatTime, isSubscriptionInForce } from "../shared/format";
import { foldDigits } from "../shared/digits";
import type { Member, Package } from "./types";
import { cancelSpeech, playTone as playSound, speak, type SoundHost, type SpeechChoice } from "../shared/sound";

export { cancelSpeech, speak, type SoundHost, type SpeechChoice };

export interface NewBadge {
  title: string;
  emoji: string;
}

export interface ChallengeProgress {
  title: string;
  progress: number;
  target: number;
  justCompleted: boolean;
}

/** The answer of `log_checkin`. */
export interface CheckinResult {
  duplicate: boolean;
  unfrozen: boolean;
  sessionsLeft: number | null;
  totalVisits: number;
  visitsThisMonth: number;
  lastVisit: number | null;
  streakWeeks: number;
  newBadges: NewBadge[];
  challenge: ChallengeProgress | null;
}

export type ScanKind = "recorded" | "duplicate" | "expired" | "blocked" | "noSessions" | "notFound" | "error";

export interface ScanOutcome {
  kind: ScanKind;
  member: Member | null;
  info: CheckinResult | null;
  detail: string;
}

export type ScanChip = "success" | "info" | "danger";
export type ScanIcon = "check" | "clock" | "cross";

/** Titles are the Arabic source texts; show them through `t`. */
export const scanOutcomes: Readonly<Record<ScanKind, { title: string; chip: ScanChip; icon: ScanIcon }>> = {
  recorded: { title: "تم تسجيل الحضور", chip: "success", icon: "check" },
  duplicate: { title: "الحضور مسجل بالفعل", chip: "info", icon: "clock" },
  expired: { title: "الاشتراك منتهي", chip: "danger", icon: "cross" },
  blocked: { title: "العضو ممنوع من الدخول", chip: "danger", icon: "cross" },
  noSessions: { title: "الحصص خلصت", chip: "danger", icon: "cross" },
  notFound: { title: "العضو غير موجود", chip: "danger", icon: "cross" },
  error: { title: "تعذر تسجيل الحضور", chip: "danger", icon: "cross" },
};

export const outcomeTitle = (kind: ScanKind): string => t(scanOutcomes[kind]?.title ?? scanOutcomes.error.title);

/** The outcomes after which the member is inside: the visit counts and the repeat guard applies. */
export const isAdmitted = (kind: ScanKind): boolean => kind === "recorded" || kind === "duplicate";

// Scanners and pasted links bring invisible characters along with the code.
const invisibleCharacters = /[\p{Cc}\u200B\u200C\u200D\uFEFF]/gu;

/**
 * The member code inside whatever a scanner or keyboard typed: plain text, a JSON payload or a
 * link, with digits typed on an Arabic keyboard read as 0–9.
 */
export function cleanScannedCode(raw: unknown): string {
  let text = foldDigits(String(raw ?? "")).replace(invisibleCharacters, "").trim();
  if (text.startsWith("{") && text.endsWith("}")) {
    try {
      const payload: unknown = JSON.parse(text);
      if (payload && typeof payload === "object" && !Array.isArray(payload)) {
        const fields = payload as Record<string, unknown>;
        const key = ["id", "code", "memberId"].find((name) => fields[name] !== undefined && fields[name] !== null);
        const value = key ? fields[key] : undefined;
        if (typeof value === "string" || typeof value === "number") text = String(value).trim();
      }
    } catch {
      // Not JSON after all: the text is taken as it is.
    }
  }
  const pieces = text.split(/[/\\]/).filter((piece) => piece !== "");
  return pieces.length > 0 ? pieces[pieces.length - 1] : text;
}

/** Card codes are stored in upper case, and a bare card number stands for its MEM- code. */
export function lookupCode(cleaned: string): string {
  return /^\d{1,6}$/.test(cleaned) ? "MEM-" + cleaned.padStart(6, "0") : cleaned.toUpperCase();
}

export type Invoke = <T>(name: string, args: Record<string, unknown>) => Promise<T>;

interface FailureShape {
  code?: unknown;
  detail?: unknown;
  message?: unknown;
}

/** A refusal or failure of either command, as an outcome; the member found so far stays attached. */
export function outcomeFromFailure(failure: unknown, member: Member | null): ScanOutcome {
  const shape: FailureShape = failure && typeof failure === "object" ? (failure as FailureShape) : {};
  const code = typeof shape.code === "string" ? shape.code : "";
  const base = { member, info: null };
  if (code === "BLOCKED") return { ...base, kind: "blocked", detail: typeof shape.detail === "string" ? shape.detail : "" };
  if (code === "NO_SESSIONS") return { ...base, kind: "noSessions", detail: "" };
  if (code === "PERMISSION_DENIED") {
    return { ...base, kind: "error", detail: typeof shape.message === "string" ? shape.message : "" };
  }
  return { ...base, kind: "error", detail: "" };
}

export interface CheckInOptions {
  invoke: Invoke;
  /** How the member was identified, as the attendance log keeps it. */
  method?: string;
  isValid?: (endDate: string | null | undefined) => boolean;
}

/** Finds the member behind a cleaned code and records the visit; never throws. */
export async function lookupAndCheckIn(cleaned: string, options: CheckInOptions): Promise<ScanOutcome> {
  const { invoke, method = "barcode", isValid = isSubscriptionInForce } = options;
  let member: Member | null = null;
  try {
    const code = lookupCode(cleaned);
    member = await invoke<Member | null>("get_member_by_qr", { code });
    // A phone number or a member id is kept in its own case.
    if (!member && code !== cleaned) member = await invoke<Member | null>("get_member_by_qr", { code: cleaned });
    if (!member) return { kind: "notFound", member: null, info: null, detail: "" };
    if (!isValid(member.subscriptionEndDate)) return { kind: "expired", member, info: null, detail: "" };
    const info = await invoke<CheckinResult>("log_checkin", { memberId: member.id, method });
    return { kind: info?.duplicate ? "duplicate" : "recorded", member, info: info ?? null, detail: "" };
  } catch (failure) {
    return outcomeFromFailure(failure, member);
  }
}

/** The line under the outcome's title. */
export function outcomeDetail(outcome: ScanOutcome): string {
  const info = outcome.info;
  switch (outcome.kind) {
    case "recorded": {
      const parts: string[] = [];
      if (info && info.sessionsLeft !== null && info.sessionsLeft !== undefined) {
        parts.push(t("الحصص المتبقية: {sessionsLeft}", { sessionsLeft: info.sessionsLeft }));
      }
      if (info?.unfrozen) parts.push(t("تم إنهاء التجميد"));
      return parts.join(" • ");
    }
    case "duplicate":
      return typeof info?.lastVisit === "number"
        ? t("آخر تسجيل للحضور الساعة {lastVisit}", { lastVisit: formatTime(info.lastVisit) })
        : t("تم تسجيل حضور العضو من قبل.");
    case "expired":
    case "noSessions":
      return t("العضو يحتاج تجديد الاشتراك قبل تسجيل الحضور.");
    case "blocked":
      return [outcome.detail, t("راجع الإدارة قبل السماح بالدخول.")].filter(Boolean).join(" — ");
    case "notFound":
      return t("راجع الكود أو رقم الموبايل وجرّب تاني.");
    default:
      return outcome.detail || t("جرّب تسجيل الحضور مرة تانية.");
  }
}

/** Milestones worth a word at the desk: every 25th visit, a streak, new badges. */
export function checkinExtras(info: CheckinResult | null | undefined): string[] {
  if (!info) return [];
  const extras: string[] = [];
  if (info.totalVisits > 0 && info.totalVisits % 25 === 0) {
    extras.push(t("الزيارة رقم {totalVisits}", { totalVisits: info.totalVisits }));
  }
  if (info.streakWeeks >= 2) extras.push(t("{streakWeeks} أسابيع ورا بعض", { streakWeeks: info.streakWeeks }));
  for (const badge of info.newBadges ?? []) extras.push(t("إنجاز جديد: {title}", { title: badge.title }));
  return extras;
}

export interface ToastContent {
  title: string;
  description: string;
  variant: "default" | "destructive";
}

export function outcomeToast(outcome: ScanOutcome): ToastContent {
  const parts = [outcome.member?.fullName ?? "", outcomeDetail(outcome)];
  if (outcome.kind === "recorded") parts.push(...checkinExtras(outcome.info));
  return {
    title: outcomeTitle(outcome.kind),
    description: parts.filter(Boolean).join(" • "),
    variant: isAdmitted(outcome.kind) ? "default" : "destructive",
  };
}

// ---- Repeat guard ----

/** A card reader can fire twice for one swipe; the second read is dropped. */
export const repeatWindowMs = 1_500;

export interface AcceptedScan {
  code: string;
  at: number;
}

export function isRepeatScan(last: AcceptedScan | null, cleaned: string, now: number): boolean {
  return !!last && last.code === cleaned.toUpperCase() && now - last.at < repeatWindowMs;
}

/** Only a scan that let the member in is remembered, so a refused card can be tried again at once. */
export function rememberScan(last: AcceptedScan | null, outcome: ScanOutcome, cleaned: string, now: number): AcceptedScan | null {
  return isAdmitted(outcome.kind) ? { code: cleaned.toUpperCase(), at: now } : last;
}

// ---- What the station offers after an outcome ----

export function packageLabel(member: Member, packagesById: ReadonlyMap<string, Package>): string {
  if (!member.packageId) return t("اشتراك مباشر");
  return packagesById.get(member.packageId)?.name ?? "—";
}

export const offersRenewal = (kind: ScanKind, canViewAndEditMembers: boolean): boolean =>
  canViewAndEditMembers && (kind === "expired" || kind === "noSessions");

/** An error that says nothing specific is worth trying again as it was. */
export const offersRetry = (outcome: ScanOutcome): boolean => outcome.kind === "error" && !outcome.detail;

export const memberProfilePath = (memberId: string): string => "/members?member=" + encodeURIComponent(memberId);

// ---- Tone and speech ----

export function toneFrequency(kind: ScanKind): number {
  if (kind === "recorded") return 880;
  if (kind === "duplicate") return 480;
  return 220;
}

const toneSeconds = 0.3;

/** A short beep whose pitch says how the scan went; silently nothing where audio is missing. */
export function playTone(kind: ScanKind, host?: SoundHost): void {
  playSound({ frequency: toneFrequency(kind), gain: 0.1, endGain: 0.001, seconds: toneSeconds }, host);
}

/** The station speaks in the interface's language. */
export const stationSpeech = (): SpeechChoice => ({
  lang: isEnglish() ? "en-US" : "ar-SA",
  voicePrefix: speechLanguage(),
});

/** Tone and spoken title of an outcome, only while the station's sound is on. */
export function announceOutcome(kind: ScanKind, soundOn: boolean, host?: SoundHost): void {
  if (!soundOn) return;
  playTone(kind, host);
  speak(outcomeTitle(kind), stationSpeech(), host);
}

// ---- Face check-in ----

export const faceSwitchKey = "checkin_face";

export function readFaceSwitch(storage: Pick<Storage, "getItem"> | null | undefined): boolean {
  try {
    return storage?.getItem(faceSwitchKey) === "1";
  } catch {
    return false;
  }
}

export function writeFaceSwitch(storage: Pick<Storage, "setItem"> | null | undefined, on: boolean): void {
  try {
    storage?.setItem(faceSwitchKey, on ? "1" : "0");
  } catch {
    // A full or locked storage only forgets the choice.
  }
}

export const firstName = (fullName: string): string => String(fullName ?? "").trim().split(/\s+/)[0] ?? "";

/** Face check-in always greets in Arabic with the browser's default voice. */
export const faceSpeech: SpeechChoice = { lang: "ar-SA", voicePrefix: null };

export interface FaceCheckinAnswer {
  ok: boolean;
  spoken: string;
  toast: ToastContent;
}

/** A face recognised by the camera: records the visit and words the answer. */
export async function faceCheckIn(memberId: string, fullName: string, invoke: Invoke, method = "face"): Promise<FaceCheckinAnswer> {
  const first = firstName(fullName);
  try {
    const info = await invoke<CheckinResult>("log_checkin", { memberId, method });
    const duplicate = !!info?.duplicate;
    const left = info?.sessionsLeft;
    return {
      ok: true,
      spoken: duplicate ? t("{first}. انت مسجل بالفعل", { first }) : t("أهلاً {first}", { first }),
      toast: {
        title: duplicate ? t("{name} مسجل بالفعل", { name: fullName }) : t("✅ دخل بالوش: {name}", { name: fullName }),
        description: left !== null && left !== undefined ? t("باقي {sessionsLeft} حصة", { sessionsLeft: left }) : "",
        variant: "default",
      },
    };
  } catch (failure) {
    return faceRefusal(fullName, failure instanceof Error ? failure.message : String(failure ?? ""));
  }
}

/** A recognised member who may not come in: sent to reception, with the reason toasted. */
export function faceRefusal(fullName: string, reason: string): FaceCheckinAnswer {
  return {
    ok: false,
    spoken: t("عذراً {first}. راجع الاستقبال", { first: firstName(fullName) }),
    toast: { title: `${fullName}: ${reason}`, description: "", variant: "destructive" },
  };
}

/**
 * The recognised member's record: from the loaded list, else from a fresh read of the list
 * without its photos. The avatars fetch the one photo they show; with every photo, the read
 * of a big club's list runs to about a gigabyte.
 */
export async function memberForFace(memberId: string, known: ReadonlyMap<string, Member>, invoke: Invoke): Promise<Member | null> {
  const member = known.get(memberId);
  if (member) return member;
  const members = await invoke<Member[]>("get_members", { withPhotos: false });
  return members.find((candidate) => candidate.id === memberId) ?? null;
}

/**
 * The station's face road: like the card road, an ended subscription records nothing
 * (the back end itself would admit the member) and sends the member to reception.
 */
export async function stationFaceCheckIn(
  member: Pick<Member, "id" | "fullName" | "subscriptionEndDate">,
  invoke: Invoke,
  isValid: (endDate: string | null | undefined) => boolean = isSubscriptionInForce,
): Promise<FaceCheckinAnswer> {
  if (isValid(member.subscriptionEndDate)) return faceCheckIn(member.id, member.fullName, invoke);
  return faceRefusal(member.fullName, t("الاشتراك منتهي"));
}

// The one road from a screen to the back end. In the desktop window the page
// gets a bridge object whose invoke reads and joins a big reply itself, a slice
// of rows per task (src/shell/page/bridge.js); served by the development server,
// the same call goes over HTTP to /invoke/<name>, and a big reply is fetched and
// parsed off the page's thread by the reply worker (see replyReader.ts).
import { permissionAreaRows } from "./dictionary";
import { isEnglish, translate } from "./i18n";
import { readInWorker } from "./replyReader";

type Args = Record<string, unknown>;

interface DesktopBridge {
  /** The command's value, or a rejection with its error text as the command wrote it. */
  invoke(name: string, args: Args): Promise<unknown>;
}

declare global {
  interface Window {
    __ZARVO__?: DesktopBridge;
  }
}

/**
 * The readers whose replies grow with the club (a year's payments, every member, every order):
 * over HTTP these are fetched by the reply worker.
 */
export const bigReaders: ReadonlySet<string> = new Set([
  "get_cash_report", "get_subscriptions_report", "get_members", "get_daily_attendance", "get_orders", "get_products",
  "get_inventory_report", "get_stock_movements", "get_expenses", "get_audit_logs", "get_face_descriptors",
  "get_qr_codes_by_batch",
]);

const textOf = (error: unknown): string => (typeof error === "string" ? error : String(error ?? ""));

async function invokeOverHttp(name: string, args: Args): Promise<unknown> {
  const address = "/invoke/" + encodeURIComponent(name);
  const init = { method: "POST" as const, headers: { "Content-Type": "application/json" }, body: JSON.stringify(args) };
  // The worker fetches the reply itself: read here, a year's body alone held the page's thread for half a second.
  const outcome = bigReaders.has(name) ? await readInWorker(address, init) : null;
  if (outcome) {
    if (outcome.type === "value") return outcome.value;
    if (outcome.type === "failed") throw textOf(outcome.error);
    if (outcome.type === "unreached") throw outcome.message;
    throw `HTTP ${outcome.status}`;
  }
  const response = await fetch(address, init);
  let answer: { ok?: boolean; value?: unknown; error?: unknown };
  try {
    answer = await response.json();
  } catch {
    throw `HTTP ${response.status}`;
  }
  if (answer.ok) return answer.value ?? null;
  throw textOf(answer.error);
}

/** The bare call: no token added, failures passed on as they come. */
export function invokeRaw<T = unknown>(name: string, args: Args = {}): Promise<T> {
  const bridge = typeof window !== "undefined" ? window.__ZARVO__ : undefined;
  const call = bridge ? bridge.invoke(name, args) : invokeOverHttp(name, args);
  // The benchmarks of the desktop window tell a screen's reply from other work by this event.
  const answered = () => {
    if (typeof document !== "undefined") document.dispatchEvent(new CustomEvent("zarvo:answered", { detail: name }));
  };
  call.then(answered, answered);
  return call as Promise<T>;
}

export function getAuthToken(): string | null {
  // A storage error is deliberately not caught: the call must not be sent.
  return window.localStorage.getItem("auth_token");
}

/** The text a failed call carries, whatever form the rejection took, as the back end sent it. */
function rawFailureText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure && typeof (failure as { message?: unknown }).message === "string") {
    return (failure as { message: string }).message;
  }
  return "";
}

/**
 * What a failed call says to the desk: a command's error code in words (a refused permission
 * names what the user may not do), any other text as it came. A `CommandError` is worded already.
 */
export function failureText(failure: unknown): string {
  if (failure instanceof CommandError) return failure.message;
  const text = rawFailureText(failure);
  return text === "" ? "" : describeCommandError(text);
}

export class CommandError extends Error {
  readonly code: string;
  readonly detail: string;

  constructor(message: string, failure: string) {
    super(message);
    this.name = "CommandError";
    const colon = failure.indexOf(":");
    this.code = colon < 0 ? failure : failure.slice(0, colon);
    this.detail = colon < 0 ? "" : failure.slice(colon + 1);
  }
}

/** Page labels named by the no-permission message; a few are shorter than the sidebar's. */
const permissionPageLabels: Record<string, string> = {
  dashboard: "لوحة التحكم",
  members: "الأعضاء",
  checkin: "تسجيل الدخول",
  daypass: "الحصص اليومية",
  progress: "القياسات والتقدم",
  leads: "العملاء المحتملين",
  lockers: "الخزائن",
  classes: "الحصص الجماعية",
  challenges: "التحديات",
  attendance: "سجل الحضور",
  messages: "الرسائل",
  pos: "نقطة البيع",
  sales: "المبيعات",
  inventory: "المخزن",
  packages: "الباقات",
  offers: "العروض",
  trainers: "المدربين",
  workouts: "التمارين",
  booking: "المواعيد",
  cashbox: "الخزنة",
  expenses: "المصروفات",
  reports: "التقارير",
  qr: "الأكواد",
  settings: "الإعدادات",
  users: "المستخدمين",
  roles: "الأدوار",
  audit: "سجل النشاط",
};

/**
 * What each action lets a user do, as the sentence that tells them they may not; the area
 * ("الأكواد") fills it. English words the action as a verb: "You don't have permission to create codes".
 */
const refusedActionSentences: Record<string, string> = {
  view: "ليس لديك صلاحية عرض {area}",
  create: "ليس لديك صلاحية إنشاء {area}",
  edit: "ليس لديك صلاحية تعديل {area}",
  delete: "ليس لديك صلاحية حذف {area}",
  refund: "ليس لديك صلاحية استرجاع {area}",
  export: "ليس لديك صلاحية تصدير {area}",
  view_all: "ليس لديك صلاحية عرض {area} لكل الموظفين",
};

/** Each permission resource named as the thing an action works on, in Arabic; English from `permissionAreaRows`. */
export const permissionAreas: Readonly<Record<string, string>> = {
  dashboard: "لوحة التحكم",
  members: "الأعضاء",
  leads: "العملاء المحتملين",
  lockers: "الخزائن",
  classes: "الحصص الجماعية",
  challenges: "التحديات",
  progress: "القياسات",
  checkin: "تسجيلات الدخول",
  daypass: "الحصص اليومية",
  attendance: "سجلات الحضور",
  messages: "الرسائل",
  pos: "مبيعات نقطة البيع",
  sales: "المبيعات",
  inventory: "المنتجات",
  packages: "الباقات",
  offers: "العروض",
  trainers: "المدربين",
  workouts: "برامج التمارين",
  booking: "المواعيد",
  cashbox: "حركات الخزنة",
  expenses: "المصروفات",
  reports: "التقارير",
  qr: "الأكواد",
  settings: "الإعدادات",
  users: "حسابات المستخدمين",
  roles: "الأدوار",
  audit: "سجل النشاط",
};

// The area words are kept apart from the interface's dictionary: "الأكواد" is "Codes" as a page
// title there and "codes" inside this sentence.
const areaWords = (arabic: string): string => (isEnglish() ? (permissionAreaRows[arabic] ?? arabic) : arabic);

/** A refusal "PERMISSION_DENIED:{resource}:{action}" as the sentence the user reads. */
function permissionRefusalText(code: string): string {
  const [, resource, action] = code.split(":");
  const sentence = action !== undefined ? refusedActionSentences[action] : undefined;
  const area = resource !== undefined ? permissionAreas[resource] : undefined;
  if (sentence && area) return translate(sentence, { area: areaWords(area) });
  // An action or area this screen has no words for (or none named) still says whose permission is missing.
  let label = "";
  if (resource !== undefined) {
    label = permissionPageLabels[resource] ? translate(permissionPageLabels[resource]) : resource;
  }
  return translate('ليس لديك صلاحية على "{v0}". تواصل مع المدير.', { v0: label });
}

export function describeCommandError(failure: unknown): string {
  let text: string;
  if (typeof failure === "string") text = failure;
  else if (failure && typeof (failure as { message?: unknown }).message === "string") {
    text = (failure as { message: string }).message;
  } else text = String(failure);

  if (text.startsWith("PERMISSION_DENIED")) return permissionRefusalText(text);
  if (text === "SESSION_EXPIRED" || text === "SESSION_INVALID") {
    return translate("انتهت الجلسة، سجّل الدخول مرة أخرى");
  }
  if (text === "ACCOUNT_DISABLED") return translate("تم إيقاف هذا الحساب");
  if (text.startsWith("BLOCKED")) {
    const reason = text.slice(8);
    const suffix = reason ? translate(" — السبب: {reason}", { reason }) : "";
    return translate("⛔ هذا العضو ممنوع من الدخول{v0}", { v0: suffix });
  }
  if (text === "NO_LINK_HANDLER") return translate("مافيش برنامج على الجهاز ده بيفتح النوع ده من الروابط");
  if (text === "NO_SESSIONS") return translate("انتهت كل حصص باقة هذا العضو — يحتاج تجديد");
  if (text === "ERR_NO_AVAILABLE_QR") {
    return translate("لا توجد أكواد متاحة. أنشئ دفعة أكواد جديدة من صفحة الأكواد");
  }
  return text;
}

const sessionEndingFailures = new Set(["SESSION_EXPIRED", "SESSION_INVALID", "ACCOUNT_DISABLED"]);

/** Every screen's call: adds the stored token and words a failure for the user. */
export async function invokeCommand<T = unknown>(name: string, args: Args = {}): Promise<T> {
  const payload: Args = { token: getAuthToken(), ...args };
  try {
    return await invokeRaw<T>(name, payload);
  } catch (failure) {
    const text = rawFailureText(failure);
    if (sessionEndingFailures.has(text)) {
      window.dispatchEvent(new CustomEvent("auth:expired", { detail: text }));
    }
    throw new CommandError(describeCommandError(failure), text);
  }
}

/** Minutes by which local time is ahead of UTC, read afresh at every call. */
export function tzOffset(): number {
  return -new Date().getTimezoneOffset();
}

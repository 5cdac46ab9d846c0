// The one road from a screen to the back end. In the desktop window the page
// gets a bridge object; served by the development server, the same call goes
// over HTTP to /invoke/<name>.
import { translate } from "./i18n";

type Args = Record<string, unknown>;

interface DesktopBridge {
  invoke(name: string, args: Args): Promise<unknown>;
}

declare global {
  interface Window {
    __ZARVO__?: DesktopBridge;
  }
}

async function invokeOverHttp(name: string, args: Args): Promise<unknown> {
  const response = await fetch("/invoke/" + encodeURIComponent(name), {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(args),
  });
  let answer: { ok?: boolean; value?: unknown; error?: unknown };
  try {
    answer = await response.json();
  } catch {
    throw `HTTP ${response.status}`;
  }
  if (answer.ok) return answer.value ?? null;
  throw typeof answer.error === "string" ? answer.error : String(answer.error ?? "");
}

/** The bare call: no token added, failures passed on as they come. */
export function invokeRaw<T = unknown>(name: string, args: Args = {}): Promise<T> {
  const bridge = typeof window !== "undefined" ? window.__ZARVO__ : undefined;
  const call = bridge ? bridge.invoke(name, args) : invokeOverHttp(name, args);
  return call as Promise<T>;
}

export function getAuthToken(): string | null {
  // A storage error is deliberately not caught: the call must not be sent.
  return window.localStorage.getItem("auth_token");
}

/** The text a failed call carries, whatever form the rejection took. */
export function failureText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure && typeof (failure as { message?: unknown }).message === "string") {
    return (failure as { message: string }).message;
  }
  return "";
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

export function describeCommandError(failure: unknown): string {
  let text: string;
  if (typeof failure === "string") text = failure;
  else if (failure && typeof (failure as { message?: unknown }).message === "string") {
    text = (failure as { message: string }).message;
  } else text = String(failure);

  if (text.startsWith("PERMISSION_DENIED")) {
    const resource = text.split(":")[1];
    let label = "";
    if (resource !== undefined) {
      label = permissionPageLabels[resource] ? translate(permissionPageLabels[resource]) : resource;
    }
    return translate('ليس لديك صلاحية على "{v0}". تواصل مع المدير.', { v0: label });
  }
  if (text === "SESSION_EXPIRED" || text === "SESSION_INVALID") {
    return translate("انتهت الجلسة، سجّل الدخول مرة أخرى");
  }
  if (text === "ACCOUNT_DISABLED") return translate("تم إيقاف هذا الحساب");
  if (text.startsWith("BLOCKED")) {
    const reason = text.slice(8);
    const suffix = reason ? translate(" — السبب: {reason}", { reason }) : "";
    return translate("⛔ هذا العضو ممنوع من الدخول{v0}", { v0: suffix });
  }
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
    const text = failureText(failure);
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

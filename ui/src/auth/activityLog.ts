// Readable names for the audit log's actions, their details in the screen's language, and the
// screen's search.
import { leadStatusLabels } from "../growth/leadsLogic";
import { t, translate, translateValue } from "../lib/i18n";
import { formatDate, formatDateRange, formatMoney, incomeKindLabels } from "../shared/format";
import { signedChange, stockReasonLabel } from "../store/stockMovements";

export interface AuditLogRow {
  id: number;
  userId: string | null;
  userName: string | null;
  action: string;
  resourceType: string | null;
  resourceId: string | null;
  details: string | null;
  timestamp: number;
}

// Every action the back end writes has a row here (a test reads the back end's writes to hold
// that true).
const actionTexts: Readonly<Record<string, string>> = {
  // Not the bare "تسجيل دخول": that is the desk's word for a member's check-in, and one Arabic
  // text has one English wording.
  login: "تسجيل دخول للبرنامج",
  login_failed: "محاولة دخول فاشلة",
  change_password: "تغيير كلمة المرور",
  create_first_admin: "إنشاء حساب المدير",
  create_user: "إضافة مستخدم",
  update_user: "تعديل مستخدم",
  delete_user: "حذف مستخدم",
  create_role: "إنشاء دور",
  update_role: "تعديل دور",
  delete_role: "حذف دور",
  update_role_permissions: "تعديل صلاحيات دور",
  create_member: "تسجيل عضو",
  update_member: "تعديل عضو",
  delete_member: "حذف عضو",
  block_member: "منع عضو",
  unblock_member: "فك منع عضو",
  import_members: "استيراد أعضاء",
  renew_member: "تجديد اشتراك",
  collect_payment: "تحصيل مديونية",
  freeze_member: "تجميد اشتراك",
  unfreeze_member: "فك تجميد",
  adjust_sessions: "تعديل الحصص",
  add_progress: "تسجيل قياسات",
  delete_attendance: "حذف حضور",
  create_package: "إضافة باقة",
  update_package: "تعديل باقة",
  delete_package: "حذف باقة",
  create_offer: "إضافة عرض",
  update_offer: "تعديل عرض",
  delete_offer: "حذف عرض",
  generate_qr: "توليد أكواد",
  delete_qr_batch: "حذف دفعة أكواد",
  clear_duplicate_qr_code: "شيل كود مكرر",
  create_product: "إضافة منتج",
  update_product: "تعديل منتج",
  delete_product: "حذف منتج",
  adjust_stock: "حركة مخزن",
  checkout: "عملية بيع",
  refund_order: "استرجاع فاتورة",
  add_income: "إيراد يدوي",
  delete_payment: "حذف إيراد",
  add_expense: "مصروف",
  delete_expense: "حذف مصروف",
  close_shift: "تقفيل وردية",
  update_settings: "تعديل الإعدادات",
  update_branding: "تعديل المظهر",
  update_wa_config: "تعديل ربط واتساب",
  backup: "نسخة احتياطية",
  create_trainer: "إضافة مدرب",
  update_trainer: "تعديل مدرب",
  delete_trainer: "حذف مدرب",
  create_workout: "برنامج تمارين",
  delete_workout: "حذف برنامج",
  create_program: "إضافة برنامج عضو",
  update_program: "تعديل برنامج عضو",
  delete_program: "حذف برنامج عضو",
  create_booking: "حجز",
  update_booking: "تعديل حجز",
  delete_booking: "حذف حجز",
  save_family: "حفظ مجموعة عائلة",
  sign_contract: "توقيع عقد",
  face_enrolled: "تسجيل وش للدخول",
  face_removed: "مسح بصمة الوش",
  assign_locker: "تأجير خزنة",
  release_locker: "تفضية خزنة",
  create_gift: "كارت هدية جديد",
  redeem_gift: "استخدام كارت هدية",
  add_day_pass: "بيع حصة يومية",
  delete_day_pass: "حذف حصة يومية",
  convert_day_pass: "تحويل زائر لعضو",
  create_lead: "إضافة عميل محتمل",
  update_lead: "تعديل عميل محتمل",
  delete_lead: "حذف عميل محتمل",
  referral_reward: "مكافأة ترشيح",
};

export const knownActions = (): string[] => Object.keys(actionTexts);

/** The Arabic text of an action's label, or nothing for an action the table doesn't know. */
export const actionText = (action: string): string | undefined => actionTexts[action];

/** An action the table doesn't know is shown by its own name. */
export function actionLabel(action: string): string {
  const text = actionTexts[action];
  return text ? translate(text) : action;
}

/** Deletions, refunds and failed sign-ins stand out in red. */
export function isAlarmingAction(action: string): boolean {
  return action.startsWith("delete") || action === "login_failed" || action === "refund_order";
}

const bookingStatusTexts: Readonly<Record<string, string>> = {
  waiting: "في الانتظار",
  confirmed: "مؤكد",
  attended: "حضر",
  no_show: "محضرش",
  cancelled: "اتلغى",
};

const whole = "(-?\\d+)";
const day = "(\\d{4}-\\d{2}-\\d{2})";

/**
 * How the back end words its details, action by action, and how each reads in the screen's
 * language. Some were stored in the language the club used that day ("14 يوم من …" or
 * "14 days from …"), so both forms are read; a text that matches none is shown as stored.
 */
const detailShapes: Readonly<Record<string, ReadonlyArray<[RegExp, (parts: string[]) => string]>>> = {
  close_shift: [
    [new RegExp(`^expected ${whole} counted ${whole}$`), ([expected, counted]) =>
      t("المتوقع {expected} • المعدود {counted}", { expected: formatMoney(Number(expected)), counted: formatMoney(Number(counted)) })],
  ],
  renew_member: [[new RegExp(`^${day} → ${day}$`), ([from, to]) => formatDateRange(from, to)]],
  freeze_member: [
    [new RegExp(`^(\\d+) (?:يوم من|days from) ${day}$`), ([days, start]) =>
      t("{days} يوم من {date}", { days, date: formatDate(start) })],
  ],
  update_role_permissions: [[/^(\d+) (?:صلاحية|permissions)$/, ([count]) => t("{count} صلاحية", { count })]],
  import_members: [[/^(\d+) ?(?:عضو|members)$/, ([count]) => t("{count} عضو", { count })]],
  referral_reward: [[/^(\d+) (?:يوم|days)$/, ([days]) => t("{v0} يوم هدية", { v0: days })]],
  generate_qr: [[/^(\d+)$/, ([count]) => t("{count} كود", { count })]],
  adjust_sessions: [[new RegExp(`^${whole}$`), ([delta]) => t("{delta} حصة", { delta: signedChange(Number(delta)) })]],
  collect_payment: [[new RegExp(`^${whole}$`), ([amount]) => formatMoney(Number(amount))]],
  checkout: [[new RegExp(`^${whole}$`), ([total]) => formatMoney(Number(total))]],
  add_income: [
    [new RegExp(`^(\\S+) ${whole}$`), ([kind, amount]) => `${incomeKindLabels[kind] ?? kind} • ${formatMoney(Number(amount))}`],
  ],
  add_expense: [
    [new RegExp(`^(.+) ${whole}$`, "s"), ([category, amount]) => `${translateValue(category)} • ${formatMoney(Number(amount))}`],
  ],
  add_day_pass: [[new RegExp(`^(.+) ${whole}$`, "s"), ([name, price]) => `${name} • ${formatMoney(Number(price))}`]],
  adjust_stock: [
    [new RegExp(`^(\\S+) ${whole}$`), ([reason, change]) => `${stockReasonLabel(reason)} • ${signedChange(Number(change))}`],
  ],
  assign_locker: [[/^(.+?) → (.+)$/s, ([number, member]) => t("خزنة {number} لـ {member}", { number, member })]],
  update_booking: [[/^(\w+)$/, ([status]) => (bookingStatusTexts[status] ? t(bookingStatusTexts[status]) : status)]],
  update_lead: [
    [/^(\w+)$/, ([status]) => {
      const label = leadStatusLabels[status as keyof typeof leadStatusLabels]?.label;
      return label ? t(label) : status;
    }],
  ],
  clear_duplicate_qr_code: [[/^qr_code: (.+)$/s, ([code]) => t("الكود {code}", { code })]],
};

/** The details as the screen shows them: in its language where the back end's wording is known. */
export function auditDetails(row: Pick<AuditLogRow, "action" | "details">): string {
  const stored = row.details ?? "";
  for (const [shape, reword] of detailShapes[row.action] ?? []) {
    const parts = shape.exec(stored);
    if (parts) return reword(parts.slice(1));
  }
  return stored;
}

/**
 * A plain, case-respecting substring search over the staff name, the shown action label and the
 * details, as shown and as stored.
 */
export function filterAuditRows(rows: readonly AuditLogRow[], query: string): AuditLogRow[] {
  const needle = query.trim();
  if (needle === "") return [...rows];
  return rows.filter(
    (row) =>
      (row.userName ?? "").includes(needle) ||
      actionLabel(row.action).includes(needle) ||
      (row.details ?? "").includes(needle) ||
      auditDetails(row).includes(needle),
  );
}

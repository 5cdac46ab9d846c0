// Readable names for the audit log's actions and the screen's search.
import { translate } from "../lib/i18n";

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

const actionTexts: Readonly<Record<string, string>> = {
  // Not the bare "تسجيل دخول": that is the desk's word for a member's check-in, and one Arabic
  // text has one English wording.
  login: "تسجيل دخول للبرنامج",
  login_failed: "محاولة دخول فاشلة",
  change_password: "تغيير كلمة المرور",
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
  renew_member: "تجديد اشتراك",
  collect_payment: "تحصيل مديونية",
  delete_attendance: "حذف حضور",
  create_package: "إضافة باقة",
  update_package: "تعديل باقة",
  delete_package: "حذف باقة",
  create_offer: "إضافة عرض",
  update_offer: "تعديل عرض",
  delete_offer: "حذف عرض",
  generate_qr: "توليد أكواد",
  delete_qr_batch: "حذف دفعة أكواد",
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
  backup: "نسخة احتياطية",
  create_trainer: "إضافة مدرب",
  update_trainer: "تعديل مدرب",
  delete_trainer: "حذف مدرب",
  create_workout: "برنامج تمارين",
  delete_workout: "حذف برنامج",
  create_booking: "حجز",
  update_booking: "تعديل حجز",
  delete_booking: "حذف حجز",
};

export const knownActions = (): string[] => Object.keys(actionTexts);

/** An action the table doesn't know is shown by its own name. */
export function actionLabel(action: string): string {
  const text = actionTexts[action];
  return text ? translate(text) : action;
}

/** Deletions, refunds and failed sign-ins stand out in red. */
export function isAlarmingAction(action: string): boolean {
  return action.startsWith("delete") || action === "login_failed" || action === "refund_order";
}

/** A plain, case-respecting substring search over the staff name, the shown action label and the details. */
export function filterAuditRows(rows: readonly AuditLogRow[], query: string): AuditLogRow[] {
  const needle = query.trim();
  if (needle === "") return [...rows];
  return rows.filter(
    (row) =>
      (row.userName ?? "").includes(needle) ||
      actionLabel(row.action).includes(needle) ||
      (row.details ?? "").includes(needle),
  );
}

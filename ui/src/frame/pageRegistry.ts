// The one table of the front-end's pages. Each key is also the permission
// resource of the page, so these keys and actions match the back end's
// permission vocabulary exactly.
import {
  Activity, Boxes, CalendarDays, ChartColumn, ClipboardList, Dumbbell, Flag, Gift, HandCoins, History,
  KeyRound, LayoutDashboard, MessageCircle, Package, QrCode, Receipt, Ruler, ScanLine, Settings,
  ShieldCheck, ShoppingCart, Ticket, UserCog, UserSearch, Users, UsersRound, Wallet, type LucideIcon,
} from "lucide-react";
import { translate } from "../lib/i18n";

export interface PageEntry {
  key: string;
  path: string;
  label: string;
  description: string;
  icon: LucideIcon;
  group: string;
  actions: readonly string[];
  hidden?: boolean;
}

type Row = [key: string, path: string, label: string, description: string, icon: LucideIcon, group: string, actions: string[], hidden?: boolean];

const rows: Row[] = [
  ["dashboard", "/", "لوحة التحكم", "الإحصائيات والتنبيهات اليومية", LayoutDashboard, "main", ["view"]],
  ["members", "/members", "الأعضاء", "تسجيل وتجديد ومتابعة المشتركين", Users, "members", ["view", "create", "edit", "delete"]],
  ["progress", "/progress", "القياسات والتقدم", "تسجيل وزن ومقاسات الأعضاء ومتابعة تطورهم", Ruler, "members", ["view", "create", "delete"], true],
  ["leads", "/leads", "العملاء المحتملين", "اللي سألوا عن الأسعار ومتابعتهم لحد ما يشتركوا", UserSearch, "members", ["view", "create", "edit", "delete"]],
  ["challenges", "/challenges", "التحديات", "تحديات شهرية بجوايز للأعضاء الأكثر حضورًا", Flag, "members", ["view", "create"]],
  ["lockers", "/lockers", "الخزائن", "تأجير اللوكرز ومتابعة المتأخرين", KeyRound, "members", ["view", "create", "delete"]],
  ["checkin", "/checkin", "تسجيل الدخول", "مسح الكارت وتسجيل حضور الأعضاء", ScanLine, "members", ["view", "create"]],
  ["daypass", "/day-pass", "الحصص اليومية", "زوار بيلعبوا حصة واحدة بسعر من غير اشتراك", Ticket, "members", ["view", "create", "delete"]],
  ["attendance", "/attendance", "سجل الحضور", "حضور الأعضاء اليومي", ClipboardList, "members", ["view", "delete"]],
  ["messages", "/messages", "رسائل واتساب", "القوالب والإرسال الجماعي وسجل الرسائل", MessageCircle, "members", ["view", "create", "edit", "delete"]],
  ["pos", "/pos", "نقطة البيع", "بيع المنتجات من المتجر", ShoppingCart, "sales", ["view", "create"]],
  ["sales", "/sales", "المبيعات", "الفواتير والعمليات المباعة والاسترجاع", Receipt, "sales", ["view", "refund"]],
  ["inventory", "/inventory", "المخزن", "المنتجات والكميات وحركة المخزن", Boxes, "sales", ["view", "create", "edit", "delete"]],
  ["trainers", "/trainers", "المدربين", "بيانات المدربين", Dumbbell, "training", ["view", "create", "edit", "delete"]],
  ["workouts", "/workouts", "برامج التمارين", "برامج تمارين الأعضاء", Activity, "training", ["view", "create", "edit", "delete"]],
  ["classes", "/classes", "الحصص الجماعية", "حصص بعدد أماكن محدود وقايمة انتظار", UsersRound, "training", ["view", "create", "edit", "delete"]],
  ["booking", "/booking", "المواعيد", "حجوزات المدربين والحصص", CalendarDays, "training", ["view", "create", "edit", "delete"]],
  ["packages", "/packages", "الباقات", "باقات الاشتراك وأسعارها", Package, "plans", ["view", "create", "edit", "delete"]],
  ["offers", "/offers", "العروض", "الخصومات والعروض", Gift, "plans", ["view", "create", "edit", "delete"]],
  ["qr", "/qr", "الأكواد والكروت", "توليد وطباعة أكواد الأعضاء", QrCode, "plans", ["view", "create", "delete"]],
  ["cashbox", "/cashbox", "الخزنة والجرد", "تقفيل الوردية وحساب المدير", Wallet, "finance", ["view", "create", "view_all"]],
  ["expenses", "/expenses", "المصروفات", "تسجيل مصروفات الصالة", HandCoins, "finance", ["view", "create", "delete"]],
  ["reports", "/reports", "التقارير", "تقارير الإيراد والاشتراكات والحضور والمخزن", ChartColumn, "finance", ["view", "export"]],
  ["users", "/users", "المستخدمين", "حسابات الموظفين", UserCog, "admin", ["view", "create", "edit", "delete"]],
  ["roles", "/roles", "الأدوار والصلاحيات", "تحديد ما يظهر لكل دور", ShieldCheck, "admin", ["view", "create", "edit", "delete"]],
  ["audit", "/audit", "سجل النشاط", "كل العمليات التي تمت على النظام", History, "admin", ["view"]],
  ["settings", "/settings", "الإعدادات", "بيانات الصالة والنسخ الاحتياطي", Settings, "admin", ["view", "edit"]],
];

// Labels are translated once: the language is settled before this module loads.
export const pageRegistry: readonly PageEntry[] = rows.map(
  ([key, path, label, description, icon, group, actions, hidden]) => ({
    key, path, label: translate(label), description: translate(description), icon, group, actions,
    ...(hidden ? { hidden } : {}),
  }),
);

export const pageGroups: ReadonlyArray<{ key: string; label: string }> = [
  { key: "main", label: translate("الرئيسية") },
  { key: "members", label: translate("الأعضاء") },
  { key: "sales", label: translate("المبيعات والمخزن") },
  { key: "training", label: translate("التدريب") },
  { key: "plans", label: translate("الاشتراكات") },
  { key: "finance", label: translate("المالية والتقارير") },
  { key: "admin", label: translate("الإدارة") },
];

export const actionLabels: Readonly<Record<string, string>> = {
  view: translate("عرض الصفحة"),
  create: translate("إضافة"),
  edit: translate("تعديل"),
  delete: translate("حذف"),
  refund: translate("استرجاع فواتير"),
  export: translate("تصدير وطباعة"),
  view_all: translate("رؤية خزنة كل الموظفين"),
};

export interface WidgetEntry {
  key: string;
  label: string;
  group: "kpi" | "chart" | "list";
  financial?: boolean;
}

const widgetRows: Array<[string, string, WidgetEntry["group"], boolean?]> = [
  ["kpi_members", "عدد الأعضاء (نشط / منتهي)", "kpi"],
  ["kpi_checkins", "حضور اليوم والأسبوع", "kpi"],
  ["kpi_new_members", "المشتركين الجدد والتجديدات", "kpi"],
  ["kpi_expiring", "اشتراكات تنتهي قريبًا", "kpi"],
  ["kpi_revenue_today", "إيراد اليوم", "kpi", true],
  ["kpi_revenue_month", "إيراد الشهر", "kpi", true],
  ["kpi_pos_today", "مبيعات المتجر", "kpi", true],
  ["kpi_debts", "إجمالي المديونيات", "kpi", true],
  ["goal_progress", "التقدم نحو هدف الشهر", "chart", true],
  ["chart_revenue", "رسم الإيرادات (30 يوم)", "chart", true],
  ["chart_checkins", "رسم الحضور (14 يوم)", "chart"],
  ["heatmap_peak", "خريطة أوقات الذروة", "chart"],
  ["packages_split", "توزيع الباقات", "chart"],
  ["top_products", "الأكثر مبيعًا", "list", true],
  ["list_expiring", "قائمة الاشتراكات المنتهية قريبًا", "list"],
  ["list_at_risk", "أعضاء مهددين بالانقطاع", "list"],
  ["list_debts", "قائمة المديونيات", "list", true],
  ["list_birthdays", "أعياد الميلاد اليوم", "list"],
  ["list_recent_checkins", "آخر من دخل الزارفو", "list"],
  ["list_low_stock", "منتجات قاربت على النفاد", "list"],
  ["leaderboard", "لوحة الشرف (الأكثر حضورًا)", "list"],
  ["churn_radar", "رادار الانسحاب (أعضاء ممكن يمشوا)", "list"],
  ["crowd_meter", "مؤشر الزحمة وأنسب وقت", "chart"],
];

export const dashboardWidgets: readonly WidgetEntry[] = widgetRows.map(([key, label, group, financial]) => ({
  key, label: translate(label), group, ...(financial ? { financial } : {}),
}));

/** The page a route path belongs to: an exact path first, then the first registry prefix. */
export function pageForPath(path: string): PageEntry | undefined {
  const bare = path.split("?")[0];
  return (
    pageRegistry.find((entry) => entry.path === bare) ??
    pageRegistry.find((entry) => entry.path !== "/" && bare.startsWith(entry.path))
  );
}

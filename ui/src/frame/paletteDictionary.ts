// English wording of the search palette and the quick actions.
export const paletteRows: Readonly<Record<string, string>> = {
  "اكتب اسم عضو، رقم تليفون، كود، أو اسم صفحة...": "Type a member name, phone, code, or page name...",
  "لا توجد نتائج": "No results",
  "إجراءات سريعة": "Quick actions",
  "الصفحات": "Pages",
  "تقفيل الوردية / الجرد": "Close shift / count",
  "إرسال رسائل واتساب": "Send WhatsApp messages",
  "إيراد إضافي للخزنة": "Extra income to the cashbox",
  "تقرير اليوم للمالك": "Today's report for the owner",
};

// Arabic interface text -> English, for the income and expense dialogs.
export const financeDialogsRows: Readonly<Record<string, string>> = {
  // Income
  "تسجيل إيراد": "Record income",
  "تدريب خاص": "Personal training",
  "أخرى": "Other",
  "المبلغ": "Amount",
  "اسم العميل (اختياري)": "Customer name (optional)",
  "تسجيل": "Record",
  "تم تسجيل الإيراد ✅": "Income recorded ✅",
  // Expense
  "تسجيل مصروف": "Record expense",
  "البند": "Category",
  "أو اكتب بند تاني": "or type another category",
  "التفاصيل (مثلاً فاتورة الكهرباء لشهر أكتوبر)": "Details (e.g. electricity bill for October)",
  "تم تسجيل المصروف": "Expense recorded",
};

// Arabic interface text -> English, for the expenses page.
export const expensesRows: Readonly<Record<string, string>> = {
  "كل مصروفات الصالة (إيجار، كهرباء، مرتبات) — بتتخصم من صافي الخزنة":
    "All the club's expenses (rent, electricity, salaries), deducted from the cashbox net",
  "مصروف جديد": "New expense",
  "إجمالي المصروفات — {label}": "Total expenses — {label}",
  "{length} عملية": "{length} entries",
  "{length} عملية|1": "{length} entry",
  "حسب البند": "By category",
  "الدفع": "Payment",
  "مفيش مصروفات في الفترة دي": "No expenses in this period",
  "حذف المصروف؟": "Delete the expense?",
};

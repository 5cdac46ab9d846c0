// Texts of the store's sales screen: Arabic, then English.
export const salesRows: Readonly<Record<string, string>> = {
  // Header and figures
  "كل حاجة اتباعت من المتجر بالتفصيل": "Every item sold from the store in detail",
  "إجمالي المبيعات": "Total sales",
  "القطع المباعة": "Items sold",
  "مرتجعة": "Refunded",
  "بعد المرتجعات • {length} فاتورة": "After refunds • {length} invoices",
  "بعد المرتجعات • {length} فاتورة|1": "After refunds • {length} invoice",
  "قبل الضريبة • هامش {percent}": "Before tax • margin {percent}",
  "قبل الضريبة": "Before tax",
  "معروض أحدث {shown} فاتورة من {total}؛ الأرقام محسوبة على كلهم":
    "The newest {shown} of {total} invoices are listed; the figures count all of them",
  // Search, status and list
  "ابحث برقم الفاتورة أو العميل أو المنتج...": "Search by invoice number, customer or product...",
  "مكتمل": "Completed",
  "مفيش مبيعات في الفترة دي": "No sales in this period",
  "الفاتورة": "Invoice",
  "المنتجات": "Products",
  "الكاشير": "Cashier",
  "زائر": "Walk-in",
  // An open invoice
  "(ربح {v0})": "(profit {v0})",
  "المجموع": "Subtotal",
  "الضريبة": "Tax",
  "اترجعت يوم {refundedAt}": "Refunded on {refundedAt}",
  "استرجاع الفاتورة": "Refund invoice",
  // Refund
  "استرجاع الفاتورة {v0}؟": "Refund invoice {v0}?",
  "المنتجات هترجع المخزن و{totalAmount} هتتخصم من الخزنة.":
    "The products will go back to stock and {totalAmount} will be deducted from the cashbox.",
  "سبب الاسترجاع": "Refund reason",
  "تم استرجاع الفاتورة": "Invoice refunded",
  "الكمية رجعت المخزن والمبلغ اتخصم من الخزنة": "The quantity went back to stock and the amount was deducted from the cashbox",
  "تعذر الاسترجاع": "Couldn't refund",
  // Spreadsheet
  "المنتج": "Product",
  "الكمية": "Quantity",
  "مبيعات-{label}": "sales-{label}",
};

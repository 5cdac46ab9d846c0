export const lockersRows: Readonly<Record<string, string>> = {
  // The page
  "أجّر الخزن للأعضاء — اضغط على أي خزنة عشان تأجرها أو تجددها أو تفضيها":
    "Rent lockers to members — click any locker to rent, renew or free it",
  "إضافة خزن": "Add lockers",
  "إجمالي الخزن": "Total lockers",
  "فاضية": "Free",
  "مأجرة": "Rented",
  "قربت تخلص": "Ending soon",
  "متأخرة": "Overdue",
  "متأخرة في التجديد": "Overdue for renewal",
  "كلّمهم أو فضّي الخزنة": "Contact them or free the locker",
  "الدخل الشهري المتوقع": "Expected monthly income",
  "لسه مفيش خزن": "No lockers yet",
  "ضيف الخزن بأرقامها (مثلاً من 1 لـ 40) وحدد سعر الشهر": "Add lockers with your numbers (e.g. 1 to 40) and set the monthly price",
  "صغيرة": "Small",
  "متوسطة": "Medium",
  "كبيرة": "Large",

  // Adding lockers
  "الأرقام اللي موجودة قبل كده مش هتتكرر": "Numbers that already exist won't be duplicated",
  "من رقم": "From number",
  "لحد رقم": "To number",
  "المقاس": "Size",
  "سعر الشهر": "Monthly price",
  "تمت إضافة {n} خزنة ✅": "{n} lockers added ✅",

  // One locker
  "خزنة رقم": "Locker number",
  "{v0} • {priceMonth} في الشهر": "{v0} • {priceMonth} a month",
  "لحد {v0}": "Until {v0}",
  "متأخرة من {v0}": "Overdue since {v0}",
  "فكّره": "Remind them",
  "تغيير": "Change",
  "جدّد لمدة": "Renew for",
  "{n} شهور": "{n} months",
  "المستحق:": "Due:",
  "أجّر الخزنة": "Rent the locker",
  "خزنة {number} ✅": "Locker {number} ✅",
  "مع {fullName} لحد {end}": "With {fullName} until {end}",
  "فضّي الخزنة": "Free the locker",
  "خزنة {number} بقت فاضية": "Locker {number} is now free",

  // The reminder to the renter, word for word
  "يا": "Hi",
  "إيجار الخزنة رقم": "Your rental of locker number",
  "خلص يوم {date}.": "Completed days {date}.",
  "قرب يخلص يوم {date}.": "is ending soon days {date}.",
  "جدّد من الاستقبال عشان تفضل محجوزالك": "Renew at reception to keep it reserved for you",
};

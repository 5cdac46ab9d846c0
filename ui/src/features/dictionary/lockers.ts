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
  "تمت إضافة {n} خزنة ✅|1": "{n} locker added ✅",
  "«لحد رقم» أصغر من «من رقم»": "\"To number\" is less than \"From number\"",
  "أقصى حاجة {most} خزنة في المرة الواحدة: صغّر المدى بين «من رقم» و«لحد رقم»":
    "At most {most} lockers can be added at a time: narrow the range from \"From number\" to \"To number\"",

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
  "تفضّي خزنة {number}؟": "Free locker {number}?",
  "{name} دافع {months} لحد {end}. الإيجار هيخلص دلوقتي، والفلوس مش هترجع.":
    "{name} has paid {months}, up to {end}. The rental ends now, and the money isn't returned.",
  "إيجار {name} هيخلص دلوقتي، والفلوس اللي دفعها مش هترجع.": "{name}'s rental ends now, and the money paid isn't returned.",
  "شهر واحد": "1 month",
  "شهرين": "2 months",
  "{n} شهر": "{n} months",

  // The reminder to the renter, sent as written
  "يا {first} 👋": "Hi {first} 👋",
  "إيجار الخزنة رقم {number} خلص يوم {date}.": "Your rental of locker number {number} ended on {date}.",
  "إيجار الخزنة رقم {number} قرب يخلص، آخره يوم {date}.": "Your rental of locker number {number} is ending soon, on {date}.",
  "جدّد من الاستقبال عشان تفضل محجوزالك 🔑": "Renew at reception to keep it reserved for you 🔑",
};

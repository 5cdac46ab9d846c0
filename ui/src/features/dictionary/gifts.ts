export const giftsRows: Readonly<Record<string, string>> = {
  // The dialog's list
  "اشتراكات الهدايا": "Gift subscriptions",
  "حد يشتري اشتراك هدية لصاحبه — بياخد كارت مطبوع عليه كود، واللي هياخد الهدية يكتب الكود وهو بيسجل":
    "Someone buys a gift subscription for a friend — they get a printed card with a code, and the recipient enters the code when registering",
  "كارت هدية جديد": "New gift card",
  "لسه مفيش هدايا": "No gifts yet",
  "فكرة حلوة للمناسبات والأعياد": "A great idea for occasions and holidays",
  "من {buyerName}": "From {buyerName}",
  "اتستخدم": "Used",
  "صالح لحد {v0}": "Valid until {v0}",
  "نسخ الكود": "Copy code",
  "اتنسخ": "Copied",
  "إرسال": "Send",

  // The sale form
  "اختار الباقة": "Choose the package",
  "اسم المشتري": "Buyer's name",
  "موبايل المشتري": "Buyer's mobile",
  "اسم اللي هياخد الهدية": "Recipient's name",
  "موبايله (اختياري)": "Their mobile (optional)",
  "رسالة على الكارت": "Message on the card",
  "مناسبة سعيدة — يلا نبدأ سوا 💪": "Happy occasion — let's start together 💪",
  "اعمل الكارت واطبعه": "Create and print the card",
  "تم عمل كارت الهدية ✅": "Gift card created ✅",

  // The note to the recipient, sent as written
  "🎁 يا {first}!": "🎁 Hi {first}!",
  "{buyer} مهاديك اشتراك {package} في *{club}*.": "{buyer} gifted you the {package} subscription at *{club}*.",
  "{buyer} مهاديك اشتراك في *{club}*.": "{buyer} gifted you a subscription at *{club}*.",
  "كود الهدية: *{code}*": "Gift code: *{code}*",
  "تعالى قدّمه في الاستقبال وابدأ 💪": "Come present it at reception and get started 💪",

  // The printed card
  "هدية لـ {recipientName} {date}": "Gift for {recipientName} {date}",
  "كارت اشتراك هدية": "Gift subscription card",
  "مهداة إلى": "Gifted to",
  "من {buyer} — {package}": "From {buyer} — {package}",
  "قدّم الكود ده في الاستقبال • صالح لحد {date}": "Present this code at reception • Valid until {date}",
};

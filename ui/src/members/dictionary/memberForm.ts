// Arabic interface text -> English, for the member form and photo capture.
export const memberFormRows: Readonly<Record<string, string>> = {
  // The form
  "تسجيل عضو جديد": "Register a new member",
  "تعديل بيانات {fullName}": "Edit {fullName}'s details",
  "الاسم بالكامل *": "Full name *",
  "رقم الموبايل (واتساب) *": "Mobile number (WhatsApp) *",
  "⚠️ الرقم مسجل باسم: {fullName}": "⚠️ This number is registered to: {fullName}",
  "ذكر": "Male",
  "أنثى": "Female",
  "تاريخ الميلاد (لتهنئة عيد الميلاد)": "Date of birth (for birthday greetings)",
  "الهدف من التمرين": "Training goal",
  "مين رشّحه؟ (هات صاحبك)": "Who referred them? (Bring a friend)",
  "اكتب اسم أو موبايل العضو اللي جابه (اختياري)": "Type the name or mobile of the member who referred them (optional)",
  "هياخد {v0} أيام هدية على اشتراكه تلقائيًا 🎁": "They'll get {v0} bonus days on their subscription automatically 🎁",
  "عنده كارت هدية؟": "Has a gift card?",
  "GIFT-XXXX-XXXX (اختياري)": "GIFT-XXXX-XXXX (optional)",
  "تحقق": "Check",
  "كارت هدية صالح 🎁": "Valid gift card 🎁",
  "من {buyerName} — هيتسجل مدفوع بالكامل": "From {buyerName} — will be recorded as fully paid",
  "🎁 هدية من": "🎁 Gift from",
  "(مدفوعة)": "(paid)",
  "{sessions} حصة / {durationDays} يوم": "{sessions} sessions / {durationDays} days",
  "{durationDays} يوم": "{durationDays} days",
  "سعر ومدة يدوي": "Manual price & duration",
  "مدة سريعة:": "Quick duration:",
  "بدون عرض": "No offer",
  "كارت عضوية بكود {v0}": "Membership card with code {v0}",
  "رسوم الكارت: {qrCardFee}": "Card fee: {qrCardFee}",
  "ملاحظات (إصابات، مواعيد مفضلة...)": "Notes (injuries, preferred times...)",
  "تعذر تحميل الصورة": "Couldn't load the photo",

  // Quick durations
  "10 أيام": "10 days",
  "نص شهر": "Half a month",
  "شهر": "Month",
  "شهرين": "2 months",
  "3 شهور": "3 months",
  "6 شهور": "6 months",
  "سنة": "1 year",

  // The bill
  "الحساب": "Billing",
  "سعر الاشتراك": "Subscription price",
  "خصم {v0}": "Discount {v0}",
  "رسوم الكارت": "Card fee",
  "إجمالي المدفوع": "Total paid",
  "الفرق ({v0}) هيتسجل في الخزنة باسمك": "The difference ({v0}) will be recorded in the cashbox under your name",
  "المتبقي على العضو": "Balance due from member",
  "خالص السداد": "Paid in full",
  "تسجيل العضو": "Register member",
  "حفظ التعديلات": "Save changes",

  // Saving
  "الاسم ورقم الهاتف مطلوبان": "Name and phone number are required",
  "اختر باقة أو اكتب سعر الاشتراك": "Choose a package or enter the subscription price",
  "تاريخ الانتهاء قبل تاريخ البداية": "The end date is before the start date",
  "المبلغ غير صحيح": "Invalid amount",
  "لا توجد أكواد متاحة. أنشئ دفعة أكواد من صفحة الأكواد أو ألغِ خيار الكارت.":
    "No codes available. Create a batch of codes from the Codes page or untick the card option.",
  "تم الحفظ بدون كارت": "Saved without a card",
  "تم تحديث بيانات العضو": "Member details updated",
  "تم تسجيل العضو بنجاح 🎉": "Member registered successfully 🎉",
  "كود العضوية: {qrCode}": "Membership code: {qrCode}",
  "🤝 {referrerName} كسب {days} أيام هدية": "🤝 {referrerName} earned {days} bonus days",
  "اشتراكه اتمد لحد {newEndDate}": "Their subscription now runs until {newEndDate}",
  "ابعتله شكر": "Send them a thank-you",
  // The thank-you to the referrer, in pieces around the names, days and date
  "شكرًا يا {name} 🙏": "Thank you, {name} 🙏",
  "صاحبك {friend} اشترك معانا، وضفنالك *{days} أيام هدية* — اشتراكك بقى لحد *{endDate}* 🎁":
    "Your friend {friend} signed up with us, so we added *{days} bonus days* — your subscription now runs until *{endDate}* 🎁",

  // The photo and the camera
  "الصورة": "Photo",
  "كاميرا": "Camera",
  "جرّب تاني": "Try again",
  "رفع صورة": "Upload photo",
  "التقاط": "Capture",
  "تبديل الكاميرا": "Switch camera",
  "استنى ثانية": "Wait a second",
  "الكاميرا لسه بتفتح": "The camera is still opening",
  "الصورة دي مش مدعومة": "This image isn't supported",
  "الكاميرا مش شغالة": "The camera isn't working",
  "الجهاز ده مش بيدعم الكاميرا": "This computer doesn't support the camera",
  "تعذر فتح الكاميرا": "Couldn't open the camera",
  "إذن الكاميرا مرفوض — من إعدادات ويندوز: الخصوصية ← الكاميرا ← فعّل «السماح لتطبيقات سطح المكتب باستخدام الكاميرا»":
    "Camera permission denied — in Windows Settings: Privacy → Camera → turn on «Let desktop apps access your camera»",
  "مفيش كاميرا متوصلة — وصّل الكاميرا وجرّب تاني": "No camera connected — connect a camera and try again",
  "الكاميرا مستخدمة في برنامج تاني (زووم/واتساب/سكايب…) — اقفله وجرّب تاني":
    "The camera is in use by another app (Zoom/WhatsApp/Skype…) — close it and try again",
  "الكاميرا مش راضية تفتح{v0} — جرّب تختار كاميرا تانية أو تعيد تشغيل البرنامج":
    "The camera won't open{v0} — try another camera or restart the app",
};

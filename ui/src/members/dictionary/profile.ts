// Arabic interface text -> English, for the member profile, digital card and monthly report.
export const profileRows: Readonly<Record<string, string>> = {
  // Header and actions
  "عليه {remainingAmount}": "Owes {remainingAmount}",
  "ممنوع": "Blocked",
  "تسجيل حضور": "Check in",
  "تحصيل": "Collect",
  "تجميد": "Freeze",
  "التجميد": "Freeze",
  "المزيد": "More",
  "الكارت الرقمي": "Digital card",
  "تقرير الشهر (PDF)": "Monthly report (PDF)",
  "فك المنع": "Unblock",
  "منع الدخول": "Block entry",
  "سبب المنع من الدخول؟": "Reason for blocking entry?",
  "تم منع العضو من الدخول ⛔": "Member blocked from entry ⛔",
  "تم السماح للعضو بالدخول ✅": "Member allowed in again ✅",
  "تعذر": "Failed",
  "⛔ هذا العضو ممنوع من الدخول": "⛔ This member is blocked from entry",
  " — السبب: {blockReason}": " — Reason: {blockReason}",
  "مسجل حضوره بالفعل": "Already checked in",

  // Sessions, figures and details
  "باقة حصص: باقي": "Session pack: remaining",
  "إضافة حصة": "Add session",
  "خصم حصة": "Deduct session",
  "إجمالي الزيارات": "Total visits",
  "زيارات 30 يوم": "Visits (30 days)",
  "آخر زيارة": "Last visit",
  "نقاط الولاء": "Loyalty points",
  "اشتراك مخصص": "Custom subscription",
  "كود العضوية": "Membership code",
  "تاريخ الميلاد": "Date of birth",
  "الحضور آخر 10 أسابيع": "Attendance, last 10 weeks",

  // History tabs
  "القياسات": "Measurements",
  "المدفوعات": "Payments",
  "• بواسطة {userName}": "• by {userName}",
  "مدفوع {paid}": "Paid {paid}",
  "لا يوجد سجل": "No history",
  "لا توجد مدفوعات": "No payments",
  "رسالة": "Message",
  "لم تُرسل رسائل لهذا العضو": "No messages sent to this member",

  // Monthly report
  "تقرير شهر {month} — {name}": "Report for {month} — {name}",
  "الاشتراك ساري حتى {date}": "Subscription valid until {date}",
  "أيام حضور الشهر ده": "Days attended this month",
  "سلسلة الأسابيع": "Week streak",
  "أطول سلسلة": "Longest streak",
  "القياس": "Measurement",
  "آخر قراءة ({date})": "Latest reading ({date})",
  "اتعمل {date}": "Created {date}",
  "التغير من البداية": "Change since start",
  "الوزن": "Weight",
  "نسبة الدهون": "Body fat",
  "العضل": "Muscle",
  "الوسط": "Waist",
  "الصدر": "Chest",
  "الدراع": "Arm",
  "كجم": "kg",
  "سم": "cm",
  "إنجازاتك": "Your achievements",
  "رسالة من الزارفو": "A message from the zarvo",
  "شهر عظيم! التزامك واضح — كمّل على نفس الحماس 💪": "A great month! Your commitment shows — keep the same energy 💪",
  "بداية كويسة — حاول تزوّد يوم في الأسبوع الشهر الجاي وهتفرق معاك جدًا.":
    "A good start — try adding one more day a week next month and you'll feel the difference.",
  "وحشتنا الشهر ده — احنا مستنيينك، وكلّم المدرب لو محتاج تعديل في برنامجك.":
    "We missed you this month — we're waiting for you, and talk to your trainer if your program needs adjusting.",
  "التقرير الشهري لـ {fullName} {month}": "{fullName} monthly report {month}",

  // Digital card
  "كارت عضوية": "Membership card",
  "ساري حتى {subscriptionEndDate}": "Valid until {subscriptionEndDate}",
  "الكارت الرقمي — {fullName}": "Digital card — {fullName}",
  "العضو يقدر يدخل بالـ QR اللي على موبايله من غير كارت بلاستيك":
    "The member can check in with the QR on their phone, no plastic card needed",
  "العضو ده مالوش كود — اربطه بكود من تعديل البيانات عشان الكارت يشتغل في الدخول":
    "This member has no code — link one from Edit details so the card works at check-in",
  "نسخ الصورة": "Copy image",
  "تحميل": "Download",
  "الكارت اتنسخ ✅": "Card copied ✅",
  "افتح شات العضو على واتساب واعمل لصق (Ctrl+V)": "Open the member's WhatsApp chat and paste (Ctrl+V)",
  "النسخ مش مدعوم هنا — حمّل الصورة وابعتها": "Copying isn't supported here — download the image and send it",
  "افتح الشات": "Open chat",
  "أهلاً يا {v0} 👋\nده كارت عضويتك في *{zarvo}* — احفظه على موبايلك وادخل بيه من الكشك 📲":
    "Hi {v0} 👋\nThis is your membership card at *{zarvo}* — save it on your phone and use it at the kiosk 📲",
};

// Face check-in: the recognizer, the enrolment dialog and the profile's menu entry.
export const facesRows: Readonly<Record<string, string>> = {
  "سجّل الوش للدخول": "Register face for check-in",
  "تسجيل الوش —": "Face registration —",
  "بيتحفظ على الجهاز ده بس كأرقام (مش صورة) — مفيش حاجة بتطلع أونلاين":
    "Stored only on this computer as numbers (not a photo) — nothing goes online",
  "بنحمّل ملفات التعرف على الوش…": "Loading face recognition files…",
  "ملفات التعرف على الوش مش راضية تحمّل": "Face recognition files won't load",
  "جرّب تاني": "Try again",
  "كاميرا تانية": "Another camera",
  "بدّل الكاميرا": "Switch camera",
  "أو استخدم صورة العضو المحفوظة": "Or use the member's saved photo",
  "التقط ({count}/3)": "Capture ({count}/3)",
  "مفيش وش واضح — قرّب أكتر وخلّي النور على الوش": "No clear face detected — move closer and keep the light on the face",
  "تمام — لقطة {length} من 3. لف راسك شوية والتقط تاني": "Good — shot {length} of 3. Turn your head slightly and capture again",
  "من صورة العضو": "From the member's photo",
  "صورة العضو مش واضحة كفاية — التقط من الكاميرا": "The member's photo isn't clear enough — capture from the camera",
  "تم تسجيل وش العضو ✅": "Member's face registered ✅",
  "يقدر دلوقتي يدخل بالوش من شاشة الدخول أو الكشك": "They can now check in by face from the check-in screen or the kiosk",
  "خطأ: {v0}": "Error: {v0}",
  "حذف": "Delete",
  "اتمسحت بصمة الوش": "Face print deleted",
  "تمسح بصمة وش {name}؟": "Delete {name}'s face print?",
  "مش هيقدر يدخل بالوش لحد ما يتسجل تاني، وهيدخل بالكارت أو الكود بس.":
    "They won't be able to check in by face until it is registered again, only by card or code.",
  "بنجهّز التعرف على الوش…": "Preparing face recognition…",
  "لسه مفيش أعضاء متسجلين بالوش — سجّل من بروفايل العضو":
    "No members registered by face yet — register one from the member's profile",
  "آخر واحد:": "Last one:",
  "بص للكاميرا — {count} عضو متسجل بالوش": "Look at the camera — {count} members with a registered face",
};

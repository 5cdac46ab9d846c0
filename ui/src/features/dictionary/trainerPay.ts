export const trainerPayRows: Readonly<Record<string, string>> = {
  // The payouts card
  "مستحقات المدربين — {month}": "Trainer payouts — {month}",
  "كشف المستحقات": "Payout statement",
  "ضيف مدربين الأول": "Add trainers first",
  "نظام الحساب": "Pay scheme",
  "الحصص الخاصة": "Private sessions",
  "العمولة": "Commission",
  "المستحق": "Due",
  "+ حصة خاصة": "+ Private session",
  "مرتب {salary}": "Salary {salary}",
  "من غير مرتب": "No salary",
  " + {ptRate}/حصة": " + {ptRate}/session",
  "• {classAttendees} حاضرين": "• {classAttendees} attendees",

  // The statement
  "مستحقات المدربين {month}": "Trainer payouts {month}",
  "كشف مستحقات المدربين — {month} {year}": "Trainer payout statement — {month} {year}",
  "المرتب": "Salary",
  "إيراد الحصص": "Session revenue",
  "التوقيع": "Signature",
  "{classes} ({classAttendees} حاضرين)": "{classes} ({classAttendees} attendees)",

  // A private session
  "حصة تدريب خاص — {name}": "Personal training session — {name}",
  "المبلغ بيدخل الخزنة، وعمولة المدرب بتتحسب له لوحدها":
    "The amount goes into the cashbox, and the commission is calculated for the trainer separately",
  "العضو (اختياري)": "Member (optional)",
  "ابحث بالاسم": "Search by name",
  "اتسجلت الحصة ✅": "Session recorded ✅",
  "عمولة المدرب {c}": "Trainer commission {c}",
  "مبلغ الحصة ما ينفعش يكون بالسالب": "The session amount can't be negative",

  // Before a trainer is deleted
  "{name} لسه عنده:": "{name} still has:",
  "حصص جماعية جاية: {count} (هتفضل من غير مدرب)": "Upcoming group classes: {count} (they'll be left without a trainer)",
  "حصص خاصة الشهر ده: {count}": "Private sessions this month: {count}",
  "مستحقاته الشهر ده: {amount} (مش هتظهر في المستحقات بعد كده)": "Pay owed this month: {amount} (it won't show in the payouts anymore)",

  // The pay scheme
  "نظام حساب {name}": "{name}'s pay scheme",
  "اختار أي مزيج: مرتب ثابت، ونسبة من الحصص الخاصة، ومبلغ ثابت على كل حصة":
    "Pick any mix: a fixed salary, a percentage of private sessions, and a fixed amount per session",
  "المرتب الشهري": "Monthly salary",
  "نسبة على الحصص الخاصة %": "Commission on private sessions %",
  "مبلغ ثابت على كل حصة خاصة": "Fixed amount per private session",
  "المرتب الشهري ما ينفعش يكون بالسالب": "The monthly salary can't be negative",
  "النسبة على الحصص الخاصة لازم تكون من 0 لـ 100%": "The commission on private sessions must be from 0 to 100%",
  "المبلغ الثابت على الحصة الخاصة ما ينفعش يكون بالسالب": "The fixed amount per private session can't be negative",
};

// Rows of the achievements screens: the Egyptian-Arabic text and its English.
export const achievementsRows: Readonly<Record<string, string>> = {
  "سلسلة {weeks} ورا بعض": "A streak of {weeks} in a row",
  "أسبوع واحد": "1 week",
  "أسبوعين": "2 weeks",
  "{weeks} أسابيع": "{weeks} weeks",
  "{weeks} أسبوع": "{weeks} weeks",
  "مفيش سلسلة حالية": "No current streak",
  "الأسبوع ده: {visits} من {needed} زيارات عشان تحافظ على السلسلة • أطول سلسلة: {best}":
    "This week: {visits} of the {needed} visits that keep the streak • Longest streak: {best}",
  "هنّيه": "Congratulate",
  "{title}: {description} — اتحقق": "{title}: {description} — achieved",
  "{title}: {description} — {progress} من {target}": "{title}: {description} — {progress} of {target}",
  // The congratulation, sent as written
  "برافو يا {first} 🏅": "Well done, {first} 🏅",
  "وصلت لـ {visits} زيارة و{weeks} ورا بعض من غير ما تقطع 🔥.":
    "You've reached {visits} visits and {weeks} in a row without a break 🔥.",
  "وصلت لـ {visits} زيارة.": "You've reached {visits} visits.",
  "وصلت لـ {visits} زيارة.|1": "You've reached {visits} visit.",
  "آخر إنجاز ليك: {badge} {emoji} — كمّل كده!": "Your latest achievement: {badge} {emoji} — keep it up!",
  "جاب عضو واحد وكسب {days} يوم هدية: {names}": "Brought 1 member and earned {days} bonus days: {names}",
  "جاب عضوين وكسب {days} يوم هدية: {names}": "Brought 2 members and earned {days} bonus days: {names}",
  "جاب {count} أعضاء وكسب {days} يوم هدية: {names}": "Brought {count} members and earned {days} bonus days: {names}",
  "جاب {count} عضو وكسب {days} يوم هدية: {names}": "Brought {count} members and earned {days} bonus days: {names}",
  "اشترك عن طريق ترشيح {referrerName}": "Joined through {referrerName}'s referral",
};

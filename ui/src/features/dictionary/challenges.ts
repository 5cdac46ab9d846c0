// The challenges page, its editor and the messages to winners and to those close.
export const challengesRows: Readonly<Record<string, string>> = {
  // The page
  "تحدي شهري (مثلاً 20 يوم حضور) — كل عضو بيشوف تقدمه على شاشة الكشك، واللي يخلّص ياخد الجايزة":
    "A monthly challenge (e.g. 20 days of attendance) — each member sees their progress on the kiosk screen, and whoever finishes gets the prize",
  "تحدي جديد": "New challenge",
  "لسه مفيش تحديات": "No challenges yet",
  "التحديات بتزوّد الحضور جدًا — جرّب واحد الشهر ده": "Challenges boost attendance a lot — try one this month",
  "ابدأ تحدي": "Start a challenge",

  // One challenge
  "قادم": "Upcoming",
  "يوم حضور": "attendance days",
  "المشاركين": "Participants",
  "خلّصوا": "Finished",
  "لسه محدش حضر في فترة التحدي": "Nobody has come in during the challenge period yet",
  "هنّي الفايزين": "Congratulate the winners",
  "شجّع اللي قربوا ({length})": "Encourage those close ({length})",

  // The editor
  "تحدي {v0}": "{v0} challenge",
  "أسبوع مجاني + شيكر هدية": "A free week + a gift shaker",
  "تعديل التحدي": "Edit challenge",
  "التقدم بيتحسب لوحده من أيام الحضور": "Progress is calculated automatically from attendance days",
  "الشهر ده": "This month",
  "أسبوعين": "2 weeks",
  "30 يوم": "30 days",
  "لحد": "until",
  "أيام الحضور المطلوبة": "Required attendance days",
  "الجايزة": "Prize",

  // The messages; {first_name} is filled for each member by the composer
  "هدية": "Gift",
  "🏆 مبروك يا {first_name}!\nخلّصت *{title}* — {target} يوم حضور.\nجايزتك ({v2}) مستنياك في الاستقبال 🎁":
    "🏆 Congratulations {first_name}!\nYou finished *{title}* — {target} days of attendance.\nYour prize ({v2}) is waiting at reception 🎁",
  "🔥 يا {first_name} انت قربت!\nفاضلك أيام قليلة وتخلص *{title}* وتكسب {v1}.\nما تقطعش — مستنيينك النهارده 💪":
    "🔥 {first_name}, you're close!\nJust a few days left to finish *{title}* and win {v1}.\nDon't stop now — we're expecting you today 💪",
  // What the editor cannot save, in the command's own words
  "اكتب اسم التحدي": "Enter the challenge name",
  "عدد أيام الحضور المطلوبة لازم يكون 1 على الأقل": "The target must be at least 1",
  "تاريخ النهاية قبل البداية": "The end date is before the start",
  "حذف التحدي «{title}»؟": "Delete the challenge {title}?",
  "محدش شارك فيه لسه.": "Nobody has taken part yet.",
  "التحدي وترتيبه هيتشالوا ({participants} مشارك، {completed} خلّصوه). زيارات الأعضاء مش هتتمسح.": "The challenge and its standings are removed ({participants} taking part, {completed} finished). The members' visits stay.",
};

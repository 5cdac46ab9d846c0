// Rows of the referrals screens: the Egyptian-Arabic text and its English.
export const referralsRows: Readonly<Record<string, string>> = {
  "هات صاحبك": "Bring a friend",
  "برنامج \"{v0}\"": "\"{v0}\" program",
  "أي عضو يرشّح حد ويشترك بياخد": "Any member who refers someone who signs up gets",
  "{v0} يوم هدية": "{v0} bonus days",
  "على اشتراكه تلقائيًا — اختار اسمه في خانة \"{v0}\" وانت بتسجل العضو الجديد.":
    "on their subscription automatically — pick their name in the \"{v0}\" field when registering the new member.",
  "مين رشّحه؟": "Who referred them?",
  "ترشيحات الشهر ده": "Referrals this month",
  "إجمالي الترشيحات": "Total referrals",
  "أيام هدية اتوزعت": "Bonus days given",
  "أكتر ناس رشّحوا": "Top referrers",
  "آخر الترشيحات": "Latest referrals",
  "لسه مفيش ترشيحات": "No referrals yet",
  "ابعت رسالة الدعوة للأعضاء وابدأ": "Send the invitation message to members and get started",
  "جاب": "Brought",
  "+{days} يوم هدية • {createdAt}": "+{days} bonus days • {createdAt}",
  "ابعت دعوة \"{v0}\" للأعضاء النشطين": "Send a \"{v0}\" invitation to active members",
  "غيّر عدد أيام الهدية": "Change the number of bonus days",
  "{count} عضو": "{count} members",
};

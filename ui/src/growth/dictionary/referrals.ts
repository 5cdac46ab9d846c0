// Rows of the referrals screens: the Egyptian-Arabic text and its English.
export const referralsRows: Readonly<Record<string, string>> = {
  "هات صاحبك": "Bring a friend",
  "برنامج \"{v0}\"": "\"{v0}\" program",
  "أي عضو يرشّح حد ويشترك بياخد {days} على اشتراكه تلقائيًا — اختار اسمه في خانة \"{field}\" وانت بتسجل العضو الجديد.":
    "Any member who refers someone who signs up gets {days} on their subscription automatically — pick their name in the \"{field}\" field when registering the new member.",
  "{v0} يوم هدية": "{v0} bonus days",
  "{v0} يوم هدية|1": "{v0} bonus day",
  "مين رشّحه؟": "Who referred them?",
  "ترشيحات الشهر ده": "Referrals this month",
  "إجمالي الترشيحات": "Total referrals",
  "أيام هدية اتوزعت": "Bonus days given",
  "أكتر ناس رشّحوا": "Top referrers",
  "آخر الترشيحات": "Latest referrals",
  "لسه مفيش ترشيحات": "No referrals yet",
  "ابعت رسالة الدعوة للأعضاء وابدأ": "Send the invitation message to members and get started",
  "{referrer} جاب {referred}": "{referrer} brought {referred}",
  "+{days} يوم هدية • {createdAt}": "+{days} bonus days • {createdAt}",
  "ابعت دعوة \"{v0}\" للأعضاء النشطين": "Send a \"{v0}\" invitation to active members",
  "غيّر عدد أيام الهدية": "Change the number of bonus days",
  "عضو واحد": "1 member",
  "{count} عضو": "{count} members",
};

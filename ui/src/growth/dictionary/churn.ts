// Rows of the churn screens: the Egyptian-Arabic text and its English.
export const churnRows: Readonly<Record<string, string>> = {
  "رادار الانسحاب": "Churn radar",
  "{v0} خطر عالي": "{v0} high risk",
  "الكل ({length})": "All ({length})",
  "رجّعهم": "Win them back",
  "أعضاء اشتراكهم ساري بس فيه علامات إنهم ممكن يبطلوا: غياب، قلة حضور، تجديد قريب، أو مبلغ متبقي":
    "Members with an active subscription but signs they may quit: absence, fewer visits, renewal coming up, or a balance due",
  "كل الأعضاء ماشيين تمام 💪": "All members are on track 💪",
  "مترتبين حسب الخطر — كل ما الرقم يعلى، احتمال إنه يبطل أكبر": "Sorted by risk — the higher the number, the more likely they are to quit",
  "واتساب": "WhatsApp",
};

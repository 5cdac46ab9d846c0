// The member contract dialog and its printout.
export const contractsRows: Readonly<Record<string, string>> = {
  // The profile's menu and the dialog
  "عقد الاشتراك والتوقيع": "Subscription contract & signature",
  "عقد الاشتراك —": "Subscription contract —",
  "اتوقّع في {signedAt}": "Signed on {signedAt}",
  "خلّي العضو يقرا الشروط ويوقّع بالماوس أو بصباعه على الشاشة": "Let the member read the terms and sign with the mouse or a finger on the screen",
  "اكتب الشروط من الإعدادات ← عقد الاشتراك": "Write the terms in Settings → Subscription contract",
  "وقّع هنا": "Sign here",
  "حفظ العقد": "Save contract",
  "توقيع جديد": "New signature",
  "تم حفظ العقد الموقّع ✅": "Signed contract saved ✅",

  // The printout
  "عقد {fullName} {date}": "{fullName} contract {date}",
  "بيانات العضو": "Member details",
  "الشروط والأحكام": "Terms & conditions",
  "أقر أنا الموقع أدناه بأنني قرأت الشروط وأوافق عليها.": "I, the undersigned, confirm that I have read and agree to the terms.",
};

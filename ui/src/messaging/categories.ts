// The categories of message templates, in the order their chips are shown.
import { t } from "../lib/i18n";

export const templateCategories: ReadonlyArray<{ key: string; label: string; emoji: string }> = [
  { key: "renewal", label: "تذكير بالتجديد", emoji: "⏰" },
  { key: "expired", label: "اشتراك منتهي", emoji: "🔁" },
  { key: "welcome", label: "ترحيب", emoji: "🎉" },
  { key: "debt", label: "مديونية", emoji: "💳" },
  { key: "absence", label: "غياب", emoji: "👀" },
  { key: "birthday", label: "عيد ميلاد", emoji: "🎂" },
  { key: "milestone", label: "إنجازات", emoji: "🏆" },
  { key: "freeze", label: "تجميد", emoji: "❄️" },
  { key: "workout", label: "تمارين مقترحة", emoji: "🏋️" },
  { key: "nutrition", label: "نصائح غذائية", emoji: "🥗" },
  { key: "motivation", label: "تحفيز", emoji: "🔥" },
  { key: "offers", label: "عروض", emoji: "🎁" },
  { key: "announcement", label: "إعلانات", emoji: "📢" },
  { key: "referral", label: "هات صاحبك", emoji: "🤝" },
  { key: "season", label: "المواسم والأعياد", emoji: "🌙" },
  { key: "lead", label: "عملاء محتملين", emoji: "🎯" },
  { key: "custom", label: "قوالب خاصة", emoji: "✍️" },
];

const byKey = new Map(templateCategories.map((category) => [category.key, category]));

/** The category's label in the interface language; a key the table lacks is shown as it is. */
export function categoryLabel(key: string): string {
  const category = byKey.get(key);
  return category ? t(category.label) : key;
}

export function categoryEmoji(key: string): string {
  return byKey.get(key)?.emoji ?? "💬";
}

// The picture of each achievement badge. A check-in names its new badges by title only, in
// the language the back end answered in, so titles of both languages lead to the same picture.
import {
  Award, Crown, Flame, Gem, Gift, HeartHandshake, Medal, Moon, Shield, Star, Sunrise, Trophy, Zap, type LucideIcon,
} from "lucide-react";

const iconsByKey: Readonly<Record<string, LucideIcon>> = {
  v10: Award,
  v25: Medal,
  v50: Trophy,
  v100: Star,
  v250: Crown,
  v500: Gem,
  s4: Flame,
  s12: Zap,
  s26: Shield,
  early: Sunrise,
  night: Moon,
  loyal: HeartHandshake,
};

// The badge titles as the back end words them, Arabic and English.
const keysByTitle: Readonly<Record<string, string>> = {
  "البداية القوية": "v10",
  "Strong start": "v10",
  "منتظم": "v25",
  "Regular": "v25",
  "مقاتل": "v50",
  "Fighter": "v50",
  "نادي المية": "v100",
  "The 100 club": "v100",
  "أسطورة": "v250",
  "Legend": "v250",
  "أيقونة الزارفو": "v500",
  "Zarvo icon": "v500",
  "شهر نار": "s4",
  "Month on fire": "s4",
  "3 شهور التزام": "s12",
  "3 months committed": "s12",
  "نص سنة حديد": "s26",
  "Half a year of iron": "s26",
  "صاحي بدري": "early",
  "Early riser": "early",
  "بومة الزارفو": "night",
  "Zarvo night owl": "night",
  "عِشرة سنة": "loyal",
  "A year together": "loyal",
};

/** A gift for a key the catalogue does not have. */
export const badgeIconByKey = (key: string): LucideIcon => iconsByKey[key] ?? Gift;

/** A trophy for a title the catalogue does not have. */
export function badgeIconByTitle(title: string): LucideIcon {
  const key = keysByTitle[title.trim()];
  return key ? badgeIconByKey(key) : Trophy;
}

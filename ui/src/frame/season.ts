// The club's seasons (Ramadan, the two Eids, the new year, the summer): from the Umm al-Qura
// calendar first, then the Gregorian one, or as chosen by hand in the settings.
import { translate } from "../lib/i18n";

export type SeasonKey = "ramadan" | "eid_fitr" | "eid_adha" | "summer" | "new_year";

export interface Season {
  key: SeasonKey;
  label: string;
  greeting: string;
  /** The banner's gradient, first colour then second. */
  tone: [string, string];
}

const eidTone: [string, string] = ["rgb(16 185 129 / 0.2)", "rgb(251 191 36 / 0.1)"];

// Labels and greetings are translated once; a change of language reloads the page.
export const seasonTable: readonly Season[] = [
  { key: "ramadan", label: translate("رمضان"), greeting: translate("رمضان كريم"), tone: ["rgb(99 102 241 / 0.2)", "rgb(251 191 36 / 0.1)"] },
  { key: "eid_fitr", label: translate("عيد الفطر"), greeting: translate("عيد فطر سعيد"), tone: eidTone },
  { key: "eid_adha", label: translate("عيد الأضحى"), greeting: translate("عيد أضحى مبارك"), tone: eidTone },
  { key: "summer", label: translate("الصيف"), greeting: translate("جهّز نفسك للصيف"), tone: ["rgb(249 115 22 / 0.2)", "rgb(56 189 248 / 0.1)"] },
  { key: "new_year", label: translate("السنة الجديدة"), greeting: translate("سنة جديدة وبداية جديدة"), tone: ["rgb(14 165 233 / 0.2)", "rgb(167 139 250 / 0.1)"] },
];

export const seasonOf = (key: SeasonKey): Season => seasonTable.find((season) => season.key === key)!;

/** The local-storage flag ("1") that keeps the season banner closed on the day `date` ("YYYY-MM-DD"). */
export const seasonHideKey = (date: string): string => `season_hide_${date}`;

/** The banner's strip: from the first tone at the right edge to the second at the left, in both languages. */
export const seasonGradient = (season: Season): string => `linear-gradient(to left, ${season.tone[0]}, ${season.tone[1]})`;

/** The Umm al-Qura month and day of a local date, or nothing where the platform lacks that calendar. */
// Built once: the frame asks for the season on every draw, and a formatter is costly to make.
let ummAlQura: Intl.DateTimeFormat | null = null;

export function hijriMonthDay(date: Date): { month: number; day: number } | null {
  try {
    ummAlQura ??= new Intl.DateTimeFormat("en-u-ca-islamic-umalqura", { day: "numeric", month: "numeric" });
    // A platform without this calendar may quietly format in the Gregorian one instead,
    // which would make every September a Ramadan.
    if (ummAlQura.resolvedOptions().calendar !== "islamic-umalqura") return null;
    const parts = ummAlQura.formatToParts(date);
    const number = (type: string) => Number(parts.find((part) => part.type === type)?.value ?? 0) || 0;
    return { month: number("month"), day: number("day") };
  } catch {
    return null;
  }
}

export function seasonByDate(date: Date = new Date()): SeasonKey | null {
  const hijri = hijriMonthDay(date);
  if (hijri) {
    if (hijri.month === 9) return "ramadan";
    if (hijri.month === 10 && hijri.day >= 1 && hijri.day <= 3) return "eid_fitr";
    if (hijri.month === 12 && hijri.day >= 9 && hijri.day <= 13) return "eid_adha";
  }
  const month = date.getMonth() + 1;
  if (month === 1 && date.getDate() <= 15) return "new_year";
  if (month >= 5 && month <= 8) return "summer";
  return null;
}

export function currentSeason(mode?: string | null, now: Date = new Date()): SeasonKey | null {
  if (!mode || mode === "auto") return seasonByDate(now);
  return seasonTable.some((season) => season.key === mode) ? (mode as SeasonKey) : null;
}

export interface SeasonModeOption {
  value: string;
  label: string;
}

/**
 * The choices of the settings screen's season mode: automatic (naming the season the date
 * gives now, if any), off, then each season by hand in table order.
 */
export function seasonModeOptions(now: Date = new Date()): SeasonModeOption[] {
  const byDate = seasonByDate(now);
  const automatic = translate("تلقائي من التقويم الهجري");
  return [
    { value: "auto", label: byDate ? `${automatic} ${translate("(دلوقتي: {label})", { label: seasonOf(byDate).label })}` : automatic },
    { value: "off", label: translate("إيقاف") },
    ...seasonTable.map((season) => ({ value: season.key, label: translate("{label} (يدوي)", { label: season.label }) })),
  ];
}

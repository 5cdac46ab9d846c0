// What the data provider derives from its lists and settings.

export type Settings = Record<string, string>;

export interface WhatsAppOptions {
  countryCode: string;
  mode: string;
  zarvoName: string;
  zarvoPhone: string;
  referralDays: string;
  seasonHours: string;
  openingHours: string;
}

/** The setting's text, or the default when the setting is absent or empty. */
export function settingOr(settings: Settings, key: string, fallback: string): string {
  const value = settings[key];
  return value ? value : fallback;
}

export function whatsAppOptions(settings: Settings): WhatsAppOptions {
  return {
    countryCode: settingOr(settings, "country_code", "20"),
    mode: settingOr(settings, "whatsapp_mode", "app"),
    zarvoName: settingOr(settings, "zarvo_name", "Kestrum"),
    zarvoPhone: settingOr(settings, "zarvo_phone", ""),
    referralDays: settingOr(settings, "referral_reward_days", "7"),
    seasonHours: settingOr(settings, "season_hours", ""),
    openingHours: settingOr(settings, "opening_hours", ""),
  };
}

/** The card fee as a number; 0 when the setting is absent, empty or not a number. */
export function cardFee(settings: Settings): number {
  const fee = Number(settings.qr_card_fee ?? "");
  return Number.isFinite(fee) ? fee : 0;
}

/** The currency text every money figure carries. */
export const currencyOf = (settings: Settings): string => settingOr(settings, "currency", "ج.م");

/** A lookup by id in list order: when two records share an id, the later one wins. */
export function byId<T extends { id: string }>(records: readonly T[]): Map<string, T> {
  const map = new Map<string, T>();
  for (const record of records) map.set(record.id, record);
  return map;
}

/**
 * The arguments of every members read: lists carry no photos, each picture fetches its own
 * (a few hundred photos would make every re-read of the list heavy).
 */
export const membersReadArgs: Readonly<{ withPhotos: false }> = Object.freeze({ withPhotos: false });

/** A full reload keeps a list whose read failed as it was. */
export function keptOnFailure<T>(read: PromiseSettledResult<T>, previous: T): T {
  return read.status === "fulfilled" ? read.value : previous;
}

/** A members-only read empties the list when it fails, so no stale member is acted on. */
export function emptiedOnFailure<T>(read: PromiseSettledResult<T[]>): T[] {
  return read.status === "fulfilled" ? read.value : [];
}

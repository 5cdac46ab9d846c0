// What members can buy: the package dialog's values and the offer form's
// checks, and how a chosen offer becomes a discount wherever a price is set.
import { t, translateCount } from "../lib/i18n";
import { formatNumber, formatPercent } from "../shared/format";
import type { Member, Offer, Package } from "./types";

/**
 * The discount an offer gives on a price, in whole units. An inactive offer gives none,
 * even when it is still attached to a member. A fixed amount is not capped at the price:
 * the callers take the larger of 0 and the price less the discount.
 */
export function offerDiscount(price: number, offer: Offer | null | undefined): number {
  if (!offer || !offer.active) return 0;
  if (offer.offerType === "fixed") return Math.max(0, offer.value);
  const percent = Math.min(100, Math.max(0, offer.value));
  return Math.floor((price * percent) / 100);
}

// ---- Packages ----

export const newPackage = (): Package => ({
  id: "",
  name: "",
  price: 0,
  durationDays: 30,
  notes: "",
  createdAt: 0,
  active: 1,
  sessions: 0,
  maxFreezeDays: 0,
});

/** Derived, never stored: a package with sessions is a session pack. */
export const isSessionPack = (pkg: Pick<Package, "sessions">): boolean => (pkg.sessions ?? 0) > 0;

/** An absent `active` counts as on sale. */
export const isPaused = (pkg: Pick<Package, "active">): boolean => (pkg.active ?? 1) === 0;

/** Choosing the session pack proposes 10 sessions when there were none. */
export function withKind(pkg: Package, sessionPack: boolean): Package {
  if (!sessionPack) return { ...pkg, sessions: 0 };
  return { ...pkg, sessions: pkg.sessions > 0 ? pkg.sessions : 10 };
}

/** A number field's value; an emptied field counts as 0. */
export function numberFromField(text: string): number {
  if (text.trim() === "") return 0;
  return Number(text);
}

/** Halves round up, so 1,000 over 12 sessions is 83 and 25 over 2 is 13. */
export const sessionPrice = (price: number, sessions: number): number => Math.round(price / sessions);

/** The package's own allowance in days, else the club's setting, else 30 days. */
export function freezeAllowance(pkg: Pick<Package, "maxFreezeDays">, clubSetting: string | null | undefined): number {
  if (pkg.maxFreezeDays) return pkg.maxFreezeDays;
  const setting = Number(clubSetting);
  return clubSetting && Number.isFinite(setting) ? setting : 30;
}

/** A card's counts, grouped, and in English singular for one ("1 day", "1 session"). */
export const daysText = (days: number): string => translateCount("{days} يوم", days, { days: formatNumber(days) });
export const sessionsText = (sessions: number): string =>
  translateCount("{sessions} حصة", sessions, { sessions: formatNumber(sessions) });

export const membersOnPackage = (members: readonly Pick<Member, "packageId">[], packageId: string): number =>
  members.reduce((count, member) => (member.packageId === packageId ? count + 1 : count), 0);

/** The name is taken as typed; a price of 0 is the one the dialog refuses. */
export const canSavePackage = (pkg: Pick<Package, "name" | "price">): boolean => pkg.name !== "" && Boolean(pkg.price);

/** The record sent to the back end: every key present, a new package gets its id and time. */
export function packageToSave(draft: Package, nowMs: number): Package {
  const merged = { ...newPackage(), ...draft };
  return {
    ...merged,
    id: draft.id ? draft.id : "PKG-" + nowMs,
    createdAt: draft.createdAt ? draft.createdAt : nowMs,
    notes: merged.notes ? merged.notes : null,
  };
}

// ---- Offers ----

export type OfferType = "percent" | "fixed";

export interface OfferForm {
  name: string;
  type: OfferType;
  value: string;
  active: boolean;
}

export const freshOfferForm = (): OfferForm => ({ name: "", type: "percent", value: "10", active: true });

export const offerFormFrom = (offer: Offer): OfferForm => ({
  name: offer.name,
  type: offer.offerType === "fixed" ? "fixed" : "percent",
  value: String(offer.value),
  active: offer.active,
});

export type OfferCheck = { ok: true; offer: Offer } | { ok: false; message: string };

/**
 * The offer to send, or the reason it is refused. `editing` is the offer being edited as it
 * stands in the current list; when it has gone, the form creates a new one.
 */
export function checkOfferForm(form: OfferForm, editing: Offer | undefined, nowMs: number): OfferCheck {
  const name = form.name.trim();
  const value = numberFromField(form.value);
  // A value the number field cannot read counts as invalid rather than being sent as nothing.
  if (name === "" || !Number.isFinite(value) || value < 0) {
    return { ok: false, message: t("يرجى إدخال اسم وقيمة صحيحة") };
  }
  if (form.type === "percent" && value > 100) {
    return { ok: false, message: t("النسبة يجب أن تكون بين 0 و 100") };
  }
  return {
    ok: true,
    offer: {
      id: editing ? editing.id : String(nowMs),
      name,
      offerType: form.type,
      value,
      active: form.active,
      createdAt: editing ? editing.createdAt : nowMs,
    },
  };
}

export const offerTypeLabel = (offerType: string): string =>
  offerType === "percent" ? t("نسبة مئوية") : t("مبلغ ثابت");

/** Percentages carry their sign; a fixed amount shows the bare number. */
export const offerValueText = (offer: Pick<Offer, "offerType" | "value">): string =>
  offer.offerType === "percent" ? formatPercent(offer.value) : formatNumber(offer.value);

// The money side of a renewal and of a balance collection: the defaults a renewal opens
// with, the amounts it shows and sends, and what a collection really took.
import { t } from "../lib/i18n";
import { addDays, isDateText } from "../shared/format";
import { isPaused, offerDiscount } from "./plansLogic";
import type { Member, Offer, Package } from "./types";

/**
 * A list choice's value. Ids are free text and a choice's value may not be empty, so real
 * ids carry a prefix and "none" can never be mistaken for a record.
 */
export const noChoice = "none";
export const choiceValue = (id: string | null): string => (id === null ? noChoice : `id:${id}`);
export const choiceId = (value: string): string | null => (value.startsWith("id:") ? value.slice(3) : null);

/** The payment methods each dialog offers, in the shell's order. */
export const renewMethods = ["cash", "card", "wallet"] as const;
export const collectMethods = ["cash", "card", "wallet", "instapay"] as const;

export interface FamilyDiscount {
  percent: number;
  familyName: string;
}

/** The family discount command's [percent, name]; nothing unless both say there is one. */
export function familyDiscountFrom(result: unknown): FamilyDiscount | null {
  if (!Array.isArray(result)) return null;
  const [percent, familyName] = result;
  if (typeof percent !== "number" || !(percent > 0)) return null;
  if (typeof familyName !== "string" || familyName === "") return null;
  return { percent, familyName };
}


/**
 * A subscription still running (its end today or later) is extended from the day after it;
 * a lapsed one, or one whose end cannot be read, starts again today.
 */
export function renewalStartDate(subscriptionEndDate: string | null | undefined, today: string): string {
  if (!isDateText(subscriptionEndDate) || subscriptionEndDate < today) return today;
  return addDays(subscriptionEndDate, 1);
}

/** Length of a custom subscription, which has no package to say it. */
export const customDurationDays = 30;

export const periodEnd = (startDate: string, pkg: Package | null | undefined): string =>
  addDays(startDate, pkg ? pkg.durationDays : customDurationDays);

export interface RenewalForm {
  packageId: string | null;
  offerId: string | null;
  priceText: string;
  startDate: string;
  endDate: string;
  paidText: string;
  carry: boolean;
}

/** What the renewal dialog shows when it opens for a member. */
export function renewalDefaults(member: Member, packagesById: ReadonlyMap<string, Package>, today: string): RenewalForm {
  const pkg = member.packageId ? packagesById.get(member.packageId) ?? null : null;
  const startDate = renewalStartDate(member.subscriptionEndDate, today);
  return {
    packageId: pkg ? pkg.id : null,
    offerId: null,
    priceText: String(pkg ? pkg.price : member.subscriptionPrice ?? 0),
    startDate,
    endDate: periodEnd(startDate, pkg),
    paidText: "",
    carry: member.remainingAmount > 0,
  };
}

/** The packages on sale, plus the chosen one even when it is paused, in the provider's order. */
export function renewablePackages(packages: readonly Package[], chosenId: string | null): Package[] {
  return packages.filter((pkg) => !isPaused(pkg) || pkg.id === chosenId);
}

/** Choosing a package brings its price and length; going custom keeps what was there. */
export function withPackage(form: RenewalForm, pkg: Package | null): RenewalForm {
  if (!pkg) return { ...form, packageId: null };
  return { ...form, packageId: pkg.id, priceText: String(pkg.price), endDate: periodEnd(form.startDate, pkg) };
}

/** A new start moves the end with it only when a package gives the length. */
export function withStartDate(form: RenewalForm, startDate: string, pkg: Package | null): RenewalForm {
  return { ...form, startDate, endDate: pkg ? periodEnd(startDate, pkg) : form.endDate };
}

/** A typed amount: empty is 0, anything unreadable stays NaN so the caller can refuse it. */
export const amountFromText = (text: string): number => (text.trim() === "" ? 0 : Number(text));

/** Halves go up, as the back office rounds a percentage of a price. */
export const roundHalfUp = (value: number): number => Math.floor(value + 0.5);

export interface RenewalAmounts {
  basePrice: number;
  offerDiscount: number;
  familyDiscount: number;
  discount: number;
  carried: number;
  total: number;
  remaining: number;
  /** The family discount is at least the offer's, so it is the one taken. */
  familyApplied: boolean;
}

export function renewalAmounts(input: {
  pkg: Package | null;
  priceText: string;
  offer: Offer | null;
  family: FamilyDiscount | null;
  balance: number;
  carry: boolean;
  paidText: string;
}): RenewalAmounts {
  const basePrice = input.pkg ? input.pkg.price : amountFromText(input.priceText);
  const fromOffer = offerDiscount(basePrice, input.offer);
  const fromFamily = input.family ? roundHalfUp((basePrice * input.family.percent) / 100) : 0;
  // The two discounts never add up: the larger one is given.
  const discount = Math.max(fromOffer, fromFamily);
  const carried = input.carry ? input.balance : 0;
  const total = Math.max(0, basePrice - discount) + carried;
  // A refused entry (a negative or unreadable payment) counts as nothing paid, so the box
  // never shows a balance the renewal could not store.
  const paid = Math.max(0, amountFromText(input.paidText));
  return {
    basePrice,
    offerDiscount: fromOffer,
    familyDiscount: fromFamily,
    discount,
    carried,
    total,
    remaining: Math.max(0, total - (Number.isFinite(paid) ? paid : 0)),
    familyApplied: fromFamily >= fromOffer,
  };
}

/**
 * What is wrong with "Paid now", or nothing. A negative payment would show a balance larger
 * than the one stored, so it is refused rather than taken as none.
 */
export function paidNowRefusal(paidText: string): string | null {
  const paid = amountFromText(paidText);
  if (!Number.isFinite(paid)) return t("المدفوع الآن لازم يكون رقم");
  return paid < 0 ? t("المدفوع الآن ما ينفعش يكون بالسالب") : null;
}

/** Dates compare as text; a one-day period (same start and end) is allowed. */
export function canConfirmRenewal(
  basePrice: number, startDate: string, endDate: string, busy: boolean, paidText = "",
): boolean {
  return !busy && Number.isFinite(basePrice) && basePrice !== 0 && endDate >= startDate && paidNowRefusal(paidText) === null;
}

export interface RenewRequest {
  memberId: string;
  packageId: string | null;
  offerId: string | null;
  basePrice: number;
  discount: number;
  startDate: string;
  endDate: string;
  paidAmount: number;
  paymentMethod: string;
  carryDebt: boolean;
}

export function renewRequest(member: Member, form: RenewalForm, amounts: RenewalAmounts, method: string): RenewRequest {
  return {
    memberId: member.id,
    packageId: form.packageId,
    offerId: form.offerId,
    basePrice: amounts.basePrice,
    discount: amounts.discount,
    startDate: form.startDate,
    endDate: form.endDate,
    paidAmount: amountFromText(form.paidText),
    paymentMethod: method,
    carryDebt: form.carry,
  };
}

/** Typed amounts of 0, nothing or not a number cannot be recorded. */
export function canRecordCollection(amountText: string, busy: boolean): boolean {
  const amount = amountFromText(amountText);
  return !busy && amountText.trim() !== "" && Number.isFinite(amount) && amount !== 0;
}

/**
 * What a collection really took: the back end takes no more than the balance, so the
 * typed amount can overstate it. The member's balance before, less the balance the
 * command returns, is what went into the cashbox. Should the reply carry no balance,
 * the most that can have been taken is named.
 */
export function appliedCollection(balanceBefore: number, remainingAfter: unknown, typed: number): number {
  if (typeof remainingAfter !== "number" || !Number.isFinite(remainingAfter)) return Math.max(0, Math.min(typed, balanceBefore));
  return Math.max(0, balanceBefore - remainingAfter);
}

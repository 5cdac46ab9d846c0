// The member form's values: where they start, the bill they add up to, the checks
// before saving and the record that is sent. Pure, so every rule can be tested apart
// from the dialog.
import type { Gift } from "../features/types";
import { t, translateCount } from "../lib/i18n";
import { addDays, formatNumber } from "../shared/format";
import { foldDigits } from "../shared/digits";
import { firstName } from "./checkinLogic";
import { offerDiscount } from "./plansLogic";
import type { Member, Offer, Package } from "./types";

/** Data another screen hands over when it opens the form for a new member. */
export interface MemberPrefill {
  leadId?: string;
  fullName?: string;
  phone?: string;
  gender?: string;
  notes?: string;
}

export type GenderScope = "male" | "female" | "all";

/** The value of the package and offer choices that means "none". */
export const noChoice = "none";

/** Days a subscription runs when no package says otherwise. */
export const defaultDurationDays = 30;

/** The highest amount the back end keeps; anything above is a typing slip. */
export const maxMoneyAmount = 1_000_000_000_000;

export interface MemberFormState {
  fullName: string;
  phone: string;
  gender: string;
  birthDate: string;
  goal: string;
  notes: string;
  photo: string | null;
  packageId: string;
  offerId: string;
  customPrice: string;
  startDate: string;
  endDate: string;
  cardWanted: boolean;
  paid: string;
  paymentMethod: string;
  referrerId: string | null;
  /** What is typed in the referrer search; it names nobody until a member is picked from the list. */
  referrerQuery: string;
  giftCode: string;
  /** The gift card `check_gift` accepted; while set, the subscription counts as paid by it. */
  gift: Gift | null;
}

/** The methods the form offers: the shell's first four (a transfer is not taken at the desk). */
export const formPaymentMethods: readonly string[] = ["cash", "card", "wallet", "instapay"];

export const goalKeys: readonly string[] = ["weight_loss", "muscle_gain", "fitness", "strength", "rehab"];

export function userScope(user: { isSuperAdmin?: boolean; genderScope?: string | null } | null | undefined): GenderScope {
  if (!user || user.isSuperAdmin) return "all";
  return user.genderScope === "male" || user.genderScope === "female" ? user.genderScope : "all";
}

export const genderChoices = (scope: GenderScope): string[] => (scope === "all" ? ["male", "female"] : [scope]);

/** An absent `active` counts as on sale. */
export const isOnSale = (pkg: Pick<Package, "active">): boolean => (pkg.active ?? 1) === 1;

/** The package cards: what is on sale, and the chosen package even when it is paused. */
export const packageCards = (packages: readonly Package[], chosenId: string): Package[] =>
  packages.filter((pkg) => isOnSale(pkg) || pkg.id === chosenId);

/** The offer list: the active offers, and the chosen one even when it has ended. */
export const offerChoices = (offers: readonly Offer[], chosenId: string): Offer[] =>
  offers.filter((offer) => offer.active || offer.id === chosenId);

export function initialFormState(options: {
  member?: Member | null;
  prefill?: MemberPrefill | null;
  packages: readonly Package[];
  scope: GenderScope;
  today: string;
}): MemberFormState {
  const { member, prefill, packages, scope, today } = options;
  if (member) {
    const known = member.packageId !== null && packages.some((pkg) => pkg.id === member.packageId);
    return {
      fullName: member.fullName,
      phone: member.phoneNumber,
      gender: member.gender,
      birthDate: member.birthDate ?? "",
      goal: member.goal ?? "",
      notes: member.notes ?? "",
      photo: member.photo ?? null,
      packageId: known && member.packageId ? member.packageId : noChoice,
      offerId: member.offerId ?? noChoice,
      customPrice: String(member.subscriptionPrice ?? 0),
      startDate: member.subscriptionStartDate,
      endDate: member.subscriptionEndDate,
      cardWanted: Boolean(member.qrCode),
      paid: String(member.paidAmount ?? 0),
      paymentMethod: "cash",
      referrerId: null,
      referrerQuery: "",
      giftCode: "",
      gift: null,
    };
  }
  const firstOnSale = packages.find(isOnSale);
  return {
    fullName: prefill?.fullName ?? "",
    phone: prefill?.phone ?? "",
    gender: prefill?.gender || (scope === "female" ? "female" : "male"),
    birthDate: "",
    goal: "",
    notes: prefill?.notes ?? "",
    photo: null,
    packageId: firstOnSale ? firstOnSale.id : noChoice,
    offerId: noChoice,
    customPrice: "",
    startDate: today,
    endDate: addDays(today, firstOnSale ? firstOnSale.durationDays : defaultDurationDays),
    cardWanted: true,
    paid: "",
    paymentMethod: "cash",
    referrerId: null,
    referrerQuery: "",
    giftCode: "",
    gift: null,
  };
}

/** A package card click: the package, and an end date its duration after the start. */
export function choosePackage(form: MemberFormState, pkg: Package | null): MemberFormState {
  if (!pkg) return { ...form, packageId: noChoice };
  return { ...form, packageId: pkg.id, endDate: addDays(form.startDate, pkg.durationDays) };
}

/** A new start date carries the end date along while a package sets the duration. */
export function changeStartDate(form: MemberFormState, startDate: string, pkg: Package | null): MemberFormState {
  if (!pkg || !startDate) return { ...form, startDate };
  return { ...form, startDate, endDate: addDays(startDate, pkg.durationDays) };
}

/** A lookup is worth making from eight typed characters on (the bare code part of "GIFT-XXXX-XXXX"). */
export const canCheckGift = (code: string): boolean => code.trim().length >= 8;

/** A checked gift, and the package it was bought for when that package is known. */
export function applyGift(form: MemberFormState, gift: Gift, pkg: Package | null): MemberFormState {
  const withGift = { ...form, gift };
  return pkg ? choosePackage(withGift, pkg) : withGift;
}

/** A money field's value: empty is 0, anything unreadable is NaN (and is refused on saving). */
export function moneyFromField(text: string): number {
  const trimmed = text.trim();
  return trimmed === "" ? 0 : Number(trimmed);
}

export type PaymentStatus = "paid" | "partial" | "unpaid";

export function paymentStatusFor(balance: number, paid: number): PaymentStatus {
  if (balance <= 0) return "paid";
  return paid > 0 ? "partial" : "unpaid";
}

export interface Bill {
  price: number;
  discount: number;
  cardFee: number;
  total: number;
  /** What the record says is paid: with a gift card, the whole bill. */
  paid: number;
  /** The part of the bill a checked gift card pays (the subscription after its discount). */
  giftPaid: number;
  /** The money the desk takes on this save, and the ledger records. */
  paidNow: number;
  balance: number;
  status: PaymentStatus;
}

export function computeBill(
  form: MemberFormState,
  context: { pkg: Package | null; offer: Offer | null; member?: Member | null; settingCardFee: number },
): Bill {
  const { pkg, offer, member, settingCardFee } = context;
  const price = pkg ? pkg.price : moneyFromField(form.customPrice);
  const discount = offerDiscount(price, offer);
  // A member who already holds a card keeps the fee they were charged; a new card costs today's fee.
  let cardFee = 0;
  if (form.cardWanted) cardFee = member?.qrCode ? (member.qrCardFee ?? 0) : settingCardFee;
  const subscription = Math.max(0, price - discount);
  const total = subscription + cardFee;
  // A gift card settles the whole bill on the record, whatever the paid field shows; but it was
  // bought for the subscription, so the card fee is still money taken at the desk today.
  const giftPaid = form.gift ? subscription : 0;
  const paidNow = form.gift ? cardFee : moneyFromField(form.paid);
  const paid = giftPaid + paidNow;
  const balance = Math.max(0, total - paid);
  return { price, discount, cardFee, total, paid, giftPaid, paidNow, balance, status: paymentStatusFor(balance, paid) };
}

const digitsOf = (text: string): string => foldDigits(text).replace(/\D/g, "");

/** Another member on the same number (compared digit by digit, from 8 digits on), or none. */
export function duplicatePhoneMember(
  phone: string,
  members: readonly Member[],
  editedId?: string | null,
): Member | null {
  const digits = digitsOf(phone);
  if (digits.length < 8) return null;
  return members.find((other) => other.id !== editedId && digitsOf(other.phoneNumber ?? "") === digits) ?? null;
}

const isAmount = (value: number): boolean => Number.isInteger(value) && value >= 0 && value <= maxMoneyAmount;

/**
 * Text left in the referrer search names nobody: saving would drop the referral (and the
 * referrer's reward) without a word, so it stops the save until a member is picked or it is cleared.
 */
export function referrerProblem(form: Pick<MemberFormState, "referrerId" | "referrerQuery">): string | null {
  if (form.referrerId !== null || form.referrerQuery.trim() === "") return null;
  return t("اختار العضو اللي رشّحه من القايمة، أو امسح الخانة");
}

/** Why a new member cannot get a card now, and what the user can do about it. */
export const noFreeCodesText = (canCreateCodes: boolean): string =>
  canCreateCodes
    ? t("لا توجد أكواد متاحة. أنشئ دفعة أكواد من صفحة الأكواد أو ألغِ خيار الكارت.")
    : t("لا توجد أكواد متاحة. اطلب من المدير يعمل دفعة أكواد، أو ألغِ خيار الكارت.");

/** The first reason the form cannot be saved, worded for the user; null when it can. */
export function saveProblem(form: MemberFormState, bill: Bill): string | null {
  if (!form.fullName.trim() || !form.phone.trim()) return t("الاسم ورقم الهاتف مطلوبان");
  if (!bill.price) return t("اختر باقة أو اكتب سعر الاشتراك");
  if (form.endDate < form.startDate) return t("تاريخ الانتهاء قبل تاريخ البداية");
  // Amounts are whole money units; a negative one or a slip of the finger is caught here,
  // before anything is written.
  if (![bill.price, bill.paid, bill.discount, bill.cardFee].every(isAmount)) return t("المبلغ غير صحيح");
  return null;
}

/** The fields of the record the form sends, in the record's order. */
export type MemberRecord = Pick<
  Member,
  | "id" | "fullName" | "gender" | "phoneNumber" | "subscriptionPrice" | "subscriptionStartDate"
  | "subscriptionEndDate" | "packageId" | "offerId" | "qrCode" | "qrCardFee" | "vipStatus"
  | "totalLoyaltyPoints" | "paidAmount" | "remainingAmount" | "paymentStatus" | "photo" | "birthDate"
  | "goal" | "notes" | "discountAmount"
>;

const orNull = (text: string): string | null => (text === "" ? null : text);

export function memberRecord(
  form: MemberFormState,
  bill: Bill,
  member: Member | null | undefined,
  nowMs: number,
): MemberRecord {
  return {
    id: member ? member.id : String(nowMs),
    fullName: form.fullName.trim(),
    gender: form.gender,
    phoneNumber: form.phone.trim(),
    subscriptionPrice: bill.price,
    subscriptionStartDate: form.startDate,
    subscriptionEndDate: form.endDate,
    packageId: form.packageId === noChoice ? null : form.packageId,
    offerId: form.offerId === noChoice ? null : form.offerId,
    qrCode: form.cardWanted ? (member?.qrCode ?? null) : null,
    qrCardFee: bill.cardFee,
    vipStatus: member?.vipStatus ?? 0,
    totalLoyaltyPoints: member?.totalLoyaltyPoints ?? 0,
    paidAmount: bill.paid,
    remainingAmount: bill.balance,
    paymentStatus: bill.status,
    photo: form.photo,
    birthDate: orNull(form.birthDate),
    goal: orNull(form.goal),
    notes: orNull(form.notes),
    discountAmount: bill.discount,
  };
}

/** What a package card says under its name. */
export function packageCardDetail(pkg: Pick<Package, "sessions" | "durationDays">): string {
  const days = translateCount("{durationDays} يوم", pkg.durationDays, { durationDays: formatNumber(pkg.durationDays) });
  if (pkg.sessions <= 0) return days;
  return `${translateCount("{sessions} حصة", pkg.sessions, { sessions: formatNumber(pkg.sessions) })} / ${days}`;
}

/** The line under a picked referrer: the days their subscription will grow by. */
export function referrerRewardText(daysSetting: string): string {
  const days = Number(daysSetting);
  // The setting is typed by staff; a value that is no number is shown as it was typed.
  if (daysSetting.trim() === "" || !Number.isFinite(days)) return t("هياخد {v0} أيام هدية على اشتراكه تلقائيًا 🎁", { v0: daysSetting });
  return translateCount("هياخد {v0} أيام هدية على اشتراكه تلقائيًا 🎁", days, { v0: formatNumber(days) });
}

/** The notice title when the referrer earned their reward. */
export const rewardEarnedTitle = (reward: Pick<ReferralReward, "referrerName" | "days">): string =>
  translateCount("🤝 {referrerName} كسب {days} أيام هدية", reward.days, {
    referrerName: reward.referrerName, days: formatNumber(reward.days),
  });

/** An offer in the list: its name, and its value in parentheses. */
export function offerChoiceLabel(offer: Pick<Offer, "name" | "offerType" | "value">, money: (n: number) => string): string {
  const value = offer.offerType === "fixed" ? money(offer.value) : `${offer.value}%`;
  return `${offer.name} (${value})`;
}

/** The referral reward `add_member` answers with, when the referrer earned one. */
export interface ReferralReward {
  referrerId: string;
  referrerName: string;
  referrerPhone: string;
  days: number;
  newEndDate: string;
}

export function isReferralReward(value: unknown): value is ReferralReward {
  return typeof value === "object" && value !== null && typeof (value as ReferralReward).referrerName === "string";
}

/** The thank-you the desk sends the referrer from the reward notice; asterisks are WhatsApp's bold. */
export function referralThanksText(reward: Pick<ReferralReward, "referrerName" | "days" | "newEndDate">, newMemberName: string): string {
  return [
    t("شكرًا يا {name} 🙏", { name: firstName(reward.referrerName) }),
    t("صاحبك {friend} اشترك معانا، وضفنالك *{days} أيام هدية* — اشتراكك بقى لحد *{endDate}* 🎁", {
      friend: firstName(newMemberName), days: reward.days, endDate: reward.newEndDate,
    }),
  ].join("\n");
}

/** The full member handed to the screen that opened the form: the record over what it had. */
export function savedMember(record: MemberRecord, before: Member | null | undefined, nowMs: number): Member {
  return {
    createdAt: nowMs, sessionsTotal: 0, sessionsUsed: 0, blocked: 0, blockReason: null,
    frozenUntil: null, lastVisit: null, visits30d: 0, totalVisits: 0,
    ...before,
    ...record,
  };
}

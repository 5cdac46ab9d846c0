// The member records as the back end sends them.

export interface Member {
  id: string;
  fullName: string;
  gender: string;
  phoneNumber: string;
  subscriptionPrice: number;
  subscriptionStartDate: string;
  subscriptionEndDate: string;
  packageId: string | null;
  offerId: string | null;
  qrCode: string | null;
  qrCardFee: number;
  vipStatus: number;
  totalLoyaltyPoints: number;
  paidAmount: number;
  remainingAmount: number;
  paymentStatus: string;
  photo: string | null;
  birthDate: string | null;
  goal: string | null;
  notes: string | null;
  discountAmount: number;
  createdAt: number;
  sessionsTotal: number;
  sessionsUsed: number;
  blocked: number;
  blockReason: string | null;
  // Filled by the member list only.
  frozenUntil: string | null;
  lastVisit: number | null;
  visits30d: number;
  totalVisits: number;
  /** The first day of the freeze that gives `frozenUntil`; a freeze that starts later is only scheduled. */
  frozenFrom?: string | null;
}

export interface Package {
  id: string;
  name: string;
  price: number;
  durationDays: number;
  notes: string | null;
  createdAt: number;
  /** Exactly 1 is offered for sale; anything else is paused. */
  active: number;
  /** 0: no visit limit. */
  sessions: number;
  /** 0: the setting `max_freeze_days` applies. */
  maxFreezeDays: number;
}

export interface Offer {
  id: string;
  name: string;
  offerType: "percent" | "fixed" | string;
  value: number;
  active: boolean;
  createdAt: number;
}

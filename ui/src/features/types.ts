// The club features' records as their commands return them.

/** One member's place in a class: holding a spot (booked, attended) or waiting. */
export interface ClassBookingRow {
  memberId: string;
  name: string;
  phone: string;
  status: "booked" | "attended" | "waitlist" | string;
  createdAt: number;
}

export interface ClassRow {
  id: string;
  title: string;
  trainerId: string | null;
  trainerName: string | null;
  startTs: number;
  durationMin: number;
  capacity: number;
  price: number;
  note: string | null;
  /** Booked and attended members, in booking order. */
  booked: ClassBookingRow[];
  /** The queue; index + 1 is the place in it. */
  waitlist: ClassBookingRow[];
}

/** What `save_class` takes: a new class when `id` is null, repeated `repeatWeeks` more weeks. */
export interface ClassInput {
  id: string | null;
  title: string;
  trainerId: string | null;
  startTs: number;
  durationMin: number;
  capacity: number;
  price: number;
  note: string | null;
  repeatWeeks: number;
}

export interface BookClassResult {
  status: "booked" | "waitlist";
  position: number;
}

export interface LockerRow {
  id: string;
  number: string;
  size: string;
  priceMonth: number;
  memberId: string | null;
  memberName: string | null;
  memberPhone: string | null;
  startDate: string | null;
  /** The last rented day, "YYYY-MM-DD". */
  endDate: string | null;
  note: string | null;
}

export interface Gift {
  code: string;
  packageId: string | null;
  packageName: string | null;
  amount: number;
  buyerName: string;
  buyerPhone: string | null;
  recipientName: string;
  recipientPhone: string | null;
  message: string | null;
  status: "active" | "redeemed" | string;
  createdAt: number;
  /** The last valid day, "YYYY-MM-DD"; null never expires. */
  expiresAt: string | null;
  redeemedMemberId: string | null;
  redeemedAt: number | null;
}

export interface FamilyMember {
  id: string;
  name: string;
  phone: string;
  endDate: string;
  remaining: number;
}

export interface FamilyGroup {
  id: string;
  name: string;
  discountPct: number;
  members: FamilyMember[];
}

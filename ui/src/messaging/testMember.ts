// A member record for the messaging tests: reachable, paid up, in force for a month from the
// day given, never seen and created long ago, so that each test sets only what it is about.
import type { Member } from "../members/types";
import { addDays } from "../shared/format";

export function testMember(id: string, today: string, fields: Partial<Member> = {}): Member {
  return {
    id, fullName: `Member ${id}`, gender: "male", phoneNumber: "01012345678", subscriptionPrice: 0,
    subscriptionStartDate: addDays(today, -30), subscriptionEndDate: addDays(today, 30), packageId: null, offerId: null,
    qrCode: null, qrCardFee: 0, vipStatus: 0, totalLoyaltyPoints: 0, paidAmount: 0, remainingAmount: 0,
    paymentStatus: "paid", photo: null, birthDate: null, goal: null, notes: null, discountAmount: 0, createdAt: 0,
    sessionsTotal: 0, sessionsUsed: 0, blocked: 0, blockReason: null, frozenUntil: null, lastVisit: null, visits30d: 0,
    totalVisits: 0, ...fields,
  };
}

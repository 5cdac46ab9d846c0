// The growth records as the back end sends them.

export type LeadStatus = "new" | "contacted" | "trial" | "won" | "lost";

/** A person who asked about prices, as `get_leads` lists it and `save_lead` takes it back whole. */
export interface Lead {
  /** Empty for a lead not saved yet: the back end gives it an id. */
  id: string;
  name: string;
  phone: string;
  source?: string | null;
  /** A package id. */
  interest?: string | null;
  status: LeadStatus;
  note?: string | null;
  /** "YYYY-MM-DD". */
  nextFollowUp?: string | null;
  lostReason?: string | null;
  memberId?: string | null;
  lastContact?: number | null;
  contacts: number;
  createdAt: number;
  updatedAt: number;
  userName?: string | null;
}

// The day-pass records as the back end sends them.

export interface DayPassRow {
  id: string;
  fullName: string;
  phone: string | null;
  gender: string;
  price: number;
  method: string;
  visitDate: string;
  notes: string | null;
  memberId: string | null;
  userName: string | null;
  createdAt: number;
  /** Every pass of the same visitor in the whole table, this one included. */
  visits: number;
}

export interface DayPassVisitor {
  fullName: string;
  phone: string | null;
  gender: string;
  visits: number;
  total: number;
  firstDate: string;
  lastDate: string;
  memberId: string | null;
}

/** One line of a breakdown: the date or the method, the number of passes, their revenue. */
export type DayPassTotal = [string, number, number];

export interface DayPassReport {
  count: number;
  revenue: number;
  uniqueVisitors: number;
  male: number;
  female: number;
  converted: number;
  avgPrice: number;
  byDay: DayPassTotal[];
  byMethod: DayPassTotal[];
  rows: DayPassRow[];
  visitors: DayPassVisitor[];
}

/** The `pass` argument of `add_day_pass`. */
export type DayPassInput = Pick<DayPassRow, "fullName" | "phone" | "gender" | "price" | "method" | "visitDate" | "notes">;

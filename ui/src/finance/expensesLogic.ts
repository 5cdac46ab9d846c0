// The expenses page's figures without React: the list in its order, the total and the
// sums by category with their bars.
import type { ExpenseRow } from "./cashboxLogic";

export type { ExpenseRow };

/** Newest first; rows of the same instant keep the order they came in. */
export const newestFirst = (rows: readonly ExpenseRow[]): ExpenseRow[] =>
  [...rows].sort((a, b) => b.createdAt - a.createdAt);

export const expensesTotal = (rows: readonly ExpenseRow[]): number => rows.reduce((sum, row) => sum + row.amount, 0);

export interface CategorySum {
  category: string;
  amount: number;
  /** Bar length in percent of the largest sum. */
  share: number;
}

/**
 * Sums per category as stored, largest first; equal sums keep the order in which their
 * categories first appear in `rows`.
 */
export function categorySums(rows: readonly ExpenseRow[]): CategorySum[] {
  const sums = new Map<string, number>();
  for (const row of rows) sums.set(row.category, (sums.get(row.category) ?? 0) + row.amount);
  // Map keeps first-appearance order and sort is stable, so ties need no second key.
  const ordered = [...sums].sort((a, b) => b[1] - a[1]);
  const largest = Math.max(1, ordered[0]?.[1] ?? 0);
  return ordered.map(([category, amount]) => ({ category, amount, share: (amount / largest) * 100 }));
}

import { describe, expect, it } from "vitest";
import { categorySums, expensesTotal, newestFirst, type ExpenseRow } from "./expensesLogic";

const expense = (id: string, category: string, amount: number, createdAt: number): ExpenseRow => ({
  id, category, amount, method: "cash", note: null, userId: "u1", userName: "Mona", createdAt,
});

describe("the list and its total", () => {
  it("lists the newest first, rows of one instant in the order they came", () => {
    const rows = [expense("a", "Rent", 1, 100), expense("b", "Rent", 1, 300), expense("c", "Rent", 1, 200), expense("d", "Rent", 1, 300)];
    expect(newestFirst(rows).map((row) => row.id)).toEqual(["b", "d", "c", "a"]);
  });

  it.each([
    ["no rows", [], 0],
    ["amounts of every category add up", [expense("a", "Rent", 4000, 1), expense("b", "Fuel", 90, 2), expense("c", "Rent", 10, 3)], 4100],
  ])("total of %s", (_, rows, total) => {
    expect(expensesTotal(rows)).toBe(total);
  });
});

describe("sums by category", () => {
  it("is empty for no rows", () => {
    expect(categorySums([])).toEqual([]);
  });

  it("adds each stored text on its own, largest first, equal sums in the order first seen", () => {
    const rows = [
      expense("1", "Cleaning", 100, 6),
      expense("2", "Rent", 400, 5),
      expense("3", "Fuel", 200, 4),
      expense("4", "Cleaning", 100, 3),
      // The stored text is the key: the same word in another case is another group.
      expense("5", "rent", 50, 2),
      expense("6", "Internet", 200, 1),
    ];
    expect(categorySums(rows)).toEqual([
      { category: "Rent", amount: 400, share: 100 },
      { category: "Cleaning", amount: 200, share: 50 },
      { category: "Fuel", amount: 200, share: 50 },
      { category: "Internet", amount: 200, share: 50 },
      { category: "rent", amount: 50, share: 12.5 },
    ]);
  });

  it("a largest sum of 0 draws no bar instead of dividing by zero", () => {
    expect(categorySums([expense("1", "Rent", 0, 1)])).toEqual([{ category: "Rent", amount: 0, share: 0 }]);
  });
});

import { describe, expect, it } from "vitest";
import { ReplyJoiner, sliceLists, splitReply } from "./replySlices";

/** The whole road a reply takes from the worker: split, sliced, and joined again in the page. */
function roundTrip(value: unknown, rows: number): { joined: unknown; messages: number } {
  const { head, lists } = structuredClone(splitReply(value, rows));
  const joiner = new ReplyJoiner(head, lists.map((list) => list.key));
  let messages = 1;
  for (const slice of sliceLists(lists, rows)) {
    joiner.add(slice.list, structuredClone(slice.rows));
    messages++;
  }
  return { joined: joiner.value, messages };
}

const rowsOf = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `r${i}`, amount: i }));

describe("a reply in slices", () => {
  it.each([
    ["a long list", rowsOf(10), 1 + 4],
    ["a list of exactly one slice", rowsOf(3), 1],
    ["an empty list", [], 1],
    [
      "a report with two long lists among short fields",
      { from: 1, days: rowsOf(2), payments: rowsOf(7), totals: { income: 5 }, expenses: rowsOf(4), userId: null },
      1 + 3 + 2,
    ],
    ["a report whose lists are all short", { rows: rowsOf(3), countNew: 0 }, 1],
    ["a bare value", 42, 1],
    ["null", null, 1],
    ["a text", "ok", 1],
  ])("%s arrives whole and in order", (_name, value, messages) => {
    const result = roundTrip(value, 3);
    expect(result.joined).toEqual(value);
    expect(result.messages).toBe(messages);
  });

  it("keeps the reply's key order, the long lists in their own places", () => {
    const { joined } = roundTrip({ a: rowsOf(5), b: 1, c: rowsOf(4), d: [1] }, 3);
    expect(Object.keys(joined as object)).toEqual(["a", "b", "c", "d"]);
  });

  it("sends no slice larger than asked", () => {
    const { lists } = splitReply({ payments: rowsOf(2001), expenses: rowsOf(2000) }, 1000);
    const sizes = [...sliceLists(lists, 1000)].map((slice) => [slice.list, slice.rows.length]);
    expect(sizes).toEqual([[0, 1000], [0, 1000], [0, 1], [1, 1000], [1, 1000]]);
  });
});

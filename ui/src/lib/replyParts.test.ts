import { describe, expect, it } from "vitest";
import { joinReplyParts } from "./replyParts";

// The program's part function over these parts: each given once, null past the last.
function parts(head: unknown, ...slices: unknown[][]) {
  const texts = [JSON.stringify(head), ...slices.map((rows) => JSON.stringify(rows))];
  return (i: number) => texts[i] ?? null;
}
const noWait = () => Promise.resolve();

describe("joinReplyParts", () => {
  it("puts the long lists back in place and keeps the rest of the reply", async () => {
    const head = { envelope: { ok: true, value: { total: 9, rows: [], days: [], note: "x" } }, keys: ["rows", "days"], lists: [0, 1, 0] };
    const outcome = await joinReplyParts(parts(head, [{ a: 1 }, { a: 2 }], ["d1"], [{ a: 3 }]), noWait);
    expect(outcome).toEqual({ ok: true, value: { total: 9, rows: [{ a: 1 }, { a: 2 }, { a: 3 }], days: ["d1"], note: "x" } });
    expect(Object.keys((outcome as { value: object }).value)).toEqual(["total", "rows", "days", "note"]);
  });

  it("joins a reply that is itself a list, and passes a failure on as it came", async () => {
    const list = { envelope: { ok: true, value: [] }, keys: [null], lists: [0, 0] };
    expect(await joinReplyParts(parts(list, [1, 2], [3]), noWait)).toEqual({ ok: true, value: [1, 2, 3] });
    const failed = { envelope: { ok: false, error: "NOT_FOUND" }, keys: [], lists: [] };
    expect(await joinReplyParts(parts(failed), noWait)).toEqual({ ok: false, error: "NOT_FOUND" });
  });

  it("fails when the parts end before the head's slices do", async () => {
    const head = { envelope: { ok: true, value: [] }, keys: [null], lists: [0, 0, 0] };
    await expect(joinReplyParts(parts(head, [1], [2]), noWait)).rejects.toThrow();
  });

  it("lets the page work between slices", async () => {
    const order: string[] = [];
    const head = { envelope: { ok: true, value: [] }, keys: [null], lists: [0, 0] };
    await joinReplyParts(parts(head, [1], [2]), async () => {
      order.push("yield");
    });
    expect(order).toEqual(["yield", "yield"]);
  });
});

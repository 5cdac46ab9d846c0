// A big reply as the desktop program hands it over: a function giving its parts one at a time.
// part(0) is the head, JSON text of { envelope, keys, lists }: the envelope with its long lists
// emptied, the key of each of those lists (null for a reply that is itself a list) and, for each
// slice, which list its rows go to; part(i) is the i-th slice, a JSON list of rows. Each slice is
// made and parsed in a task of its own, so the page keeps answering while a year's report is put
// together.
import { ReplyJoiner } from "./replySlices";

interface PartsHead {
  envelope: { ok?: boolean; value?: unknown; error?: unknown };
  keys: Array<string | null>;
  lists: number[];
}

export type PartsOutcome = { ok: true; value: unknown } | { ok: false; error: unknown };

/** Lets the page's other work run before going on (a message, which no timer clamps). */
export function nextTask(): Promise<void> {
  if (typeof MessageChannel === "undefined") return new Promise((done) => setTimeout(done, 0));
  return new Promise((done) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      done();
    };
    channel.port2.postMessage(null);
  });
}

export type ReplyPart = (index: number) => string | null;

export async function joinReplyParts(part: ReplyPart, yieldTask: () => Promise<void> = nextTask): Promise<PartsOutcome> {
  const head = JSON.parse(part(0) ?? "null") as PartsHead;
  const { envelope } = head;
  if (!envelope.ok) return { ok: false, error: envelope.error };
  const value = envelope.value ?? null;
  const joiner = new ReplyJoiner(value, head.keys);
  for (let i = 1; i <= head.lists.length; i++) {
    await yieldTask();
    const rows = part(i);
    if (rows === null) throw new Error("the reply ended early");
    joiner.add(head.lists[i - 1], JSON.parse(rows) as unknown[]);
  }
  return { ok: true, value: joiner.value };
}

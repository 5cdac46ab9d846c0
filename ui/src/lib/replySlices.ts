// A big reply crosses from the reply worker to the page in slices. Handing the page the whole
// parsed value at once would cost its thread a copy as long as the parse itself; in slices of
// a few thousand rows each is a task of its own, and the page keeps answering between them.

/** Rows in one slice: a few milliseconds of parsing on a busy machine. */
export const sliceRows = 3000;

/**
 * The value with its long lists taken out: `head` is the value with each of them emptied, and
 * `lists` says where each belongs (`key` null for a reply that is itself a list).
 */
export interface SplitReply {
  head: unknown;
  lists: Array<{ key: string | null; rows: unknown[] }>;
}

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** Takes the lists longer than one slice out of a reply: the reply itself, or its top-level fields. */
export function splitReply(value: unknown, rows = sliceRows): SplitReply {
  if (Array.isArray(value)) {
    return value.length > rows ? { head: [], lists: [{ key: null, rows: value }] } : { head: value, lists: [] };
  }
  if (!isPlainObject(value)) return { head: value, lists: [] };
  const head: Record<string, unknown> = {};
  const lists: SplitReply["lists"] = [];
  // Every key is copied in its own place, so the joined value keeps the reply's key order.
  for (const [key, field] of Object.entries(value)) {
    if (Array.isArray(field) && field.length > rows) {
      head[key] = [];
      lists.push({ key, rows: field });
    } else {
      head[key] = field;
    }
  }
  return { head, lists };
}

/** The messages the worker sends for one request, after the head: each list's rows, a slice at a time. */
export function* sliceLists(lists: SplitReply["lists"], rows = sliceRows): Generator<{ list: number; rows: unknown[] }> {
  for (let list = 0; list < lists.length; list++) {
    const all = lists[list].rows;
    for (let start = 0; start < all.length; start += rows) yield { list, rows: all.slice(start, start + rows) };
  }
}

/** Puts a reply back together in the page as its slices arrive. */
export class ReplyJoiner {
  readonly value: unknown;
  private readonly targets: unknown[][];

  constructor(head: unknown, keys: ReadonlyArray<string | null>) {
    this.value = head;
    this.targets = keys.map((key) => (key === null ? head : (head as Record<string, unknown>)[key]) as unknown[]);
  }

  add(list: number, rows: readonly unknown[]): void {
    const target = this.targets[list];
    for (let i = 0; i < rows.length; i++) target.push(rows[i]);
  }
}

// What the reply worker does with a request: fetch the reply, parse it, and post it back as a
// head and its long lists in slices (see replySlices.ts). Reading a year's cash report (tens of
// megabytes) held the page's thread for half a second on the body alone and as long again on the
// parse; on the worker's thread both cost the page nothing.
import { sliceLists, splitReply } from "./replySlices";

export interface ReplyRequest {
  id: number;
  url: string;
  /** The call's POST over HTTP. */
  init: { method: "POST"; headers: Record<string, string>; body: string };
}

export type ReplyMessage =
  | { type: "ready" }
  /** The fetch itself failed: no connection, or the address was refused. */
  | { id: number; type: "unreached"; message: string }
  /** An answer that is no envelope: an error page. */
  | { id: number; type: "unreadable"; status: number; statusText: string }
  | { id: number; type: "failed"; error: unknown }
  | { id: number; type: "head"; head: unknown; keys: Array<string | null> }
  /** A slice's rows as JSON text: parsing it costs the page about half what copying the rows would. */
  | { id: number; type: "slice"; list: number; rows: string }
  | { id: number; type: "end" };

/** Fetches one request's reply and posts what it holds, in the order the page puts it together. */
export async function answerRequest({ id, url, init }: ReplyRequest, post: (message: ReplyMessage) => void): Promise<void> {
  let response: Response;
  let text: string;
  try {
    response = await fetch(url, init);
    text = await response.text();
  } catch (error) {
    post({ id, type: "unreached", message: String((error as { message?: unknown } | null)?.message || error) });
    return;
  }
  let envelope: { ok?: boolean; value?: unknown; error?: unknown } | null;
  try {
    envelope = JSON.parse(text);
  } catch {
    envelope = null;
  }
  // Let go of the text before the slices are made: at its size, it counts.
  text = "";
  if (envelope === null || typeof envelope !== "object") {
    post({ id, type: "unreadable", status: response.status, statusText: response.statusText });
    return;
  }
  if (!envelope.ok) {
    post({ id, type: "failed", error: envelope.error });
    return;
  }
  const { head, lists } = splitReply(envelope.value ?? null);
  post({ id, type: "head", head, keys: lists.map((list) => list.key) });
  for (const slice of sliceLists(lists)) post({ id, type: "slice", list: slice.list, rows: JSON.stringify(slice.rows) });
  post({ id, type: "end" });
}

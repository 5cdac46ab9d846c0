// What the reply worker does with a request: fetch the reply, parse it, and post it back as a
// head and its long lists in slices (see replySlices.ts). Reading a year's cash report (tens of
// megabytes) held the page's thread for half a second on the body alone and as long again on the
// parse; on the worker's thread both cost the page nothing.
import { sliceLists, splitReply } from "./replySlices";

export interface ReplyRequest {
  id: number;
  url: string;
  /** The call's POST over HTTP; none for an address the desktop bridge gave, read with a GET. */
  init?: { method: "POST"; headers: Record<string, string>; body: string };
}

export type ReplyMessage =
  | { type: "ready" }
  /** The fetch itself failed: no connection, or the address was refused. */
  | { id: number; type: "unreached"; message: string }
  /** An answer that is no envelope: an error page, or an address already read. */
  | { id: number; type: "unreadable"; status: number; statusText: string }
  | { id: number; type: "failed"; error: unknown }
  | { id: number; type: "head"; head: unknown; keys: Array<string | null> }
  /** A slice's rows as JSON text: parsing it costs the page about half what copying the rows would. */
  | { id: number; type: "slice"; list: number; rows: string }
  | { id: number; type: "end" };

/**
 * The envelope an address of the desktop bridge gives: packed with deflate (a big reply travels a
 * tenth of its size from the program to the page), unpacked here as it streams in, or as it is
 * when its type says JSON (a reply the page could not take from the web process).
 */
export function bridgeReplyText(response: Response): Promise<string> {
  if (!response.body || (response.headers.get("Content-Type") ?? "").startsWith("application/json")) return response.text();
  return new Response(response.body.pipeThrough(new DecompressionStream("deflate"))).text();
}

/** Fetches one request's reply and posts what it holds, in the order the page puts it together. */
export async function answerRequest({ id, url, init }: ReplyRequest, post: (message: ReplyMessage) => void): Promise<void> {
  let response: Response;
  let text: string;
  try {
    // An address of the bridge gives its reply once: nothing may keep a copy of it.
    response = await fetch(url, init ?? { cache: "no-store" });
    text = init || !response.ok ? await response.text() : await bridgeReplyText(response);
  } catch (error) {
    post({ id, type: "unreached", message: String((error as { message?: unknown } | null)?.message || error) });
    return;
  }
  let envelope: { ok?: boolean; value?: unknown; error?: unknown } | null = null;
  // The bridge's addresses answer only with an envelope; any other answer is not one.
  if (init || response.ok) {
    try {
      envelope = JSON.parse(text);
    } catch {
      envelope = null;
    }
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

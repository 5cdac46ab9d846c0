// The page's side of the reply worker (replyWorker.ts): a big reply is fetched and parsed there and
// comes back in slices, each its own short task here, so that no single task of the page's
// thread holds up the window while a year's report arrives.
import { ReplyJoiner } from "./replySlices";
import type { ReplyMessage, ReplyRequest } from "./replyAnswer";

export type Outcome =
  | { type: "value"; value: unknown }
  | { type: "failed"; error: unknown }
  | { type: "unreached"; message: string }
  | { type: "unreadable"; status: number; statusText: string };

interface Pending {
  joiner: ReplyJoiner | null;
  settle: (outcome: Outcome) => void;
}

interface ReplyWorker {
  worker: Worker;
  pending: Map<number, Pending>;
}

let nextId = 1;
// Started at the first big call and kept for the page's life; null when no worker can be had.
let started: Promise<ReplyWorker | null> | null = null;

function settleFrom(pending: Pending, message: Exclude<ReplyMessage, { type: "ready" | "head" | "slice" }>): void {
  switch (message.type) {
    case "end":
      pending.settle({ type: "value", value: pending.joiner?.value ?? null });
      break;
    case "failed":
      pending.settle({ type: "failed", error: message.error });
      break;
    case "unreached":
      pending.settle({ type: "unreached", message: message.message });
      break;
    case "unreadable":
      pending.settle({ type: "unreadable", status: message.status, statusText: message.statusText });
      break;
  }
}

function startWorker(): Promise<ReplyWorker | null> {
  if (typeof Worker === "undefined") return Promise.resolve(null);
  return new Promise((resolve) => {
    let worker: Worker;
    try {
      worker = new Worker(new URL("./replyWorker.ts", import.meta.url), { type: "module" });
    } catch {
      resolve(null);
      return;
    }
    const road: ReplyWorker = { worker, pending: new Map() };
    let ready = false;
    worker.addEventListener("message", (event: MessageEvent<ReplyMessage>) => {
      const message = event.data;
      if (message.type === "ready") {
        ready = true;
        resolve(road);
        return;
      }
      const pending = road.pending.get(message.id);
      if (!pending) return;
      if (message.type === "head") pending.joiner = new ReplyJoiner(message.head, message.keys);
      else if (message.type === "slice") pending.joiner?.add(message.list, JSON.parse(message.rows));
      else {
        road.pending.delete(message.id);
        settleFrom(pending, message);
      }
    });
    worker.addEventListener("error", (event) => {
      if (!ready) {
        // No worker on this page: its calls are read here, as before there was one.
        resolve(null);
        return;
      }
      // The worker is gone, with the calls it held: those fail, the next start another.
      started = null;
      const message = event.message || "reply worker failed";
      for (const pending of road.pending.values()) pending.settle({ type: "unreached", message });
      road.pending.clear();
    });
  });
}

/**
 * Fetches and reads a call's reply over HTTP on the reply worker. Null when the page can have no
 * worker, and the caller reads the reply itself.
 */
export async function readInWorker(url: string, init: ReplyRequest["init"]): Promise<Outcome | null> {
  started ??= startWorker();
  const road = await started;
  if (!road) return null;
  return new Promise<Outcome>((settle) => {
    const id = nextId++;
    road.pending.set(id, { joiner: null, settle });
    road.worker.postMessage({ id, url, init } satisfies ReplyRequest);
  });
}

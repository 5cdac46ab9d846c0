// On a page load with a stored session the entry chunk asks whether it still holds, beside its
// language reads, so the main chunk finds the answer on its way instead of asking once it has
// loaded and drawn.
import { invokeRaw } from "../lib/commands";
import { readStorage } from "../lib/storage";

let early: { token: string; reply: Promise<unknown> } | undefined;

/** Starts the check of the stored session, when there is one. */
export function startStoredSessionCheck(): void {
  const token = readStorage("auth_token");
  if (!token) return;
  const reply = invokeRaw("check_session", { token });
  // Taken up, failure included, by the first check of the same session.
  reply.catch(() => undefined);
  early = { token, reply };
}

/** The session check's reply: the one started early for this token, once, else a new one. */
export function checkSessionOf<T>(token: string): Promise<T> {
  const started = early;
  early = undefined;
  if (started?.token === token) return started.reply as Promise<T>;
  return invokeRaw<T>("check_session", { token });
}

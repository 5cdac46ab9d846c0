// On a page load with a stored session the entry chunk asks whether it still holds, beside its
// language reads, so the main chunk finds the answer on its way instead of asking once it has
// loaded and drawn.
import { earlyRead } from "../lib/earlyRead";
import { invokeRaw } from "../lib/commands";
import { readStorage } from "../lib/storage";

const sessionCheck = earlyRead((token) => invokeRaw("check_session", { token }));

/** Starts the check of the stored session, when there is one. */
export function startStoredSessionCheck(): void {
  const token = readStorage("auth_token");
  if (token) sessionCheck.start(token);
}

/** The session check's reply: the one started early for this token, once, else a new one. */
export function checkSessionOf<T>(token: string): Promise<T> {
  return sessionCheck.take(token) as Promise<T>;
}

// The kiosk as a lock. The back end holds it: opening the kiosk locks it, and only a password
// given in the kiosk's exit dialog lifts it. Until then every address, a reload and a restart
// show the kiosk. The page mirrors the lock in its local storage, so that a reload or a restart
// goes straight to the kiosk instead of showing the staff screens while the answer comes.
import { useEffect, useState } from "react";
import { invokeCommand } from "../lib/commands";
import { readStorage, removeStorage, writeStorage } from "../lib/storage";

const storageKey = "kiosk_locked";
const listeners = new Set<(locked: boolean) => void>();

export function kioskLockedHere(): boolean {
  return readStorage(storageKey) === "1";
}

function remember(locked: boolean): void {
  if (locked) writeStorage(storageKey, "1");
  else removeStorage(storageKey);
  for (const listener of [...listeners]) listener(locked);
}

/** Locks the kiosk: here at once, then in the back end. */
export async function lockKiosk(): Promise<void> {
  remember(true);
  await invokeCommand("lock_kiosk");
}

/** Tries the password; true when it was right and the kiosk is open again. */
export async function unlockKiosk(password: string): Promise<boolean> {
  const opened = await invokeCommand<boolean>("unlock_kiosk", { password });
  if (opened === true) remember(false);
  return opened === true;
}

/**
 * Whether the kiosk is locked, for someone signed in: what this page last knew at once, then
 * the back end's word (which wins, also when this page's storage was cleared).
 */
export function useKioskLock(signedIn: boolean): boolean {
  const [locked, setLocked] = useState(kioskLockedHere);
  useEffect(() => {
    listeners.add(setLocked);
    return () => {
      listeners.delete(setLocked);
    };
  }, []);
  useEffect(() => {
    if (!signedIn) return;
    let live = true;
    invokeCommand<boolean>("get_kiosk_lock").then(
      (stored) => {
        if (live && typeof stored === "boolean" && stored !== kioskLockedHere()) remember(stored);
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [signedIn]);
  return locked;
}

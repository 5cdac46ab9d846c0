// Members' photos, fetched one member at a time as their pictures are drawn. Lists carry no
// photos (a few hundred of them would make every list read heavy), so each picture asks
// for its own, and the answers are kept for the life of the page: id → photo or none.
//
// Every drawn picture of the same member shares one entry, so one request per member is in
// flight at a time. A failed request is not kept as an answer; a drawn picture does not try
// that member again until the next full reload (or until the member is forgotten), so a
// back end that keeps failing is not flooded, while an explicit `loadMemberPhoto` call asks
// again.
import { useEffect, useSyncExternalStore } from "react";
import { useAuth } from "../auth/AuthProvider";
import { invokeCommand } from "../lib/commands";

export type PhotoStatus = "idle" | "loading" | "ready" | "failed";

export interface PhotoEntry {
  readonly status: PhotoStatus;
  readonly photo: string | null;
}

export const idleEntry: PhotoEntry = Object.freeze({ status: "idle", photo: null });

type Fetcher = (memberId: string) => Promise<unknown>;

// Photos are data addresses of some tens of kilobytes each: a page that scrolls through a
// few thousand members must not keep every one of them.
const defaultLimit = 400;

export interface PhotoCache {
  load(memberId: string): Promise<string | null>;
  /** Loads the photos of these members that no picture has asked for yet (a failure is kept as for a drawn picture). */
  readAhead(memberIds: readonly string[]): void;
  entry(memberId: string): PhotoEntry;
  forget(memberId: string): void;
  clear(): void;
  drop(): void;
  subscribe(listener: () => void): () => void;
}

const asPhoto = (value: unknown): string | null => (typeof value === "string" && value ? value : null);

export function createPhotoCache(fetchPhoto: Fetcher, limit = defaultLimit): PhotoCache {
  const entries = new Map<string, PhotoEntry>();
  // The request of each member in flight; an answer counts only while its request is still
  // the member's current one (forgetting or clearing makes it stale).
  const requests = new Map<string, Promise<string | null>>();
  const listeners = new Set<() => void>();

  const notify = () => {
    for (const listener of [...listeners]) listener();
  };

  // Re-inserting keeps the map in order of last use, oldest first.
  const touch = (memberId: string, entry: PhotoEntry) => {
    entries.delete(memberId);
    entries.set(memberId, entry);
    for (const [id, kept] of entries) {
      if (entries.size <= limit) break;
      if (id !== memberId && kept.status !== "loading") entries.delete(id);
    }
  };

  const settle = (memberId: string, entry: PhotoEntry) => {
    touch(memberId, entry);
    notify();
  };

  const load = (memberId: string): Promise<string | null> => {
    const known = entries.get(memberId);
    if (known?.status === "ready") {
      touch(memberId, known);
      return Promise.resolve(known.photo);
    }
    const running = requests.get(memberId);
    if (running) return running;

    const request = Promise.resolve()
      .then(() => fetchPhoto(memberId))
      .then(
        (value) => {
          const photo = asPhoto(value);
          if (requests.get(memberId) === request) {
            requests.delete(memberId);
            settle(memberId, { status: "ready", photo });
          }
          return photo;
        },
        (failure: unknown) => {
          if (requests.get(memberId) === request) {
            requests.delete(memberId);
            settle(memberId, { status: "failed", photo: null });
          }
          throw failure;
        },
      );
    requests.set(memberId, request);
    // The last photo shown stays up while the fresh one is on its way.
    settle(memberId, { status: "loading", photo: known?.photo ?? null });
    return request;
  };

  return {
    load,
    readAhead(memberIds) {
      for (const memberId of memberIds) {
        if ((entries.get(memberId) ?? idleEntry).status === "idle") load(memberId).catch(() => undefined);
      }
    },
    entry: (memberId) => entries.get(memberId) ?? idleEntry,
    forget(memberId) {
      requests.delete(memberId);
      if (entries.delete(memberId)) notify();
    },
    clear() {
      requests.clear();
      // Pictures on screen keep their photo until the fresh read replaces it, so a reload
      // does not blink every avatar back to its initials.
      for (const [id, entry] of entries) {
        if (entry.photo) entries.set(id, { status: "idle", photo: entry.photo });
        else entries.delete(id);
      }
      notify();
    },
    drop() {
      requests.clear();
      entries.clear();
      notify();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

const pageCache = createPhotoCache((memberId) => invokeCommand<string | null>("get_member_photo", { memberId }));

/** The member's photo (a data address) or null when they have none; rejects when the read fails. */
export const loadMemberPhoto = (memberId: string): Promise<string | null> => pageCache.load(memberId);

/** Reads ahead the photos of members about to be drawn (a list's next page); see `readAhead`. */
export const readAheadMemberPhotos = (memberIds: readonly string[]): void => pageCache.readAhead(memberIds);

/** Drops one member's photo, after this page saved or deleted that member. */
export const forgetMemberPhoto = (memberId: string): void => pageCache.forget(memberId);

/** Drops every photo; the data provider does this on each full reload. */
export const clearMemberPhotos = (): void => pageCache.clear();

/**
 * Forgets every photo, shown ones included: on sign-out, since the next user may not be
 * allowed to see the same members.
 */
export const dropMemberPhotos = (): void => pageCache.drop();

/**
 * How long a member stays on screen in a list that changes as one types or scrolls before
 * the photo is asked for. Scrolled fast, a list passes a few hundred members a second, and
 * each keystroke in a search lists others; fetching and decoding each of their photos (some
 * 50 KB each) kept the page busy long after they had gone by.
 */
export const photoDwellMs = 300;

/** Whether a drawn picture should ask for the member's photo now. */
export function wantsPhoto(entry: PhotoEntry, memberId: string | null | undefined, enabled: boolean, allowed: boolean): boolean {
  return Boolean(memberId) && enabled && allowed && entry.status === "idle";
}

/**
 * The member's photo for a drawn picture. Nothing is fetched without a member id, while
 * `enabled` is false (say, until the picture is in view), or without the right to view members.
 */
export function useMemberPhoto(
  memberId: string | null | undefined,
  enabled = true,
): { photo: string | null; status: PhotoStatus } {
  const { user, hasPermission } = useAuth();
  const allowed = Boolean(user) && hasPermission("members", "view");
  const entry = useSyncExternalStore(pageCache.subscribe, () => (memberId ? pageCache.entry(memberId) : idleEntry));
  const wanted = wantsPhoto(entry, memberId, enabled, allowed);
  useEffect(() => {
    if (wanted && memberId) pageCache.load(memberId).catch(() => undefined);
  }, [wanted, memberId]);
  if (!memberId || !allowed) return idleEntry;
  return entry;
}

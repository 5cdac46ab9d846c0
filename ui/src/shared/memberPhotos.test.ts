import { describe, expect, it, vi } from "vitest";
import { createPhotoCache, idleEntry, wantsPhoto } from "./memberPhotos";

// A back end whose answers the test releases by hand, one pending call per request.
function fakeBackEnd() {
  const calls: { memberId: string; answer: (photo: string | null) => void; fail: (why: string) => void }[] = [];
  const fetchPhoto = vi.fn(
    (memberId: string) =>
      new Promise<unknown>((resolve, reject) => {
        calls.push({ memberId, answer: resolve, fail: reject });
      }),
  );
  return { calls, fetchPhoto };
}

// Lets the cache's promise chain run to the point where it has called the back end.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("member photo cache", () => {
  it("sends one request per member while it is in flight and then answers from memory", async () => {
    const { calls, fetchPhoto } = fakeBackEnd();
    const cache = createPhotoCache(fetchPhoto);
    const first = cache.load("m1");
    const second = cache.load("m1");
    const other = cache.load("m2");
    await settle();
    expect(calls.map((call) => call.memberId)).toEqual(["m1", "m2"]);
    expect(cache.entry("m1").status).toBe("loading");

    calls[0].answer("data:image/jpeg;base64,AAA");
    calls[1].answer(null);
    await expect(first).resolves.toBe("data:image/jpeg;base64,AAA");
    await expect(second).resolves.toBe("data:image/jpeg;base64,AAA");
    await expect(other).resolves.toBeNull();

    // A member without a photo is an answer too: none is asked again.
    await expect(cache.load("m1")).resolves.toBe("data:image/jpeg;base64,AAA");
    await expect(cache.load("m2")).resolves.toBeNull();
    expect(fetchPhoto).toHaveBeenCalledTimes(2);
    expect(cache.entry("m2")).toEqual({ status: "ready", photo: null });
  });

  it("reads ahead only the photos nobody has asked for", async () => {
    const { calls, fetchPhoto } = fakeBackEnd();
    const cache = createPhotoCache(fetchPhoto);
    const known = cache.load("m1");
    const failed = cache.load("m2");
    await settle();
    calls[0].answer("data:m1");
    calls[1].fail("Database error");
    await known;
    await expect(failed).rejects.toBe("Database error");
    cache.load("m3");
    await settle();

    cache.readAhead(["m1", "m2", "m3", "m4", "m4"]);
    await settle();
    expect(calls.map((call) => call.memberId)).toEqual(["m1", "m2", "m3", "m4"]);
    calls[3].fail("Database error");
    await settle();
    expect(cache.entry("m4")).toEqual({ status: "failed", photo: null });
  });

  it("keeps no failure as an answer, and a drawn picture does not ask again until a reload", async () => {
    const { calls, fetchPhoto } = fakeBackEnd();
    const cache = createPhotoCache(fetchPhoto);
    const load = cache.load("m1");
    await settle();
    calls[0].fail("Database error");
    await expect(load).rejects.toBe("Database error");
    expect(cache.entry("m1")).toEqual({ status: "failed", photo: null });
    expect(wantsPhoto(cache.entry("m1"), "m1", true, true)).toBe(false);

    // An explicit load (say, the member form opening) asks again.
    const retry = cache.load("m1");
    await settle();
    expect(fetchPhoto).toHaveBeenCalledTimes(2);
    calls[1].answer("data:x");
    await expect(retry).resolves.toBe("data:x");

    cache.clear();
    expect(wantsPhoto(cache.entry("m1"), "m1", true, true)).toBe(true);
  });

  it.each([
    ["without a member id", null, true, true, false],
    ["while not yet in view", "m1", false, true, false],
    ["without the right to view members", "m1", true, false, false],
    ["for a member not asked yet", "m1", true, true, true],
  ])("decides whether a drawn picture asks: %s", (_case, memberId, enabled, allowed, wanted) => {
    expect(wantsPhoto(idleEntry, memberId, enabled, allowed)).toBe(wanted);
  });

  it("forgets one member, and drops the answer of a request that was running when it forgot", async () => {
    const { calls, fetchPhoto } = fakeBackEnd();
    const cache = createPhotoCache(fetchPhoto);
    const old = cache.load("m1");
    await settle();
    cache.forget("m1");
    expect(cache.entry("m1")).toBe(idleEntry);

    const fresh = cache.load("m1");
    await settle();
    expect(fetchPhoto).toHaveBeenCalledTimes(2);
    calls[1].answer("data:new");
    await fresh;
    // The photo from before the save arrives late and must not replace the new one.
    calls[0].answer("data:old");
    await old;
    expect(cache.entry("m1")).toEqual({ status: "ready", photo: "data:new" });
  });

  it("on a reload keeps shown photos up until the fresh read, and drops everything on sign-out", async () => {
    const { calls, fetchPhoto } = fakeBackEnd();
    const cache = createPhotoCache(fetchPhoto);
    const load = cache.load("m1");
    await settle();
    calls[0].answer("data:before");
    await load;

    cache.clear();
    expect(cache.entry("m1")).toEqual({ status: "idle", photo: "data:before" });
    const again = cache.load("m1");
    expect(cache.entry("m1")).toEqual({ status: "loading", photo: "data:before" });
    await settle();
    calls[1].fail("offline");
    await expect(again).rejects.toBe("offline");
    expect(cache.entry("m1")).toEqual({ status: "failed", photo: null });

    cache.drop();
    expect(cache.entry("m1")).toBe(idleEntry);
  });

  it("tells its listeners of every change and keeps only the most recently used photos", async () => {
    const cache = createPhotoCache(async (memberId) => `data:${memberId}`, 2);
    const listener = vi.fn();
    const unsubscribe = cache.subscribe(listener);
    await cache.load("a");
    await cache.load("b");
    await cache.load("a");
    await cache.load("c");
    expect(cache.entry("b")).toBe(idleEntry);
    expect(cache.entry("a").photo).toBe("data:a");
    expect(cache.entry("c").photo).toBe("data:c");
    expect(listener).toHaveBeenCalled();
    unsubscribe();
    listener.mockClear();
    cache.forget("a");
    expect(listener).not.toHaveBeenCalled();
  });
});

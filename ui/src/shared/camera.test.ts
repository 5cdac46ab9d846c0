import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import {
  attachStream, CameraError, captureSquare, describeCameraError, listCameras, nextCamera, openCamera,
  readPreferredCamera, storePreferredCamera,
} from "./camera";

const namedError = (name: string): Error => Object.assign(new Error(name), { name });

// A browser camera interface whose cameras answer in turn: an error name fails that
// attempt, "ok" opens it. Every request is kept, to check the order and the constraints.
function fakeMedia(answers: string[]) {
  const requests: MediaStreamConstraints[] = [];
  const stream = { id: "stream" } as unknown as MediaStream;
  const mediaDevices = {
    getUserMedia: vi.fn(async (constraints: MediaStreamConstraints) => {
      requests.push(constraints);
      const answer = answers[requests.length - 1] ?? "NotFoundError";
      if (answer !== "ok") throw namedError(answer);
      return stream;
    }),
    enumerateDevices: vi.fn(async () => [] as MediaDeviceInfo[]),
  };
  vi.stubGlobal("navigator", { mediaDevices });
  return { requests, stream, mediaDevices };
}

function fakeStorage() {
  const values = new Map<string, string>();
  const localStorage = {
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
    removeItem: (key: string) => void values.delete(key),
  };
  vi.stubGlobal("window", { localStorage });
  return values;
}

const exactDevice = (id: string) => ({
  video: { deviceId: { exact: id }, width: { ideal: 640 }, height: { ideal: 480 } },
  audio: false,
});
const userFacing = { video: { width: { ideal: 640 }, height: { ideal: 480 }, facingMode: "user" }, audio: false };
const anyVideo = { video: true, audio: false };

beforeEach(() => applyLanguage("en"));
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("openCamera", () => {
  it.each([
    {
      scene: "the preferred camera opens first",
      stored: "cam-1", answers: ["ok"], requests: [exactDevice("cam-1")], storedAfter: "cam-1",
    },
    {
      scene: "an unplugged preferred camera is forgotten and the user-facing one opens",
      stored: "gone", answers: ["NotFoundError", "ok"], requests: [exactDevice("gone"), userFacing], storedAfter: null,
    },
    {
      scene: "without a preference the user-facing camera is asked for first",
      stored: null, answers: ["ok"], requests: [userFacing], storedAfter: null,
    },
    {
      scene: "any video is the last resort",
      stored: null, answers: ["OverconstrainedError", "ok"], requests: [userFacing, anyVideo], storedAfter: null,
    },
    {
      scene: "a refused camera stops at once and keeps the preference",
      stored: "cam-1", answers: ["NotAllowedError", "ok"], requests: [exactDevice("cam-1")], storedAfter: "cam-1",
    },
    {
      scene: "a security refusal on the second attempt stops there",
      stored: "gone", answers: ["NotFoundError", "SecurityError", "ok"],
      requests: [exactDevice("gone"), userFacing], storedAfter: null,
    },
  ])("$scene", async ({ stored, answers, requests, storedAfter }) => {
    const storage = fakeStorage();
    if (stored) storage.set("preferred_camera_id", stored);
    const media = fakeMedia(answers);
    const opened = openCamera();
    if (answers[requests.length - 1] === "ok") await expect(opened).resolves.toBe(media.stream);
    else await expect(opened).rejects.toMatchObject({ name: answers[requests.length - 1] });
    expect(media.requests).toEqual(requests);
    expect(storage.get("preferred_camera_id") ?? null).toBe(storedAfter);
  });

  it("fails with the last error when every attempt fails", async () => {
    fakeStorage();
    const media = fakeMedia(["NotFoundError", "NotReadableError", "AbortError"]);
    await expect(openCamera("cam-1")).rejects.toMatchObject({ name: "AbortError" });
    expect(media.requests).toHaveLength(3);
  });

  it("says the computer has no camera support when the browser offers none", async () => {
    vi.stubGlobal("navigator", {});
    const failure = await openCamera("").catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(CameraError);
    expect(failure).toMatchObject({ code: "unsupported", message: "This computer doesn't support the camera" });
  });
});

describe("describeCameraError", () => {
  const permission =
    "Camera permission denied — in Windows Settings: Privacy → Camera → turn on «Let desktop apps access your camera»";
  const noCamera = "No camera connected — connect a camera and try again";
  const inUse = "The camera is in use by another app (Zoom/WhatsApp/Skype…) — close it and try again";
  it.each([
    ["NotAllowedError", permission],
    ["SecurityError", permission],
    ["PermissionDeniedError", permission],
    ["NotFoundError", noCamera],
    ["DevicesNotFoundError", noCamera],
    ["OverconstrainedError", noCamera],
    ["NotReadableError", inUse],
    ["TrackStartError", inUse],
    ["AbortError", inUse],
    ["TypeError", "The camera won't open (TypeError) — try another camera or restart the app"],
  ])("%s", (name, text) => {
    expect(describeCameraError(namedError(name))).toBe(text);
  });

  it("leaves nothing between the verb and the dash for an error without a name", () => {
    expect(describeCameraError({})).toBe("The camera won't open — try another camera or restart the app");
    expect(describeCameraError(null)).toBe("The camera won't open — try another camera or restart the app");
  });

  it("gives a camera error its own message, in Arabic too", () => {
    applyLanguage("ar");
    expect(describeCameraError(new CameraError("other", "تعذر فتح الكاميرا"))).toBe("تعذر فتح الكاميرا");
    expect(describeCameraError(namedError("NotFoundError"))).toBe("مفيش كاميرا متوصلة — وصّل الكاميرا وجرّب تاني");
    expect(describeCameraError({})).toBe(
      "الكاميرا مش راضية تفتح — جرّب تختار كاميرا تانية أو تعيد تشغيل البرنامج",
    );
  });
});

describe("the preferred camera", () => {
  it("is stored, and an empty id removes it", () => {
    const storage = fakeStorage();
    storePreferredCamera("cam-2");
    expect(readPreferredCamera()).toBe("cam-2");
    storePreferredCamera("");
    expect(storage.has("preferred_camera_id")).toBe(false);
    expect(readPreferredCamera()).toBe("");
  });

  it("reads as none when storage refuses", () => {
    vi.stubGlobal("window", {
      localStorage: {
        getItem: () => {
          throw new Error("denied");
        },
      },
    });
    expect(readPreferredCamera()).toBe("");
  });
});

describe("listCameras and switching", () => {
  const camera = (deviceId: string, kind = "videoinput") => ({ deviceId, kind }) as MediaDeviceInfo;

  it("lists only video inputs, and nothing when listing fails", async () => {
    const media = fakeMedia([]);
    media.mediaDevices.enumerateDevices.mockResolvedValueOnce([camera("mic", "audioinput"), camera("a"), camera("b")]);
    expect((await listCameras()).map((c) => c.deviceId)).toEqual(["a", "b"]);
    media.mediaDevices.enumerateDevices.mockRejectedValueOnce(new Error("no"));
    expect(await listCameras()).toEqual([]);
    vi.stubGlobal("navigator", {});
    expect(await listCameras()).toEqual([]);
  });

  it.each([
    { current: "a", next: "b" },
    { current: "c", next: "a" },
    { current: "unplugged", next: "a" },
  ])("from $current goes to $next", ({ current, next }) => {
    expect(nextCamera([camera("a"), camera("b"), camera("c")], current)?.deviceId).toBe(next);
  });
});

describe("attachStream", () => {
  function fakeVideo(readyState: number) {
    const listeners = new Map<string, () => void>();
    return {
      readyState,
      muted: false,
      playsInline: false,
      srcObject: null as unknown,
      setAttribute: vi.fn(),
      addEventListener: (type: string, listener: () => void) => listeners.set(type, listener),
      removeEventListener: (type: string) => listeners.delete(type),
      play: vi.fn(async () => {
        throw new Error("autoplay refused");
      }),
      fire: (type: string) => listeners.get(type)?.(),
    };
  }
  const stream = {} as MediaStream;

  it("plays at once when the frame is there, ignoring a refusal", async () => {
    const video = fakeVideo(4);
    await attachStream(video as unknown as HTMLVideoElement, stream);
    expect(video).toMatchObject({ muted: true, playsInline: true, srcObject: stream });
    expect(video.play).toHaveBeenCalledOnce();
  });

  it("waits for the metadata", async () => {
    const video = fakeVideo(0);
    const attached = attachStream(video as unknown as HTMLVideoElement, stream);
    expect(video.play).not.toHaveBeenCalled();
    video.fire("loadedmetadata");
    await attached;
    expect(video.play).toHaveBeenCalledOnce();
  });

  it("starts after 3 s when the metadata never comes", async () => {
    vi.useFakeTimers();
    const video = fakeVideo(0);
    const attached = attachStream(video as unknown as HTMLVideoElement, stream);
    await vi.advanceTimersByTimeAsync(2_999);
    expect(video.play).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await attached;
    expect(video.play).toHaveBeenCalledOnce();
  });
});

describe("captureSquare", () => {
  function fakeCanvas() {
    const calls: unknown[][] = [];
    const context = {
      translate: (...args: unknown[]) => calls.push(["translate", ...args]),
      scale: (...args: unknown[]) => calls.push(["scale", ...args]),
      drawImage: (...args: unknown[]) => calls.push(["drawImage", ...args.slice(1)]),
    };
    const canvas = {
      width: 0,
      height: 0,
      getContext: () => context,
      toDataURL: (type: string, quality: number) => `data:${type};q=${quality}`,
    };
    vi.stubGlobal("document", { createElement: () => canvas });
    return { calls, canvas };
  }
  const source = {} as CanvasImageSource;

  it.each([
    { size: [640, 480], mirror: false, calls: [["drawImage", 80, 0, 480, 480, 0, 0, 480, 480]] },
    { size: [1280, 720], mirror: false, calls: [["drawImage", 280, 0, 720, 720, 0, 0, 480, 480]] },
    {
      size: [1280, 720], mirror: true,
      calls: [["translate", 480, 0], ["scale", -1, 1], ["drawImage", 280, 0, 720, 720, 0, 0, 480, 480]],
    },
    { size: [300, 900], mirror: false, calls: [["drawImage", 0, 300, 300, 300, 0, 0, 480, 480]] },
  ])("a $size.0 × $size.1 picture, mirrored: $mirror", ({ size, mirror, calls }) => {
    const canvas = fakeCanvas();
    const photo = captureSquare(source, size[0], size[1], mirror);
    expect(canvas.calls).toEqual(calls);
    expect([canvas.canvas.width, canvas.canvas.height]).toEqual([480, 480]);
    expect(photo).toBe("data:image/jpeg;q=0.82");
  });
});

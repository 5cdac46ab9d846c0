// The one camera module of the front-end: the member photo and, later, face check-in
// and enrolment open, attach, stop and capture through it, so a camera chosen on one
// screen is the camera of the others and every failure is worded the same way.
import { t } from "../lib/i18n";
import { readStorage, removeStorage, writeStorage } from "../lib/storage";

const preferredCameraKey = "preferred_camera_id";

/** The side of every still picture taken here, in pixels. */
export const captureSide = 480;
export const captureQuality = 0.82;
/** How long a video without metadata is waited for before it is asked to play anyway. */
export const metadataWaitMs = 3_000;

export type CameraErrorCode = "unsupported" | "other";

export class CameraError extends Error {
  readonly code: CameraErrorCode;

  constructor(code: CameraErrorCode, message: string) {
    super(message);
    this.name = "CameraError";
    this.code = code;
  }
}

export function readPreferredCamera(): string {
  return readStorage(preferredCameraKey) ?? "";
}

export function storePreferredCamera(deviceId?: string | null): void {
  if (deviceId) writeStorage(preferredCameraKey, deviceId);
  else removeStorage(preferredCameraKey);
}

function mediaDevices(): MediaDevices | undefined {
  return typeof navigator === "undefined" ? undefined : navigator.mediaDevices;
}

/** The video inputs in the order the browser reports them; never fails. */
export async function listCameras(): Promise<MediaDeviceInfo[]> {
  const devices = mediaDevices();
  if (!devices || typeof devices.enumerateDevices !== "function") return [];
  try {
    const all = await devices.enumerateDevices();
    return all.filter((device) => device.kind === "videoinput");
  } catch {
    return [];
  }
}

const idealSize = { width: { ideal: 640 }, height: { ideal: 480 } };

/** The requests tried in order: the preferred camera, then the user-facing one, then any. */
export function cameraAttempts(preferredDeviceId: string): MediaStreamConstraints[] {
  const attempts: MediaStreamConstraints[] = [];
  if (preferredDeviceId) {
    attempts.push({ video: { deviceId: { exact: preferredDeviceId }, ...idealSize }, audio: false });
  }
  attempts.push({ video: { ...idealSize, facingMode: "user" }, audio: false });
  attempts.push({ video: true, audio: false });
  return attempts;
}

const errorName = (error: unknown): string => {
  const name = (error as { name?: unknown } | null)?.name;
  return typeof name === "string" ? name : "";
};

// A refusal by the system or the user holds for every camera: asking again only repeats it.
const refusals = new Set(["NotAllowedError", "SecurityError"]);

export async function openCamera(preferredDeviceId: string = readPreferredCamera()): Promise<MediaStream> {
  const devices = mediaDevices();
  if (!devices || typeof devices.getUserMedia !== "function") {
    throw new CameraError("unsupported", t("الجهاز ده مش بيدعم الكاميرا"));
  }
  let lastError: unknown = null;
  for (const [index, constraints] of cameraAttempts(preferredDeviceId).entries()) {
    try {
      return await devices.getUserMedia(constraints);
    } catch (error) {
      lastError = error;
      if (refusals.has(errorName(error))) break;
      // A preferred camera that is gone would fail every later opening first.
      if (preferredDeviceId && index === 0) storePreferredCamera("");
    }
  }
  throw lastError ?? new CameraError("other", t("تعذر فتح الكاميرا"));
}

const haveCurrentData = 2;

/** Shows the stream in the video element; done once the picture is ready or after 3 s. */
export async function attachStream(video: HTMLVideoElement, stream: MediaStream): Promise<void> {
  video.muted = true;
  video.playsInline = true;
  video.setAttribute("playsinline", "");
  video.srcObject = stream;
  if (video.readyState < haveCurrentData) {
    await new Promise<void>((resolve) => {
      const done = () => {
        clearTimeout(timer);
        video.removeEventListener("loadedmetadata", done);
        resolve();
      };
      const timer = setTimeout(done, metadataWaitMs);
      video.addEventListener("loadedmetadata", done);
    });
  }
  try {
    await video.play();
  } catch {
    // A refused autoplay leaves the first frame; the capture still works from it.
  }
}

export function stopStream(stream: MediaStream | null | undefined): void {
  if (!stream) return;
  for (const track of stream.getTracks()) track.stop();
}

const namedFailures: ReadonlyArray<{ names: readonly string[]; text: string }> = [
  {
    names: ["NotAllowedError", "SecurityError", "PermissionDeniedError"],
    text: "إذن الكاميرا مرفوض — من إعدادات ويندوز: الخصوصية ← الكاميرا ← فعّل «السماح لتطبيقات سطح المكتب باستخدام الكاميرا»",
  },
  {
    names: ["NotFoundError", "DevicesNotFoundError", "OverconstrainedError"],
    text: "مفيش كاميرا متوصلة — وصّل الكاميرا وجرّب تاني",
  },
  {
    names: ["NotReadableError", "TrackStartError", "AbortError"],
    text: "الكاميرا مستخدمة في برنامج تاني (زووم/واتساب/سكايب…) — اقفله وجرّب تاني",
  },
];

/** One sentence that tells the receptionist what to do about a camera failure. */
export function describeCameraError(error: unknown): string {
  if (error instanceof CameraError) return error.message;
  const name = errorName(error);
  const known = namedFailures.find((failure) => failure.names.includes(name));
  if (known) return t(known.text);
  return t("الكاميرا مش راضية تفتح{v0} — جرّب تختار كاميرا تانية أو تعيد تشغيل البرنامج", {
    v0: name ? ` (${name})` : "",
  });
}

/** The camera after the current one, wrapping round; the first when the current one is not listed. */
export function nextCamera(cameras: readonly MediaDeviceInfo[], currentId: string): MediaDeviceInfo | null {
  if (cameras.length === 0) return null;
  const index = cameras.findIndex((camera) => camera.deviceId === currentId);
  return cameras[(index + 1) % cameras.length];
}

/** The centred square of a width × height picture. */
export function centredSquare(width: number, height: number): { x: number; y: number; side: number } {
  const side = Math.min(width, height);
  return { x: (width - side) / 2, y: (height - side) / 2, side };
}

/** The centred square of a video frame or a loaded image as a 480 × 480 JPEG data URL. */
export function captureSquare(source: CanvasImageSource, width: number, height: number, mirror = false): string {
  const canvas = document.createElement("canvas");
  canvas.width = captureSide;
  canvas.height = captureSide;
  const context = canvas.getContext("2d");
  if (!context) throw new CameraError("other", t("تعذر فتح الكاميرا"));
  if (mirror) {
    context.translate(captureSide, 0);
    context.scale(-1, 1);
  }
  const { x, y, side } = centredSquare(width, height);
  context.drawImage(source, x, y, side, side, 0, 0, captureSide, captureSide);
  return canvas.toDataURL("image/jpeg", captureQuality);
}

// Face check-in's engine: the face library and its three models, loaded once per page
// from the front-end's own `models/` folder, one descriptor per picture, and the pure
// rules around them (matching, the mean of the enrolment shots, the hold-off that keeps
// one member from being checked in on every tick).
import type * as FaceLibrary from "@vladmandic/face-api";

type FaceApi = typeof FaceLibrary;

export type Descriptor = readonly number[];

export interface EnrolledFace {
  memberId: string;
  name: string;
  descriptor: Descriptor;
}

export interface FaceMatch {
  face: EnrolledFace;
  distance: number;
}

export interface FaceDescriptorRow {
  memberId: string;
  name: string;
  descriptor: string;
}

/** Where the three models are served from: the page's own assets. */
export const modelsPath = "/models";
export const detectorInputSize = 320;
export const detectorScoreThreshold = 0.5;
export const descriptorLength = 128;
/** Two descriptors closer than this are the same person. */
export const sameFaceDistance = 0.48;
export const enrolShots = 3;
export const holdOffMs = 15_000;
export const recognizeEveryMs = 700;

// Software GL (a machine without a graphics driver, a headless browser) compiles the
// WebGL shaders so slowly that the first detection takes 20–60 s, against 2–3.5 s on
// the CPU; a real graphics card is the other way round.
const softwareRenderers = /swiftshader|llvmpipe|softpipe|software|basic render/i;

function glRenderer(): string | null {
  try {
    const canvas = document.createElement("canvas");
    const gl = (canvas.getContext("webgl2") ?? canvas.getContext("webgl")) as WebGLRenderingContext | null;
    if (!gl) return null;
    const info = gl.getExtension("WEBGL_debug_renderer_info");
    const renderer = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
    return String(renderer ?? "");
  } catch {
    return null;
  }
}

/** "webgl" on a graphics card, else "cpu". */
export function chooseBackend(renderer: string | null): "webgl" | "cpu" {
  return renderer !== null && !softwareRenderers.test(renderer) ? "webgl" : "cpu";
}

interface TfBackends {
  setBackend(name: string): Promise<boolean>;
  ready(): Promise<void>;
  getBackend(): string;
}

let backendInUse: string | null = null;

/** The backend the loaded models run on ("webgl" or "cpu"); null before they are loaded. */
export const faceBackendInUse = (): string | null => backendInUse;

async function selectBackend(api: FaceApi): Promise<void> {
  const tf = api.tf as unknown as TfBackends;
  const wanted = chooseBackend(glRenderer());
  if (!(await tf.setBackend(wanted).catch(() => false))) await tf.setBackend("cpu");
  await tf.ready();
  backendInUse = tf.getBackend();
}

let loading: Promise<FaceApi> | null = null;

/** The library with its models; one load shared by every caller, a failed one forgotten. */
export function loadFaceModels(): Promise<FaceApi> {
  if (!loading) {
    const load = (async () => {
      const api = await import("@vladmandic/face-api");
      await selectBackend(api);
      await Promise.all([
        api.nets.tinyFaceDetector.loadFromUri(modelsPath),
        api.nets.faceLandmark68TinyNet.loadFromUri(modelsPath),
        api.nets.faceRecognitionNet.loadFromUri(modelsPath),
      ]);
      return api;
    })();
    loading = load;
    load.catch(() => {
      if (loading === load) loading = null;
    });
  }
  return loading;
}

/** The 128 numbers of the most confident face in the picture, or null when none is found. */
export async function detectFaceDescriptor(input: HTMLVideoElement | HTMLImageElement | HTMLCanvasElement): Promise<number[] | null> {
  const api = await loadFaceModels();
  const options = new api.TinyFaceDetectorOptions({ inputSize: detectorInputSize, scoreThreshold: detectorScoreThreshold });
  const found = await api.detectSingleFace(input, options).withFaceLandmarks(true).withFaceDescriptor();
  return found ? Array.from(found.descriptor) : null;
}

export function faceDistance(a: Descriptor, b: Descriptor): number {
  let sum = 0;
  for (let i = 0; i < a.length; i++) {
    const d = a[i] - (b[i] ?? 0);
    sum += d * d;
  }
  return Math.sqrt(sum);
}

/** The nearest enrolled face (the first on a tie), only when it is nearer than 0.48. */
export function matchFace(descriptor: Descriptor, faces: readonly EnrolledFace[]): FaceMatch | null {
  let best: FaceMatch | null = null;
  for (const face of faces) {
    const distance = faceDistance(descriptor, face.descriptor);
    if (!best || distance < best.distance) best = { face, distance };
  }
  return best && best.distance < sameFaceDistance ? best : null;
}

function readDescriptor(text: string): number[] | null {
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) && value.length > 0 && value.every((n) => typeof n === "number") ? value : null;
  } catch {
    return null;
  }
}

/** The stored face prints that read as numbers; any other row is left out. */
export function enrolledFaces(rows: readonly FaceDescriptorRow[]): EnrolledFace[] {
  const faces: EnrolledFace[] = [];
  for (const row of rows) {
    const descriptor = readDescriptor(row.descriptor);
    if (descriptor) faces.push({ memberId: row.memberId, name: row.name, descriptor });
  }
  return faces;
}

const roundTo5 = (value: number): number => Math.round(value * 100_000) / 100_000;

/** Position by position, the mean over all shots, to five decimals. */
export function meanDescriptor(shots: readonly Descriptor[]): number[] {
  if (shots.length === 0) return [];
  return shots[0].map((_, i) => roundTo5(shots.reduce((sum, shot) => sum + shot[i], 0) / shots.length));
}

/** The shots after one more; from the third on, every shot saves the mean of all of them. */
export function addShot(shots: readonly Descriptor[], shot: Descriptor): { shots: Descriptor[]; save: boolean } {
  const next = [...shots, shot];
  return { shots: next, save: next.length >= enrolShots };
}

/**
 * Whether a recognised member may be checked in now; when so, holds them off for the
 * next 15 s. The map lives as long as the recognizer.
 */
export function passHoldOff(holdOffs: Map<string, number>, memberId: string, now: number): boolean {
  if ((holdOffs.get(memberId) ?? 0) >= now) return false;
  holdOffs.set(memberId, now + holdOffMs);
  return true;
}

const errorText = (error: unknown): string => (error instanceof Error ? error.message : String(error ?? ""));

/** The start of a loading failure's text, as the recognizer shows it. */
export const shortError = (error: unknown): string => errorText(error).slice(0, 80);

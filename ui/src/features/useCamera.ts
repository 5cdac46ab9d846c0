// The live camera of the face screens: opened while enabled, stopped when disabled or
// unmounted, with the club's preferred camera and a switch to the next one.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import {
  attachStream, describeCameraError, listCameras, nextCamera, openCamera, readPreferredCamera, stopStream,
  storePreferredCamera,
} from "../shared/camera";

export type CameraState = "idle" | "loading" | "ready" | "error";

export interface CameraControl {
  state: CameraState;
  error: string;
  retry: () => void;
  switchCam: () => void;
  canSwitch: boolean;
}

export function useCamera(video: RefObject<HTMLVideoElement | null>, enabled = true): CameraControl {
  const [state, setState] = useState<CameraState>("idle");
  const [error, setError] = useState("");
  const [cameras, setCameras] = useState<MediaDeviceInfo[]>([]);
  const [cameraId, setCameraId] = useState(readPreferredCamera);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    if (!enabled) {
      setState("idle");
      return;
    }
    let live = true;
    let stream: MediaStream | null = null;
    setState("loading");
    setError("");
    (async () => {
      try {
        const opened = await openCamera(cameraId);
        // A stream that arrives after the screen let go of the camera is not kept.
        if (!live) return stopStream(opened);
        stream = opened;
        if (video.current) await attachStream(video.current, opened);
        if (!live) return;
        setState("ready");
        const listed = await listCameras();
        if (live) setCameras(listed);
      } catch (failure) {
        if (!live) return;
        setError(describeCameraError(failure));
        setState("error");
      }
    })();
    return () => {
      live = false;
      stopStream(stream);
      if (video.current) video.current.srcObject = null;
    };
  }, [enabled, cameraId, attempt, video]);

  const retry = useCallback(() => setAttempt((n) => n + 1), []);

  const camerasRef = useRef(cameras);
  camerasRef.current = cameras;
  const switchCam = useCallback(() => {
    setCameraId((current) => {
      const listed = camerasRef.current;
      if (listed.length < 2) return current;
      const next = nextCamera(listed, current)?.deviceId ?? "";
      storePreferredCamera(next);
      return next;
    });
    setAttempt((n) => n + 1);
  }, []);

  return { state, error, retry, switchCam, canSwitch: cameras.length > 1 };
}

// The camera recognizer of the check-in page and the kiosk: reads the enrolled faces
// when shown, looks at the camera every 700 ms and names a member it knows, the same
// member at most once in 15 seconds.
import { Loader2, RefreshCw, SwitchCamera } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { cn } from "../lib/cn";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { formatNumber } from "../shared/format";
import { Button } from "../shared/ui/button";
import {
  detectFaceDescriptor, enrolledFaces, loadFaceModels, matchFace, passHoldOff, recognizeEveryMs, shortError,
  type EnrolledFace, type FaceDescriptorRow,
} from "./faceRecognition";
import { useCamera } from "./useCamera";

type RecognizerState = "loading" | "empty" | "models" | "ok";

export interface FaceRecognizerProps {
  onMatch: (memberId: string, name: string) => void;
  paused?: boolean;
  className?: string;
}

const haveCurrentData = 2;

export function FaceRecognizer({ onMatch, paused = false, className }: FaceRecognizerProps) {
  const video = useRef<HTMLVideoElement>(null);
  const [state, setState] = useState<RecognizerState>("loading");
  const [loadError, setLoadError] = useState("");
  const [faces, setFaces] = useState<EnrolledFace[]>([]);
  const [lastName, setLastName] = useState("");
  const [attempt, setAttempt] = useState(0);
  const camera = useCamera(video, state === "ok");

  useEffect(() => {
    let live = true;
    setState("loading");
    (async () => {
      try {
        const read = enrolledFaces(await invokeCommand<FaceDescriptorRow[]>("get_face_descriptors", {}));
        if (!live) return;
        setFaces(read);
        if (read.length === 0) return setState("empty");
        await loadFaceModels();
        if (live) setState("ok");
      } catch (failure) {
        if (!live) return;
        setLoadError(shortError(failure));
        setState("models");
      }
    })();
    return () => {
      live = false;
    };
  }, [attempt]);

  // The tick reads the latest props through refs, so the timer is not restarted by them.
  const onMatchRef = useRef(onMatch);
  onMatchRef.current = onMatch;
  const pausedRef = useRef(paused);
  pausedRef.current = paused;
  const holdOffs = useRef(new Map<string, number>());

  const ready = state === "ok" && camera.state === "ready";
  const tick = useCallback(async (running: { current: boolean }) => {
    const element = video.current;
    if (running.current || pausedRef.current || !element || element.readyState < haveCurrentData) return;
    running.current = true;
    try {
      const descriptor = await detectFaceDescriptor(element);
      const match = descriptor ? matchFace(descriptor, faces) : null;
      if (match && !pausedRef.current && passHoldOff(holdOffs.current, match.face.memberId, Date.now())) {
        setLastName(match.face.name);
        onMatchRef.current(match.face.memberId, match.face.name);
      }
    } catch {
      // A frame that fails to read is skipped; the next tick tries the next one.
    } finally {
      running.current = false;
    }
  }, [faces]);

  useEffect(() => {
    if (!ready) return;
    const running = { current: false };
    const timer = window.setInterval(() => void tick(running), recognizeEveryMs);
    return () => window.clearInterval(timer);
  }, [ready, tick]);

  const shown = state === "ok" ? (camera.state === "error" ? "nocam" : camera.state === "ready" ? "ready" : "loading") : state;

  return (
    <div className={cn("surface overflow-hidden", className)} data-testid="face-recognizer" data-state={shown}>
      <div className="relative aspect-[4/3] w-full bg-black">
        <video ref={video} muted playsInline className="h-full w-full -scale-x-100 object-cover" />
        {shown === "ready" && <FaceGuide />}
        {shown === "ready" && camera.canSwitch && (
          <Button size="sm" variant="secondary" className="absolute end-2 top-2" onClick={camera.switchCam}>
            <SwitchCamera />
            {t("بدّل الكاميرا")}
          </Button>
        )}
        {shown !== "ready" && (
          <div className="absolute inset-0 flex flex-col items-center justify-center gap-3 bg-black/70 p-4 text-center text-white">
            {shown === "loading" && (
              <>
                <Loader2 className="h-8 w-8 animate-spin" />
                <div>{t("بنجهّز التعرف على الوش…")}</div>
              </>
            )}
            {shown === "empty" && <div>{t("لسه مفيش أعضاء متسجلين بالوش — سجّل من بروفايل العضو")}</div>}
            {shown === "models" && (
              <>
                <div>{t("ملفات التعرف على الوش مش راضية تحمّل")}</div>
                {loadError && <div className="text-xs opacity-80" dir="auto">({loadError})</div>}
                <Button size="sm" variant="secondary" onClick={() => setAttempt((n) => n + 1)}>
                  <RefreshCw />
                  {t("جرّب تاني")}
                </Button>
              </>
            )}
            {shown === "nocam" && <CameraFailure error={camera.error} onRetry={camera.retry} onSwitch={camera.canSwitch ? camera.switchCam : undefined} />}
          </div>
        )}
      </div>
      {shown === "ready" && (
        <div className="px-3 py-2 text-center text-sm" data-testid="face-caption">
          {lastName ? (
            <>
              {t("آخر واحد:")} <bdi className="font-semibold">{lastName}</bdi>
            </>
          ) : (
            t("بص للكاميرا — {count} عضو متسجل بالوش", { count: formatNumber(faces.length) })
          )}
        </div>
      )}
    </div>
  );
}

/** The dashed oval that shows where the face goes. */
export function FaceGuide() {
  return (
    <div className="pointer-events-none absolute inset-0 flex items-center justify-center">
      <div className="h-[70%] w-[45%] rounded-[50%] border-2 border-dashed border-white/80" />
    </div>
  );
}

export function CameraFailure({ error, onRetry, onSwitch }: { error: string; onRetry: () => void; onSwitch?: () => void }) {
  return (
    <>
      <div className="text-sm">{error}</div>
      <div className="flex flex-wrap justify-center gap-2">
        <Button size="sm" variant="secondary" onClick={onRetry}>
          <RefreshCw />
          {t("جرّب تاني")}
        </Button>
        {onSwitch && (
          <Button size="sm" variant="secondary" onClick={onSwitch}>
            <SwitchCamera />
            {t("كاميرا تانية")}
          </Button>
        )}
      </div>
    </>
  );
}

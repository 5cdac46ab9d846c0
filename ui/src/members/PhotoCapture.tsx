// The member's photo: taken with the camera or chosen from a file, always stored as the
// same 480 × 480 JPEG, so every screen that shows it gets one size.
import { Camera, Loader2, RefreshCw, SwitchCamera, Trash2, Upload, UserRound } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { t } from "../lib/i18n";
import {
  attachStream, captureSquare, describeCameraError, listCameras, nextCamera, openCamera, readPreferredCamera,
  stopStream, storePreferredCamera,
} from "../shared/camera";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";

export function PhotoCapture({
  photo, onChange, disabled = false,
}: { photo: string | null; onChange: (photo: string | null) => void; disabled?: boolean }) {
  const videoRef = useRef<HTMLVideoElement>(null);
  const fileRef = useRef<HTMLInputElement>(null);
  const streamRef = useRef<MediaStream | null>(null);
  const mounted = useRef(true);
  const [live, setLive] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [cameras, setCameras] = useState<MediaDeviceInfo[]>([]);
  const [currentId, setCurrentId] = useState("");

  function stopCamera() {
    stopStream(streamRef.current);
    streamRef.current = null;
    if (videoRef.current) videoRef.current.srcObject = null;
    setLive(false);
  }

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      stopStream(streamRef.current);
      streamRef.current = null;
    };
  }, []);

  async function startCamera(deviceId: string = readPreferredCamera()) {
    setError(null);
    setBusy(true);
    stopCamera();
    try {
      const stream = await openCamera(deviceId);
      // The field may have gone while the camera was opening; the camera must not stay on.
      if (!mounted.current) {
        stopStream(stream);
        return;
      }
      streamRef.current = stream;
      const openedId = stream.getVideoTracks()[0]?.getSettings().deviceId ?? "";
      setCurrentId(openedId);
      storePreferredCamera(openedId);
      setLive(true);
      if (videoRef.current) await attachStream(videoRef.current, stream);
      const listed = await listCameras();
      if (mounted.current) setCameras(listed);
    } catch (failure) {
      if (!mounted.current) return;
      const text = describeCameraError(failure);
      setError(text);
      toast({ title: t("الكاميرا مش شغالة"), description: text, variant: "destructive" });
      stopCamera();
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  function capture() {
    const video = videoRef.current;
    if (!video || !video.videoWidth) {
      toast({ title: t("استنى ثانية"), description: t("الكاميرا لسه بتفتح") });
      return;
    }
    // Taken mirrored, so the photo looks like the preview the member just saw.
    onChange(captureSquare(video, video.videoWidth, video.videoHeight, true));
    stopCamera();
  }

  function switchCamera() {
    const next = nextCamera(cameras, currentId);
    if (!next) return;
    storePreferredCamera(next.deviceId);
    void startCamera(next.deviceId);
  }

  function loadFile(file: File) {
    const address = URL.createObjectURL(file);
    const image = new Image();
    image.onload = () => {
      URL.revokeObjectURL(address);
      onChange(captureSquare(image, image.naturalWidth, image.naturalHeight));
    };
    image.onerror = () => {
      URL.revokeObjectURL(address);
      toast({ title: t("الصورة دي مش مدعومة"), variant: "destructive" });
    };
    image.src = address;
  }

  return (
    <div className="flex flex-col items-center gap-3" data-testid="photo-capture">
      <div className="relative h-32 w-32 shrink-0 overflow-hidden rounded-full bg-muted ring-1 ring-inset ring-border md:h-40 md:w-40">
        {/* Always drawn, so the stream has an element to go to the moment it opens. */}
        <video
          ref={videoRef}
          muted
          playsInline
          data-testid="camera-preview"
          className={live ? "h-full w-full -scale-x-100 object-cover" : "hidden"}
        />
        {!live && photo ? (
          <img src={photo} alt={t("الصورة")} data-testid="member-photo" className="h-full w-full object-cover" />
        ) : null}
        {!live && !photo ? (
          <div className="flex h-full w-full items-center justify-center">
            <UserRound className="h-12 w-12 text-muted-foreground" />
          </div>
        ) : null}
        {busy ? (
          <div className="absolute inset-0 flex items-center justify-center bg-background/60">
            <Loader2 className="h-6 w-6 animate-spin text-primary" />
          </div>
        ) : null}
      </div>

      {error ? <p className="max-w-56 text-center text-xs text-destructive" role="alert">{error}</p> : null}

      <div className="flex flex-wrap justify-center gap-1.5">
        {live ? (
          <>
            <Button type="button" size="sm" onClick={capture}>
              <Camera />
              {t("التقاط")}
            </Button>
            {cameras.length >= 2 ? (
              <Button type="button" size="sm" variant="outline" onClick={switchCamera} disabled={busy}>
                <SwitchCamera />
                {t("تبديل الكاميرا")}
              </Button>
            ) : null}
            <Button type="button" size="sm" variant="ghost" onClick={stopCamera}>
              {t("إلغاء")}
            </Button>
          </>
        ) : (
          <>
            <Button type="button" size="sm" variant="outline" disabled={disabled || busy} onClick={() => void startCamera()}>
              {error ? <RefreshCw /> : <Camera />}
              {error ? t("جرّب تاني") : t("كاميرا")}
            </Button>
            <Button type="button" size="sm" variant="outline" disabled={disabled || busy} onClick={() => fileRef.current?.click()}>
              <Upload />
              {t("رفع صورة")}
            </Button>
            {photo ? (
              <Button type="button" size="sm" variant="ghost" disabled={disabled || busy} onClick={() => onChange(null)}>
                <Trash2 className="text-destructive" />
                {t("حذف")}
              </Button>
            ) : null}
          </>
        )}
      </div>
      <input
        ref={fileRef}
        type="file"
        accept="image/*"
        className="hidden"
        data-testid="photo-file"
        onChange={(event) => {
          const file = event.target.files?.[0];
          // Cleared each time, so choosing the same file again still counts as a change.
          event.target.value = "";
          if (file) loadFile(file);
        }}
      />
    </div>
  );
}

// Registers a member's face for check-in: three camera shots (or the member's stored
// photo) become one print of 128 numbers, kept on this computer only.
import { Camera, ImageIcon, Loader2, RefreshCw, SwitchCamera, Trash2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { cn } from "../lib/cn";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { ConfirmDialog } from "../shared/components";
import { useMemberPhoto } from "../shared/memberPhotos";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { isolated } from "../store/salesLogic";
import type { Member } from "../members/types";
import { addShot, detectFaceDescriptor, enrolShots, faceBackendInUse, loadFaceModels, meanDescriptor, type Descriptor } from "./faceRecognition";
import { CameraFailure, FaceGuide } from "./FaceRecognizer";
import { useCamera } from "./useCamera";

export interface FaceEnrollDialogProps {
  member: Member | null;
  onClose: () => void;
  onDone?: () => void;
}

export function FaceEnrollDialog({ member, onClose, onDone }: FaceEnrollDialogProps) {
  return (
    <Dialog open={!!member} onOpenChange={(open) => !open && onClose()}>
      {member && <EnrollContent member={member} onClose={onClose} onDone={onDone} />}
    </Dialog>
  );
}

type ModelState = "loading" | "ok" | "error";

const errorMessage = (error: unknown): string => (error instanceof Error ? error.message : String(error ?? ""));

async function decodeImage(source: string): Promise<HTMLImageElement> {
  const image = new Image();
  image.src = source;
  await image.decode();
  return image;
}

function EnrollContent({ member, onClose, onDone }: { member: Member; onClose: () => void; onDone?: () => void }) {
  const video = useRef<HTMLVideoElement>(null);
  const camera = useCamera(video);
  const { photo } = useMemberPhoto(member.id);
  const [models, setModels] = useState<ModelState>("loading");
  const [modelAttempt, setModelAttempt] = useState(0);
  const [shots, setShots] = useState<Descriptor[]>([]);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState("");
  const [askingToDelete, setAskingToDelete] = useState(false);
  const canDelete = useAuth().hasPermission("members", "edit");

  useEffect(() => {
    let live = true;
    setModels("loading");
    loadFaceModels().then(
      () => live && setModels("ok"),
      () => live && setModels("error"),
    );
    return () => {
      live = false;
    };
  }, [modelAttempt]);

  const finish = (title: string, description = "") => {
    toast({ title, description });
    onDone?.();
    onClose();
  };

  const save = async (descriptors: readonly Descriptor[]) => {
    await invokeCommand("set_face_descriptor", { memberId: member.id, descriptor: JSON.stringify(meanDescriptor(descriptors)) });
    finish(t("تم تسجيل وش العضو ✅"), t("يقدر دلوقتي يدخل بالوش من شاشة الدخول أو الكشك"));
  };

  // Every step shows its own failure and keeps the shots taken so far.
  const step = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } catch (failure) {
      setMessage(t("خطأ: {v0}", { v0: errorMessage(failure) }));
    } finally {
      setBusy(false);
    }
  };

  const capture = () =>
    step(async () => {
      if (!video.current) return;
      const descriptor = await detectFaceDescriptor(video.current);
      if (!descriptor) return setMessage(t("مفيش وش واضح — قرّب أكتر وخلّي النور على الوش"));
      const next = addShot(shots, descriptor);
      setShots(next.shots);
      if (next.save) await save(next.shots);
      else setMessage(t("تمام — لقطة {length} من 3. لف راسك شوية والتقط تاني", { length: next.shots.length }));
    });

  const fromPhoto = () =>
    step(async () => {
      if (!photo) return;
      const descriptor = await detectFaceDescriptor(await decodeImage(photo));
      if (!descriptor) return setMessage(t("صورة العضو مش واضحة كفاية — التقط من الكاميرا"));
      await save([descriptor]);
    });

  const remove = () =>
    step(async () => {
      await invokeCommand("set_face_descriptor", { memberId: member.id, descriptor: null });
      finish(t("اتمسحت بصمة الوش"));
    });

  const modelsReady = models === "ok";
  const cameraReady = camera.state === "ready";

  return (
    <DialogContent
      className="max-w-lg outline-none focus-visible:outline-none"
      data-testid="face-enroll"
      data-backend={modelsReady ? (faceBackendInUse() ?? undefined) : undefined}
      // Nothing is pressed by Enter on opening: while the camera and the models load, the first
      // button that can take the focus would be the one that deletes the face print.
      onOpenAutoFocus={(event) => {
        event.preventDefault();
        (event.currentTarget as HTMLElement | null)?.focus();
      }}
    >
      <DialogHeader>
        <DialogTitle>
          {t("تسجيل الوش —")} <bdi>{member.fullName}</bdi>
        </DialogTitle>
        <DialogDescription>{t("بيتحفظ على الجهاز ده بس كأرقام (مش صورة) — مفيش حاجة بتطلع أونلاين")}</DialogDescription>
      </DialogHeader>

      <div className="relative aspect-[4/3] w-full overflow-hidden rounded-xl bg-black">
        <video ref={video} muted playsInline className="h-full w-full -scale-x-100 object-cover" />
        {cameraReady && <FaceGuide />}
        {cameraReady && camera.canSwitch && (
          <Button size="sm" variant="secondary" className="absolute end-2 top-2" onClick={camera.switchCam}>
            <SwitchCamera />
            {t("بدّل الكاميرا")}
          </Button>
        )}
        {(camera.state === "loading" || camera.state === "idle") && (
          <div className="absolute inset-0 flex items-center justify-center text-white">
            <Loader2 className="h-8 w-8 animate-spin" />
          </div>
        )}
        {camera.state === "error" && (
          <div className="absolute inset-0 flex flex-col items-center justify-center gap-3 bg-black/70 p-4 text-center text-white">
            <CameraFailure error={camera.error} onRetry={camera.retry} onSwitch={camera.canSwitch ? camera.switchCam : undefined} />
            {photo && <div className="text-xs opacity-80">{t("أو استخدم صورة العضو المحفوظة")}</div>}
          </div>
        )}
      </div>

      <div className="flex justify-center gap-2" aria-hidden>
        {Array.from({ length: enrolShots }, (_, index) => (
          <span key={index} className={cn("h-2.5 w-8 rounded-full", index < shots.length ? "bg-primary" : "bg-muted")} />
        ))}
      </div>

      {models === "loading" && (
        <div className="flex items-center justify-center gap-2 text-sm text-muted-foreground">
          <Loader2 className="h-4 w-4 animate-spin" />
          {t("بنحمّل ملفات التعرف على الوش…")}
        </div>
      )}
      {models === "error" && (
        <div className="flex items-center justify-center gap-2 text-sm text-destructive">
          {t("ملفات التعرف على الوش مش راضية تحمّل")}
          <Button size="sm" variant="outline" onClick={() => setModelAttempt((n) => n + 1)}>
            <RefreshCw />
            {t("جرّب تاني")}
          </Button>
        </div>
      )}
      {message && (
        <div className="text-center text-sm font-medium" role="status" data-testid="face-enroll-message">
          {message}
        </div>
      )}

      <div className="flex flex-wrap gap-2">
        <Button className="flex-1" disabled={busy || !cameraReady || !modelsReady} onClick={() => void capture()}>
          <Camera />
          {t("التقط ({count}/3)", { count: shots.length })}
        </Button>
        {photo && (
          <Button variant="outline" disabled={busy || !modelsReady} onClick={() => void fromPhoto()}>
            <ImageIcon />
            {t("من صورة العضو")}
          </Button>
        )}
        {canDelete ? (
          <Button variant="outline" className="text-destructive" disabled={busy} onClick={() => setAskingToDelete(true)}>
            <Trash2 />
            {t("حذف")}
          </Button>
        ) : null}
      </div>
      <ConfirmDialog
        open={askingToDelete}
        onOpenChange={setAskingToDelete}
        title={t("تمسح بصمة وش {name}؟", { name: isolated(member.fullName) })}
        description={t("مش هيقدر يدخل بالوش لحد ما يتسجل تاني، وهيدخل بالكارت أو الكود بس.")}
        confirmText={t("حذف")}
        destructive
        onConfirm={remove}
      />
    </DialogContent>
  );
}

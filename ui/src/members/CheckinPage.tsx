// The reception's front door: a card reader or the keyboard names a member, the
// visit is recorded and the outcome is shown, toasted, beeped and spoken.
import { CheckCircle2, Clock, Eye, Loader2, RotateCcw, ScanFace, ScanLine, User, XCircle, type LucideIcon } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import { Link } from "react-router";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { cn } from "../lib/cn";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { Avatar, PageHeader, Panel } from "../shared/components";
import { formatDate, formatMoney, formatNumber } from "../shared/format";
import { useMemberPhoto } from "../shared/memberPhotos";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Switch } from "../shared/ui/controls";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Input, Label } from "../shared/ui/input";
import {
  announceOutcome, cancelSpeech, cleanScannedCode, faceCheckIn, faceRefusal, faceSpeech, isAdmitted, isRepeatScan, lookupAndCheckIn,
  memberForFace, memberProfilePath, offersRenewal, offersRetry, outcomeDetail, outcomeTitle, outcomeToast, packageLabel,
  readFaceSwitch, rememberScan, scanOutcomes, speak, stationFaceCheckIn, writeFaceSwitch,
  type AcceptedScan, type FaceCheckinAnswer, type ScanIcon, type ScanOutcome,
} from "./checkinLogic";
import { FaceRecognizer } from "../features/FaceRecognizer";
import type { Member } from "./types";

export function CheckinPage() {
  const [faceOn, setFaceOn] = useState(() => readFaceSwitch(window.localStorage));
  const switchFace = () => {
    writeFaceSwitch(window.localStorage, !faceOn);
    setFaceOn(!faceOn);
  };
  return (
    <div className="mx-auto max-w-5xl">
      <PageHeader
        title={t("تسجيل الدخول")}
        description={t("امسح كارت العضو أو اكتب الكود / رقم الموبايل — أو فعّل الدخول بالوش — اختصار سريع F2")}
        icon={ScanLine}
        actions={
          <Button variant={faceOn ? "default" : "outline"} onClick={switchFace} aria-pressed={faceOn}>
            <ScanFace />
            {faceOn ? t("إيقاف الدخول بالوش") : t("الدخول بالوش")}
          </Button>
        }
      />
      {faceOn && <StationFaceCheckin />}
      <ScanStation />
    </div>
  );
}

function StationFaceCheckin() {
  const { membersById, reloadMembers } = useData();
  const onMatch = async (memberId: string, name: string) => {
    let answer: FaceCheckinAnswer;
    try {
      const member = await memberForFace(memberId, membersById, invokeCommand);
      answer = member
        ? await stationFaceCheckIn(member, invokeCommand)
        : await faceCheckIn(memberId, name, invokeCommand);
    } catch (failure) {
      answer = faceRefusal(name, failure instanceof Error ? failure.message : String(failure));
    }
    speak(answer.spoken, faceSpeech);
    toast({ ...answer.toast });
    if (answer.ok) void reloadMembers();
  };
  return <FaceRecognizer onMatch={(id, name) => void onMatch(id, name)} className="mx-auto mb-4 max-w-md" />;
}

const outcomeIcons: Record<ScanIcon, LucideIcon> = { check: CheckCircle2, clock: Clock, cross: XCircle };

export function ScanStation() {
  const { reloadMembers, packagesById } = useData();
  const { hasPermission } = useAuth();
  const [input, setInput] = useState("");
  const [busy, setBusy] = useState(false);
  const [outcome, setOutcome] = useState<ScanOutcome | null>(null);
  const [soundOn, setSoundOn] = useState(true);
  const inputRef = useRef<HTMLInputElement>(null);
  const submitRef = useRef<HTMLButtonElement>(null);
  // Refs, not state: a scanner can fire the next Enter before React re-renders.
  const busyRef = useRef(false);
  const soundRef = useRef(true);
  const lastAccepted = useRef<AcceptedScan | null>(null);
  const lastTried = useRef("");
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    inputRef.current?.focus();
    return () => {
      mounted.current = false;
      cancelSpeech();
    };
  }, []);

  const stationHasFocus = () => {
    const active = document.activeElement;
    return active === inputRef.current || active === submitRef.current;
  };

  const runScan = useCallback(
    async (raw: string) => {
      const cleaned = cleanScannedCode(raw);
      if (!cleaned || busyRef.current) return;
      setInput("");
      if (isRepeatScan(lastAccepted.current, cleaned, Date.now())) return;
      const focusedAtStart = stationHasFocus();
      busyRef.current = true;
      setBusy(true);
      lastTried.current = cleaned;
      setOutcome(null);

      const result = await lookupAndCheckIn(cleaned, { invoke: invokeCommand });
      if (!mounted.current) return;
      lastAccepted.current = rememberScan(lastAccepted.current, result, cleaned, Date.now());
      busyRef.current = false;
      setOutcome(result);
      setBusy(false);
      toast({ ...outcomeToast(result) });
      if (isAdmitted(result.kind)) void reloadMembers();
      announceOutcome(result.kind, soundRef.current);
      // Ready for the next card, unless the receptionist has moved on to something else.
      if (focusedAtStart && (stationHasFocus() || document.activeElement === document.body)) {
        inputRef.current?.focus({ preventScroll: true });
      }
    },
    [reloadMembers],
  );

  function submit(event: FormEvent) {
    event.preventDefault();
    void runScan(input);
  }

  function retry() {
    inputRef.current?.focus({ preventScroll: true });
    void runScan(lastTried.current);
  }

  function switchSound(on: boolean) {
    soundRef.current = on;
    setSoundOn(on);
    if (!on) cancelSpeech();
  }

  const canRenew = hasPermission("members", "view") && hasPermission("members", "edit");

  return (
    <div className="grid gap-4 lg:grid-cols-[minmax(0,2fr)_minmax(0,3fr)]">
      <Panel
        title={t("محطة المسح والتحقق")}
        icon={ScanLine}
        actions={
          <label className="flex items-center gap-2 text-xs text-muted-foreground">
            {t("صوت الماسح")}
            <Switch checked={soundOn} onCheckedChange={switchSound} aria-label={t("صوت الماسح")} />
          </label>
        }
      >
        <form onSubmit={submit} className="flex flex-col gap-3" data-testid="scan-form">
          <Label htmlFor="checkin-code">{t("كود العضو أو رقم الموبايل")}</Label>
          <Input
            id="checkin-code"
            asciiDigits
            ref={inputRef}
            value={input}
            onChange={(event) => setInput(event.target.value)}
            placeholder={t("امسح الكارت أو اكتب هنا")}
            autoComplete="off"
            spellCheck={false}
            readOnly={busy}
            className="h-12 text-lg"
            dir="ltr"
          />
          <Button ref={submitRef} type="submit" size="lg" aria-busy={busy}>
            {busy ? <Loader2 className="animate-spin" /> : <ScanLine />}
            {busy ? t("جاري التحقق…") : t("تسجيل الحضور")}
          </Button>
        </form>
      </Panel>

      <Panel title={t("آخر عملية مسح")} icon={Clock}>
        {outcome ? (
          <LastScan
            outcome={outcome}
            packageName={outcome.member ? packageLabel(outcome.member, packagesById) : "—"}
            canRenew={canRenew}
            onRetry={retry}
          />
        ) : (
          <div className="flex flex-col items-center gap-2 py-12 text-center text-sm text-muted-foreground" data-testid="last-scan-idle">
            {busy ? <Loader2 className="h-6 w-6 animate-spin" /> : <ScanLine className="h-6 w-6" />}
            {busy ? t("جاري التحقق من العضو…") : t("في انتظار مسح كارت")}
          </div>
        )}
      </Panel>
    </div>
  );
}

function OutcomeChip({ outcome }: { outcome: ScanOutcome }) {
  const look = scanOutcomes[outcome.kind];
  const Icon = outcomeIcons[look.icon];
  return (
    <span className={cn(`chip-${look.chip}`, "inline-flex items-center gap-1")} data-testid="scan-outcome" data-kind={outcome.kind}>
      <Icon className="h-3.5 w-3.5" />
      {outcomeTitle(outcome.kind)}
    </span>
  );
}

function Figure({ label, value }: { label: string; value: string }) {
  return (
    <div className="rounded-xl bg-muted/50 px-3 py-2">
      <div className="text-xs text-muted-foreground">{label}</div>
      <div className="num mt-0.5 break-words font-semibold leading-snug">{value}</div>
    </div>
  );
}

function LastScan({
  outcome, packageName, canRenew, onRetry,
}: { outcome: ScanOutcome; packageName: string; canRenew: boolean; onRetry: () => void }) {
  const [photoOpen, setPhotoOpen] = useState(false);
  const [detailsOpen, setDetailsOpen] = useState(false);
  const member = outcome.member;
  // The lookup's record may carry a picture, but every picture on screen comes through the
  // one loader, which also knows whether this user may see members' photos.
  const { photo } = useMemberPhoto(member?.id);
  const detail = outcomeDetail(outcome);
  const Icon = outcomeIcons[scanOutcomes[outcome.kind].icon];

  return (
    <div className="flex flex-col gap-4" data-testid="last-scan">
      <div className="flex items-start gap-4">
        {member ? <MemberPhotoButton member={member} photo={photo} onOpen={() => setPhotoOpen(true)} /> : (
          <div className="flex h-20 w-20 shrink-0 items-center justify-center rounded-2xl bg-muted">
            <Icon className="h-8 w-8 text-muted-foreground" />
          </div>
        )}
        <div className="min-w-0 flex-1">
          {member ? (
            <>
              <div className="truncate text-lg font-bold"><bdi>{member.fullName}</bdi></div>
              <div className="text-sm text-muted-foreground"><bdi dir="ltr" className="num">{member.phoneNumber}</bdi></div>
            </>
          ) : null}
          <div className="mt-2"><OutcomeChip outcome={outcome} /></div>
          {detail ? <p className="mt-2 text-sm" data-testid="scan-detail">{detail}</p> : null}
        </div>
      </div>

      {member ? (
        <div className="grid grid-cols-2 gap-2 sm:grid-cols-4">
          <Figure label={t("الباقة")} value={packageName} />
          <Figure label={t("انتهاء الاشتراك")} value={formatDate(member.subscriptionEndDate)} />
          <Figure label={t("المبلغ المتبقي")} value={formatMoney(member.remainingAmount)} />
          <Figure label={t("النقاط")} value={formatNumber(member.totalLoyaltyPoints)} />
        </div>
      ) : null}

      <div className="flex flex-wrap gap-2">
        {member ? (
          <Button type="button" variant="outline" size="sm" onClick={() => setDetailsOpen(true)}>
            <Eye />
            {t("عرض بيانات العضو")}
          </Button>
        ) : null}
        {member && offersRenewal(outcome.kind, canRenew) ? (
          <Button asChild variant="soft" size="sm">
            <Link to={memberProfilePath(member.id)}>{t("فتح ملف العضو للتجديد")}</Link>
          </Button>
        ) : null}
        {offersRetry(outcome) ? (
          <Button type="button" variant="outline" size="sm" onClick={onRetry}>
            <RotateCcw />
            {t("إعادة المحاولة")}
          </Button>
        ) : null}
      </div>

      {member ? (
        <>
          <PhotoDialog member={member} photo={photo} open={photoOpen} onOpenChange={setPhotoOpen} />
          <MemberDetailsDialog
            member={member}
            outcome={outcome}
            detail={detail}
            packageName={packageName}
            open={detailsOpen}
            onOpenChange={setDetailsOpen}
          />
        </>
      ) : null}
    </div>
  );
}

function PhotoPlaceholder({ className }: { className: string }) {
  return (
    <div className={cn("flex shrink-0 items-center justify-center bg-muted", className)}>
      <User className="h-1/2 w-1/2 text-muted-foreground" />
    </div>
  );
}

function MemberPhotoButton({ member, photo, onOpen }: { member: Member; photo: string | null; onOpen: () => void }) {
  if (!photo) return <PhotoPlaceholder className="h-20 w-20 rounded-2xl" />;
  return (
    <button
      type="button"
      onClick={onOpen}
      aria-label={t("تكبير صورة {fullName}", { fullName: member.fullName })}
      className="shrink-0 rounded-2xl focus-visible:outline-2 focus-visible:outline-ring"
    >
      <Avatar name={member.fullName} photo={photo} size={80} className="rounded-2xl" />
    </button>
  );
}

function PhotoDialog({
  member, photo, open, onOpenChange,
}: { member: Member; photo: string | null; open: boolean; onOpenChange: (open: boolean) => void }) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-md">
        <DialogHeader>
          <DialogTitle>{t("صورة {fullName}", { fullName: member.fullName })}</DialogTitle>
          <DialogDescription>{t("صورة العضو المسجلة في ملفه")}</DialogDescription>
        </DialogHeader>
        {photo ? (
          <img src={photo} alt={member.fullName} className="max-h-[60vh] w-full rounded-xl object-contain" />
        ) : (
          <PhotoPlaceholder className="h-48 rounded-xl" />
        )}
      </DialogContent>
    </Dialog>
  );
}

function MemberDetailsDialog({
  member, outcome, detail, packageName, open, onOpenChange,
}: {
  member: Member; outcome: ScanOutcome; detail: string; packageName: string;
  open: boolean; onOpenChange: (open: boolean) => void;
}) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-xl">
        <DialogHeader>
          <DialogTitle><bdi>{member.fullName}</bdi></DialogTitle>
          <DialogDescription><bdi dir="ltr" className="num">{member.phoneNumber}</bdi></DialogDescription>
        </DialogHeader>
        <div>
          <OutcomeChip outcome={outcome} />
          {detail ? <p className="mt-2 text-sm">{detail}</p> : null}
        </div>
        <div className="grid grid-cols-2 gap-2 sm:grid-cols-3">
          <Figure label={t("الباقة")} value={packageName} />
          <Figure label={t("بداية الاشتراك")} value={formatDate(member.subscriptionStartDate)} />
          <Figure label={t("انتهاء الاشتراك")} value={formatDate(member.subscriptionEndDate)} />
          <Figure label={t("قيمة الاشتراك")} value={formatMoney(member.subscriptionPrice)} />
          <Figure label={t("المدفوع")} value={formatMoney(member.paidAmount)} />
          <Figure label={t("المبلغ المتبقي")} value={formatMoney(member.remainingAmount)} />
          <Figure label={t("النقاط")} value={formatNumber(member.totalLoyaltyPoints)} />
          <Figure label={t("العضوية")} value={member.vipStatus ? t("VIP") : t("أساسي")} />
          <Figure label={t("الكود")} value={member.qrCode || "—"} />
          <Figure label={t("رقم العضو")} value={String(member.id ?? "").slice(0, 8)} />
        </div>
      </DialogContent>
    </Dialog>
  );
}

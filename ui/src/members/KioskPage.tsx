// The self check-in screen at the club's door: members scan their own card, hear a greeting
// and see their figures; the month's most regular members stand beside a large clock.
import { Expand, Flame, LogOut, Medal, ScanFace, ScanLine, Snowflake, Trophy, X } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type FormEvent, type RefObject } from "react";
import { useNavigate } from "react-router";
import { useData } from "../data/DataProvider";
import { lockKiosk } from "../frame/kioskLock";
import { currentSeason, seasonOf } from "../frame/season";
import { cn } from "../lib/cn";
import { CommandError, invokeCommand, tzOffset } from "../lib/commands";
import { numberLocale, t, textDirection, translateCount } from "../lib/i18n";
import { readStorage, writeStorage } from "../lib/storage";
import { BrandLogo, useAppDisplayName } from "../shared/components";
import { daysFromToday, formatNumber, monthName } from "../shared/format";
import { MemberAvatar } from "../shared/MemberAvatar";
import { playTone, speak } from "../shared/sound";
import { Button } from "../shared/ui/button";
import {
  challengeShare, kioskCode, leaderboardPeriodMs, leaderboardRange, refocusPeriodMs, refusalSentence,
  refusalTone, resultShownMs, subscriptionRefused, welcomeSentence, welcomeTone,
  type CheckinResult, type LeaderboardRow,
} from "./kioskLogic";
import { firstName, memberForFace } from "./checkinLogic";
import { CrowdMeter } from "../features/CrowdMeter";
import { FaceRecognizer } from "../features/FaceRecognizer";
import { KioskExitDialog } from "./KioskExitDialog";
import { badgeIconByTitle } from "../growth/badgeIcons";
import type { Member } from "./types";

interface KioskResult {
  ok: boolean;
  member: Member | null;
  info?: CheckinResult;
  reason?: string;
}

const failureCodeOf = (error: unknown): string => (error instanceof CommandError ? error.code : "");
const failureMessageOf = (error: unknown): string => (error instanceof Error ? error.message : String(error ?? ""));

// The kiosk always speaks, in the interface's language.
function say(text: string) {
  const english = textDirection() === "ltr";
  speak(text, { lang: english ? "en-US" : "ar-SA", voicePrefix: english ? "en" : "ar" });
}

/**
 * How far `content` is drawn down so that it fits the height its room is given (never below
 * `smallest`), and the content's full height, which the room may ask for. Read from the page,
 * so it holds whatever the content shows and however tall the window is; `shown` names what is
 * in the room, so a new content is measured afresh. The content is drawn down by a transform,
 * which leaves its laid-out height as it was: a CSS zoom would change that height, and WebKit
 * (the desktop window) and Chromium measure a zoomed box differently, so a fit read in one is
 * wrong in the other.
 */
function useScaleToRoom(room: RefObject<HTMLElement | null>, content: RefObject<HTMLElement | null>, smallest: number, shown: unknown = null) {
  const [fit, setFit] = useState({ scale: 1, fullHeight: 0 });
  useLayoutEffect(() => {
    const roomBox = room.current;
    const contentBox = content.current;
    if (!roomBox || !contentBox || typeof ResizeObserver === "undefined") return;
    const measure = () => {
      const fullHeight = contentBox.offsetHeight;
      const scale = fullHeight > 0 ? Math.max(smallest, Math.min(1, Math.floor((roomBox.clientHeight / fullHeight) * 100) / 100)) : 1;
      setFit((current) => (current.scale === scale && current.fullHeight === fullHeight ? current : { scale, fullHeight }));
    };
    const observer = new ResizeObserver(measure);
    observer.observe(roomBox);
    observer.observe(contentBox);
    return () => observer.disconnect();
  }, [room, content, smallest, shown]);
  return fit;
}

/** The style that draws content down by `scale` about `origin`. */
const scaledBy = (scale: number, origin: string) => (scale < 1 ? { transform: `scale(${scale})`, transformOrigin: origin } : undefined);

export function KioskPage() {
  const navigate = useNavigate();
  const { settings, membersById } = useData();
  const appName = useAppDisplayName(settings.zarvo_name || "Kestrum");
  const [scanned, setScanned] = useState("");
  const [busy, setBusy] = useState(false);
  // A ref as well: a reader can send its next Enter before the screen has redrawn.
  const busyRef = useRef(false);
  const [result, setResult] = useState<KioskResult | null>(null);
  const [rows, setRows] = useState<LeaderboardRow[]>([]);
  const [count, setCount] = useState(0);
  const [exitOpen, setExitOpen] = useState(false);
  const [now, setNow] = useState(() => new Date());
  const scanner = useRef<HTMLInputElement>(null);
  const resultTimer = useRef<number | undefined>(undefined);
  const exitOpenRef = useRef(false);
  exitOpenRef.current = exitOpen;
  // The board's five rows keep their size; the crowd meter above them gives way in a short window.
  const crowdRoom = useRef<HTMLDivElement>(null);
  const crowdContent = useRef<HTMLDivElement>(null);
  const crowd = useScaleToRoom(crowdRoom, crowdContent, 0.5);
  // A welcome with every line it can have (streak, badges, challenge...) is drawn smaller rather than cut.
  const resultRoom = useRef<HTMLDivElement>(null);
  const resultContent = useRef<HTMLDivElement>(null);
  const resultFit = useScaleToRoom(resultRoom, resultContent, 0.6, result);

  useEffect(() => writeStorage("kiosk_tried", "1"), []);
  // The kiosk stands outside the frame, which names the window after the page it shows; a page
  // load that the lock leads here from another address would keep that page's name. The kiosk is
  // no page of the sidebar, so the window bears the app name alone.
  useEffect(() => {
    document.title = appName;
  }, [appName]);
  // Open, the kiosk is a lock: every address, a reload and a restart come back here until the
  // exit dialog's password lifts it.
  useEffect(() => {
    lockKiosk().catch(() => undefined);
  }, []);

  const [faceOn, setFaceOn] = useState(() => readStorage("kiosk_face") === "1");
  useEffect(() => writeStorage("kiosk_face", faceOn ? "1" : "0"), [faceOn]);

  useEffect(() => {
    const timer = window.setInterval(() => setNow(new Date()), 1_000);
    return () => window.clearInterval(timer);
  }, []);

  const loadLeaderboard = useCallback(async () => {
    try {
      const range = leaderboardRange(new Date());
      setRows(await invokeCommand<LeaderboardRow[]>("get_leaderboard", { ...range, tzOffset: tzOffset(), limit: 5 }));
    } catch {
      // The list shown stays.
    }
  }, []);

  useEffect(() => {
    void loadLeaderboard();
    const timer = window.setInterval(() => void loadLeaderboard(), leaderboardPeriodMs);
    return () => window.clearInterval(timer);
  }, [loadLeaderboard]);

  // The scanner field keeps the focus, except while the exit dialog asks for a password.
  useEffect(() => {
    const refocus = () => {
      if (!exitOpenRef.current) scanner.current?.focus();
    };
    refocus();
    const timer = window.setInterval(refocus, refocusPeriodMs);
    document.addEventListener("click", refocus);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener("click", refocus);
    };
  }, []);

  useEffect(() => () => window.clearTimeout(resultTimer.current), []);

  const show = useCallback((shown: KioskResult) => {
    setResult(shown);
    window.clearTimeout(resultTimer.current);
    resultTimer.current = window.setTimeout(() => setResult(null), resultShownMs);
  }, []);

  const admit = useCallback(
    async (member: Member) => {
      if (subscriptionRefused(member)) {
        playTone(refusalTone);
        say(t("عذراً {v0}. اشتراكك منتهي", { v0: firstName(member.fullName) }));
        show({ ok: false, member, reason: t("الاشتراك منتهي — جدّد من الاستقبال") });
        return;
      }
      try {
        const info = await invokeCommand<CheckinResult>("log_checkin", { memberId: member.id, method: "kiosk" });
        playTone(welcomeTone);
        say(welcomeSentence(member, info));
        if (!info.duplicate) setCount((n) => n + 1);
        show({ ok: true, member, info });
        void loadLeaderboard();
      } catch (error) {
        playTone(refusalTone);
        say(refusalSentence(failureCodeOf(error)));
        show({ ok: false, member, reason: failureMessageOf(error) });
      }
    },
    [loadLeaderboard, show],
  );

  const scan = async (event: FormEvent) => {
    event.preventDefault();
    const code = kioskCode(scanned);
    if (!code || busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    setScanned("");
    try {
      const member = await invokeCommand<Member | null>("get_member_by_qr", { code });
      if (!member) {
        playTone(refusalTone);
        say(t("الكارت غير مسجل"));
        show({ ok: false, member: null, reason: t("الكارت غير مسجل — راجع الاستقبال") });
      } else {
        await admit(member);
      }
    } catch (error) {
      playTone(refusalTone);
      show({ ok: false, member: null, reason: failureMessageOf(error) || t("خطأ في القراءة") });
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  const faceMatch = async (memberId: string) => {
    try {
      const member = await memberForFace(memberId, membersById, invokeCommand);
      if (member) await admit(member);
    } catch {
      // A member who cannot be read now is seen again at a later tick.
    }
  };

  const leave = async () => {
    if (document.fullscreenElement) await document.exitFullscreen().catch(() => undefined);
    navigate("/checkin");
  };

  const season = currentSeason(settings.season_mode);
  const kioskMessage = settings.kiosk_message || t("امسح الكارت للدخول");
  // In the digits every other figure on the screen uses (Arabic words, Latin digits).
  const today = now.toLocaleDateString(numberLocale(), { weekday: "long", day: "numeric", month: "long" });
  const clock = now.toLocaleTimeString(numberLocale(), { hour: "2-digit", minute: "2-digit" });

  return (
    // Nobody at the door can scroll: the screen is the window's height, and what is on it is
    // sized to the window's height (the clamps below) so that it all fits from the smallest
    // window the program allows upwards.
    <div dir={textDirection()} className="flex h-dvh flex-col bg-gradient-to-br from-background via-background to-primary/10 text-foreground">
      <header className="flex shrink-0 items-center gap-4 border-b border-border/60 px-8 py-[clamp(0.375rem,1.2vh,1rem)]">
        <BrandLogo className="size-[clamp(2.25rem,5vh,3rem)] shrink-0" />
        <div className="min-w-0 flex-1">
          <div dir="auto" title={appName} className="truncate text-xl font-bold text-match-parent">{appName}</div>
          <div className="text-sm text-muted-foreground">{today}</div>
        </div>
        <Button
          variant={faceOn ? "default" : "outline"}
          title={t("الدخول بالوش")}
          aria-pressed={faceOn}
          onClick={() => setFaceOn((on) => !on)}
        >
          <ScanFace className="h-5 w-5" />
          {t("بالوش")}
        </Button>
        <Button
          variant="outline"
          size="icon"
          title={t("ملء الشاشة")}
          aria-label={t("ملء الشاشة")}
          onClick={() => void document.documentElement.requestFullscreen?.().catch(() => undefined)}
        >
          <Expand className="h-5 w-5" />
        </Button>
        <Button variant="outline" size="icon" title={t("خروج")} aria-label={t("خروج")} onClick={() => setExitOpen(true)}>
          <LogOut className="h-5 w-5" />
        </Button>
      </header>

      <div className="grid min-h-0 flex-1 gap-[clamp(1rem,2.4vh,1.5rem)] p-[clamp(0.75rem,2.4vh,2rem)] lg:grid-cols-[1fr_360px] lg:grid-rows-[minmax(0,1fr)]">
        <main className="flex min-h-0 min-w-0 flex-col items-center justify-center rounded-3xl border border-border/60 bg-card/60 p-[clamp(0.75rem,2.5vh,2rem)] text-center">
          {/* Kept mounted under a result, so the camera and the recognizer's hold-offs stay; the
              clock and the greeting are ordered before it. */}
          {faceOn && (
            <FaceRecognizer
              onMatch={(id) => void faceMatch(id)}
              paused={busy}
              className={cn("mt-[clamp(1rem,3vh,2rem)] w-full max-w-[min(380px,48vh)]", result && "hidden")}
            />
          )}
          {result ? (
            <div ref={resultRoom} className="flex min-h-0 w-full flex-1 flex-col items-center justify-center overflow-hidden">
              <div ref={resultContent} className="w-full max-w-3xl" style={scaledBy(resultFit.scale, "center")}>
                <KioskResultCard result={result} />
              </div>
            </div>
          ) : (
            <>
              <div className="order-first text-[clamp(4rem,13vh,6rem)] leading-none font-black tabular-nums tracking-tight" data-testid="kiosk-clock">{clock}</div>
              {season && (
                <div className="order-first mt-[clamp(0.5rem,2vh,1rem)] text-[clamp(1.25rem,3.4vh,1.5rem)] font-bold text-primary">
                  {seasonOf(season).greeting}
                  {settings.season_hours ? t(" — مواعيدنا: {season_hours}", { season_hours: settings.season_hours }) : ""}
                </div>
              )}
              {!faceOn && <ScanLine className="mt-[clamp(1rem,5vh,2.5rem)] size-[clamp(4rem,13vh,6rem)] animate-pulse text-primary" />}
              <div className="mt-[clamp(0.75rem,3vh,1.5rem)] text-[clamp(1.5rem,4.4vh,1.875rem)] font-bold [overflow-wrap:anywhere]">{kioskMessage}</div>
              <div className="mt-2 text-muted-foreground" data-testid="kiosk-hint">
                {faceOn ? t("بص للكاميرا أو امسح الكارت") : t("قرّب الكارت من الماسح أو اكتب رقم العضوية واضغط Enter")}
              </div>
              {busy && <div className="mt-[clamp(0.5rem,2vh,1rem)] text-lg text-primary">{t("جاري التحقق…")}</div>}
              {count > 0 && (
                <div className="mt-[clamp(0.5rem,3vh,1.5rem)] text-sm text-muted-foreground">
                  {t("دخل من الشاشة دي النهارده:")} <span className="font-bold text-foreground">{formatNumber(count)}</span>
                </div>
              )}
            </>
          )}
          {/* The reader types into this field. It stays inside the window at the page's start corner,
              shrunk to one clear pixel: a field pushed off the page widens a right-to-left page, and
              every refocus would scroll the screen away to it. */}
          <form onSubmit={scan} className="pointer-events-none fixed start-0 top-0 h-px w-px overflow-hidden opacity-0">
            <input
              ref={scanner}
              value={scanned}
              onChange={(event) => setScanned(event.target.value)}
              aria-label={t("امسح الكارت للدخول")}
              data-testid="kiosk-scanner"
              autoComplete="off"
            />
          </form>
        </main>

        <aside className="flex min-h-0 flex-col rounded-3xl border border-border/60 bg-card/60 p-[clamp(0.625rem,2vh,1.5rem)]">
          {/* The crowd meter's room asks for the meter's whole height and gives way to the board
              below it in a short window, the meter drawn down to fit (the board's rows are what
              members look for). Hidden while the meter has nothing to show. */}
          <div
            ref={crowdRoom}
            data-testid="kiosk-crowd"
            className="mb-[clamp(0.375rem,1.2vh,1.5rem)] min-h-0 shrink grow-0 overflow-hidden [&:not(:has(section))]:hidden"
            style={{ flexBasis: crowd.fullHeight || "auto" }}
          >
            <div ref={crowdContent} style={scaledBy(crowd.scale, "top center")}>
              <CrowdMeter compact />
            </div>
          </div>
          <div className="shrink-0">
            <div className="flex items-center gap-2 text-[clamp(1.0625rem,2.9vh,1.25rem)] font-bold" data-testid="kiosk-board-heading">
              <Trophy className="h-6 w-6 text-amber-500" />
              {t("لوحة الشرف")}
            </div>
            <div className="mb-[clamp(0.25rem,1vh,1rem)] text-sm text-muted-foreground">
              {t("الأكثر التزامًا في {v0}", { v0: monthName(now.getMonth()) })}
            </div>
            {rows.length === 0 ? (
              <div className="py-[clamp(1rem,5vh,2.5rem)] text-center text-muted-foreground">{t("كن أول واحد على اللوحة 💪")}</div>
            ) : (
              <ol className="space-y-[clamp(0.125rem,0.45vh,0.5rem)]" data-testid="kiosk-leaderboard">
                {rows.map((row, index) => (
                  <li
                    key={row.memberId}
                    className={cn(
                      "flex items-center gap-3 rounded-2xl p-[clamp(0.1875rem,0.7vh,0.5rem)]",
                      index === 0 && "bg-amber-500/10 ring-1 ring-amber-500/30",
                    )}
                  >
                    <Place index={index} />
                    <MemberAvatar memberId={row.memberId} name={row.name} size={40} className="size-[clamp(1.625rem,4.2vh,2.5rem)]!" />
                    {/* Cut at the end of the name's own direction: a Latin name on the Arabic board keeps its beginning. */}
                    <div dir="auto" title={row.name} className="min-w-0 flex-1 truncate font-semibold text-match-parent">{row.name}</div>
                    <div className="shrink-0 text-sm text-muted-foreground">{translateCount("{days} يوم", row.days, { days: formatNumber(row.days) })}</div>
                  </li>
                ))}
              </ol>
            )}
          </div>
        </aside>
      </div>

      <KioskExitDialog open={exitOpen} onOpenChange={setExitOpen} onUnlocked={() => void leave()} />
    </div>
  );
}

const medalColours = ["bg-amber-400 text-amber-950", "bg-slate-300 text-slate-900", "bg-orange-400 text-orange-950"];

function Place({ index }: { index: number }) {
  if (index < 3) {
    return (
      <span className={cn("flex size-[clamp(1.5rem,4vh,2rem)] shrink-0 items-center justify-center rounded-full", medalColours[index])}>
        <Medal className="h-4 w-4" />
      </span>
    );
  }
  return <span className="flex size-[clamp(1.5rem,4vh,2rem)] shrink-0 items-center justify-center font-bold text-muted-foreground">{index + 1}</span>;
}

function Figure({ label, value, marked }: { label: string; value: string; marked?: boolean }) {
  return (
    <div className={cn("rounded-2xl border p-[clamp(0.5rem,1.6vh,1rem)]", marked ? "border-amber-500/50 bg-amber-500/10" : "border-border/60")}>
      <div className="text-sm text-muted-foreground">{label}</div>
      <div className="text-[clamp(1.5rem,4.4vh,1.875rem)] font-black tabular-nums">{value}</div>
    </div>
  );
}

function KioskResultCard({ result }: { result: KioskResult }) {
  const { ok, member, info, reason } = result;
  const first = member ? firstName(member.fullName) : "";
  const headline = ok ? (info?.duplicate ? t("مسجل بالفعل") : t("أهلاً {v0}", { v0: first })) : t("غير مسموح");
  const daysLeft = member ? Math.max(0, daysFromToday(member.subscriptionEndDate)) : 0;
  return (
    <div
      data-testid="kiosk-result"
      className={cn(
        "w-full max-w-3xl rounded-3xl border-4 p-[clamp(1rem,3vh,2rem)]",
        ok ? "border-emerald-500 bg-emerald-500/5" : "border-red-500 bg-red-500/5",
      )}
    >
      <div className="flex flex-col items-center gap-[clamp(0.375rem,1.5vh,0.75rem)]">
        {member ? (
          <MemberAvatar memberId={member.id} name={member.fullName} size={140} className="size-[clamp(5rem,15vh,8.75rem)]! text-[clamp(1.75rem,5.4vh,3rem)]!" />
        ) : (
          <span className="flex size-[clamp(5rem,15vh,8rem)] items-center justify-center rounded-full bg-red-500/15 text-red-600">
            <X className="size-1/2" />
          </span>
        )}
        <div className="line-clamp-2 text-[clamp(1.75rem,5vh,2.25rem)] leading-tight font-black [overflow-wrap:anywhere]">{headline}</div>
        {/* Two lines at most: the whole name is in the member's profile. */}
        {member && (
          <div dir="auto" title={member.fullName} className="line-clamp-2 max-w-full text-xl text-muted-foreground [overflow-wrap:anywhere]">
            {member.fullName}
          </div>
        )}
        {!ok && reason && <div className="text-lg font-semibold text-red-600">{reason}</div>}
      </div>
      {ok && member && info && (
        <div className="mt-[clamp(0.75rem,2.5vh,1.5rem)] space-y-[clamp(0.5rem,1.6vh,1rem)]">
          <div className="grid grid-cols-3 gap-3">
            <Figure label={t("باقي في الاشتراك")} value={translateCount("{v0} يوم", daysLeft, { v0: formatNumber(daysLeft) })} marked={daysLeft <= 3} />
            {member.sessionsTotal > 0 ? (
              <Figure label={t("الحصص المتبقية")} value={formatNumber(info.sessionsLeft ?? 0)} marked={(info.sessionsLeft ?? 0) <= 2} />
            ) : (
              <Figure label={t("زياراتك الشهر ده")} value={formatNumber(info.visitsThisMonth)} />
            )}
            <Figure label={t("إجمالي زياراتك")} value={formatNumber(info.totalVisits)} />
          </div>
          {info.streakWeeks >= 2 && (
            <div className="flex items-center justify-center gap-2 text-lg font-bold text-orange-500">
              <Flame className="h-6 w-6" />
              <span>{t("{weeks} أسابيع ورا بعض — ما تقطعش!", { weeks: formatNumber(info.streakWeeks) })}</span>
            </div>
          )}
          {info.newBadges.length > 0 && (
            <div className="rounded-2xl border border-amber-500/40 bg-amber-500/10 p-[clamp(0.5rem,1.6vh,1rem)]">
              <div className="mb-2 font-bold">{t("إنجاز جديد!")}</div>
              <div className="flex flex-wrap justify-center gap-3">
                {info.newBadges.map((badge) => {
                  const BadgeIcon = badgeIconByTitle(badge.title);
                  return (
                    <span key={badge.title} className="flex items-center gap-1" data-testid="kiosk-badge">
                      <BadgeIcon className="h-5 w-5 text-amber-500" />
                      {badge.title}
                    </span>
                  );
                })}
              </div>
            </div>
          )}
          {info.challenge && <ChallengeLine challenge={info.challenge} />}
          {info.unfrozen && (
            <div className="flex items-center justify-center gap-2 font-semibold text-sky-600">
              <Snowflake className="h-5 w-5" />
              {t("تم إنهاء التجميد — أهلاً برجوعك!")}
            </div>
          )}
          {daysLeft <= 3 && (
            <div className="text-center font-semibold text-amber-600">{t("اشتراكك قرب يخلص — جدّد من الاستقبال 🔔")}</div>
          )}
        </div>
      )}
    </div>
  );
}

function ChallengeLine({ challenge }: { challenge: NonNullable<CheckinResult["challenge"]> }) {
  const { shown, percent } = challengeShare(challenge);
  return (
    <div className="space-y-2">
      <div className="text-center font-semibold">
        {translateCount("{title}: {done} / {target} يوم", challenge.target, { title: challenge.title, done: formatNumber(shown), target: formatNumber(challenge.target) })}
      </div>
      <div className="h-3 overflow-hidden rounded-full bg-muted">
        <div className="h-full bg-primary" style={{ width: `${percent}%` }} />
      </div>
      {challenge.justCompleted && (
        <div className="text-center font-bold text-emerald-600">{t("خلّصت التحدي! راجع الاستقبال عشان جايزتك")}</div>
      )}
    </div>
  );
}

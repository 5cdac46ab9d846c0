import { Banknote, Check, Languages, LoaderCircle, MessageCircle, ScanLine, ShieldCheck } from "lucide-react";
import { useEffect, useRef, useState, type FormEvent, type KeyboardEvent } from "react";
import { useNavigate } from "react-router";
import { toggleLanguage } from "../frame/language";
import { invokeRaw } from "../lib/commands";
import { cn } from "../lib/cn";
import { isArabic, t } from "../lib/i18n";
import { readStorage, writeStorage } from "../lib/storage";
import { BrandLogo, useAppDisplayName } from "../shared/components";
import { Button } from "../shared/ui/button";
import { Input, Label } from "../shared/ui/input";
import { PasswordInput } from "../shared/ui/password-input";
import { useBranding } from "../theme/BrandingProvider";
import { useAuth } from "./AuthProvider";

const rotatingWords = ["الأعضاء", "الحضور", "الخزنة", "الواتساب", "المتجر", "الموظفين"];

const features = [
  { icon: ScanLine, title: "الدخول بالكارت في ثانية", text: "ترحيب بالصوت وتنبيه لما الاشتراك يقرب يخلص" },
  { icon: Banknote, title: "جرد خزنة وورديات مظبوطة", text: "اعرف كل جنيه جه منين ومين استلمه" },
  { icon: MessageCircle, title: "واتساب بيشتغل لوحده", text: "تذكيرات وتهاني ورجوع الأعضاء الغايبين" },
  { icon: ShieldCheck, title: "كل موظف يشوف شغله بس", text: "صلاحيات لكل صفحة ولكل رقم" },
];

type Mode = "unknown" | "setup" | "login";

/** How long the green "Welcome" stays on the button before the program opens. */
const welcomeMs = 650;

export function LoginPage() {
  const { login, setupFirstAdmin } = useAuth();
  const { shown } = useBranding();
  const appName = useAppDisplayName();
  const navigate = useNavigate();

  const [mode, setMode] = useState<Mode>("unknown");
  const [fullName, setFullName] = useState("");
  const [email, setEmail] = useState(() => readStorage("last_email") ?? "");
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [showPassword, setShowPassword] = useState(false);
  const [capsLock, setCapsLock] = useState(false);
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const [succeeded, setSucceeded] = useState(false);
  const [shaking, setShaking] = useState(false);
  const [wordIndex, setWordIndex] = useState(0);
  const rememberedEmail = useRef(Boolean(readStorage("last_email")));
  // The welcome's wait must not outlive the page: a page that closed meanwhile opens nothing.
  const leaveTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(leaveTimer.current), []);

  useEffect(() => {
    let active = true;
    invokeRaw<boolean>("needs_setup")
      .then((needed) => {
        if (!active) return;
        if (needed) {
          setEmail("");
          setMode("setup");
        } else setMode("login");
      })
      .catch(() => active && setMode("login"));
    const timer = setInterval(() => setWordIndex((i) => (i + 1) % rotatingWords.length), 2200);
    return () => {
      active = false;
      clearInterval(timer);
    };
  }, []);

  const firstRun = mode === "setup";

  async function submit(event: FormEvent) {
    event.preventDefault();
    setError("");
    if (firstRun && password !== confirm) {
      setError(t("كلمتا المرور غير متطابقتين"));
      return;
    }
    setBusy(true);
    // The session takes effect only after the greeting, since a signed-in user is sent on from here at once.
    const welcome = () =>
      new Promise<void>((done) => {
        writeStorage("last_email", email.trim());
        setBusy(false);
        setSucceeded(true);
        leaveTimer.current = setTimeout(done, welcomeMs);
      });
    try {
      if (firstRun) await setupFirstAdmin(fullName.trim(), email.trim(), password, welcome);
      else await login(email.trim(), password, welcome);
      navigate("/", { replace: true });
    } catch (failure) {
      setError((failure as Error).message || t("الإيميل أو كلمة المرور مش صح"));
      setShaking(true);
      setTimeout(() => setShaking(false), 500);
    } finally {
      setBusy(false);
    }
  }

  const readCapsLock = (event: KeyboardEvent<HTMLInputElement>) =>
    setCapsLock(event.getModifierState?.("CapsLock") ?? false);

  return (
    <div className="relative grid min-h-full lg:grid-cols-[1fr_500px]">
      <button
        type="button"
        data-testid="login-language"
        onClick={() => void toggleLanguage()}
        className="absolute end-4 top-4 z-10 inline-flex items-center gap-1.5 rounded-lg border bg-card/70 px-3 py-1.5 text-sm hover:bg-accent"
      >
        <Languages className="h-4 w-4" />
        {isArabic() ? "English" : "العربية"}
      </button>

      {/* The column must fit the smallest window whole: on short windows (up to 800 px high) its
          spacing, headline and cards draw smaller instead of running past the bottom. */}
      <aside
        data-testid="login-showcase"
        className="relative hidden overflow-hidden border-e bg-sidebar lg:flex lg:flex-col lg:justify-between lg:gap-6 lg:p-12 [@media(max-height:800px)]:lg:py-8"
      >
        <div
          aria-hidden
          className="pointer-events-none absolute inset-0 opacity-[0.07]"
          style={{
            backgroundImage:
              "linear-gradient(hsl(var(--foreground)) 1px, transparent 1px), linear-gradient(90deg, hsl(var(--foreground)) 1px, transparent 1px)",
            backgroundSize: "56px 56px",
          }}
        />
        <div aria-hidden className="pointer-events-none absolute -top-24 end-0 h-80 w-80 animate-pulse rounded-full bg-primary/20 blur-3xl" />
        <div aria-hidden className="pointer-events-none absolute bottom-0 start-10 h-72 w-72 rounded-full bg-sky-500/10 blur-3xl" />

        <div className="relative flex items-center gap-4">
          {/* The rings pulse in place, inside the logo's own box, so they never reach the name beside it. */}
          <div className="relative shrink-0 p-2">
            <span aria-hidden data-testid="login-logo-ring" className="absolute inset-0 animate-pulse rounded-3xl ring-1 ring-inset ring-primary/25 [animation-delay:1s]" />
            <span aria-hidden data-testid="login-logo-ring" className="absolute inset-2 animate-pulse rounded-2xl ring-2 ring-primary/40" />
            <BrandLogo className="relative h-14 w-14 rounded-2xl" />
          </div>
          <div className="min-w-0">
            <div data-testid="login-app-name" className="truncate text-2xl font-bold">{appName}</div>
            {shown.tagline ? <div data-testid="login-tagline" className="truncate text-sm text-muted-foreground">{shown.tagline}</div> : null}
          </div>
        </div>

        <div className="relative animate-enter">
          <h2 className="text-4xl font-bold leading-tight [@media(max-height:800px)]:text-3xl">
            {t("كل اللي محتاجه عشان تدير")}{" "}
            <span key={wordIndex} className="inline-block animate-enter text-primary">
              {t(rotatingWords[wordIndex])}
            </span>
            <br />
            {t("من مكان واحد.")}
          </h2>
          <svg aria-hidden viewBox="0 0 400 60" className="mt-6 h-12 w-full text-primary/60 [@media(max-height:800px)]:mt-3 [@media(max-height:800px)]:h-8">
            <polyline
              fill="none"
              stroke="currentColor"
              strokeWidth="2"
              points="0,30 120,30 140,30 150,10 165,52 180,4 195,40 205,30 400,30"
            />
          </svg>
          <div className="mt-8 grid grid-cols-2 gap-4 [@media(max-height:800px)]:mt-4 [@media(max-height:800px)]:gap-3">
            {features.map(({ icon: Icon, title, text }) => (
              <div key={title} className="surface p-4 [@media(max-height:800px)]:p-3">
                <Icon className="h-5 w-5 text-primary" />
                <div className="mt-2 font-semibold">{t(title)}</div>
                <div className="mt-1 text-sm text-muted-foreground">{t(text)}</div>
              </div>
            ))}
          </div>
        </div>

        <div data-testid="login-footer" className="relative text-xs text-muted-foreground">
          {t("شغال على جهازك من غير إنترنت • ©")} <span className="num">{new Date().getFullYear()}</span> {appName}
        </div>
      </aside>

      <main className="flex items-center justify-center p-6">
        <div className={cn("w-full max-w-sm", shaking && "animate-shake")}>
          <div className="mb-6 flex items-center gap-3 lg:hidden">
            <BrandLogo className="h-12 w-12 rounded-xl" />
            <div className="text-xl font-bold">{appName}</div>
          </div>

          {mode === "unknown" ? (
            <div className="flex justify-center py-16" role="status" aria-label={t("جاري التحميل")}>
              <LoaderCircle className="h-6 w-6 animate-spin text-primary" />
            </div>
          ) : (
            <form onSubmit={submit} className="grid gap-4" data-testid={firstRun ? "setup-form" : "login-form"}>
              <div>
                <h1 className="text-2xl font-bold">
                  {firstRun ? t("أهلاً بيك! اعمل حساب المدير") : t("أهلاً بيك تاني")}
                </h1>
                <p className="mt-1 text-sm text-muted-foreground">
                  {firstRun
                    ? t("هتدخل البرنامج بالحساب ده، وهو يقدر يعمل كل حاجة. تقدر تضيف الموظفين بعدين من صفحة المستخدمين.")
                    : t("سجّل دخولك عشان تكمل شغلك")}
                </p>
              </div>

              {error ? (
                <div role="alert" className="rounded-xl border border-destructive/40 bg-destructive/10 px-3 py-2 text-sm text-red-400">
                  {error}
                </div>
              ) : null}

              {firstRun ? (
                <div className="grid gap-1.5">
                  <Label htmlFor="full-name">{t("اسمك")}</Label>
                  <Input id="full-name" required autoFocus autoComplete="name" value={fullName}
                    onChange={(e) => setFullName(e.target.value)} />
                </div>
              ) : null}

              <div className="grid gap-1.5">
                <Label htmlFor="email">{t("البريد الإلكتروني")}</Label>
                <Input id="email" type="email" dir="ltr" required autoComplete="username" placeholder="name@example.com"
                  autoFocus={!firstRun && !rememberedEmail.current} value={email}
                  onChange={(e) => setEmail(e.target.value)} />
              </div>

              <div className="grid gap-1.5">
                <Label htmlFor="password">{t("كلمة المرور")}</Label>
                <PasswordInput id="password" required minLength={firstRun ? 6 : undefined}
                  autoComplete={firstRun ? "new-password" : "current-password"}
                  autoFocus={!firstRun && rememberedEmail.current} value={password}
                  onChange={(e) => setPassword(e.target.value)} onKeyDown={readCapsLock} onKeyUp={readCapsLock}
                  shown={showPassword} onToggleShown={() => setShowPassword((v) => !v)} />
                {firstRun ? (
                  <p className="text-xs text-muted-foreground">
                    {t("6 حروف أو أرقام على الأقل. خليها في أمان: محدش غيرك يعرفها.")}
                  </p>
                ) : null}
                {capsLock ? <p className="text-xs text-amber-400">{t("الكابس لوك شغال")}</p> : null}
              </div>

              {firstRun ? (
                <div className="grid gap-1.5">
                  <Label htmlFor="confirm">{t("تأكيد كلمة المرور")}</Label>
                  <Input id="confirm" type={showPassword ? "text" : "password"} dir="ltr" required minLength={6}
                    autoComplete="new-password" value={confirm} onChange={(e) => setConfirm(e.target.value)} />
                </div>
              ) : null}

              <Button type="submit" size="lg" disabled={busy || succeeded} variant={succeeded ? "success" : "default"}>
                {busy ? <LoaderCircle className="animate-spin" /> : null}
                {succeeded ? <Check /> : null}
                {succeeded ? t("أهلاً") : firstRun ? t("اعمل الحساب وادخل") : t("دخول")}
              </Button>

              {firstRun ? null : (
                <p className="text-center text-xs text-muted-foreground">
                  {t("الصفحات اللي هتشوفها حسب الصلاحيات اللي المدير حددها لدورك.")}
                </p>
              )}
            </form>
          )}
        </div>
      </main>
    </div>
  );
}

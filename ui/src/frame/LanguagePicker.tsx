import { ArrowRight, Check, LoaderCircle } from "lucide-react";
import { useRef, useState } from "react";
import { invokeRaw } from "../lib/commands";
import { cn } from "../lib/cn";
import { applyLanguage, type Language } from "../lib/i18n";

// Shown once, before any language exists, so its texts carry both languages
// themselves instead of going through the dictionary.
const cards: ReadonlyArray<{ value: Language; name: string; hint: string; dir: "ltr" | "rtl" }> = [
  { value: "en", name: "English", hint: "Use Kestrum in English", dir: "ltr" },
  { value: "ar", name: "العربية", hint: "استخدم كيستروم بالعربي", dir: "rtl" },
];

export default function LanguagePicker() {
  const [selected, setSelected] = useState<Language>("en");
  const [busy, setBusy] = useState(false);
  // A double click lands before the disabled button is drawn; the ref stops the second send.
  const sent = useRef(false);
  const arabic = selected === "ar";

  async function proceed() {
    if (sent.current) return;
    sent.current = true;
    setBusy(true);
    try {
      await invokeRaw("set_language", { lang: selected });
    } catch {
      // ignored: the choice still applies to this computer
    }
    applyLanguage(selected);
    window.location.reload();
  }

  return (
    <div dir="ltr" className="flex min-h-full items-center justify-center p-6">
      <div className="flex w-full max-w-md flex-col items-center gap-6">
        <img src="/logo.png" alt="Kestrum" className="h-20 w-20 object-contain" />
        <div className="text-center">
          <h1 className="text-2xl font-bold">Choose your language</h1>
          <p dir="rtl" lang="ar" className="mt-1 text-muted-foreground">اختار اللغة</p>
        </div>
        <div role="radiogroup" aria-label="Language" className="grid w-full gap-3">
          {cards.map((card) => {
            const chosen = card.value === selected;
            return (
              <button
                key={card.value}
                type="button"
                role="radio"
                aria-checked={chosen}
                dir={card.dir}
                lang={card.value}
                onClick={() => setSelected(card.value)}
                className={cn(
                  "flex items-center gap-4 rounded-2xl border p-4 text-start transition-colors",
                  chosen ? "border-primary bg-primary/10" : "hover:bg-accent/50",
                )}
              >
                <span
                  className={cn(
                    "flex h-6 w-6 shrink-0 items-center justify-center rounded-full border-2",
                    chosen ? "border-primary bg-primary text-primary-foreground" : "border-muted-foreground/50",
                  )}
                >
                  {chosen ? <Check className="h-4 w-4" /> : null}
                </span>
                <span>
                  <span className="block text-lg font-bold">{card.name}</span>
                  <span className="block text-sm text-muted-foreground">{card.hint}</span>
                </span>
              </button>
            );
          })}
        </div>
        <button
          type="button"
          disabled={busy}
          onClick={() => void proceed()}
          className="inline-flex h-12 w-full items-center justify-center gap-2 rounded-xl bg-primary font-semibold text-primary-foreground transition hover:brightness-110 disabled:opacity-60"
        >
          {busy ? <LoaderCircle className="h-4 w-4 animate-spin" /> : null}
          {arabic ? "متابعة" : "Continue"}
          {busy ? null : <ArrowRight className={cn("h-4 w-4", arabic && "-scale-x-100")} />}
        </button>
        <p className="text-center text-sm text-muted-foreground">
          {arabic ? "تقدر تغيّرها بعدين من الإعدادات." : "You can change this later in Settings."}
        </p>
      </div>
    </div>
  );
}

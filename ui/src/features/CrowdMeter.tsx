// How full the club is now and when it should be quiet later today: a card on the dashboard, a
// compact box on the kiosk. Each shown meter asks for the crowd on its own, once a minute.
import { Gauge } from "lucide-react";
import { cn } from "../lib/cn";
import { t } from "../lib/i18n";
import { Panel } from "../shared/components";
import { formatHour, formatNumber } from "../shared/format";
import {
  crowdLevelColour, crowdLevelLabel, forecastAxisLabels, forecastBars, tallestBarPx, useCrowd, type BarTone, type CrowdStatus,
} from "./crowd";
import { CrowdGauge } from "./CrowdGauge";

export function CrowdMeter({ compact = false }: { compact?: boolean }) {
  const status = useCrowd();

  if (compact) {
    if (!status) return null;
    // The kiosk's side panel shares a short window with the leaderboard: the gauge stands beside
    // its words and the bars are lower, so the whole meter fits above the board at full size.
    return (
      <section className="rounded-2xl bg-muted/50 p-3 text-center" data-testid="crowd-meter">
        <h3 className="mb-2 font-bold">{t("الزحمة دلوقتي")}</h3>
        <div className="flex flex-col items-center gap-3">
          <CrowdNow status={status} gaugeSize={130} beside />
          <CrowdForecast status={status} centred barsPx={56} />
        </div>
      </section>
    );
  }

  return (
    <Panel title={t("مؤشر الزحمة")} icon={Gauge} className="h-full">
      {status ? (
        <div className="flex flex-col items-center gap-6 md:flex-row md:items-start" data-testid="crowd-meter">
          <CrowdNow status={status} gaugeSize={130} />
          <CrowdForecast status={status} />
        </div>
      ) : (
        <div className="h-[160px]" />
      )}
    </Panel>
  );
}

function CrowdNow({ status, gaugeSize, beside = false }: { status: CrowdStatus; gaugeSize: number; beside?: boolean }) {
  return (
    <div className={cn("flex shrink-0 items-center gap-1", beside ? "flex-row gap-3 text-start" : "flex-col text-center")}>
      <CrowdGauge status={status} size={gaugeSize} />
      <div className={cn("flex flex-col gap-1", beside ? "items-start" : "items-center")}>
        <div className="font-bold" style={{ color: crowdLevelColour(status.level) }} data-testid="crowd-level">
          {crowdLevelLabel(status.level)}
        </div>
        <div className="num text-sm text-muted-foreground" data-testid="crowd-inside">
          {t("تقريبًا")} {formatNumber(status.inside)} {t("جوه من")} {formatNumber(status.capacity)}
        </div>
      </div>
    </div>
  );
}

const barToneClasses: Record<Exclude<BarTone, "now">, string> = {
  best: "bg-emerald-500/50",
  plain: "bg-primary/20",
};

function CrowdForecast({ status, centred = false, barsPx = tallestBarPx }: { status: CrowdStatus; centred?: boolean; barsPx?: number }) {
  const bars = forecastBars(status, new Date().getHours(), barsPx);
  return (
    <div className={cn("w-full min-w-0 flex-1", barsPx < tallestBarPx ? "space-y-2" : "space-y-3")}>
      {/* The hours run left to right in both languages, like a clock's. */}
      <div dir="ltr">
        <div className="flex items-end gap-0.5" style={{ height: `${barsPx}px` }} data-testid="crowd-bars">
          {bars.map((bar) => (
            <div
              key={bar.hour}
              title={bar.tooltip}
              data-tone={bar.tone}
              className={cn("flex-1 rounded-t-sm", bar.tone !== "now" && barToneClasses[bar.tone])}
              style={{
                height: `${bar.heightPx}px`,
                backgroundColor: bar.tone === "now" ? crowdLevelColour(status.level) : undefined,
              }}
            />
          ))}
        </div>
        <div className="num mt-1 flex justify-between text-[10px] text-muted-foreground">
          {forecastAxisLabels().map((label) => (
            <span key={label}>{label}</span>
          ))}
        </div>
      </div>
      {status.bestHours.length > 0 ? (
        <div className={cn("flex flex-wrap items-center gap-1.5 text-sm", centred ? "justify-center" : "justify-start")}>
          <span className="text-muted-foreground">{t("أهدى وقت النهارده:")}</span>
          {status.bestHours.map((hour) => (
            <span key={hour} className="chip-success num" data-testid="crowd-best-hour">{formatHour(hour)}</span>
          ))}
        </div>
      ) : null}
      {status.peakHour !== null ? (
        <div className="text-sm text-muted-foreground">
          {t("الذروة المتوقعة:")} <b className="num text-foreground" data-testid="crowd-peak">{formatHour(status.peakHour)}</b>
        </div>
      ) : null}
    </div>
  );
}

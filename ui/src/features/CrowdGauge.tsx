// The crowd meter's half-circle gauge: a muted track filled in the level's colour to the share
// of the club's capacity inside now.
import { t } from "../lib/i18n";
import { formatPercent } from "../shared/format";
import { crowdLevelColour, gaugeGeometry, type CrowdStatus } from "./crowd";

export function CrowdGauge({ status, size = 120 }: { status: Pick<CrowdStatus, "pct" | "level">; size?: number }) {
  const gauge = gaugeGeometry(size, status.pct);
  return (
    <svg
      role="img"
      aria-label={t("الزحمة {pct}", { pct: formatPercent(status.pct) })}
      width={gauge.width}
      height={gauge.height}
      viewBox={`0 0 ${gauge.width} ${gauge.height}`}
      data-testid="crowd-gauge"
    >
      <path d={gauge.path} fill="none" stroke="hsl(var(--muted))" strokeWidth={12} strokeLinecap="round" />
      <path
        d={gauge.path}
        fill="none"
        stroke={crowdLevelColour(status.level)}
        strokeWidth={12}
        strokeLinecap="round"
        strokeDasharray={gauge.arcLength}
        strokeDashoffset={gauge.dashOffset}
        // A round end would leave a dot on an empty gauge.
        strokeOpacity={status.pct > 0 ? 1 : 0}
        style={{ transition: "stroke-dashoffset 700ms ease" }}
      />
      <text
        x={gauge.width / 2}
        y={gauge.centreY}
        textAnchor="middle"
        direction="ltr"
        fontSize={22}
        fontWeight={700}
        fill="currentColor"
      >
        {formatPercent(status.pct)}
      </text>
    </svg>
  );
}

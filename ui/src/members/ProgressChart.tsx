// A member's weight and body fat over their measurements.
import { CartesianGrid, Legend, Line, LineChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { t, textDirection } from "../lib/i18n";
import { axisDomain, type chartPoints } from "./measurementsLogic";

const weightColour = "hsl(42 92% 56%)";
const fatColour = "hsl(210 90% 62%)";

export default function ProgressChart({ points }: { points: ReturnType<typeof chartPoints> }) {
  return (
    // Time runs left to right whatever the page direction. Drawn at once: a few points need no
    // entrance, and a line still growing would be read as a gap.
    <div dir="ltr" className="h-[11rem]" data-testid="measurement-chart">
      <ResponsiveContainer width="100%" height="100%">
        <LineChart data={points} margin={{ top: 8, right: 8, bottom: 0, left: 0 }}>
          <CartesianGrid strokeDasharray="3 3" opacity={0.15} />
          {/* Placed by position: two measurements of one day share a date but not a place. */}
          <XAxis
            dataKey="position"
            type="category"
            tick={{ fontSize: 11 }}
            tickFormatter={(position: number) => points[position]?.date ?? ""}
          />
          <YAxis yAxisId="weight" width={36} tick={{ fontSize: 11 }} domain={axisDomain(points.map((p) => p.weight)) ?? ["auto", "auto"]} />
          <YAxis yAxisId="fat" orientation="right" hide domain={axisDomain(points.map((p) => p.fat)) ?? ["auto", "auto"]} />
          <Tooltip labelFormatter={(position) => points[Number(position)]?.date ?? ""} />
          {/* Two lines on two scales: the legend says which is which. */}
          <Legend
            verticalAlign="top"
            height={22}
            iconType="plainline"
            // The drawing runs left to right; its key reads in the page's direction.
            wrapperStyle={{ fontSize: 11, direction: textDirection() }}
            itemSorter={(item) => (item.dataKey === "weight" ? 0 : 1)}
          />
          <Line yAxisId="weight" type="monotone" dataKey="weight" name={t("الوزن")} stroke={weightColour} strokeWidth={2.5} dot connectNulls isAnimationActive={false} />
          <Line yAxisId="fat" type="monotone" dataKey="fat" name={t("الدهون %")} stroke={fatColour} strokeWidth={2} dot connectNulls isAnimationActive={false} />
        </LineChart>
      </ResponsiveContainer>
    </div>
  );
}

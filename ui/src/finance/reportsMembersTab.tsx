// The reports page's members tab: the loaded member list as it stands, whatever the period.
import { Download, Percent, PieChart as PieIcon, TrendingUp, UserRound, Users } from "lucide-react";
import { useMemo } from "react";
import { Bar, BarChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { HorizontalGrid } from "../shared/chartGrid";
import { useData } from "../data/DataProvider";
import { failureText } from "../lib/commands";
import { t } from "../lib/i18n";
import { Panel } from "../shared/components";
import { exportExcel } from "../shared/exportExcel";
import { formatNumber, formatPercent } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import type { Figure } from "./cashboxLogic";
import { FigureCards, SharePie } from "./reportsKit";
import { membersFileName, membersSheetColumns, membersSummary, paletteColor } from "./reportsLogic";

const icons = { total: Users, retention: Percent, male: UserRound, female: UserRound };
const tones = { total: "primary", retention: "green", male: "blue", female: "purple" } as const;

export function MembersTab({ canExport }: { canExport: boolean }) {
  const { members, packagesById } = useData();
  const summary = useMemo(() => membersSummary(members), [members]);
  const figures: Figure[] = [
    { key: "total", label: t("إجمالي الأعضاء"), value: formatNumber(summary.total) },
    { key: "retention", label: t("نسبة الاستمرار"), value: formatPercent(summary.retention), hint: t("الأعضاء النشطين من الإجمالي") },
    { key: "male", label: t("ذكور"), value: formatNumber(summary.male) },
    { key: "female", label: t("إناث"), value: formatNumber(summary.female) },
  ];

  async function exportMembers() {
    try {
      await exportExcel(members, membersSheetColumns(packagesById), membersFileName());
    } catch (failure) {
      toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
    }
  }

  return (
    <div className="space-y-5" data-testid="members-tab">
      {canExport ? (
        <div className="no-print flex justify-end">
          <Button variant="outline" onClick={() => void exportMembers()}>
            <Download />
            {t("صدّر كل الأعضاء")}
          </Button>
        </div>
      ) : null}
      <FigureCards figures={figures} icons={icons} tones={tones} testId="members-figures" />
      <div className="grid gap-4 lg:grid-cols-2">
        <SharePie title={t("التزام الأعضاء النشطين")} icon={PieIcon} entries={summary.commitment} testId="commitment-pie" />
        <SharePie title={t("أهداف الأعضاء")} icon={PieIcon} entries={summary.goals} testId="goals-pie" />
      </div>
      <Panel title={t("نمو الأعضاء (شهريًا)")} icon={TrendingUp}>
        <div className="h-64" dir="ltr" data-testid="growth-chart">
          <ResponsiveContainer width="100%" height="100%">
            <BarChart data={summary.growth} margin={{ top: 8, right: 8, bottom: 0, left: 0 }}>
              <HorizontalGrid />
              <XAxis dataKey="month" tick={{ fontSize: 11 }} />
              <YAxis allowDecimals={false} tick={{ fontSize: 11 }} width={40} />
              <Tooltip />
              <Bar dataKey="count" name={t("عضو جديد")} fill={paletteColor(1)} radius={[4, 4, 0, 0]} isAnimationActive={false} />
            </BarChart>
          </ResponsiveContainer>
        </div>
      </Panel>
    </div>
  );
}

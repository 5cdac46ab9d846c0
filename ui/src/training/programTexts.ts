// The two WhatsApp messages of a tracked program: one day's workout and the progress report.
import { t } from "../lib/i18n";
import { firstName, percentDone, type ProgressFigures } from "./programLogic";
import type { ProgramData, ProgramExercise } from "./types";
import { weekDayLabel } from "./vocabularies";

export interface ProgramTextSource {
  title: string;
  data: ProgramData;
}

const planned = (weight: number | null | undefined): weight is number => typeof weight === "number";

function exerciseLine(exercise: ProgramExercise, position: number): string {
  let line = `${position}. ${exercise.name} — ${exercise.sets}`;
  if (planned(exercise.weight)) line += t(" • {weight} كجم", { weight: exercise.weight });
  if (exercise.rest) line += t(" • راحة {rest}", { rest: exercise.rest });
  if (exercise.notes) line += ` (${exercise.notes})`;
  return line;
}

export function todayWorkoutText(program: ProgramTextSource, dayIndex: number, week: number, memberName: string | null): string {
  const day = program.data.days[dayIndex];
  const name = memberName ? firstName(memberName) : "";
  const lines = [
    t("💪 *تمرين النهارده{v0}*", { v0: name ? t("، {v0}", { v0: name }) : "" }),
    t("{title} • أسبوع {week}", { title: program.title, week }),
  ];
  if (day) {
    lines.push(`*${weekDayLabel(day.day)} — ${day.title}*`, "");
    day.exercises.forEach((exercise, index) => lines.push(exerciseLine(exercise, index + 1)));
    if (day.cardio && day.cardio.trim() !== "") lines.push(`🏃 ${day.cardio}`);
  }
  lines.push("", t("بالتوفيق 🔥"));
  return lines.join("\n");
}

/** `currentWeek`: the week the member should be in; weeks before it that fall short are flagged. */
export function progressReportText(
  program: ProgramTextSource & { weeks: number }, figures: ProgressFigures, currentWeek: number, memberName: string | null,
): string {
  const { perWeek, total, done, byWeek } = figures;
  const lines = [
    t("📊 *تقدمك في البرنامج، {v0}*", { v0: memberName ? firstName(memberName) : "" }),
    program.title,
    "",
  ];
  for (let week = 1; week <= program.weeks; week += 1) {
    const weekDone = byWeek[week - 1] ?? 0;
    let mark = "";
    if (weekDone >= perWeek && perWeek > 0) mark = "✅";
    else if (week < currentWeek) mark = "⚠️";
    lines.push(`${t("أسبوع")} ${week}: ${weekDone}/${perWeek} ${mark}`);
  }
  const percent = percentDone(done, total);
  lines.push(
    "",
    t("الإجمالي: *{v0}%* ({doneCount} من {total} تمرين)", { v0: percent, doneCount: done, total }),
    percent >= 80 ? t("أداء ممتاز، كمّل كده 🔥") : t("يلا نكمّل — كل تمرينة بتقربك من هدفك 💪"),
  );
  return lines.join("\n");
}

// A member program on paper: the week pattern with one tick column per week, the diet and
// the tips. Every stored or typed text is escaped before it reaches the document.
import { t } from "../lib/i18n";
import { dayFileText } from "../shared/fileNames";
import { formatDate, formatNumber } from "../shared/format";
import { brandColorCss, documentHeadHtml, escapeHtml, printDocument } from "../shared/print";
import { checkKey, goalLabel, levelLabel, titleWithoutMember, type CheckMap } from "./programLogic";
import type { ProgramEditorState } from "./types";
import { weekDayLabel } from "./vocabularies";

export interface ProgramPrintOptions {
  appName: string;
  logo: string;
  primary: string;
  memberName: string | null;
  checks: CheckMap;
  /** When it is printed; its day names the printout. */
  now?: number;
}

type PrintedProgram = Pick<ProgramEditorState, "title" | "goal" | "level" | "weeks" | "startDate" | "notes" | "data">;

const css = [
  ".meta{margin-top:6px;}",
  ".day{margin:14px 0 4px;font-size:13.5px;}",
  "td.week,th.week{width:26px;text-align:center;padding:4px 2px;}",
  ".note{font-size:11px;}",
  ".pre{white-space:pre-wrap;}",
].join("\n");

// A stored text keeps its own direction beside the document's (a Latin "20 min bike" in an Arabic
// printout, "4×8" read left to right), as the screen shows it.
const isolated = (text: string): string => `<bdi>${escapeHtml(text)}</bdi>`;

function statBox(label: string, value: string): string {
  return `<div class="stat"><span class="muted">${escapeHtml(label)}</span><strong class="num">${escapeHtml(value)}</strong></div>`;
}

export function programPrintDocument(program: PrintedProgram, options: ProgramPrintOptions): { title: string; body: string; css: string } {
  const { data } = program;
  const heading = options.memberName ? `${titleWithoutMember(program.title, options.memberName)} — ${options.memberName}` : program.title;
  const meta = [
    options.appName,
    goalLabel(program.goal),
    levelLabel(program.level),
    `${formatNumber(program.weeks)} ${t("أسابيع")}`,
    program.startDate ? `${t("من")} ${formatDate(program.startDate)}` : "",
  ].filter((part) => part !== "");
  const parts: string[] = [
    documentHeadHtml(options.logo, heading),
    `<div class="meta muted">${meta.map(escapeHtml).join(" • ")}</div>`,
  ];

  const { macros } = data;
  if (macros.calories !== 0) {
    parts.push(
      '<div class="grid" style="margin-top:12px">' +
        statBox(t("السعرات"), formatNumber(macros.calories)) +
        statBox(t("بروتين"), `${formatNumber(macros.protein)} ${t("جم")}`) +
        statBox(t("كارب"), `${formatNumber(macros.carbs)} ${t("جم")}`) +
        statBox(t("دهون"), `${formatNumber(macros.fat)} ${t("جم")}`) +
        "</div>",
    );
  }

  const weeks = Array.from({ length: Math.max(1, program.weeks) }, (_, index) => index + 1);
  parts.push(`<h2>${escapeHtml(t("جدول التمارين والمتابعة الأسبوعية"))}</h2>`);
  data.days.forEach((day, dayIndex) => {
    parts.push(`<h3 class="day">${escapeHtml(weekDayLabel(day.day))} — ${isolated(day.title)}</h3>`);
    const head =
      `<tr><th>${escapeHtml(t("التمرين"))}</th><th>${escapeHtml(t("المجموعات"))}</th><th>${escapeHtml(t("الوزن"))}</th>` +
      weeks.map((week) => `<th class="week">${escapeHtml(t("أ{week}", { week }))}</th>`).join("") +
      "</tr>";
    const rows = day.exercises.map((exercise, exIndex) => {
      const notes = exercise.notes ? `<div class="muted note">${isolated(exercise.notes)}</div>` : "";
      const weight = typeof exercise.weight === "number" ? escapeHtml(exercise.weight) : "";
      const ticks = weeks
        .map((week) => `<td class="week">${options.checks.has(checkKey(week, dayIndex, exIndex)) ? "✔" : "☐"}</td>`)
        .join("");
      return `<tr><td>${isolated(exercise.name)}${notes}</td><td class="num">${isolated(exercise.sets)}</td><td class="num">${weight}</td>${ticks}</tr>`;
    });
    if (day.cardio && day.cardio.trim() !== "") {
      rows.push(`<tr><td colspan="${3 + weeks.length}">🏃 ${isolated(day.cardio)}</td></tr>`);
    }
    parts.push(`<table><thead>${head}</thead><tbody>${rows.join("")}</tbody></table>`);
  });

  if (data.meals.length > 0) {
    parts.push(`<h2>${escapeHtml(t("النظام الغذائي"))}</h2><table><tbody>`);
    for (const meal of data.meals) {
      const options = (meal.options ?? []).map((option) => `<div>${isolated(option)}</div>`).join("");
      const time = meal.time ? `<div class="muted">${isolated(meal.time)}</div>` : "";
      parts.push(`<tr><td><strong>${isolated(meal.title)}</strong>${time}</td><td>${options}</td></tr>`);
    }
    parts.push("</tbody></table>");
  }
  if (data.tips.length > 0) {
    parts.push(`<h2>${escapeHtml(t("نصايح"))}</h2><ul>${data.tips.map((tip) => `<li>${isolated(tip)}</li>`).join("")}</ul>`);
  }
  if (program.notes) {
    parts.push(`<h2>${escapeHtml(t("ملاحظات المدرب"))}</h2><div class="pre" dir="auto">${escapeHtml(program.notes)}</div>`);
  }

  return {
    // Named apart from the member's personal program and by the day of printing: the title is
    // the PDF's name, and a tracker printed each week must not overwrite last week's.
    title: t("متابعة برنامج {name} {date}", {
      name: options.memberName || program.title,
      date: dayFileText(options.now ?? Date.now()),
    }),
    body: parts.join("\n"),
    css: `${brandColorCss(options.primary)}\n${css}`,
  };
}

export function printProgram(program: PrintedProgram, options: ProgramPrintOptions): void {
  const document = programPrintDocument(program, options);
  printDocument(document.title, document.body, document.css);
}

// The generated plan on paper: figures, the week's workouts, the meals and the tips. Every text
// that a user typed or that comes from the plan is escaped before it is printed.
import { t } from "../lib/i18n";
import { dayFileText } from "../shared/fileNames";
import { formatNumber } from "../shared/format";
import { brandColorCss, documentHeadHtml, escapeHtml, printDocument } from "../shared/print";
import type { PersonalPlan } from "./planGenerator";
import { goalLabel, levelLabel } from "./vocabularies";

export interface PlanPrintBrand {
  clubName: string;
  logo: string;
  primary: string;
}

const statBox = (label: string, value: string): string =>
  `<div class="stat"><span class="muted">${escapeHtml(label)}</span><b class="num">${escapeHtml(value)}</b></div>`;

const grams = (value: number): string => `${value} ${t("جم")}`;

/** The printout's body, apart so that it can be read without printing. */
export function planPrintHtml(plan: PersonalPlan, brand: PlanPrintBrand): string {
  const { input } = plan;
  const kcal = t("سعرة");
  const facts = [
    brand.clubName,
    goalLabel(input.goal),
    levelLabel(input.level),
    `${input.days} ${t("أيام")}`,
  ];
  const days = plan.week
    .map((day) => {
      const rows = day.exercises
        .map(
          (exercise) =>
            `<tr><td>${escapeHtml(exercise.name)}</td><td><span dir="ltr">${escapeHtml(exercise.sets)}</span></td>` +
            `<td>${escapeHtml(`${t("الراحة")} ${exercise.rest}`)}</td></tr>`,
        )
        .join("");
      const cardio = day.cardio ? `<tr><td colspan="3">${escapeHtml(day.cardio)}</td></tr>` : "";
      return `<h3>${escapeHtml(`${day.day} — ${day.title}`)}</h3><table>${rows}${cardio}</table>`;
    })
    .join("");
  const meals = plan.meals
    .map(
      (meal) =>
        `<tr><td><b>${escapeHtml(meal.title)}</b><div class="muted">${escapeHtml(meal.time)}</div></td>` +
        `<td>${meal.options.map((option) => escapeHtml(option)).join("<br>")}</td></tr>`,
    )
    .join("");
  const closing =
    `${t("مؤشر كتلة الجسم: ")}${plan.bmi}` +
    ` • ${t("الحرق الأساسي")}: ${formatNumber(plan.bmr)} ${kcal}` +
    ` • ${t("الاحتياج اليومي")}: ${formatNumber(plan.tdee)} ${kcal}`;
  return [
    documentHeadHtml(brand.logo || "/logo.png", `${t("برنامج شخصي")} — ${input.name}`),
    `<p class="muted">${escapeHtml(facts.join(" • "))}</p>`,
    `<div class="grid">${statBox(t("السعرات اليومية"), formatNumber(plan.calories))}${statBox(t("بروتين"), grams(plan.protein))}` +
      `${statBox(t("كارب"), grams(plan.carbs))}${statBox(t("دهون"), grams(plan.fat))}</div>`,
    `<h2>${escapeHtml(t("جدول التمارين"))}</h2>${days}`,
    `<h2>${escapeHtml(t("النظام الغذائي (اختار اختيار واحد من كل وجبة)"))}</h2><table>${meals}</table>`,
    `<h2>${escapeHtml(t("نصايح"))}</h2><ul>${plan.tips.map((tip) => `<li>${escapeHtml(tip)}</li>`).join("")}</ul>`,
    `<p class="muted">${escapeHtml(closing)}</p>`,
  ].join("");
}

/**
 * The printout's title, which "Print to File" proposes as the PDF's name: the member's program
 * and its day, so that it neither takes the tracker's name nor last month's plan's.
 */
export const planPrintTitle = (memberName: string, now: number = Date.now()): string =>
  t("برنامج {name} {date}", { name: memberName, date: dayFileText(now) });

export function printPlan(plan: PersonalPlan, brand: PlanPrintBrand): void {
  printDocument(planPrintTitle(plan.input.name), planPrintHtml(plan, brand), brandColorCss(brand.primary));
}

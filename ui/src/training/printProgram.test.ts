import { beforeAll, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { planPrintTitle } from "./printPlan";
import { programPrintDocument } from "./printProgram";
import { checkMap } from "./programLogic";
import type { ProgramEditorState } from "./types";

beforeAll(() => applyLanguage("en"));

const tricky = `<img src=x onerror="alert(1)">`;
// Late evening of the 14th: the printout is named by the local day, not by UTC's.
const printedAt = new Date(2026, 2, 14, 23, 30).getTime();

const program: Pick<ProgramEditorState, "title" | "goal" | "level" | "weeks" | "startDate" | "notes" | "data"> = {
  title: tricky,
  goal: "<b>goal</b>",
  level: "beginner",
  weeks: 2,
  startDate: "2026-03-01",
  notes: `${tricky}\nsecond line`,
  data: {
    days: [{
      day: "<i>Saturday</i>",
      title: "<u>Push</u>",
      cardio: "<script>x()</script>",
      exercises: [
        { name: "<em>Bench</em>", sets: "<s>4</s>", rest: "", weight: 60, notes: "<q>slow</q>" },
        { name: "Dips", sets: "3×12", rest: "", weight: null, notes: "" },
      ],
    }],
    meals: [{ title: "<h1>Lunch</h1>", time: "<br>", options: ["<a href=x>Rice</a>", "Salad"] }],
    macros: { calories: 2000, protein: 150, carbs: 200, fat: 60, water: 3 },
    tips: ["<marquee>Sleep</marquee>"],
  },
};

describe("programPrintDocument", () => {
  const checks = checkMap([{ week: 2, day: 0, ex: 1, weight: null, reps: null, note: null, doneAt: 1 }]);
  const printed = programPrintDocument(program, {
    appName: "<b>Club</b>", logo: "data:image/png;base64,AAAA", primary: "#112233", memberName: "Sara <b>Ali</b>", checks,
    now: printedAt,
  });

  it("prints every stored or typed text as text, never as markup", () => {
    const tags = [...printed.body.matchAll(/<([a-z0-9]+)[\s>]/gi)].map((match) => match[1].toLowerCase());
    for (const tag of ["b", "i", "u", "script", "em", "s", "q", "a", "marquee", "br"]) {
      expect(tags, tag).not.toContain(tag);
    }
    // The club's logo is the one picture.
    expect(tags.filter((tag) => tag === "img")).toHaveLength(1);
    expect(printed.body).toContain("&lt;img src=x onerror=&quot;alert(1)&quot;&gt;");
    expect(printed.body).toContain("Sara &lt;b&gt;Ali&lt;/b&gt;");
    expect(printed.title).toBe("Sara <b>Ali</b> program tracker 2026-03-14");
  });

  it("lays out the figures, one tick column per week and the diet", () => {
    expect(printed.body).toContain("&lt;b&gt;goal&lt;/b&gt; • Beginner • 2 weeks • From");
    expect(printed.body.match(/class="stat"/g)).toHaveLength(4);
    // The week headings in the printout's own language.
    expect(printed.body).toContain('<th class="week">W1</th><th class="week">W2</th>');
    // Week 2's tick of the second exercise only.
    expect(printed.body.match(/✔/g)).toHaveLength(1);
    expect(printed.body.match(/☐/g)).toHaveLength(3);
    expect(printed.body).toContain('<td colspan="5">🏃 <bdi>&lt;script&gt;x()&lt;/script&gt;</bdi></td>');
    expect(printed.css).toContain("--brand:#112233");
  });

  it("leaves out the figures without calories and the tips, diet and notes when empty", () => {
    const bare = programPrintDocument(
      { ...program, notes: "", data: { ...program.data, meals: [], tips: [], macros: { ...program.data.macros, calories: 0 } } },
      { appName: "Club", logo: "", primary: "red;}body{display:none", memberName: null, checks: new Map(), now: printedAt },
    );
    expect(bare.body).not.toContain('class="stat"');
    for (const heading of ["Diet", "Tips", "Trainer's notes"]) expect(bare.body).not.toContain(`>${heading}<`);
    expect(bare.title).toBe(`${tricky} program tracker 2026-03-14`);
    expect(bare.css).not.toContain("display:none");
  });
});

describe("the member's two printed programs", () => {
  const options = { appName: "Club", logo: "", primary: "#112233", memberName: "Member 12345", checks: new Map() };
  it.each([
    { lang: "en", tracker: "Member 12345 program tracker 2026-03-14", plan: "Member 12345's program 2026-03-14" },
    { lang: "ar", tracker: "متابعة برنامج Member 12345 2026-03-14", plan: "برنامج Member 12345 2026-03-14" },
  ] as const)("are filed apart and by the day of printing in $lang", ({ lang, tracker, plan }) => {
    applyLanguage(lang);
    expect(programPrintDocument(program, { ...options, now: printedAt }).title).toBe(tracker);
    expect(planPrintTitle("Member 12345", printedAt)).toBe(plan);
    applyLanguage("en");
  });
});

import { beforeEach, describe, expect, it } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { testMember } from "../messaging/testMember";
import {
  challengeInput, challengeProblems, challengeStatus, closeToFinishing, congratulationText, encouragementText, leaderMembers,
  newChallengeForm, progressPercent, quickRanges, rangeFrom, winners, type ChallengeForm, type ChallengeRow,
} from "./challengesLogic";

beforeEach(() => applyLanguage("en"));

const challenge = (fields: Partial<ChallengeRow> = {}): ChallengeRow => ({
  id: "c1", title: "March marathon", target: 20, startDate: "2024-03-01", endDate: "2024-03-31", prize: "A free week",
  participants: 0, completed: 0, leaders: [], ...fields,
});

describe("a challenge's status on the local day", () => {
  it.each([
    { today: "2024-02-29", status: "upcoming" },
    { today: "2024-03-01", status: "active" },
    { today: "2024-03-31", status: "active" },
    { today: "2024-04-01", status: "completed" },
  ])("on $today it is $status", ({ today, status }) => {
    expect(challengeStatus(challenge(), today)).toBe(status);
  });

  it("counts a one-day challenge as active on that day", () => {
    expect(challengeStatus({ startDate: "2024-05-05", endDate: "2024-05-05" }, "2024-05-05")).toBe("active");
  });
});

describe("the editor's starting values", () => {
  it("offers this month's challenge from today to the month's last day", () => {
    expect(newChallengeForm(new Date(2024, 1, 10, 23, 30))).toEqual({
      id: null, title: "February challenge", target: "20", startDate: "2024-02-10", endDate: "2024-02-29", prize: "A free week + a gift shaker",
    });
    expect(newChallengeForm(new Date(2025, 11, 31)).endDate).toBe("2025-12-31");
  });

  it.each([
    { label: "الشهر ده", endDate: "2024-01-31" },
    { label: "أسبوعين", endDate: "2024-02-13" },
    { label: "30 يوم", endDate: "2024-02-29" },
  ])("the quick range '$label' runs from today to $endDate", ({ label, endDate }) => {
    const range = quickRanges.find((candidate) => candidate.label === label)!;
    expect(rangeFrom(range, new Date(2024, 0, 31))).toEqual({ startDate: "2024-01-31", endDate });
  });
});

describe("what the editor saves", () => {
  const form = (fields: Partial<ChallengeForm>): ChallengeForm => ({
    id: null, title: "June", target: "20", startDate: "2024-06-01", endDate: "2024-06-30", prize: "", ...fields,
  });

  it.each([
    { scene: "an empty prize", fields: { prize: "" }, sent: { prize: null, target: 20 } },
    { scene: "a prize of spaces", fields: { prize: "   " }, sent: { prize: null, target: 20 } },
    { scene: "a prize", fields: { prize: " Shaker " }, sent: { prize: "Shaker", target: 20 } },
    { scene: "a target that is no number", fields: { target: "abc" }, sent: { prize: null, target: 0 } },
    { scene: "an empty target", fields: { target: "" }, sent: { prize: null, target: 0 } },
  ])("$scene", ({ fields, sent }) => {
    expect(challengeInput(form(fields))).toMatchObject(sent);
  });

  it("keeps the id of an edited challenge and sends none for a new one", () => {
    expect(challengeInput(form({ id: "c9" })).id).toBe("c9");
    expect(challengeInput(form({})).id).toBeNull();
  });
});

describe("what the editor refuses, by field", () => {
  const form = (fields: Partial<ChallengeForm>): ChallengeForm => ({
    id: null, title: "June", target: "20", startDate: "2024-06-01", endDate: "2024-06-30", prize: "", ...fields,
  });

  it.each([
    { scene: "a month of 20 days", fields: {}, problems: {} },
    { scene: "one day for one visit", fields: { target: "1", endDate: "2024-06-01" }, problems: {} },
    { scene: "a target of 0", fields: { target: "0" }, problems: { target: "The target must be at least 1" } },
    { scene: "a negative target", fields: { target: "-3" }, problems: { target: "The target must be at least 1" } },
    { scene: "no target", fields: { target: "" }, problems: { target: "The target must be at least 1" } },
    { scene: "an end before the start", fields: { endDate: "2024-05-31" }, problems: { endDate: "The end date is before the start" } },
    { scene: "no name", fields: { title: "  " }, problems: { title: "Enter the challenge name" } },
    {
      scene: "everything at once",
      fields: { title: "", target: "0", endDate: "2024-05-01" },
      problems: { title: "Enter the challenge name", target: "The target must be at least 1", endDate: "The end date is before the start" },
    },
  ])("$scene", ({ fields, problems }) => {
    expect(challengeProblems(form(fields))).toEqual(problems);
  });

  it("says it in Arabic in the command's words", () => {
    applyLanguage("ar");
    expect(challengeProblems(form({ target: "0", endDate: "2024-05-31" }))).toEqual({
      target: "عدد أيام الحضور المطلوبة لازم يكون 1 على الأقل",
      endDate: "تاريخ النهاية قبل البداية",
    });
  });
});

describe("winners and those close", () => {
  const leaders = [25, 20, 19, 12, 11, 0].map((progress, index) => ({ memberId: `m${index}`, name: `M${index}`, phone: "", progress }));

  it("takes the winners at the target and beyond, and those close from 60 % of it", () => {
    const row = challenge({ target: 20, leaders });
    expect(winners(row).map((leader) => leader.progress)).toEqual([25, 20]);
    expect(closeToFinishing(row).map((leader) => leader.progress)).toEqual([19, 12]);
  });

  it("counts 60 % of a small target without rounding it", () => {
    const row = challenge({ target: 3, leaders: leaders.map((leader, index) => ({ ...leader, progress: [3, 2, 1][index] ?? 0 })) });
    expect(closeToFinishing(row).map((leader) => leader.progress)).toEqual([2]);
  });

  it("finds the leaders among the club's members in their order and drops those it lacks", () => {
    const byId = new Map(["m3", "m0"].map((id) => [id, testMember(id, "2024-03-10")]));
    expect(leaderMembers(leaders, byId).map((member) => member.id)).toEqual(["m0", "m3"]);
  });

  it.each([
    [10, 20, 50],
    [20, 20, 100],
    [35, 20, 100],
    [0, 20, 0],
  ])("a progress of %i of %i fills %i %% of the bar", (progress, target, percent) => {
    expect(progressPercent(progress, target)).toBe(percent);
  });
});

describe("the messages", () => {
  it("congratulates with the title, target and prize, leaving the first name to the composer", () => {
    expect(congratulationText(challenge())).toBe(
      "🏆 Congratulations {first_name}!\nYou finished *March marathon* — 20 days of attendance.\nYour prize (A free week) is waiting at reception 🎁",
    );
    expect(congratulationText(challenge({ prize: null }))).toContain("Your prize (Gift)");
    applyLanguage("ar");
    expect(congratulationText(challenge({ prize: null }))).toBe(
      "🏆 مبروك يا {first_name}!\nخلّصت *March marathon* — 20 يوم حضور.\nجايزتك (هدية) مستنياك في الاستقبال 🎁",
    );
  });

  it("encourages with the title and prize, or the word for a prize", () => {
    expect(encouragementText(challenge())).toBe(
      "🔥 {first_name}, you're close!\nJust a few days left to finish *March marathon* and win A free week.\nDon't stop now — we're expecting you today 💪",
    );
    expect(encouragementText(challenge({ prize: "" }))).toContain("and win Prize.");
    applyLanguage("ar");
    expect(encouragementText(challenge({ prize: null }))).toContain("وتكسب الجايزة.");
  });
});

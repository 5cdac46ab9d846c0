import { describe, expect, it } from "vitest";
import { canSaveTrainer, isActiveTrainer, isSavedTrainer, newTrainer, trainerRecord } from "./trainersLogic";
import type { Trainer } from "./types";

const now = 1_765_800_000_123;

const stored: Trainer = {
  id: "TRN-1", fullName: "Karim Saad", specialty: null, phone: "01001234567", bio: null, active: 0, createdAt: 1_700_000_000_000,
};

describe("the record the editor saves", () => {
  it("sends a new trainer with only a name as empty texts, active, with a fresh id and the clock's time", () => {
    expect(trainerRecord({ ...newTrainer, fullName: "Mai" }, now)).toEqual({
      id: `TRN-${now}`, fullName: "Mai", specialty: "", phone: "", bio: "", active: 1, createdAt: now,
    });
  });

  it("keeps an edited trainer's id, time and nulls, and the edits made", () => {
    expect(trainerRecord({ ...stored, fullName: "Karim S.", active: 1 }, now)).toEqual({
      ...stored, fullName: "Karim S.", active: 1,
    });
  });

  it("tells a new trainer from a stored one by the id", () => {
    expect(isSavedTrainer({ ...newTrainer })).toBe(false);
    expect(isSavedTrainer(stored)).toBe(true);
  });
});

describe("saving", () => {
  it.each([
    ["", false],
    ["   ", true],
    ["Mai", true],
  ])("with the name %j is allowed: %s", (fullName, allowed) => {
    expect(canSaveTrainer({ ...newTrainer, fullName })).toBe(allowed);
  });
});

describe("the active chip", () => {
  it.each([
    [1, true],
    [0, false],
    [2, true],
    [undefined, true],
  ])("active %j reads active: %s", (active, expected) => {
    expect(isActiveTrainer({ active: active as number })).toBe(expected);
  });
});

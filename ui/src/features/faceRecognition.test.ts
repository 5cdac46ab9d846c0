import { describe, expect, it } from "vitest";
import {
  addShot, chooseBackend, enrolledFaces, holdOffMs, matchFace, meanDescriptor, passHoldOff, type EnrolledFace,
} from "./faceRecognition";

// A descriptor at an exact distance from the origin: the whole distance on one axis.
const at = (distance: number, axis = 0): number[] => Array.from({ length: 128 }, (_, i) => (i === axis ? distance : 0));
const face = (memberId: string, descriptor: number[]): EnrolledFace => ({ memberId, name: memberId, descriptor });
const origin = at(0);

describe("matchFace", () => {
  it.each([
    [0.479, "m-1"],
    [0.48, null],
    [0.6, null],
  ])("a face %s away is matched to %s", (distance, expected) => {
    expect(matchFace(origin, [face("m-1", at(distance))])?.face.memberId ?? null).toBe(expected);
  });

  it("takes the nearest face, and the first of equally near ones", () => {
    const faces = [face("far", at(0.3)), face("tie-a", at(0.2, 1)), face("tie-b", at(0.2, 2)), face("none", at(0.9))];
    expect(matchFace(origin, faces)).toMatchObject({ face: { memberId: "tie-a" } });
    expect(matchFace(origin, faces)?.distance).toBeCloseTo(0.2, 10);
    expect(matchFace(origin, [])).toBeNull();
  });
});

describe("enrolment shots", () => {
  it("saves the mean of each position to five decimals, halves going up", () => {
    const shots = [
      [0.123456, -0.2, 0.000025, -0.000025, 1],
      [0.123456, -0.4, 0.000025, -0.000025, 2],
      [0.123459, -0.3, 0.000025, -0.000025, 3],
    ];
    expect(meanDescriptor(shots)).toEqual([0.12346, -0.3, 0.00003, -0.00002, 2]);
  });

  it("saves from the third shot on, so a shot after a failed save saves the mean of four", () => {
    let shots: number[][] = [];
    const saves: boolean[] = [];
    for (const value of [1, 2, 3, 6]) {
      const next = addShot(shots, [value]);
      shots = next.shots as number[][];
      saves.push(next.save);
    }
    expect(saves).toEqual([false, false, true, true]);
    expect(meanDescriptor(shots)).toEqual([3]);
  });
});

describe("passHoldOff", () => {
  it("checks a member in once, holds them off for 15 s inclusive, and again after", () => {
    const holdOffs = new Map<string, number>();
    const t0 = 1_000_000;
    expect([
      passHoldOff(holdOffs, "m-1", t0),
      passHoldOff(holdOffs, "m-1", t0 + 700),
      passHoldOff(holdOffs, "m-2", t0 + 700),
      passHoldOff(holdOffs, "m-1", t0 + holdOffMs),
      passHoldOff(holdOffs, "m-1", t0 + holdOffMs + 1),
      passHoldOff(holdOffs, "m-1", t0 + holdOffMs + 2),
    ]).toEqual([true, false, true, false, true, false]);
  });
});

describe("enrolledFaces", () => {
  it("keeps the prints that read as numbers and skips the rest", () => {
    const rows = [
      { memberId: "a", name: "A", descriptor: "[0.1, -0.2]" },
      { memberId: "b", name: "B", descriptor: "not json" },
      { memberId: "c", name: "C", descriptor: '[0.1, "x"]' },
      { memberId: "d", name: "D", descriptor: '{"0": 1}' },
    ];
    expect(enrolledFaces(rows)).toEqual([{ memberId: "a", name: "A", descriptor: [0.1, -0.2] }]);
  });
});

describe("chooseBackend", () => {
  it.each([
    ["ANGLE (NVIDIA GeForce GTX 1050 Direct3D11)", "webgl"],
    ["ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", "cpu"],
    ["llvmpipe (LLVM 15.0.6, 256 bits)", "cpu"],
    [null, "cpu"],
  ])("%s → %s", (renderer, backend) => {
    expect(chooseBackend(renderer)).toBe(backend);
  });
});

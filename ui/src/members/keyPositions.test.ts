import { describe, expect, it } from "vitest";
import { followKey, layoutOf, otherReading, typingLayout, usCharacter, type KeyPress } from "./keyPositions";

const press = (key: string, code: string, over: Partial<KeyPress> = {}): KeyPress => ({
  key, code, shiftKey: false, ctrlKey: false, altKey: false, metaKey: false, capsLock: false, ...over,
});

// Keys as the Arabic layout gives them, by position.
const arabic = {
  s: press("س", "KeyS"), t: press("ف", "KeyT"), r: press("ق", "KeyR"), o: press("خ", "KeyO"), n: press("ى", "KeyN"),
  g: press("ل", "KeyG"), dash: press("-", "Minus"), p: press("ح", "KeyP"), a: press("ش", "KeyA"), one: press("1", "Digit1"),
};

const readingOf = (presses: KeyPress[]) => presses.reduce<string | null>((reading, next) => followKey(reading, next), "");

describe("the exit password read by key position", () => {
  it.each([
    ["KeyA", false, false, "a"],
    ["KeyA", true, false, "A"],
    ["KeyA", false, true, "A"],
    ["KeyA", true, true, "a"],
    ["Digit2", false, false, "2"],
    ["Digit2", true, false, "@"],
    ["Digit2", false, true, "2"],
    ["Quote", true, false, '"'],
    ["Backslash", false, false, "\\"],
    ["Numpad7", false, false, "7"],
    ["NumpadAdd", false, false, "+"],
    ["Space", true, false, " "],
    ["F5", false, false, null],
    ["IntlRo", false, false, null],
  ])("%s (Shift %s, Caps Lock %s) is %j on the US layout", (code, shift, capsLock, expected) => {
    expect(usCharacter(code, shift, capsLock)).toBe(expected);
  });

  it("reads a Latin password typed while the Arabic layout was active", () => {
    const { s, t, r, o, n, g, dash, p, a, one } = arabic;
    const keys = [s, t, r, o, n, g, dash, p, a, s, s, dash, one];
    expect(readingOf(keys)).toBe("strong-pass-1");
    expect(otherReading(keys.map((key) => key.key).join(""), readingOf(keys))).toBe("strong-pass-1");
  });

  it("follows Backspace, Shift and Enter, and a capital typed with Shift", () => {
    const { s, t, r } = arabic;
    const capitalS = press("ِ", "KeyS", { shiftKey: true });
    expect(readingOf([capitalS, t, r, press("Backspace", "Backspace"), press("Shift", "ShiftLeft"), press("Enter", "Enter")]))
      .toBe("St");
    expect(readingOf([s, press("Backspace", "Backspace"), press("Backspace", "Backspace")])).toBe("");
  });

  it.each([
    ["a caret moved", [arabic.s, press("ArrowLeft", "ArrowLeft"), arabic.t]],
    ["Delete", [arabic.s, arabic.t, press("Delete", "Delete")]],
    ["a paste", [arabic.s, press("v", "KeyV", { ctrlKey: true })]],
    ["a word rubbed out", [arabic.s, press("Backspace", "Backspace", { ctrlKey: true })]],
    ["a key with no US character", [press("ر", "IntlBackslash")]],
  ])("gives up after %s", (_what, presses) => {
    expect(readingOf(presses)).toBeNull();
  });

  it.each([
    ["the same text as typed", "secret", "secret", null],
    ["another text of the same length", "سثؤقثف", "secret", "secret"],
    ["a text of another length (something pasted)", "سثؤقثفpasted", "secret", null],
    ["no reading", "سثؤقثف", null, null],
  ])("tries %s only when it differs and matches key for key", (_what, typed, reading, expected) => {
    expect(otherReading(typed, reading)).toBe(expected);
  });

  it.each([
    ["س", "arabic"],
    ["٣", "arabic"],
    ["s", "latin"],
    ["S", "latin"],
    ["1", null],
    ["-", null],
  ])("says %j comes from the %s layout", (character, layout) => {
    expect(layoutOf(character)).toBe(layout);
  });

  it.each([
    ["", null],
    ["12-", null],
    ["سثؤ", "arabic"],
    ["abcسث1-", "arabic"],
    ["سثab2", "latin"],
  ])("names the layout of the last letter of %j: %s", (text, layout) => {
    expect(typingLayout(text)).toBe(layout);
  });
});

// A password read from the keys pressed rather than from the letters they gave. The locked kiosk
// holds the whole keyboard, the desktop's layout-switch key with it, so a manager whose password
// is in Latin letters may find the Arabic layout typing. The keys' positions, read as the US
// layout has them, give back what the manager meant to type.

// What each key gives on the US layout: without Shift, with Shift.
const usLayout: Readonly<Record<string, readonly [string, string]>> = {
  Backquote: ["`", "~"], Digit1: ["1", "!"], Digit2: ["2", "@"], Digit3: ["3", "#"], Digit4: ["4", "$"],
  Digit5: ["5", "%"], Digit6: ["6", "^"], Digit7: ["7", "&"], Digit8: ["8", "*"], Digit9: ["9", "("],
  Digit0: ["0", ")"], Minus: ["-", "_"], Equal: ["=", "+"], BracketLeft: ["[", "{"], BracketRight: ["]", "}"],
  Backslash: ["\\", "|"], Semicolon: [";", ":"], Quote: ["'", '"'], Comma: [",", "<"], Period: [".", ">"],
  Slash: ["/", "?"], Space: [" ", " "],
  NumpadDivide: ["/", "/"], NumpadMultiply: ["*", "*"], NumpadSubtract: ["-", "-"], NumpadAdd: ["+", "+"],
  NumpadDecimal: [".", "."],
};

export interface KeyPress {
  key: string;
  code: string;
  shiftKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  metaKey: boolean;
  /** Caps Lock on. */
  capsLock: boolean;
}

/** The character the key at `code` gives on the US layout, or null for a key that gives none there. */
export function usCharacter(code: string, shift: boolean, capsLock: boolean): string | null {
  const letter = /^Key([A-Z])$/.exec(code)?.[1];
  if (letter) return shift !== capsLock ? letter : letter.toLowerCase();
  const numpadDigit = /^Numpad(\d)$/.exec(code)?.[1];
  if (numpadDigit) return numpadDigit;
  const key = usLayout[code];
  return key ? key[shift ? 1 : 0] : null;
}

/** A key that writes a character into the field (not Shift, Enter, an arrow, a shortcut…). */
const writesCharacter = (press: KeyPress) => [...press.key].length === 1 && !press.ctrlKey && !press.metaKey;

/**
 * The reading by position after one more key press: the key's US character added, the last one
 * taken off by Backspace, other keys leave it. Null once it cannot be told (a key with no US
 * character, or an edit the keys alone do not show, such as Delete or a move of the caret).
 */
export function followKey(reading: string | null, press: KeyPress): string | null {
  if (reading === null) return null;
  if (press.key === "Backspace") return press.ctrlKey || press.altKey ? null : [...reading].slice(0, -1).join("");
  if (writesCharacter(press)) {
    const character = usCharacter(press.code, press.shiftKey, press.capsLock);
    return character === null ? null : reading + character;
  }
  const leavesText = ["Shift", "CapsLock", "Enter", "Tab", "Escape", "Control", "Alt", "AltGraph", "Meta", "NumLock"];
  return leavesText.includes(press.key) ? reading : null;
}

/**
 * The reading by position to try, given the field's text: only when it is one key per character
 * of the text (nothing pasted, nothing edited in the middle) and says something else.
 */
export function otherReading(typed: string, reading: string | null): string | null {
  if (reading === null || reading === typed || [...reading].length !== [...typed].length) return null;
  return reading;
}

export type TypingLayout = "arabic" | "latin";

/** Which layout gave `character`: Arabic letters and digits, or Latin letters; null for others (digits, signs). */
export function layoutOf(character: string): TypingLayout | null {
  if (/\p{Script=Arabic}/u.test(character)) return "arabic";
  if (/\p{Script=Latin}/u.test(character)) return "latin";
  return null;
}

/** The layout that typed the last letter of `text`, or null before any letter. */
export function typingLayout(text: string): TypingLayout | null {
  for (const character of [...text].reverse()) {
    const layout = layoutOf(character);
    if (layout) return layout;
  }
  return null;
}

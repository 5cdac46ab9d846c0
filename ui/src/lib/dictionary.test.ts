import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { uiDictionary } from "./dictionary";
import { applyLanguage, fillPlaceholders, translate, translateValue } from "./i18n";

const placeholders = (text: string) => [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(name) && !name.endsWith(".test.ts") ? [path] : [];
  });
}

describe("dictionary", () => {
  it("keeps the same placeholders on both sides of every row and no empty value", () => {
    for (const [arabic, english] of Object.entries(uiDictionary)) {
      expect(english, arabic).not.toBe("");
      expect(placeholders(english), arabic).toEqual(placeholders(arabic));
    }
  });

  it("has a row for every literal text a screen passes to translate", () => {
    const srcDir = join(__dirname, "..");
    const call = /\b(?:t|translate|translateCount)\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)')/g;
    const missing: string[] = [];
    for (const file of sourceFiles(srcDir)) {
      for (const match of readFileSync(file, "utf8").matchAll(call)) {
        const text = JSON.parse(`"${(match[1] ?? match[2]).replace(/"/g, '\\"').replace(/\\'/g, "'")}"`);
        if (!uiDictionary[text]) missing.push(`${file}: ${text}`);
      }
    }
    expect(missing).toEqual([]);
  });
});

describe("translate", () => {
  it("looks up English by exact text and fills placeholders in either language", () => {
    applyLanguage("en");
    expect(translate("لوحة التحكم")).toBe("Dashboard");
    expect(translate("منذ {m} دقيقة", { m: 5 })).toBe("5 min ago");
    expect(translate("منذ {m} دقيقة", { m: null })).toBe(" min ago");
    expect(translate("، ")).toBe(", ");
    expect(translate("نص مش في القاموس {x}", { x: 1 })).toBe("نص مش في القاموس 1");
    applyLanguage("ar");
    expect(translate("لوحة التحكم")).toBe("لوحة التحكم");
    expect(translate("منذ {m} دقيقة", { m: 1500 })).toBe("منذ 1500 دقيقة");
  });

  it("leaves a placeholder the parameters lack", () => {
    expect(fillPlaceholders("{a} و {b}", { a: "x" })).toBe("x و {b}");
    expect(fillPlaceholders("أهلاً يا {first_name} 👋")).toBe("أهلاً يا {first_name} 👋");
  });

  it("translates stored values only in English and only when the dictionary knows them", () => {
    applyLanguage("en");
    expect(translateValue("ج.م")).toBe("EGP");
    expect(translateValue("Rent")).toBe("Rent");
    expect(translateValue(null)).toBe("");
    applyLanguage("ar");
    expect(translateValue("ج.م")).toBe("ج.م");
  });
});

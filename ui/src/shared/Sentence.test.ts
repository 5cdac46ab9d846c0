import { isValidElement, type ReactNode } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { applyLanguage, t, type Language } from "../lib/i18n";
import { sentenceParts } from "./Sentence";

afterEach(() => applyLanguage("en"));

/** The sentence as it reads on screen, each piece a plain text here. */
function read(text: string, pieces: Record<string, string>): string {
  return sentenceParts(text, pieces)
    .map((part: ReactNode) => (isValidElement<{ children: string }>(part) ? part.props.children : String(part)))
    .join("");
}

describe("sentences with styled pieces", () => {
  it("puts each piece where the language puts it, and leaves an unknown placeholder as written", () => {
    expect(read("{a} then {b}, {a} again {c}", { a: "1", b: "2" })).toBe("1 then 2, 1 again {c}");
  });

  // Texts that were glued word by word in Arabic order; each language now has its own sentence.
  it.each<[Language, string, Record<string, string>, string]>([
    ["en", "أنجزت {done} من {total} رسالة", { done: "3", total: "9" }, "3 of 9 messages done"],
    ["ar", "أنجزت {done} من {total} رسالة", { done: "3", total: "9" }, "أنجزت 3 من 9 رسالة"],
    ["en", "بدأ {start} • المفروض دلوقتي في الأسبوع {nowWeek} من {weeks}", { start: "Mar 5, 2026", nowWeek: "1", weeks: "8" },
      "Started Mar 5, 2026 • should now be in week 1 of 8"],
    ["en", " • فاضل {remaining} تمرين", { remaining: "181" }, " • 181 exercises left"],
    ["ar", " • فاضل {remaining} تمرين", { remaining: "181" }, " • فاضل 181 تمرين"],
    ["en", "أسبوع {week}: خلص {done} والباقي {left}", { week: "2", done: "3", left: "2" }, "Week 2: 3 done, 2 left"],
    ["en", "جرّب {weight} كجم المرة دي", { weight: "42.5" }, "Try 42.5 kg this time"],
    ["en", "العضو مجمّد من {start} حتى {end} ({days} يوم)", { start: "Mar 1", end: "Mar 14", days: "14" },
      "Member frozen from Mar 1 until Mar 14 (14 days)"],
    ["en", "ترحيل المديونية القديمة ({balance}) على الاشتراك الجديد", { balance: "200 EGP" },
      "Carry the old balance (200 EGP) over to the new subscription"],
    ["en", "تم تحديد {count} عضو", { count: "2" }, "2 members selected"],
    ["en", "عرض {first}–{last} من {total}", { first: "1", last: "20", total: "27" }, "Showing 1–20 of 27"],
    ["ar", "عرض {first}–{last} من {total}", { first: "1", last: "20", total: "27" }, "عرض 1–20 من 27"],
    ["en", "اعمل {count} كود", { count: "20" }, "Create 20 codes"],
    ["en", "ابدأ الإرسال لـ {count} عضو", { count: "5" }, "Start sending to 5 members"],
    ["en", "رسائل النهارده ({count})", { count: "0" }, "Today's messages (0)"],
  ])("%s: %s", (language, arabic, pieces, shown) => {
    applyLanguage(language);
    expect(read(t(arabic), pieces)).toBe(shown);
  });
});

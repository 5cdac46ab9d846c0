import { beforeAll, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { printDocument } from "../shared/print";
import { canCreateGift, emptyGiftForm, giftCardHtml, giftRequest, giftWhatsAppText, printGiftCard } from "./giftCards";
import type { Gift } from "./types";

vi.mock("../shared/print", async (original) => ({
  ...(await original<typeof import("../shared/print")>()),
  printDocument: vi.fn(),
}));

beforeAll(() => applyLanguage("en"));

const gift = (extra: Partial<Gift> = {}): Gift => ({
  code: "GIFT-AB2C-9XYZ", packageId: "p1", packageName: "3 Months", amount: 1500, buyerName: "Omar Said",
  buyerPhone: "01011112222", recipientName: "Sara Adel", recipientPhone: "01233334444", message: null, status: "active",
  createdAt: 1, expiresAt: "2025-12-07", redeemedMemberId: null, redeemedAt: null, ...extra,
});

const brand = { clubName: "Iron Hall", logo: "data:image/png;base64,AAAA", primary: "#22c55e" };

describe("the gift note on WhatsApp", () => {
  it("greets the recipient by first name and names the buyer, package, club and code", () => {
    expect(giftWhatsAppText(gift(), "Iron Hall")).toBe(
      "🎁 Hi Sara!\n" +
        "Omar Said gifted you the 3 Months subscription at *Iron Hall*.\n" +
        "Gift code: *GIFT-AB2C-9XYZ*\n" +
        "Come present it at reception and get started 💪",
    );
  });

  it("leaves no gap where a card has no package, and is Arabic in Arabic", () => {
    applyLanguage("ar");
    try {
      expect(giftWhatsAppText(gift({ packageName: null, buyerName: "عمر", recipientName: "سارة عادل" }), "النادي")).toBe(
        "🎁 يا سارة!\nعمر مهاديك اشتراك في *النادي*.\nكود الهدية: *GIFT-AB2C-9XYZ*\nتعالى قدّمه في الاستقبال وابدأ 💪",
      );
    } finally {
      applyLanguage("en");
    }
  });
});

describe("the printed card", () => {
  it("escapes every text a person typed or the club named", () => {
    const html = giftCardHtml(
      gift({ recipientName: "<img src=x onerror=alert(1)>", buyerName: 'Tom "T" & Co', message: "<b>hi</b>", packageName: null }),
      { ...brand, clubName: "Gym <script>" },
    );
    expect(html).not.toMatch(/<img src=x|<b>hi|<script>/);
    expect(html).toContain("&lt;img src=x onerror=alert(1)&gt;");
    expect(html).toContain("From Tom &quot;T&quot; &amp; Co — Subscription");
    expect(html).toContain('"&lt;b&gt;hi&lt;/b&gt;"');
    expect(html).toContain("Gym &lt;script&gt;");
  });

  it("shows the code, the expiry and the note only when there is one", () => {
    const html = giftCardHtml(gift(), brand);
    expect(html).toContain('dir="ltr">GIFT-AB2C-9XYZ<');
    expect(html).toContain("Present this code at reception • Valid until Dec 7, 2025");
    expect(html).toContain("From Omar Said — 3 Months");
    expect(html).not.toContain("gift-note");
    expect(html).toContain('<img src="data:image/png;base64,AAAA"');
  });

  it.each([
    { primary: "#22c55e", brandCss: ":root{--brand:#22c55e;}" },
    { primary: "red;}body{display:none", brandCss: null },
  ])("is printed as 'Gift for …' and its day of sale, with the brand colour $primary only when it is a plain colour", ({ primary, brandCss }) => {
    // Sold late in the evening: named by the club's own day of sale.
    printGiftCard(gift({ createdAt: new Date(2025, 5, 10, 23, 30).getTime() }), { ...brand, primary });
    const [title, , css] = vi.mocked(printDocument).mock.lastCall ?? [];
    expect(title).toBe("Gift for Sara Adel 2025-06-10");
    if (brandCss) expect(css).toContain(brandCss);
    else expect(css).not.toContain("display:none");
  });
});

describe("selling a card", () => {
  it("sends empty optional fields as null and the amount as a number", () => {
    const form = { ...emptyGiftForm(), buyerName: "Omar", recipientName: "Sara", buyerPhone: " ", amount: "", method: "wallet" };
    expect(giftRequest(form)).toEqual({
      gift: {
        packageId: null, amount: 0, buyerName: "Omar", buyerPhone: null, recipientName: "Sara", recipientPhone: null,
        message: null,
      },
      method: "wallet",
    });
    expect(giftRequest({ ...form, packageId: "p1", amount: "1500", recipientPhone: "0123", message: "Enjoy" }).gift)
      .toMatchObject({ packageId: "p1", amount: 1500, recipientPhone: "0123", message: "Enjoy" });
  });

  it.each([
    { buyerName: "Omar", recipientName: "Sara", ok: true },
    { buyerName: "   ", recipientName: "Sara", ok: false },
    { buyerName: "Omar", recipientName: "", ok: false },
  ])("buyer '$buyerName' and recipient '$recipientName' may be sold: $ok", ({ buyerName, recipientName, ok }) => {
    expect(canCreateGift({ buyerName, recipientName })).toBe(ok);
  });
});

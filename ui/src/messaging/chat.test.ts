import { afterEach, describe, expect, it, vi } from "vitest";

const invokeCommand = vi.fn();
vi.mock("../lib/commands", () => ({ invokeCommand: (...args: unknown[]) => invokeCommand(...args) }));

const { buildChatLink, hasValidPhone, normalizePhone, openWhatsAppChat } = await import("./chat");

describe("normalizePhone", () => {
  it.each([
    ["a local number loses its 0 to the country code", "01012345678", "20", "201012345678"],
    ["written with +, the code and blanks", "+20 101 234 5678", "20", "201012345678"],
    ["written with 00 and the code", "00201012345678", "20", "201012345678"],
    ["dashes and brackets are dropped", "(010) 1234-5678", "20", "201012345678"],
    ["a number that already starts with the code is kept", "201012345678", "20", "201012345678"],
    ["ten digits without a 0 get the code in front", "1012345678", "20", "201012345678"],
    ["Arabic-Indic digits read as ASCII ones", "٠١٠١٢٣٤٥٦٧٨", "20", "201012345678"],
    ["another country's number after +", "+966 55 123", "20", "96655123"],
    ["another club's country code", "0551234567", "966", "966551234567"],
    ["an empty phone", "", "20", "20"],
    ["a phone of letters only", "call me", "20", "20"],
  ])("%s", (_case, phone, code, expected) => {
    expect(normalizePhone(phone, code)).toBe(expected);
  });

  it("takes 20 when no country code is given, and no phone as an empty one", () => {
    expect(normalizePhone("01012345678")).toBe("201012345678");
    expect(normalizePhone(null)).toBe("20");
    expect(normalizePhone(undefined)).toBe("20");
  });
});

describe("hasValidPhone", () => {
  it.each([
    ["ten digits", "0101234567", true],
    ["exactly nine digits among blanks and a plus", "+20 1 2345 67", true],
    ["eight digits with hyphens between them", "0101-23-45", false],
    ["a number only in Arabic-Indic digits", "٠١٠١٢٣٤٥٦٧٨", false],
    ["Arabic-Indic digits beside too few ASCII ones", "0101٢٣٤٥٦٧٨", false],
    ["letters only", "no phone", false],
    ["empty", "", false],
    ["absent", null, false],
  ])("%s", (_case, phone, expected) => {
    expect(hasValidPhone(phone)).toBe(expected);
  });
});

describe("buildChatLink", () => {
  it.each([
    ["app", "whatsapp://send?phone=2010&text=hi%20there"],
    ["web", "https://web.whatsapp.com/send?phone=2010&text=hi%20there"],
    ["wame", "https://wa.me/2010?text=hi%20there"],
    ["something else", "whatsapp://send?phone=2010&text=hi%20there"],
  ])("opens the %s way", (mode, expected) => {
    expect(buildChatLink("010", "hi there", { countryCode: "20", mode })).toBe(expected);
  });

  it("falls back to 20 when the club's country code is empty", () => {
    expect(buildChatLink("0555", "x", { countryCode: "", mode: "app" })).toBe("whatsapp://send?phone=20555&text=x");
  });

  it("escapes everything but the marks a URI component may hold", () => {
    const link = buildChatLink("010", "*Net*: 5 & more\n#1 _ok_ (a) 'b' ~!", { countryCode: "20", mode: "app" });
    expect(link).toBe("whatsapp://send?phone=2010&text=*Net*%3A%205%20%26%20more%0A%231%20_ok_%20(a)%20'b'%20~!");
  });

  it("writes Arabic and emoji as their UTF-8 bytes, and half an emoji as the replacement mark", () => {
    expect(buildChatLink("010", "📊 صافي", { countryCode: "20", mode: "wame" })).toBe(
      "https://wa.me/2010?text=%F0%9F%93%8A%20%D8%B5%D8%A7%D9%81%D9%8A",
    );
    expect(buildChatLink("010", "a\uD83Db", { countryCode: "20", mode: "wame" })).toBe("https://wa.me/2010?text=a%EF%BF%BDb");
  });
});

describe("openWhatsAppChat", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    invokeCommand.mockReset();
  });

  it.each([
    ["the computer's link handler takes it", () => Promise.resolve(null), 0],
    ["the back end refuses the link", () => Promise.reject(new Error("Link not allowed")), 1],
  ])("hands the link over once: %s", async (_case, answer, windowsOpened) => {
    const open = vi.fn();
    vi.stubGlobal("window", { open });
    invokeCommand.mockImplementation(answer);
    await openWhatsAppChat("01012345678", "Net 5", { countryCode: "20", mode: "app" });
    const link = "whatsapp://send?phone=201012345678&text=Net%205";
    expect(invokeCommand.mock.calls).toEqual([["open_external", { url: link }]]);
    expect(open).toHaveBeenCalledTimes(windowsOpened);
    if (windowsOpened) expect(open.mock.calls[0].slice(0, 2)).toEqual([link, "_blank"]);
  });
});

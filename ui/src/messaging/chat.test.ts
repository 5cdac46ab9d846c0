import { afterEach, describe, expect, it, vi } from "vitest";
import type { Member } from "../members/types";

const invokeCommand = vi.fn();
const toast = vi.fn();
// A refusal as the command client gives it: worded, with the back end's code.
class CommandError extends Error {
  constructor(message: string, readonly code: string) {
    super(message);
  }
}
vi.mock("../lib/commands", () => ({
  CommandError,
  invokeCommand: (...args: unknown[]) => invokeCommand(...args),
  failureText: (failure: unknown) => (failure instanceof Error ? failure.message : String(failure)),
}));
vi.mock("../shared/toast", () => ({ toast: (...args: unknown[]) => toast(...args) }));

const { buildChatLink, hasValidPhone, normalizePhone, openWhatsAppChat } = await import("./chat");
const { openChatAndLog } = await import("./chatLog");
const { openExternalLink } = await import("../shared/externalLink");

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
    toast.mockReset();
  });

  const appLink = "whatsapp://send?phone=201012345678&text=Net%205";
  const refused = () => Promise.reject(new CommandError("No program on this computer opens this kind of link", "NO_LINK_HANDLER"));
  // xdg-open's exit 4: the program for the link is there, and it failed.
  const failed = () =>
    Promise.reject(new CommandError("The program for this link failed to open it", "The program for this link failed to open it"));
  const aWindow = (): object | null => ({});
  const blocked = (): object | null => null;

  /** A page in the browser or in the desktop window, whose new windows `open` answers for. */
  function stubPage(place: "browser" | "desktop", open: (link: string) => object | null, clipboard = vi.fn(() => Promise.resolve())) {
    const opened = vi.fn(open);
    vi.stubGlobal("window", place === "desktop" ? { open: opened, __ZARVO__: { invoke: vi.fn() } } : { open: opened });
    vi.stubGlobal("navigator", { clipboard: { writeText: clipboard } });
    return { opened, clipboard };
  }

  it.each([
    ["the computer's link handler takes it, in the browser", "browser", () => Promise.resolve(null), 0],
    ["the computer's link handler takes it, in the desktop window", "desktop", () => Promise.resolve(null), 0],
    ["the handler fails in the browser: a new window instead", "browser", refused, 1],
  ] as const)("opens: %s", async (_case, place, answer, windowsOpened) => {
    const newWindow = { opener: {} as unknown };
    const { opened, clipboard } = stubPage(place, () => newWindow);
    invokeCommand.mockImplementation(answer);
    expect(await openWhatsAppChat("01012345678", "Net 5", { countryCode: "20", mode: "app" })).toBe(true);
    expect(invokeCommand.mock.calls).toEqual([["open_external", { url: appLink }]]);
    expect(opened).toHaveBeenCalledTimes(windowsOpened);
    if (windowsOpened) {
      expect(opened.mock.calls[0]).toEqual([appLink, "_blank"]);
      expect(newWindow.opener).toBeNull();
    }
    expect(toast).not.toHaveBeenCalled();
    expect(clipboard).not.toHaveBeenCalled();
  });

  it.each([
    [
      "the desktop window opens no outside link: WhatsApp's application is missing",
      "desktop", "app", aWindow, refused,
      "WhatsApp is not installed on this computer",
      "Choose WhatsApp Web in the settings, or automatic sending (Cloud API).",
    ],
    [
      "the desktop window, WhatsApp's application there and failing: its reason, never \"not installed\"",
      "desktop", "app", aWindow, failed,
      "WhatsApp could not be opened",
      "The program for this link failed to open it",
    ],
    [
      "the desktop window, WhatsApp Web: no browser",
      "desktop", "web", aWindow, refused,
      "No browser could be opened on this computer",
      "Install a browser, or choose the WhatsApp app in the settings, or automatic sending (Cloud API).",
    ],
    [
      "the browser blocked the new window",
      "browser", "wame", blocked, refused,
      "No browser could be opened on this computer",
      "Install a browser, or choose the WhatsApp app in the settings, or automatic sending (Cloud API).",
    ],
  ] as const)("does not open: %s, says so and puts the message on the clipboard", async (_case, place, mode, open, answer, title, advice) => {
    const { opened, clipboard } = stubPage(place, open);
    invokeCommand.mockImplementation(answer);
    expect(await openWhatsAppChat("01012345678", "Net 5", { countryCode: "20", mode })).toBe(false);
    expect(opened).toHaveBeenCalledTimes(place === "desktop" ? 0 : 1);
    expect(clipboard.mock.calls).toEqual([["Net 5"]]);
    expect(toast.mock.calls).toEqual([[expect.objectContaining({
      title,
      description: `${advice} The message is on the clipboard: paste it into the chat yourself.`,
      variant: "destructive",
    })]]);
  });

  it("does not claim the clipboard when it refused the text", async () => {
    stubPage("desktop", aWindow, vi.fn(() => Promise.reject(new Error("denied"))));
    invokeCommand.mockImplementation(refused);
    expect(await openWhatsAppChat("010", "Hi", { countryCode: "20", mode: "app" })).toBe(false);
    expect(toast.mock.calls[0][0].description).toBe("Choose WhatsApp Web in the settings, or automatic sending (Cloud API).");
  });

  it("words any other link with the handler's reason and puts the link itself on the clipboard", async () => {
    const { clipboard } = stubPage("desktop", aWindow);
    invokeCommand.mockImplementation(refused);
    expect(await openExternalLink("mailto:owner@club.test")).toBe(false);
    expect(clipboard.mock.calls).toEqual([["mailto:owner@club.test"]]);
    expect(toast.mock.calls[0][0]).toMatchObject({
      title: "The link could not be opened",
      description:
        "No program on this computer opens this kind of link The link is on the clipboard: open it yourself in the right program.",
    });
  });
});

describe("openChatAndLog", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    invokeCommand.mockReset();
    toast.mockReset();
  });

  const member = { id: "m-ali", fullName: "Ali Hassan", phoneNumber: "01011112222" } as Member;

  it.each([
    ["a chat that opened is logged as sent", () => Promise.resolve(null), true],
    ["a chat that did not open is not logged", () => Promise.reject(new Error("No program on this computer opens this kind of link")), false],
  ])("%s", async (_case, openAnswer, opened) => {
    vi.stubGlobal("window", { open: vi.fn(), __ZARVO__: { invoke: vi.fn() } });
    vi.stubGlobal("navigator", { clipboard: { writeText: vi.fn(() => Promise.resolve()) } });
    invokeCommand.mockImplementation((name: string) => (name === "open_external" ? openAnswer() : Promise.resolve(null)));
    const item = { member, text: "Hi Ali", templateTitle: "Welcome" };
    expect(await openChatAndLog(item, { countryCode: "20", mode: "app" })).toBe(opened);
    const logged = invokeCommand.mock.calls.filter(([name]) => name === "log_messages");
    expect(logged).toEqual(
      opened
        ? [["log_messages", { entries: [{ memberId: "m-ali", memberName: "Ali Hassan", phone: "01011112222", templateTitle: "Welcome", body: "Hi Ali" }] }]]
        : [],
    );
  });
});

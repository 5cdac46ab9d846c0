import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { absoluteImageUrl, absoluteUrl, brandColorCss, composeDocument, documentHeadHtml, escapeHtml, printDocument, printScreen } from "./print";
import { toast } from "./toast";

vi.mock("./toast", () => ({ toast: vi.fn() }));

describe("escapeHtml", () => {
  it.each([
    [null, ""],
    [undefined, ""],
    [0, "0"],
    ["Tom & Jerry <b>", "Tom &amp; Jerry &lt;b&gt;"],
    ['say "hi"', "say &quot;hi&quot;"],
    ["O'Neil", "O&#39;Neil"],
    ["محمد علي", "محمد علي"],
  ])("%j gives %j", (value, escaped) => {
    expect(escapeHtml(value)).toBe(escaped);
  });
});

describe("addresses and colours that reach a printed document", () => {
  beforeEach(() => {
    vi.stubGlobal("window", { location: { href: "http://127.0.0.1:8080/members?id=3" } });
  });
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["/logo.png", "http://127.0.0.1:8080/logo.png"],
    ["logo.png", "http://127.0.0.1:8080/logo.png"],
    ["http://127.0.0.1:8080/branding/logo.png", "http://127.0.0.1:8080/branding/logo.png"],
    ["data:image/png;base64,AAAA", "data:image/png;base64,AAAA"],
    // Anywhere else the printed document would reach out of the program: it prints without it.
    ["https://example.com/l.png", ""],
    ["http://127.0.0.1:9999/l.png", ""],
    ["//example.com/l.png", ""],
    ["file:///etc/passwd", ""],
    ["", ""],
    [null, ""],
  ])("takes the picture address %j into a printed document as %j", (address, taken) => {
    expect(absoluteImageUrl(address)).toBe(taken);
    expect(absoluteUrl).toBe(absoluteImageUrl);
  });

  it("keeps the program's own scheme, which has no origin of its own, and nothing else of that kind", () => {
    vi.stubGlobal("window", { location: { href: "zarvo://app/members" } });
    expect(absoluteImageUrl("/logo.png")).toBe("zarvo://app/logo.png");
    expect(absoluteImageUrl("other://app/logo.png")).toBe("");
    expect(absoluteImageUrl("zarvo://elsewhere/logo.png")).toBe("");
  });

  it("quotes and escapes the logo address and the title in the document's head line", () => {
    // A data address is kept as stored, so whatever it holds must be escaped.
    const html = documentHeadHtml("data:image/png;base64,x\" onerror='alert(1)'", "<script>تقرير</script>");
    expect(html).toBe(
      '<div class="head"><img src="data:image/png;base64,x&quot; onerror=&#39;alert(1)&#39;" alt="">' +
        "<h1>&lt;script&gt;تقرير&lt;/script&gt;</h1></div>",
    );
    expect(documentHeadHtml("/logo.png", "T")).toContain('<img src="http://127.0.0.1:8080/logo.png" alt="">');
    expect(documentHeadHtml("", "T")).toBe('<div class="head"><h1>T</h1></div>');
  });

  it.each([
    ["#1a2B3c", ":root{--brand:#1a2B3c;}"],
    ["#fff", ""],
    ["red", ""],
    ["#123456;} body{display:none", ""],
    ["", ""],
    [null, ""],
  ])("takes the brand colour %j into the style only as #rrggbb", (color, css) => {
    expect(brandColorCss(color)).toBe(css);
  });
});

describe("composed documents", () => {
  afterEach(() => applyLanguage("en"));

  it("lays the document out in the interface's direction and escapes its title", () => {
    applyLanguage("ar");
    const arabic = composeDocument('عقد "أحمد"', "<p>x</p>", ".extra{}", "Cairo");
    expect(arabic).toContain('<html dir="rtl" lang="ar">');
    expect(arabic).toContain("<title>عقد &quot;أحمد&quot;</title>");
    expect(arabic).toContain("font-family:Cairo;");
    expect(arabic.indexOf(".head img")).toBeLessThan(arabic.indexOf(".extra{}"));
    expect(arabic).toContain("<body><p>x</p></body>");
    // The load policy comes first in the head, ahead of anything that could fetch.
    expect(arabic).toMatch(/<head><meta http-equiv="Content-Security-Policy" content="default-src &#39;none&#39;; img-src data: /);
    applyLanguage("en");
    expect(composeDocument("t", "", "", "Tahoma, sans-serif")).toContain('<html dir="ltr" lang="en">');
  });
});

// A stand-in for the page: just enough of a document, a frame and its images for printDocument.
function fakePage(images: { complete: boolean }[]) {
  const frameImages = images.map(({ complete }) => {
    const listeners = new Map<string, () => void>();
    return {
      complete,
      listeners,
      addEventListener: (type: string, listener: () => void) => listeners.set(type, listener),
    };
  });
  const written: string[] = [];
  const print = vi.fn();
  const frame = {
    style: {},
    setAttribute: vi.fn(),
    remove: vi.fn(),
    contentDocument: { open: vi.fn(), write: (html: string) => written.push(html), close: vi.fn(), images: frameImages },
    contentWindow: { focus: vi.fn(), print },
  };
  const appended: unknown[] = [];
  vi.stubGlobal("document", {
    createElement: () => frame,
    body: { appendChild: (node: unknown) => appended.push(node) },
    documentElement: {},
    styleSheets: [],
  });
  vi.stubGlobal("getComputedStyle", () => ({ getPropertyValue: () => "" }));
  vi.stubGlobal("window", { setTimeout: globalThis.setTimeout });
  const fire = (index: number, type: string) => frameImages[index].listeners.get(type)?.();
  return { frame, print, written, appended, fire };
}

describe("printDocument", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("prints a document without images after 150 ms and removes its frame 2 s later", () => {
    const page = fakePage([]);
    printDocument("T", "<p>x</p>");
    expect(page.appended).toEqual([page.frame]);
    expect(page.written[0]).toContain("font-family:Tahoma, sans-serif;");
    vi.advanceTimersByTime(149);
    expect(page.print).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(page.print).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1_999);
    expect(page.frame.remove).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(page.frame.remove).toHaveBeenCalledTimes(1);
  });

  it("waits for every image to load or fail, then prints after 100 ms", async () => {
    const page = fakePage([{ complete: false }, { complete: false }, { complete: true }]);
    printDocument("T", "<img><img><img>");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(page.print).not.toHaveBeenCalled();
    page.fire(0, "load");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(page.print).not.toHaveBeenCalled();
    // A logo that cannot be loaded does not hold the print up.
    page.fire(1, "error");
    await vi.advanceTimersByTimeAsync(99);
    expect(page.print).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(page.print).toHaveBeenCalledTimes(1);
  });

  it("removes the frame even when printing throws", () => {
    const page = fakePage([]);
    page.print.mockImplementation(() => {
      throw new Error("no printer");
    });
    printDocument("T", "");
    expect(() => vi.advanceTimersByTime(150)).toThrow("no printer");
    vi.advanceTimersByTime(2_000);
    expect(page.frame.remove).toHaveBeenCalledTimes(1);
  });
});

// A stand-in for the desktop window: the program's print answers when the test says, and the
// page's root and body are just enough for the printing sign.
function deskPage() {
  const answers: Array<{ resolve: (value: unknown) => void; reject: (error: unknown) => void }> = [];
  const print = vi.fn(() => new Promise((resolve, reject) => answers.push({ resolve, reject })));
  const shown = new Set<{ textContent: string }>();
  vi.stubGlobal("document", {
    createElement: () => {
      const sign = { setAttribute: vi.fn(), className: "", textContent: "", remove: () => shown.delete(sign) };
      return sign;
    },
    body: { appendChild: (node: { textContent: string }) => shown.add(node) },
    documentElement: {},
    styleSheets: [],
  });
  vi.stubGlobal("getComputedStyle", () => ({ getPropertyValue: () => "", fontSize: "16px" }));
  vi.stubGlobal("window", { setTimeout: globalThis.setTimeout, location: { href: "zarvo://app/reports" }, __ZARVO_DESK__: { print } });
  const signs = () => [...shown].map((sign) => sign.textContent);
  return { print, answers, signs };
}

describe("printing in the desktop window", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    applyLanguage("en");
    vi.mocked(toast).mockClear();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("prints a screen once for a double press, as a document of its own, with a sign until its print has ended", async () => {
    const page = deskPage();
    const heading = { title: "Kestrum — Revenue report", line: "From 1 Dec to 18 Dec" };
    printScreen("Revenue report", heading, null);
    printScreen("Revenue report", heading, null);
    await vi.waitFor(() => expect(page.print).toHaveBeenCalled());
    printScreen("Revenue report", heading, null);
    printDocument("Contract", "<p>x</p>");
    await vi.advanceTimersByTimeAsync(2_000);
    expect(page.print).toHaveBeenCalledTimes(1);
    const [[job]] = page.print.mock.calls as unknown as Array<[{ title: string; html: string; landscape: boolean }]>;
    expect(job.title).toBe("Revenue report");
    expect(job.landscape).toBe(false);
    expect(job.html).toContain("<title>Revenue report</title>");
    expect(job.html).toContain("Kestrum — Revenue report");
    expect(page.signs()).toEqual(["Preparing the printout…"]);

    page.answers[0].resolve({ printed: true, file: null });
    await vi.advanceTimersByTimeAsync(0);
    expect(page.signs()).toEqual([]);
    expect(toast).not.toHaveBeenCalled();
    // Once it has ended the next print goes.
    printDocument("Contract", "<p>x</p>");
    expect(page.print).toHaveBeenCalledTimes(2);
    page.answers[1].resolve({ printed: true, file: null });
    await vi.advanceTimersByTimeAsync(0);
  });

  it.each([
    ["another print is under way in the program", (answer: { resolve: (value: unknown) => void }) => answer.resolve({ printed: false, busy: true }), []],
    ["the dialog was cancelled", (answer: { resolve: (value: unknown) => void }) => answer.resolve({ printed: false, file: null }), []],
    [
      "the print failed",
      (answer: { reject: (error: unknown) => void }) => answer.reject("The folder \u2068/home/desk/Documents\u2069 does not exist, so the file was not written."),
      [[{ variant: "destructive", title: "Couldn't print", description: "The folder \u2068/home/desk/Documents\u2069 does not exist, so the file was not written." }]],
    ],
  ] as const)("says nothing failed unless it did: %s", async (_case, answer, toasts) => {
    const page = deskPage();
    printDocument("Contract", "<p>x</p>");
    answer(page.answers[0]);
    await vi.advanceTimersByTimeAsync(0);
    expect(vi.mocked(toast).mock.calls).toEqual(toasts);
    expect(page.signs()).toEqual([]);
  });
});

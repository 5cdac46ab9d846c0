import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { absoluteImageUrl, absoluteUrl, brandColorCss, composeDocument, documentHeadHtml, escapeHtml, printDocument } from "./print";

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

  it("resolves a page address against the page and keeps data and web addresses", () => {
    expect(absoluteImageUrl("/logo.png")).toBe("http://127.0.0.1:8080/logo.png");
    expect(absoluteImageUrl("data:image/png;base64,AAAA")).toBe("data:image/png;base64,AAAA");
    expect(absoluteImageUrl("https://example.com/l.png")).toBe("https://example.com/l.png");
    expect(absoluteImageUrl("")).toBe("");
    expect(absoluteImageUrl(null)).toBe("");
    expect(absoluteUrl).toBe(absoluteImageUrl);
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

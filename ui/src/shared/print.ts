// Paper output. `printPage` prints what is on screen under the style sheet's print rules;
// `printDocument` prints a document a screen composes as HTML with its own A4 style, so nothing
// of it is shown on screen. In the desktop window the program prints (WebKit's own print of a
// frame prints the main page, and under automation it opens nothing): the page on screen, or the
// document from a view of its own. In a browser, the browser's print of the page or of a hidden
// frame.
import { deskActions, type DeskActions, type DeskPrint } from "../lib/desk";
import { getLanguage, t, textDirection } from "../lib/i18n";
import { isHexColor } from "../theme/colors";
import { layOutForPaper } from "./paperLayout";
import { toast } from "./toast";

// The program's reply is already why it failed, in one sentence of the desk's language. A print
// refused because another is under way (a print the page's own window.print() started) has not
// failed: the first goes on.
function printThroughDesk(desk: DeskActions, job: DeskPrint): Promise<void> {
  return desk.print(job).then(
    () => undefined,
    (error: unknown) => {
      toast({ variant: "destructive", title: t("تعذرت الطباعة"), description: String(error ?? "") });
    },
  );
}

let printUnderWay: Promise<void> | null = null;

// A small sign at the window's corner while a printout is made, which can take half a minute for
// a hundred pages: never on the paper itself.
function showPrinting(): () => void {
  const sign = document.createElement("div");
  sign.setAttribute("role", "status");
  sign.setAttribute("data-testid", "printing-sign");
  sign.className =
    "no-print fixed bottom-4 left-4 z-[100] rounded-md border border-border bg-background px-3 py-2 text-sm text-foreground shadow-lg";
  sign.textContent = t("بنجهّز الطباعة…");
  document.body.appendChild(sign);
  return () => sign.remove();
}

/**
 * One print at a time, from its start until the program has ended it: a second press while the
 * first is made (a double click) leaves the first alone, and the page keeps its paper layout until
 * its own print has ended.
 */
function printOnce(print: () => Promise<void>): void {
  if (printUnderWay) return;
  const hide = showPrinting();
  printUnderWay = print().finally(() => {
    hide();
    printUnderWay = null;
  });
}

/**
 * Prints the page on screen under the print rules; the print dialog opens. The title names the
 * PDF that "Print to File" proposes.
 */
export function printPage(title: string = document.title): void {
  const desk = deskActions();
  if (!desk) {
    window.print();
    return;
  }
  printOnce(() => layOutForPaper().then((undo) => printThroughDesk(desk, { title }).finally(undo)));
}

const htmlEscapes: Record<string, string> = {
  "&": "&amp;",
  "<": "&lt;",
  ">": "&gt;",
  '"': "&quot;",
  "'": "&#39;",
};

/**
 * A value as text that is safe both between tags and inside an attribute, whichever quote
 * the attribute uses. Absent values give the empty text.
 */
export function escapeHtml(value: unknown): string {
  if (value === null || value === undefined) return "";
  return String(value).replace(/[&<>"']/g, (character) => htmlEscapes[character]);
}

/**
 * An address the print frame can load: a data address as it is, and anything on the page's own
 * origin resolved against the page's address (such as "/logo.png"), because the frame has no
 * address of its own to resolve it against. An address elsewhere (a logo stored as a web
 * address) gives none: a printed document reaches nothing outside the program, and prints
 * without it.
 */
export function absoluteImageUrl(address: string | null | undefined): string {
  if (!address) return "";
  if (/^data:/i.test(address)) return address;
  try {
    const page = new URL(window.location.href);
    const resolved = new URL(address, page);
    // Compared by scheme and host: the program's own scheme has no origin of its own ("null").
    return resolved.protocol === page.protocol && resolved.host === page.host ? resolved.href : "";
  } catch {
    return "";
  }
}

export const absoluteUrl = absoluteImageUrl;

/**
 * The extra style that paints the document's `head` line in the club's colour. Only a plain
 * "#rrggbb" reaches the style sheet; anything else keeps the default colour, so a stored
 * colour can never carry style rules of its own.
 */
export function brandColorCss(color: string | null | undefined): string {
  return isHexColor(color) ? `:root{--brand:${color};}` : "";
}

/** The document's top line: the club's logo and the title, every attribute quoted. */
export function documentHeadHtml(logoAddress: string | null | undefined, title: string): string {
  const logo = absoluteImageUrl(logoAddress);
  const image = logo ? `<img src="${escapeHtml(logo)}" alt="">` : "";
  return `<div class="head">${image}<h1>${escapeHtml(title)}</h1></div>`;
}

const defaultFont = "Tahoma, sans-serif";

export function documentCss(font: string): string {
  return [
    "@page{size:A4;margin:14mm;}",
    "*{box-sizing:border-box;}",
    `body{font-family:${font};color:#0f172a;margin:0;font-size:12.5px;line-height:1.6;}`,
    "h1{font-size:22px;margin:0;}",
    "h2{font-size:15px;margin:18px 0 8px;border-bottom:2px solid #e2e8f0;padding-bottom:4px;}",
    "table{width:100%;border-collapse:collapse;}",
    "th,td{padding:6px 8px;border-bottom:1px solid #e2e8f0;text-align:start;}",
    "th{background:#f8fafc;font-weight:600;}",
    ".muted{color:#64748b;}",
    ".num{font-variant-numeric:tabular-nums;unicode-bidi:isolate;}",
    ".grid{display:grid;grid-template-columns:repeat(4,1fr);gap:8px;}",
    ".stat{border:1px solid #e2e8f0;border-radius:10px;padding:10px;}",
    ".stat b,.stat strong{display:block;font-size:18px;}",
    ".head{display:flex;align-items:center;gap:14px;border-bottom:3px solid var(--brand,#f5b82e);padding-bottom:12px;}",
    ".head img{width:56px;height:56px;object-fit:contain;}",
  ].join("\n");
}

// What a printed document may fetch: its own pictures and fonts (data:) and the page's own
// resources, nothing elsewhere. The desktop program puts its own policy ahead of this one.
function documentPolicy(): string {
  const own = typeof window !== "undefined" && window.location ? `${window.location.protocol}//${window.location.host}` : "";
  return `default-src 'none'; img-src data: ${own}; font-src data: ${own}; style-src 'unsafe-inline' ${own}`;
}

/** The whole text written into the print frame. */
export function composeDocument(title: string, bodyHtml: string, extraCss: string, font: string): string {
  return (
    "<!doctype html>" +
    `<html dir="${textDirection()}" lang="${getLanguage()}">` +
    `<head><meta http-equiv="Content-Security-Policy" content="${escapeHtml(documentPolicy())}">` +
    `<meta charset="utf-8"><title>${escapeHtml(title)}</title>` +
    `<style>${documentCss(font)}\n${extraCss}</style></head>` +
    `<body>${bodyHtml}</body></html>`
  );
}

const printDelayWithoutImages = 150;
const printDelayAfterImages = 100;
const frameLifetimeAfterPrint = 2_000;

function whenImagesSettled(images: HTMLImageElement[]): Promise<void> {
  // A picture that fails to load must not hold up the print.
  const settled = images.map((image) =>
    image.complete
      ? Promise.resolve()
      : new Promise<void>((resolve) => {
          image.addEventListener("load", () => resolve(), { once: true });
          image.addEventListener("error", () => resolve(), { once: true });
        }),
  );
  return Promise.all(settled).then(() => undefined);
}

/** Prints a composed document; returns at once, printing follows once its images are in. */
export function printDocument(title: string, bodyHtml: string, extraCss = ""): void {
  const font = getComputedStyle(document.documentElement).getPropertyValue("--app-font").trim() || defaultFont;
  const desk = deskActions();
  if (desk) {
    // The program waits for the document's pictures itself.
    printOnce(() => printThroughDesk(desk, { title, html: composeDocument(title, bodyHtml, extraCss, font) }));
    return;
  }
  const frame = document.createElement("iframe");
  frame.setAttribute("aria-hidden", "true");
  Object.assign(frame.style, { position: "fixed", right: "0", bottom: "0", width: "0", height: "0", border: "0" });
  document.body.appendChild(frame);

  const frameDocument = frame.contentDocument;
  const frameWindow = frame.contentWindow;
  if (!frameDocument || !frameWindow) {
    frame.remove();
    return;
  }
  frameDocument.open();
  frameDocument.write(composeDocument(title, bodyHtml, extraCss, font));
  frameDocument.close();

  const print = () => {
    try {
      frameWindow.focus();
      frameWindow.print();
    } finally {
      // Cancelling the dialog ends the print the same way, so the frame goes either way.
      window.setTimeout(() => frame.remove(), frameLifetimeAfterPrint);
    }
  };
  const images = Array.from(frameDocument.images);
  if (images.length === 0) {
    window.setTimeout(print, printDelayWithoutImages);
    return;
  }
  void whenImagesSettled(images).then(() => window.setTimeout(print, printDelayAfterImages));
}

// Paper output. `printScreen` prints what a screen shows (a report, a count) as a document of
// its own, composed from what the screen showed at the press and laid out on sheets here;
// `printDocument` prints a document a screen composes as HTML with its own A4 style. Nothing of
// either is shown on screen, and the desk may go on with its work meanwhile: what is printed is
// what was asked for. In the desktop window the program prints the document from a view of its
// own; in a browser, the browser prints it from a hidden frame.
import { deskActions, type DeskActions, type DeskPrint } from "../lib/desk";
import { getLanguage, t, textDirection } from "../lib/i18n";
import { isHexColor } from "../theme/colors";
import { escapeHtml } from "./html";
import { readPaper, type PaperBlock } from "./paperBlocks";
import { composeSheets, type PaperHeading, type PaperTexts } from "./paperSheets";
import { toast } from "./toast";

export { escapeHtml };

// The program's reply is already why it failed, in one sentence of the desk's language. A print
// refused because another is under way (a print the page's own window.print() started) has not
// failed: the first goes on.
function printThroughDesk(desk: DeskActions, job: DeskPrint): Promise<void> {
  return desk.print(job).then(() => undefined, printFailed);
}

function printFailed(error: unknown): void {
  const description = error instanceof Error ? error.message : String(error ?? "");
  toast({ variant: "destructive", title: t("تعذرت الطباعة"), description });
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
 * first is made (a double click) leaves the first alone.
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

// A whole document: its title (the PDF's), its load policy and its one style block.
function documentHtml(title: string, bodyHtml: string, css: string): string {
  return (
    "<!doctype html>" +
    `<html dir="${textDirection()}" lang="${getLanguage()}">` +
    `<head><meta http-equiv="Content-Security-Policy" content="${escapeHtml(documentPolicy())}">` +
    `<meta charset="utf-8"><title>${escapeHtml(title)}</title>` +
    `<style>${css}</style></head>` +
    `<body>${bodyHtml}</body></html>`
  );
}

/** The whole text written into the print frame. */
export function composeDocument(title: string, bodyHtml: string, extraCss: string, font: string): string {
  return documentHtml(title, bodyHtml, `${documentCss(font)}\n${extraCss}`);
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

const pageFont = () => getComputedStyle(document.documentElement).getPropertyValue("--app-font").trim() || defaultFont;

const unquoted = (family: string) => family.trim().replace(/^["']|["']$/g, "").toLowerCase();

/**
 * The page's own faces of the families in `font` (the interface font), as style text: a printed
 * document sets its type in them rather than in whatever the computer has. Their addresses are
 * the program's own, which a printed document may load.
 */
export function fontFacesOf(font: string): string {
  const families = new Set(font.split(",").map(unquoted));
  const faces: string[] = [];
  const collect = (rules: CSSRuleList) => {
    for (const rule of Array.from(rules)) {
      if (rule instanceof CSSFontFaceRule) {
        if (families.has(unquoted(rule.style.getPropertyValue("font-family")))) faces.push(rule.cssText);
      } else if ("cssRules" in rule) {
        collect((rule as CSSGroupingRule).cssRules);
      }
    }
  };
  for (const sheet of Array.from(document.styleSheets)) {
    try {
      collect(sheet.cssRules);
    } catch {
      // A sheet of another origin cannot be read; the page has none.
    }
  }
  return faces.join("\n");
}

/** Prints a composed document; returns at once, printing follows once its images are in. */
export function printDocument(title: string, bodyHtml: string, extraCss = ""): void {
  const html = composeDocument(title, bodyHtml, extraCss, pageFont());
  const desk = deskActions();
  // The program waits for the document's pictures itself.
  if (desk) printOnce(() => printThroughDesk(desk, { title, html }));
  else printInFrame(html);
}

const paperTexts: PaperTexts = {
  page: (page, pages) => t("صفحة {page} من {pages}", { page: String(page), pages: String(pages) }),
  leftOff: (columns) => t("الورق مايساعش الأعمدة دي فماتطبعتش: {columns}", { columns: columns.join(getLanguage() === "ar" ? "، " : ", ") }),
  cut: (shown, total) => t("اتطبع أول {shown} صف من {total} — ملف الإكسل فيه الصفوف كلها.", { shown, total }),
};

/**
 * Prints what a screen's printed area (`area`) shows, under `heading`, as a document named
 * `title`. What the screen shows is read at once, at the press; the desk may go on meanwhile.
 */
export function printScreen(title: string, heading: PaperHeading, area: Element | null): void {
  if (printUnderWay) return;
  let blocks: PaperBlock[];
  try {
    blocks = area ? readPaper(area) : [];
  } catch (failure) {
    printFailed(failure);
    return;
  }
  printSheets(title, heading, blocks);
}

/**
 * Prints `blocks` (figures, tables, charts) under `heading` as a document named `title`, laid
 * out on sheets a share at a time and printed once it is whole. A failure on the way prints
 * nothing and says why.
 */
export function printSheets(title: string, heading: PaperHeading, blocks: readonly PaperBlock[]): void {
  const font = pageFont();
  const rtl = textDirection() === "rtl";
  const desk = deskActions();
  const shown = { ...heading, logo: heading.logo ? absoluteImageUrl(heading.logo) : undefined };
  printOnce(async () => {
    try {
      const sheets = await composeSheets(shown, blocks, { font, fontFaces: fontFacesOf(font), rtl, texts: paperTexts });
      const html = documentHtml(title, sheets.body, sheets.css);
      if (desk) await printThroughDesk(desk, { title, html, landscape: sheets.landscape });
      else printInFrame(html);
    } catch (failure) {
      printFailed(failure);
    }
  });
}

// In a browser: the browser's own print of a hidden frame holding the document.
function printInFrame(html: string): void {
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
  frameDocument.write(html);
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

// What leaves the desktop window, in Arabic and English. Paper: every printout the screens make,
// printed by the real program straight into PDF files (ZARVO_PRINT_TO_PDF), then read back: A4
// portrait, no page darker than a printout, and every figure and word the screen shows for it
// whole on the paper (a cell cut at the page's edge loses its end). Links: a WhatsApp chat on a
// computer with no program for it (the system's link handler exits 3) says what to do and is not
// logged as sent. Files: an export says the file's name and folder, and opens that folder.
// Composed documents, each from its screen's own button: the member contract (signed with the
// mouse, and printed again when stored) with its signature on the paper, the personal program
// from the member's profile, the program tracker, the plan generator of the workouts page and
// the gift card (when sold, and again from the list). A double click on Print prints once, with
// no failure, and the reports' tabs propose names of their own; a document that names addresses
// outside (pictures, style sheets, a refresh) is printed without fetching any of them. A screen's
// printout (the reports' tabs, the cashbox count, the staff attendance, the payouts) is the
// document the page lays out on sheets: each sheet one printed page, every page of a table under
// its heading row, a section's heading with its first rows, the subscriptions' every column on
// landscape paper; it holds no type under 7 pt (measured against a 7 pt document the program
// prints), wastes no blank sheet, prints every subscription's start date, shows nothing of a
// notice still on screen when printed, and is the report asked for when the desk goes to another
// screen right after pressing Print. A check with nothing to compare fails.
//
//     node scripts/desktop/leaving-the-window.mjs <zarvo> [--keep <folder>]
//         [--only receipt,cashbox,reports,leave,notice,monthly,staff,payouts,contract,program,tracker,plan,gift,outside,links,files]
//         [--club-db <file> --session <token>]
//
// Run by scripts/test-desktop-layout.sh, which gives it a virtual display, a home of its own and
// ZARVO_DEVSERVER, on a small club it makes. With --club-db (make bench, on the club-scale file),
// on a copy of that file signed in with --session; the members export then notes its longest page
// task. With --keep, the PDFs are left in that folder to be looked at.
import { execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { localDateText, stopServers } from "../../ui/e2e/harness.mjs";
import { smallClub } from "../../ui/e2e/layout-sweep-support.mjs";
import { startDriver, startProgram, sweepChecks } from "./webdriver.mjs";

const [binary, ...options] = process.argv.slice(2);
const onlyAt = options.indexOf("--only");
const only = onlyAt >= 0 ? options[onlyAt + 1].split(",") : null;
const keepAt = options.indexOf("--keep");
const keep = keepAt >= 0 ? options[keepAt + 1] : null;
const optionValue = (name) => (options.includes(name) ? options[options.indexOf(name) + 1] : null);
const clubDb = optionValue("--club-db");
const clubSession = optionValue("--session");
if (!binary) {
  console.error("usage: leaving-the-window.mjs <zarvo> [--keep <folder>] [--only <parts>]");
  process.exit(2);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const { check, fail, failures } = sweepChecks();

// ---- The PDF, read back ----

const tool = (name, ...args) => execFileSync(name, args, { encoding: "latin1", maxBuffer: 64 << 20, timeout: 60_000 });

// Arabic comes out of the PDF in its presentation forms and with direction marks: both are
// folded away, and every run of white space is one space, so that a cell wrapped on paper still
// reads as on screen.
export const plainText = (text) =>
  text.normalize("NFKC").replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, "").replace(/\s+/g, " ").trim();

/** Mean lightness (0–255) of each page, drawn small in grey. */
function pageLightness(file, pages) {
  const folder = mkdtempSync(join(tmpdir(), "zarvo-paper-"));
  try {
    execFileSync("pdftoppm", ["-gray", "-r", "24", file, join(folder, "page")], { timeout: 60_000 });
    return readdirSync(folder).sort().slice(0, pages).map((name) => {
      const bytes = readFileSync(join(folder, name));
      // A binary PGM: "P5", width, height, the largest value, then one byte a pixel.
      let at = 0;
      const fields = [];
      while (fields.length < 4) {
        while (/\s/.test(String.fromCharCode(bytes[at]))) at++;
        let field = "";
        while (!/\s/.test(String.fromCharCode(bytes[at]))) field += String.fromCharCode(bytes[at++]);
        fields.push(field);
      }
      const pixels = bytes.subarray(at + 1);
      let sum = 0;
      for (const value of pixels) sum += value;
      return Math.round(sum / pixels.length);
    });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// A text of Latin words is found as it is. Arabic, and the figures beside it, come out of the PDF in visual runs, its
// brackets turned and its spaces beside digits dropped: of such a text each figure is found, whole.
// A count of sets and repetitions ("4×8") is one figure: read the other way round it means another count.
const figures = (text) => (text.match(/[-−+]?\d[\d,.:%/×-]*/g) ?? []).map((figure) => figure.replace(/^[−+]/, "-").replace(/[.,:/×-]$/, ""));
// A cell's text wrapped on paper, or small type read back with a space inside a word ("M ale"),
// is still whole: Latin texts are compared without their spaces, and a word wrapped at its
// hyphen comes back without it ("Abdel-" and "Rahman" as "AbdelRahman").
const spaceless = (text) => text.replace(/\s+/g, "");
function onPaper(paper, text) {
  if (/[A-Za-z]/.test(text) && /^[\x20-\x7e×•—–]+$/.test(text)) {
    const wrappable = spaceless(text).replace(/[.*+?^${}()|[\]\\]/g, "\\$&").replace(/(?<=[A-Za-z])-(?=[A-Za-z])/g, "-?");
    return new RegExp(wrappable).test(spaceless(paper));
  }
  const found = new Set(figures(paper.replace(/[()]/g, " ")));
  // A range ("150-200 جم") comes out of those runs either way round.
  const turned = (figure) => figure.replace(/^(\d[\d,.]*)-(\d[\d,.]*)$/, "$2-$1");
  return figures(text.replace(/[()]/g, " ")).every((figure) => found.has(figure) || found.has(figure.replace(/^-/, "")) || found.has(turned(figure)));
}

/** The pictures drawn into a PDF, each as "width×height" of its own pixels. */
function pictureSizes(file) {
  return tool("pdfimages", "-list", file).split("\n").slice(2)
    .map((line) => line.trim().split(/\s+/))
    .filter((fields) => fields[2] === "image")
    .map((fields) => `${fields[3]}×${fields[4]}`);
}

function readPdf(file) {
  const info = tool("pdfinfo", file);
  const pages = Number(/Pages:\s+(\d+)/.exec(info)?.[1] ?? 0);
  const size = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info);
  const text = execFileSync("pdftotext", ["-enc", "UTF-8", file, "-"], { encoding: "utf8", maxBuffer: 64 << 20, timeout: 60_000 });
  return {
    pages, width: Number(size?.[1]), height: Number(size?.[2]), text: plainText(text), lightness: pageLightness(file, pages),
    pictures: pictureSizes(file),
  };
}

// ---- Printing through the screens ----

let pdfFolder;
const pdfsNow = () => new Set(readdirSync(pdfFolder));

/** Runs `print` (a click on a screen) and waits for the one new PDF it writes. */
async function printed(program, name, print) {
  const before = pdfsNow();
  const started = Date.now();
  const asked = Date.now();
  await print();
  for (;;) {
    const added = [...pdfsNow()].filter((file) => !before.has(file) && file.endsWith(".pdf"));
    if (added.length) {
      const file = join(pdfFolder, added[0]);
      // Written whole once pdfinfo reads it.
      try {
        tool("pdfinfo", file);
        if (keep) copyFileSync(file, join(keep, `${name}.pdf`));
        console.log(`note: ${name} printed in ${Date.now() - started} ms`);
        return { file: added[0], ...readPdf(file) };
      } catch {
        // still being written
      }
    }
    if (Date.now() - asked > 60_000) throw new Error(`${name}: no PDF was written within a minute`);
    await sleep(200);
  }
}

/**
 * A printout's checks: A4 (portrait unless `landscape`), light pages, each expected text on the
 * paper, whole; a printout with nothing to compare fails.
 */
function checkPaper(name, paper, expected, { onePage = false, landscape = false } = {}) {
  const [width, height] = landscape ? [842, 595] : [595, 842];
  const a4 = Math.abs(paper.width - width) < 2 && Math.abs(paper.height - height) < 2;
  check(a4 && paper.pages >= 1, `${name}: ${paper.pages} A4 ${landscape ? "landscape" : "portrait"} page(s) (${paper.width} × ${paper.height} pt)`);
  if (onePage) check(paper.pages === 1, `${name}: on one page`);
  const dark = paper.lightness.map((value, page) => [value, page + 1]).filter(([value]) => value < 200);
  check(dark.length === 0, `${name}: every page as light as a printout (${paper.lightness.join(", ")})`,
        dark.map(([value, page]) => `page ${page}: ${value}`));
  const wanted = [...new Set(expected.map(plainText).filter(Boolean))];
  const missing = wanted.filter((text) => !onPaper(paper.text, text));
  check(wanted.length > 0 && missing.length === 0, `${name}: the ${wanted.length} texts the screen shows for it are on the paper, whole`,
        [...missing.slice(0, 12).map((text) => `missing: "${text}"`), ...(missing.length ? [`paper: ${paper.text.slice(0, 1500)}`] : [])]);
}

/**
 * In the page: the texts of an area as the screen shows them, to be found on paper. Each leaf's
 * text with a digit in it (every figure and amount), each Latin leaf, and the chart's labels;
 * nothing of what printing leaves out.
 */
function screenTexts(selector) {
  const texts = [];
  for (const area of document.querySelectorAll(selector)) {
    // Left out by printing, or not in view on screen: hidden, or scrolled out of its box either way.
    const printed = (element) => {
      if (element.closest(".no-print, aside, .app-topbar") || element.getClientRects().length === 0) return false;
      const rect = element.getBoundingClientRect();
      for (let box = element.parentElement; box && box !== area.parentElement; box = box.parentElement) {
        const style = getComputedStyle(box);
        // A text the screen itself shows cut (an ellipsis) is not asked of the paper whole.
        if (style.textOverflow === "ellipsis" && box.scrollWidth > box.clientWidth + 1) return false;
        const seen = box.getBoundingClientRect();
        if (style.overflowY !== "visible" && box.scrollHeight > box.clientHeight && (rect.bottom <= seen.top || rect.top >= seen.bottom)) {
          return false;
        }
      }
      return true;
    };
    for (const element of area.querySelectorAll("*")) {
      if (element.children.length > 0 || !printed(element)) continue;
      if (element.scrollWidth > element.clientWidth + 1 && getComputedStyle(element).textOverflow === "ellipsis") continue;
      if (element.closest("svg") && !["text", "tspan"].includes(element.tagName.toLowerCase())) continue;
      const text = (element.textContent ?? "").trim();
      if (!text || text.length > 80) continue;
      if (/\d/.test(text) || /^[\x20-\x7e]+$/.test(text)) texts.push(text);
    }
  }
  return texts;
}

async function openScreen(program, path, lang, ready, what) {
  await program.run(`window.zarvoOldPage = true; location.assign(arguments[0]); return true;`, [`${path}${path.includes("?") ? "&" : "?"}lang=${lang}`]);
  await program.waitFor(`return !window.zarvoOldPage && document.documentElement.lang === arguments[0] && (${ready})`, what, 60_000, [lang]);
}

/** Clicks (or double-clicks) the button whose text is `name` within `scope` (a selector), or fails naming it. */
async function press(program, scope, name, { double = false } = {}) {
  const found = await program.run(`const button = [...document.querySelectorAll(arguments[0] + " button, " + arguments[0] + " [role=menuitem]")]
      .find((element) => element.textContent.trim() === arguments[1] && element.getClientRects().length > 0);
    if (!button) return false;
    document.querySelectorAll("[data-paper-press]").forEach((element) => element.removeAttribute("data-paper-press"));
    button.setAttribute("data-paper-press", ""); return true;`, [scope, name]);
  if (!found) throw new Error(`no "${name}" button in ${scope}`);
  await (double ? program.doubleClick("[data-paper-press]") : program.click("[data-paper-press]"));
}

/** Waits until the page has shown the same thing for a moment (the figures are in). */
async function settled(program, selector) {
  let last = "";
  for (let same = 0, attempt = 0; same < 4 && attempt < 200; attempt++) {
    const now = await program.run(`return [...document.querySelectorAll(arguments[0])].map((area) => area.innerText).join("\\n")`, [selector]);
    same = now === last ? same + 1 : 0;
    last = now;
    await sleep(150);
  }
}

/** Picks `option` (the start of its text) from the list that the field `trigger` opens. */
async function choose(program, trigger, option) {
  await program.click(trigger);
  await program.waitFor(`const found = [...document.querySelectorAll("[role=option]")].find((item) => item.textContent.trim().startsWith(arguments[0]));
      if (!found) return false;
      document.querySelectorAll("[data-paper-option]").forEach((item) => item.removeAttribute("data-paper-option"));
      found.setAttribute("data-paper-option", ""); return true;`, `the choice "${option}"`, 10_000, [option]);
  await program.click("[data-paper-option]");
  // The list gives the focus back to its field once it has closed: only then may the next field be typed into.
  await program.waitFor(`return !document.querySelector("[role=listbox]") && document.activeElement === document.querySelector(arguments[0])`,
                        `the list of "${option}" closed`, 10_000, [trigger]);
}

const words = {
  en: {
    print: "Print", printFailed: "Couldn't print", period: "Period count", sale: "Complete sale", receipt: "Print receipt", more: "More", monthly: "Monthly report (PDF)",
    contract: "Subscription contract & signature", saveContract: "Save contract", newSignature: "New signature", printPdf: "Print / PDF",
    signedOn: "Signed on ", plan: "Workout & nutrition plan", generator: "Personal program generator", or: "or", track: "Track",
    gifts: "Gift subscriptions", newGift: "New gift card", makeGift: "Create and print the card",
  },
  ar: {
    print: "طباعة", printFailed: "تعذرت الطباعة", period: "جرد فترة", sale: "إتمام البيع", receipt: "طباعة الإيصال", more: "المزيد", monthly: "تقرير الشهر (PDF)",
    contract: "عقد الاشتراك والتوقيع", saveContract: "حفظ العقد", newSignature: "توقيع جديد", printPdf: "طباعة / PDF",
    signedOn: "اتوقّع في ", plan: "برنامج تمرين وتغذية", generator: "مولّد البرامج الشخصية", or: "أو", track: "متابعة",
    gifts: "اشتراكات الهدايا", newGift: "كارت هدية جديد", makeGift: "اعمل الكارت واطبعه",
  },
};

/**
 * In the page: keeps the texts of `selector` at the moment the page hands its print to the
 * program (laid out for the paper by then), in `window.__paperTexts`.
 */
function noteTextsAtPrint(readTexts, selector) {
  const channel = window.webkit.messageHandlers.zarvoDesk;
  if (!channel.__zarvoPaper) {
    const post = channel.postMessage.bind(channel);
    channel.postMessage = (message) => {
      window.__paperTexts = channel.__zarvoPaper.read();
      return post(message);
    };
  }
  channel.__zarvoPaper = { read: () => readTexts(selector) };
  window.__paperTexts = null;
}

/** Prints a screen whose print button is `button` in `scope`; checks the paper against the screen. */
async function printScreen(program, name, what, scope, button, pressing = {}) {
  await program.run(`(${noteTextsAtPrint.toString()})(${screenTexts.toString()}, arguments[0]); return true;`, [".print-area"]);
  await program.run(`(${notePrintedDocument.toString()})(); return true;`);
  await program.run(watchTasksScript);
  const paper = await printed(program, name, () => press(program, scope, button, pressing));
  // The document is laid out and printed away from the page: how long the page stood still meanwhile.
  const stall = await program.run(`clearInterval(window.__longestTask.timer); return Math.round(window.__longestTask.ms)`);
  console.log(`note: ${name}: ${paper.pages} page(s), the page's longest stall while printing ${stall} ms`);
  const expected = await program.run("return window.__paperTexts");
  const document = await printedDocument(program, name);
  checkPaper(what, paper, expected ?? [], { landscape: document?.landscape });
  checkSheets(what, paper, document);
  await checkReadablePaper(program, what, paper);
  return { ...paper, document };
}

/**
 * In the page: the document the page hands the program to print, as the program gets it, in
 * `window.__printedDocument` (read by printedDocument once it is printed).
 */
function notePrintedDocument() {
  const channel = window.webkit.messageHandlers.zarvoDesk;
  if (!channel.__zarvoDocument) {
    const post = channel.postMessage.bind(channel);
    channel.postMessage = (message) => {
      const asked = JSON.parse(message);
      if (asked.action === "print" && typeof asked.html === "string") {
        window.__printedDocument = { html: asked.html, landscape: asked.landscape === true };
      }
      return post(message);
    };
    channel.__zarvoDocument = true;
  }
  window.__printedDocument = null;
}

// At most this many of a document's texts are compared with its paper: a year's table has tens of
// thousands, and WebDriver hands back a large reply slowly.
const documentTextsCompared = 400;

/**
 * What the page handed the program, read back in the test: its sheets, orientation and tables
 * (each with its parts, headings and the start dates of a subscriptions list), and a spread of its
 * texts; with --keep, its HTML beside the PDF, read a slice at a time.
 */
async function printedDocument(program, name) {
  const document = await program.run(`const handed = window.__printedDocument;
    if (!handed) return null;
    const printed = new DOMParser().parseFromString(handed.html, "text/html");
    const text = (element) => element.textContent.replace(/\\s+/g, " ").trim();
    const tables = new Map();
    for (const part of printed.querySelectorAll(".part table")) {
      const headings = [...part.querySelectorAll("thead th")].map(text);
      if (!headings.length) continue;
      const key = headings.join("|");
      const table = tables.get(key) ?? { blocks: 0, headings: headings.filter(Boolean), rows: 0, starts: null };
      const from = headings.findIndex((heading) => heading === "From" || heading === "من");
      table.blocks++;
      for (const row of part.querySelectorAll("tbody tr")) {
        table.rows++;
        if (from >= 0) (table.starts ??= []).push(text(row.cells[from]));
      }
      tables.set(key, table);
    }
    const cells = [...printed.querySelectorAll("td, th, h1, h2, .fl, .fv")].map(text).filter(Boolean);
    const step = Math.max(1, Math.ceil(cells.length / arguments[0]));
    return {
      sheets: printed.querySelectorAll(".sheet").length, landscape: handed.landscape, htmlLength: handed.html.length,
      cells: cells.filter((_, index) => index % step === 0), tables: [...tables.values()],
    };`, [documentTextsCompared]);
  if (keep && document) {
    let html = "";
    for (let at = 0; at < document.htmlLength; at += 1 << 18) {
      html += await program.run("return window.__printedDocument.html.slice(arguments[0], arguments[0] + (1 << 18))", [at]);
    }
    writeFileSync(join(keep, `${name}.html`), html);
  }
  await program.run("window.__printedDocument = null; return true;");
  return document;
}

/**
 * The page laid the document out on sheets of A4: each sheet is one printed page (a sheet that
 * ran over onto another would print a part without its heading row), and each continued part of
 * a table starts with its heading row.
 */
function checkSheets(what, paper, document) {
  check(!!document, `${what}: the page handed the program a document of its own`);
  if (!document) return;
  check(paper.pages === document.sheets, `${what}: each of the ${document.sheets} sheet(s) laid out is one printed page (${paper.pages})`);
  checkContinuedHeadings(what, join(pdfFolder, paper.file), document.tables);
}

// In the page: every notice shown from now on, and whether the printing sign was seen.
const watchPrintNotices = `const seen = (window.__printNotices = { toasts: [], sign: false });
  new MutationObserver(() => {
    for (const toast of document.querySelectorAll("li.toast")) if (!seen.toasts.includes(toast.innerText)) seen.toasts.push(toast.innerText);
    if (document.querySelector("[data-testid=printing-sign]")) seen.sign = true;
  }).observe(document.body, { childList: true, subtree: true, characterData: true });
  return true;`;

/**
 * A double click on Print: one printout, whole, while the screen says it is printing, and no
 * failure; nothing else is printed after it.
 */
async function doublePressedPrint(program, lang, name, what) {
  await program.run(watchPrintNotices);
  const paper = await printScreen(program, name, what, "main", words[lang].print, { double: true });
  await program.waitFor(`return !document.querySelector("[data-testid=printing-sign]")`, "the printing sign gone");
  const before = pdfsNow().size;
  await sleep(1_500);
  const { toasts, sign } = await program.run("return window.__printNotices");
  check(pdfsNow().size === before, `${what}: a double click on Print prints once`);
  check(!toasts.some((text) => text.includes(words[lang].printFailed)), `${what}: a double click shows no failure`, toasts);
  check(sign, `${what}: the screen says it is printing meanwhile`);
  return paper;
}

async function cashboxCount(program, lang) {
  await openScreen(program, "/cashbox", lang, `!!document.querySelector('[role=tab]')`, "the cashbox");
  await press(program, "main", words[lang].period);
  await program.waitFor(`return !!document.querySelector('[data-testid=daily-table]')`, "the period count's daily table");
  await settled(program, ".print-area");
  const what = `the cashbox period count in ${lang}`;
  const paper = await printScreen(program, `cashbox-period-${lang}`, what, "main", words[lang].print);
  checkSectionsWithRows(what, paper, lang === "ar" ? "كل الحركات المالية" : "All financial transactions");
}

/** A section's heading is on the sheet of its first rows, never on one apart. */
function checkSectionsWithRows(what, paper, heading) {
  const unspaced = (text) => plainText(text).replace(/ /g, "");
  const pages = execFileSync("pdftotext", ["-enc", "UTF-8", join(pdfFolder, paper.file), "-"], { encoding: "utf8", maxBuffer: 64 << 20, timeout: 60_000 })
    .split("\f").map(unspaced);
  const key = unspaced(heading);
  const at = pages.findIndex((page) => page.includes(key));
  const after = at >= 0 ? pages[at].slice(pages[at].indexOf(key) + key.length) : "";
  check(at >= 0 && after.length > 40, `${what}: "${heading}" stands on the sheet of its first rows (page ${at + 1})`,
        [`after it on that page: "${after.slice(0, 120)}"`]);
}

async function reports(program, lang) {
  await openScreen(program, "/reports", lang, `!!document.querySelector('[data-testid=report-tabs] [role=tab]')`, "the reports");
  const tabs = await program.run(`return [...document.querySelectorAll('[data-testid=report-tabs] [role=tab]')].map((tab) => tab.textContent.trim())`);
  const files = [];
  for (const [index, name] of tabs.entries()) {
    await program.run(`document.querySelectorAll("[data-paper-tab]").forEach((tab) => tab.removeAttribute("data-paper-tab"));
                       document.querySelectorAll('[data-testid=report-tabs] [role=tab]')[arguments[0]].setAttribute("data-paper-tab", ""); return true;`, [index]);
    await program.click("[data-paper-tab]");
    await program.waitFor(`return document.querySelector("[data-paper-tab]")?.getAttribute("aria-selected") === "true"`, `the tab ${name}`);
    await settled(program, ".print-area");
    const what = `the reports' ${name} tab in ${lang}`;
    // The first tab's Print is double-clicked, as a desk in a hurry does.
    const paper = index === 0
      ? await doublePressedPrint(program, lang, `reports-${index}-${lang}`, what)
      : await printScreen(program, `reports-${index}-${lang}`, what, "main", words[lang].print);
    files.push(paper.file);
    const subscriptions = await program.run(`return !!document.querySelector("[data-testid=subs-table]")`);
    if (subscriptions) {
      checkStartDates(what, paper, paper.document?.tables ?? []);
      // Every column of the screen's list is on paper: the job turns to landscape for them.
      const shown = await program.run(`return [...document.querySelectorAll("[data-testid=subs-table] [role=columnheader]")].map((cell) => cell.textContent.trim())`);
      const detail = paper.document?.tables.find((table) => table.headings.length >= shown.length - 1) ?? { headings: [] };
      const missing = shown.filter((heading) => heading && !detail.headings.includes(heading));
      check(paper.document?.landscape && missing.length === 0, `${what}: every column of the list is on landscape paper (${shown.length})`,
            missing.map((heading) => `left off: ${heading}`));
    }
  }
  // Each tab's printout is named by its tab and period: none takes another's name (with " (2)").
  const stems = files.map((file) => file.replace(/( \(\d+\))?\.pdf$/, ""));
  check(new Set(stems).size === files.length, `the reports' tabs in ${lang} propose names of their own`, files);
}

/**
 * The desk goes on to the point of sale right after pressing Print on the subscriptions report:
 * the PDF holds the report asked for, whole, and nothing of the point of sale; no failure is told
 * and the printing sign goes once it is written.
 */
async function leaveWhilePrinting(program, lang) {
  await openScreen(program, "/reports", lang, `!!document.querySelector('[data-testid=report-tabs] [role=tab]')`, "the reports");
  await program.run(`document.querySelectorAll('[data-testid=report-tabs] [role=tab]')[1].setAttribute("data-paper-tab", ""); return true;`);
  await program.click("[data-paper-tab]");
  await program.waitFor(`return !!document.querySelector("[data-testid=subs-table]")`, "the subscriptions tab");
  await settled(program, ".print-area");
  const expected = await program.call(screenTexts, ".print-area");
  await program.run(watchPrintNotices);
  const what = `the subscriptions report left for the point of sale at once in ${lang}`;
  const paper = await printed(program, `left-while-printing-${lang}`, async () => {
    await press(program, "main", words[lang].print);
    await program.click('aside a[data-page="pos"]');
  });
  const written = Date.now();
  await program.waitFor(`return !!document.querySelector('[data-testid=pos-tile]')`, "the point of sale");
  await program.waitFor(`return !document.querySelector("[data-testid=printing-sign]")`, "the printing sign gone");
  console.log(`note: ${what}: the printing sign gone ${Date.now() - written} ms after the PDF was there`);
  checkPaper(what, paper, expected, { landscape: true });
  const leaked = [words[lang].sale].filter((text) => paper.text.includes(text));
  check(leaked.length === 0, `${what}: nothing of the point of sale is on the paper`, leaked);
  const { toasts } = await program.run("return window.__printNotices");
  check(!toasts.some((text) => text.includes(words[lang].printFailed)), `${what}: no failure is told`, toasts);
}

async function receipt(program, lang) {
  await openScreen(program, "/pos", lang, `!!document.querySelector('[data-testid=pos-tile]')`, "the point of sale");
  await program.click("[data-testid=pos-tile]");
  await program.waitFor(`return document.querySelectorAll('[data-testid=pos-cart-line]').length === 1`, "a line in the cart");
  await press(program, "main", words[lang].sale);
  await program.waitFor(`return !!document.querySelector('[data-testid=pos-receipt-body]')`, "the receipt");
  const expected = await program.run(`return document.querySelector('[data-testid=pos-receipt-body]').innerText.split("\\n")`);
  const paper = await printed(program, `receipt-${lang}`, () => press(program, "[data-testid=pos-receipt]", words[lang].receipt));
  checkPaper(`the receipt in ${lang}`, paper, expected, { onePage: true });
  await program.run(`document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })); return true;`);
}

/** Opens the member's profile and its "More" menu, where `item` stands. */
async function profileMenu(program, lang, member, item) {
  await openScreen(program, `/members?member=${member.id}`, lang, `!!document.querySelector('[data-testid=member-profile] h2, [data-testid=member-profile] h1')`,
                   "the member's profile");
  await press(program, "[data-testid=member-profile]", words[lang].more);
  await program.waitFor(`return [...document.querySelectorAll('[role=menuitem]')].some((item) => item.textContent.trim() === arguments[0])`,
                        "the profile's menu", 10_000, [item]);
}

async function monthlyReport(program, lang, member) {
  await profileMenu(program, lang, member, words[lang].monthly);
  const paper = await printed(program, `monthly-report-${lang}`, () => press(program, "body", words[lang].monthly));
  checkPaper(`the monthly report of ${member.fullName} in ${lang}`, paper, [member.fullName]);
}

// ---- Type a person can read, no sheet wasted, nothing laid over the page ----

/** Each word of a PDF with its page and the height of its box, in pt. */
function wordBoxes(file) {
  const html = execFileSync("pdftotext", ["-bbox", "-enc", "UTF-8", file, "-"], { encoding: "utf8", maxBuffer: 256 << 20, timeout: 60_000 });
  const words = [];
  let page = 0;
  for (const [, pageTag, yMin, yMax, text] of html.matchAll(/(<page )|<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)<\/word>/g)) {
    if (pageTag) page++;
    else words.push({ page, height: Number(yMax) - Number(yMin), text });
  }
  return { pages: page, words };
}

// A word's box is as tall as its font's ascent and descent, which differ between the interface
// font's Arabic, its Latin and figures, and the symbols that come from another font.
const wordKind = (text) => (/[\u0600-\u06ff\ufb50-\ufdff\ufe70-\ufeff]/.test(text) ? "arabic" : /[\p{L}\p{N}]/u.test(text) ? "latin" : "symbol");

const sevenPointWords = "Member Renew 2026-12-18 11,956,315 EGP — الإجمالي تجديد ج.م • − — % ✓ ✗";
let sevenPointBoxes = null;

/**
 * How tall the box of a 7 pt word of each kind comes back from WebKit's PDF: a document of
 * words at exactly 7 pt, in the interface font, plain and bold, printed through the program.
 */
async function sevenPointHeights(program) {
  if (sevenPointBoxes) return sevenPointBoxes;
  // The page's own fonts, at addresses the document's view can load.
  const { font, faces } = await program.run(`return {
      font: getComputedStyle(document.documentElement).getPropertyValue("--app-font"),
      faces: [...document.styleSheets].flatMap((sheet) => [...sheet.cssRules]).filter((rule) => rule instanceof CSSFontFaceRule)
        .map((rule) => rule.cssText.replace(/url\\("?([^")]+)"?\\)/g, (_, address) => 'url("' + new URL(address, location.href).href + '")')).join("\\n"),
    }`);
  const line = (weight) => `<p style="font-weight:${weight}">${sevenPointWords}</p>`;
  const html = `<!doctype html><html><head><meta charset="utf-8">
    <style>${faces} @page{size:A4;margin:12mm} p{font-family:${font};font-size:7pt;margin:0 0 4pt}</style></head>
    <body>${line(400)}${line(500)}${line(700)}</body></html>`;
  const paper = await printed(program, "seven-points", () =>
    program.run(`window.__ZARVO_DESK__.print({ title: "seven-points", html: arguments[0] }); return true;`, [html]));
  const least = {};
  for (const { height, text } of wordBoxes(join(pdfFolder, paper.file)).words) {
    const kind = wordKind(text);
    least[kind] = Math.min(least[kind] ?? Infinity, height);
  }
  console.log(`note: a 7 pt word's box in WebKit's PDF: ${Object.entries(least).map(([kind, h]) => `${kind} ${h.toFixed(2)} pt`).join(", ")}`);
  sevenPointBoxes = least;
  return least;
}

/** No word under 7 pt, and no page without a word or any ink. */
async function checkReadablePaper(program, what, paper) {
  const least = await sevenPointHeights(program);
  const { pages, words } = wordBoxes(join(pdfFolder, paper.file));
  // A hundredth of a point is what pdftotext rounds.
  const small = words.filter(({ height, text }) => height < (least[wordKind(text)] ?? 0) - 0.01);
  const smallest = words.reduce((found, word) => (found && found.height <= word.height ? found : word), null);
  console.log(`note: ${what}: ${pages} page(s), its smallest word "${smallest?.text}" ${smallest?.height.toFixed(2)} pt tall`);
  check(small.length === 0, `${what}: no type under 7 pt`,
        small.slice(0, 8).map(({ page, height, text }) => `page ${page}: "${text}" ${height.toFixed(2)} pt`));
  const inked = new Set(words.map(({ page }) => page));
  const blank = Array.from({ length: pages }, (_, i) => i + 1).filter((page) => !inked.has(page) && paper.lightness[page - 1] >= 255);
  check(blank.length === 0, `${what}: no blank sheet`, blank.map((page) => `page ${page} is blank`));
}

/**
 * Each continued page of a table holds its heading row: at least as many pages as the table has
 * parts hold each of its headings, and no sheet between its first and its last lacks them.
 */
function checkContinuedHeadings(what, file, tables) {
  // Read without spaces: pdftotext breaks some Arabic words in two ("التار يخ").
  const unspaced = (text) => plainText(text).replace(/ /g, "");
  const pages = execFileSync("pdftotext", ["-enc", "UTF-8", file, "-"], { encoding: "utf8", maxBuffer: 64 << 20, timeout: 60_000 })
    .split("\f").map(unspaced);
  for (const { blocks, headings } of tables) {
    const headed = pages.map((page, index) => (headings.every((heading) => page.includes(unspaced(heading))) ? index + 1 : 0)).filter(Boolean);
    check(headed.length >= blocks, `${what}: each of the ${blocks} page(s) of a table starts with its heading row`,
          [`${headed.length} page(s) hold each of "${headings.join(" | ")}"`]);
    const first = headed[0] ?? 0;
    const gaps = headed.length ? Array.from({ length: headed.at(-1) - first + 1 }, (_, i) => first + i).filter((page) => !headed.includes(page)) : [];
    check(gaps.length === 0, `${what}: no page of a table runs over onto a sheet without its heading row`,
          gaps.slice(0, 8).map((page) => `page ${page}`));
  }
}

/** Every printed row's start date is on the paper whole: each date as often as the rows have it. */
function checkStartDates(what, paper, tables) {
  const dates = tables.find((table) => table.starts)?.starts ?? [];
  check(dates.length > 0, `${what}: the subscriptions' start dates are printed (${dates.length} rows)`);
  const onPaperCount = new Map();
  for (const figure of figures(paper.text)) onPaperCount.set(figure, (onPaperCount.get(figure) ?? 0) + 1);
  const wanted = new Map();
  for (const date of dates) wanted.set(date, (wanted.get(date) ?? 0) + 1);
  const short = [...wanted].filter(([date, count]) => (onPaperCount.get(date) ?? 0) < count);
  check(short.length === 0, `${what}: every row's start date is whole on the paper`,
        short.slice(0, 8).map(([date, count]) => `"${date}": ${count} rows, ${onPaperCount.get(date) ?? 0} on paper`));
}

/**
 * Printed right after an export: the notice that names the saved file is still on screen, and
 * none of its words reach the paper.
 */
async function printAfterExport(program, lang) {
  await openScreen(program, "/reports", lang, `!!document.querySelector('[data-testid=report-tabs] [role=tab]')`, "the reports");
  await settled(program, ".print-area");
  await press(program, "main", lang === "ar" ? "إكسل" : "Excel");
  const notice = await program.waitFor(`return document.querySelector('[data-testid=file-saved-text]')?.innerText ?? false`,
                                       "the notice naming the saved file", 60_000);
  const paper = await printScreen(program, `reports-after-export-${lang}`, `the reports printed after an export in ${lang}`, "main", words[lang].print);
  // The file's extension and its folder are Latin in both languages, and only the notice says them.
  const still = await program.run(`return !!document.querySelector('[data-testid=file-saved-text]')`);
  const leaked = ["xlsx", "Downloads", linkWords[lang].openFolder].filter((text) => onPaper(paper.text, text) && /[A-Za-z]/.test(text));
  check(still && leaked.length === 0, `${lang}: the notice "${notice.trim()}" on screen${still ? "" : " (gone by the print)"} is not on the paper`,
        leaked.map((text) => `on paper: "${text}"`));
}

// ---- Links and files ----

/**
 * The system's link handler of a computer with no WhatsApp program: every link and folder it is
 * given is written down, and a WhatsApp chat is refused as xdg-open refuses it ("no method
 * available", exit 3).
 */
function fakeLinkHandler(folder) {
  const handed = join(folder, "handed.txt");
  const handler = join(folder, "xdg-open");
  writeFileSync(handler, `#!/bin/sh\nprintf '%s\\n' "$1" >>"${handed}"\ncase "$1" in whatsapp:*) exit 3 ;; esac\nexit 0\n`);
  chmodSync(handler, 0o755);
  return () => (existsSync(handed) ? readFileSync(handed, "utf8").split("\n").filter(Boolean) : []);
}

const linkWords = {
  en: { message: "WhatsApp message", notInstalled: "WhatsApp is not installed on this computer", opened: "WhatsApp opened",
        saved: /^Saved “(.+)” in (.+)$/, openFolder: "Open folder" },
  ar: { message: "رسالة واتساب", notInstalled: "واتساب مش متثبت على الجهاز ده", opened: "تم فتح واتساب",
        saved: /^اتحفظ «(.+)» في (.+)$/, openFolder: "افتح الفولدر" },
};

const toastsScript = `return [...document.querySelectorAll("li.toast")].map((toast) => toast.innerText)`;

async function chatWithNoHandler(program, lang, token, handed) {
  await openScreen(program, "/members", lang, `!!document.querySelector('[data-testid=member-row]')`, "the members list");
  const member = await program.run(`const row = document.querySelector('[data-testid=member-row]');
      row.querySelector('button[aria-label="' + arguments[0] + '"]').setAttribute("data-chat", ""); return row.innerText.trim().split(/\\s*\\n\\s*/)[0];`,
      [linkWords[lang].message]);
  await program.click("[data-chat]");
  await program.waitFor(`return !!document.querySelector('[data-testid=composer-text]')`, "the message composer");
  await program.run(`const box = document.querySelector('[data-testid=composer-text]');
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(box, "Hello {first_name}");
      box.dispatchEvent(new Event("input", { bubbles: true })); return true;`);
  const before = (await program.runAsync(`return window.__ZARVO__.invoke("get_message_logs", { token: arguments[0], limit: 500 })`, [token])).length;
  const asked = Date.now();
  await program.click("[data-testid=composer-open]");
  const said = await program.waitFor(`const shown = (${toastsScript.replace(/^return /, "")}).find((text) => text.includes(arguments[0]));
      return shown ?? false;`, "the notice that WhatsApp is not installed", 10_000, [linkWords[lang].notInstalled]);
  const within = Date.now() - asked;
  const toasts = await program.run(toastsScript);
  const logs = await program.runAsync(`return window.__ZARVO__.invoke("get_message_logs", { token: arguments[0], limit: 500 })`, [token]);
  check(handed().some((link) => link.startsWith("whatsapp://")), `${lang}: the chat was handed to the system's link handler`);
  // How soon the notice comes is reported, not held to: a busy machine is slower.
  check(!toasts.some((text) => text.includes(linkWords[lang].opened)),
        `${lang}: a chat with no program for it says so (in ${within} ms), never "opened": ${JSON.stringify(said)}`);
  check(logs.length === before, `${lang}: the chat that did not open is not logged as sent (${member})`);
  await program.run(`document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })); return true;`);
}

// In the page: the longest gap between ticks of a 10 ms interval, a task that long held the page.
const watchTasksScript = `const watch = (window.__longestTask = { ms: 0 });
  let last = performance.now();
  watch.timer = setInterval(() => { const at = performance.now(); watch.ms = Math.max(watch.ms, at - last - 10); last = at; }, 10);
  return true;`;

async function membersExport(program, lang, handed) {
  await openScreen(program, "/members", lang, `!!document.querySelector('[data-testid=member-row]')`, "the members list");
  // A club's list comes in pages: the button is pressed once it can be, nothing over it.
  await program.waitFor(`const button = [...document.querySelectorAll("main button")].find((element) => element.textContent.trim() === "Excel");
      if (!button || button.disabled) return false;
      const box = button.getBoundingClientRect();
      return button.contains(document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2));`,
                        "the members export's button", 60_000);
  await program.run(watchTasksScript);
  const asked = Date.now();
  await press(program, "main", "Excel");
  // The message closes by itself after a few seconds: it is held open from the moment it is seen,
  // as a pointer resting on it holds it, so that a busy machine cannot close it under the test.
  const said = await program.waitFor(`const text = document.querySelector('[data-testid=file-saved-text]');
      if (!text) return false;
      text.closest("li")?.dispatchEvent(new PointerEvent("pointermove", { bubbles: true }));
      return text.innerText;`, "the message naming the saved file", 120_000);
  const longest = await program.run(`clearInterval(window.__longestTask.timer); return Math.round(window.__longestTask.ms)`);
  console.log(`note: members export in ${lang}: saved in ${Date.now() - asked} ms, the page's longest task ${longest} ms`);
  const [, name, folder] = linkWords[lang].saved.exec(said.trim()) ?? [];
  check(!!name && existsSync(join(folder ?? "", name ?? "")) && folder === join(process.env.HOME, "Downloads"),
        `${lang}: the members export names its file and folder ("${said.trim()}")`);
  // The message slides in, over or under the notices before it: it is pressed once it stands
  // still, whole in the window and on top.
  await program.waitFor(`const button = document.querySelector("[data-testid=file-saved-open-folder]");
      const toast = button?.closest("li");
      if (!button || !toast || toast.getAnimations({ subtree: true }).some((running) => running.playState === "running")) return false;
      const box = button.getBoundingClientRect();
      const inWindow = box.width > 0 && box.left >= 0 && box.right <= innerWidth && box.top >= 0 && box.bottom <= innerHeight;
      return inWindow && button.contains(document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2));`,
                        "the message's button to stand still", 30_000);
  await program.click("[data-testid=file-saved-open-folder]");
  for (let attempt = 0; attempt < 100 && !handed().includes(folder); attempt++) await sleep(100);
  check(handed().includes(folder), `${lang}: "${linkWords[lang].openFolder}" hands the folder to the system`);
}

/**
 * A document of sheets printed from a screen's button: its sheets against its pages, the heading
 * row on every page of a table, lightness, and `expected` with every text of its own rows on the
 * paper.
 */
async function documentFrom(program, lang, { path, ready, scope, button, name, what, expected }) {
  await openScreen(program, path, lang, ready, what);
  await settled(program, scope);
  await program.run(`(${notePrintedDocument.toString()})(); return true;`);
  const paper = await printed(program, `${name}-${lang}`, () => press(program, scope, button));
  const document = await printedDocument(program, `${name}-${lang}`);
  checkPaper(`the ${what} in ${lang}`, paper, [...expected, ...(document?.cells ?? [])], { landscape: document?.landscape });
  checkSheets(`the ${what} in ${lang}`, paper, document);
}

const staffAttendance = (program, lang) =>
  documentFrom(program, lang, {
    path: "/users", ready: `!!document.querySelector('[data-testid=staff-attendance] button')`, scope: "[data-testid=staff-attendance]",
    button: words[lang].print, name: "staff-attendance", what: "staff attendance", expected: lang === "en" ? ["Staff attendance"] : [],
  });

const trainerPayouts = (program, lang) =>
  documentFrom(program, lang, {
    path: "/trainers", ready: `!!document.querySelector('main h1, main h2')`, scope: "main",
    button: lang === "ar" ? "كشف المستحقات" : "Payout statement", name: "trainer-payouts", what: "trainer payouts",
    expected: lang === "en" ? ["Trainer payout statement"] : [],
  });

/** A copy of a club's file in a folder of its own, to be opened there and signed in with `token`. */
function copyOfClub(file, token) {
  if (!token) throw new Error("--club-db needs --session <token>");
  const dir = mkdtempSync(join(tmpdir(), "zarvo-club-"));
  copyFileSync(file, join(dir, "zarvo.db"));
  return { dir, token };
}

// ---- Composed documents of the member, the programs and the gifts ----

/** A command of the program, run from the page as the screens run it. */
const command = (program, name, args) => program.runAsync("return window.__ZARVO__.invoke(arguments[0], arguments[1])", [name, args]);

const contractTerms = "1. {name} trains on the {package} plan until {end_date}.\n2. Fees paid are not refunded; a freeze is asked for at the desk.";

// A member's program as the trainer keeps it: two days, a planned weight, notes and cardio, meals and tips.
const trackedProgram = (memberId) => ({
  id: null, memberId, title: "Strength block", goal: "muscle_gain", level: "intermediate", weeks: 4, startDate: localDateText(-3),
  isTemplate: false, notes: "Mind the left knee on squats",
  data: JSON.stringify({
    days: [
      { day: "Saturday", title: "Push", exercises: [
        { name: "Bench press", sets: "4×8", rest: "90 s", weight: 60, notes: "Pause at the chest" },
        { name: "Overhead press", sets: "3×10", rest: "60 s", weight: 35, notes: "" },
      ] },
      { day: "Tuesday", title: "Pull", cardio: "20 min bike", exercises: [
        { name: "Barbell row", sets: "4×10", rest: "60 s", weight: 50, notes: "" },
        { name: "Pull-ups", sets: "3×6", rest: "90 s", weight: null, notes: "" },
      ] },
    ],
    meals: [{ title: "Breakfast", time: "8:00", options: ["Eggs and oats", "Greek yoghurt"] }],
    macros: { calories: 2600, protein: 170, carbs: 300, fat: 80, water: 3 },
    tips: ["Sleep eight hours"],
  }),
});

async function openContract(program, lang, member) {
  await profileMenu(program, lang, member, words[lang].contract);
  await press(program, "body", words[lang].contract);
  await program.waitFor(`return !!document.querySelector('[data-testid=contract-dialog] [data-testid=contract-terms]')`, "the contract's terms");
}

// In the page: the contract as the dialog shows it, and the size of its signature's picture
// (the stored one, or the pad's drawing).
const contractOnScreen = `const dialog = document.querySelector("[data-testid=contract-dialog]");
  const stored = dialog.querySelector("[data-testid=contract-signature]");
  const pad = dialog.querySelector("[data-testid=signature-pad]");
  return {
    terms: dialog.querySelector("[data-testid=contract-terms]").innerText.split("\\n"),
    subtitle: dialog.querySelector("[data-testid=contract-subtitle]").innerText.trim(),
    signature: stored ? stored.naturalWidth + "×" + stored.naturalHeight : pad.width + "×" + pad.height,
  };`;

function checkContract(what, paper, shown, expected) {
  checkPaper(what, paper, expected);
  check(paper.pictures.includes(shown.signature), `${what}: the signature (${shown.signature}) is on the paper`,
        [`pictures: ${paper.pictures.join(", ") || "none"}`]);
}

/**
 * The member signs with the mouse and "Save contract" prints at once; opened again, the stored
 * contract prints from its own button, with when it was signed.
 */
async function memberContract(program, lang, member) {
  const heading = lang === "en" ? ["Subscription contract"] : [];
  await openContract(program, lang, member);
  // A contract signed before is shown first: the member signs anew over it.
  if (await program.run(`return !!document.querySelector("[data-testid=contract-signature]")`)) {
    await press(program, "[data-testid=contract-dialog]", words[lang].newSignature);
  }
  await program.waitFor(`return !!document.querySelector("[data-testid=signature-pad]")`, "the signature pad");
  await program.draw("[data-testid=signature-pad]", [[-150, 10], [-100, -30], [-50, 30], [0, -30], [50, 30], [100, -30], [150, 10]]);
  await program.waitFor(`return [...document.querySelectorAll("[data-testid=contract-dialog] button")]
      .some((button) => button.textContent.trim() === arguments[0] && !button.disabled)`, "the save button of a signed contract", 10_000,
                        [words[lang].saveContract]);
  const signing = await program.run(contractOnScreen);
  const signed = await printed(program, `contract-signed-${lang}`, () => press(program, "[data-testid=contract-dialog]", words[lang].saveContract));
  checkContract(`the contract of ${member.fullName} signed in ${lang}`, signed, signing, [member.fullName, ...heading, ...signing.terms]);

  await openContract(program, lang, member);
  await program.waitFor(`const signature = document.querySelector("[data-testid=contract-signature]");
      return !!signature && signature.complete && signature.naturalWidth > 0`, "the stored signature");
  const stored = await program.run(contractOnScreen);
  const again = await printed(program, `contract-${lang}`, () => press(program, "[data-testid=contract-dialog]", words[lang].printPdf));
  checkContract(`the stored contract of ${member.fullName} in ${lang}`, again, stored,
                [member.fullName, ...heading, ...stored.terms, stored.subtitle.replace(words[lang].signedOn, "")]);
}

/**
 * In the page: what the plan generator shows of the plan, to be found on paper: the name, the
 * figures, each day with its exercises and cardio, and each meal with its options (one text on
 * screen, joined by "or"). The water is not printed.
 */
function planOnScreen(or) {
  const plan = document.querySelector("[data-testid=plan-generator]");
  const texts = (selector) => [...plan.querySelectorAll(selector)].map((element) => element.innerText.trim()).filter(Boolean);
  return [
    plan.querySelector("#plan-name").value,
    ...texts("[data-testid=plan-calories], [data-testid=plan-protein], [data-testid=plan-carbs], [data-testid=plan-fat]"),
    ...texts("[data-testid=plan-body-line] b").slice(0, 2),
    ...texts("[data-testid=plan-day] > div:first-child, [data-testid=plan-day] li > span, [data-testid=plan-day] > ul + div"),
    ...texts("[data-testid=plan-meals] > div > div:first-child"),
    ...texts("[data-testid=plan-meals] > div > div:last-child").flatMap((options) => options.split(new RegExp(`\\s*•\\s*${or}\\s*•\\s*`))),
  ];
}

async function printPlanShown(program, lang, name, what) {
  await program.waitFor(`return document.querySelectorAll("[data-testid=plan-generator] [data-testid=plan-day]").length > 0`, "the plan's days");
  await settled(program, "[data-testid=plan-generator]");
  const expected = await program.call(planOnScreen, words[lang].or);
  const paper = await printed(program, `${name}-${lang}`, () => press(program, "[data-testid=plan-generator]", words[lang].printPdf));
  checkPaper(`the ${what} in ${lang}`, paper, expected);
}

/** The personal program of the member's profile ("More"), printed from the generator it opens. */
async function personalProgram(program, lang, member) {
  await profileMenu(program, lang, member, words[lang].plan);
  await press(program, "body", words[lang].plan);
  await printPlanShown(program, lang, "personal-program", `personal program of ${member.fullName}`);
}

/** The workouts page's plan generator, for someone who is not a member yet: the desk types the name. */
async function planGenerator(program, lang) {
  await openScreen(program, "/workouts", lang, `!!document.querySelector("main h1, main h2")`, "the workouts page");
  await press(program, "main", words[lang].generator);
  await program.waitFor(`return !!document.querySelector("#plan-name")`, "the plan generator");
  await program.type("#plan-name", "Yara Mostafa");
  await printPlanShown(program, lang, "plan-generator", "plan generator's program for Yara Mostafa");
}

/** The tracker of the member's program, a tick of this week in it, printed from its own button. */
async function programTracker(program, lang) {
  await openScreen(program, "/workouts", lang, `!!document.querySelector("[data-testid=program-card]")`, "the members' programs");
  await press(program, "[data-testid=program-card]", words[lang].track);
  await program.waitFor(`return !!document.querySelector("[data-testid=program-tracker] [data-testid=tracker-exercise] [role=checkbox]")`,
                        "the program tracker");
  // The first exercise done this week, unless it was ticked in the other language's round.
  if (await program.run(`return document.querySelector("[data-testid=tracker-exercise] [role=checkbox]").getAttribute("aria-checked") !== "true"`)) {
    await program.click("[data-testid=tracker-exercise] [role=checkbox]");
    await program.waitFor(`return document.querySelector("[data-testid=tracker-exercise] [role=checkbox]").getAttribute("aria-checked") === "true"`,
                          "the exercise ticked");
  }
  await settled(program, "[data-testid=program-tracker]");
  const shown = await program.run(`const tracker = document.querySelector("[data-testid=program-tracker]");
      const texts = (selector) => [...tracker.querySelectorAll(selector)].map((element) => element.innerText.trim()).filter(Boolean);
      return {
        ticks: tracker.querySelectorAll("[data-testid=tracker-exercise] [role=checkbox][aria-checked=true]").length,
        texts: [...texts("h2 bdi, [data-testid=tracker-day] h3, [data-testid=tracker-exercise] bdi, [data-testid=tracker-day] > div.border-t:not([data-testid]) bdi"),
                ...texts("[data-testid=tracker-schedule] .num").slice(0, 1), ...texts(".whitespace-pre-wrap")],
      };`);
  const paper = await printed(program, `program-tracker-${lang}`, () => press(program, "[data-testid=program-tracker]", words[lang].print));
  checkPaper(`the program tracker in ${lang}`, paper, shown.texts);
  const ticked = paper.text.match(/✔/g)?.length ?? 0;
  check(ticked === shown.ticks, `the program tracker in ${lang}: the ${shown.ticks} exercise(s) ticked this week are ticked on paper (${ticked})`);
}

const giftNames = {
  en: { buyer: "Tarek Nabil", recipient: "Mona Adel", message: "Happy birthday, Mona!" },
  ar: { buyer: "Tarek Nabil", recipient: "Laila Samir", message: "كل سنة وإنتي طيبة — عيد ميلادك الـ 25" },
};

/** A gift card sold at the desk prints at once; printed again from the list, it is the same card. */
async function giftCard(program, lang) {
  const names = giftNames[lang];
  await openScreen(program, "/packages", lang, `!!document.querySelector("main h1, main h2")`, "the packages");
  await press(program, "main", words[lang].gifts);
  await program.waitFor(`return !!document.querySelector("[data-testid=gift-cards] button")`, "the gift subscriptions");
  await press(program, "[data-testid=gift-cards]", words[lang].newGift);
  await program.waitFor(`return !!document.querySelector("[data-testid=gift-form]")`, "the gift form");
  await choose(program, "[data-testid=gift-form] [role=combobox]", "Quarterly");
  await program.type("#gift-buyerName", names.buyer);
  await program.type("#gift-recipientName", names.recipient);
  await program.type("#gift-message", names.message);
  const sold = await printed(program, `gift-card-${lang}`, () => press(program, "[data-testid=gift-form]", words[lang].makeGift));
  // The list the dialog returns to shows the new card's code and how long it is valid.
  const row = await program.waitFor(`const row = [...document.querySelectorAll("[data-testid=gift-row]")].find((row) => row.innerText.includes(arguments[0]));
      if (!row) return false;
      row.setAttribute("data-paper-gift", "");
      return [...row.querySelectorAll(".truncate, .truncate + div, [data-testid=gift-code], .chip-success")].map((element) => element.innerText.trim());`,
                                    "the new card in the list", 10_000, [names.recipient]);
  const expected = [...row, names.buyer, "Quarterly", names.message];
  checkPaper(`the gift card for ${names.recipient} sold in ${lang}`, sold, expected);
  const again = await printed(program, `gift-card-again-${lang}`, () => press(program, "[data-paper-gift]", words[lang].print));
  checkPaper(`the gift card for ${names.recipient} printed again from the list in ${lang}`, again, expected);
}

// ---- A printed document that names addresses outside ----

/** A listener on the loopback that counts every request made to it and answers each with a page of its own. */
async function loopbackListener() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.writeHead(200, { "Content-Type": "text/html" });
    response.end("<!doctype html><body><h1>The listener's own page</h1></body>");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = `http://127.0.0.1:${server.address().port}`;
  return { address, requests, close: () => new Promise((resolve) => server.close(resolve)) };
}

/** A document handed to the program's print as it is, naming the listener in every way a document can fetch or leave. */
const outsideDocument = (address) => `<!doctype html><html><head><title>Outside</title>
  <meta http-equiv="refresh" content="0;url=${address}/refresh">
  <link rel="stylesheet" href="${address}/sheet.css">
  <style>@import url("${address}/import.css"); body { background: url("${address}/background.png"); }</style>
  </head><body><h1>Only this document reaches the paper</h1>
  <img src="${address}/logo.png" alt="">
  <svg width="20" height="20"><image href="${address}/picture.png" width="20" height="20"/></svg>
  <iframe src="${address}/frame"></iframe>
  </body></html>`;

/**
 * The program's print of a composed document loads only the document: not one request reaches
 * the listener, the refresh does not replace it, and the PDF holds it. A second print asked while
 * it is made is told the first is still under way, and prints nothing.
 */
async function outsideReferences(program, lang) {
  const listener = await loopbackListener();
  try {
    let replies;
    const paper = await printed(program, `outside-references-${lang}`, async () => {
      replies = await program.runAsync(`const desk = window.__ZARVO_DESK__;
        const first = desk.print({ title: "outside references", html: arguments[0] });
        const second = await desk.print({ title: "a second print", html: "<p>second</p>" });
        return { first: await first, second };`, [outsideDocument(listener.address)]);
    });
    // A late request (the refresh, a picture) would come within moments of the print.
    await sleep(1_000);
    check(listener.requests.length === 0, `${lang}: a printed document fetches nothing outside the program`, listener.requests);
    check(paper.text.includes("Only this document reaches the paper") && !paper.text.includes("listener"),
          `${lang}: the printed document, not the page its refresh names, is on the paper`, [paper.text.slice(0, 300)]);
    check(replies?.first?.printed === true && replies?.second?.busy === true,
          `${lang}: a print asked while another is made is told so, and only the first prints`, [JSON.stringify(replies)]);
  } finally {
    await listener.close();
  }
}

let driver;
let program;
let club;
const started = Date.now();
try {
  if (keep) mkdirSync(keep, { recursive: true });
  pdfFolder = mkdtempSync(join(tmpdir(), "zarvo-pdfs-"));
  club = clubDb ? copyOfClub(clubDb, clubSession) : await smallClub();
  if (club.server) {
    await new Promise((resolve) => {
      club.server.child.once("exit", resolve);
      club.server.child.kill();
    });
  }
  const handed = fakeLinkHandler(pdfFolder);
  driver = await startDriver({
    cwd: club.dir ?? club.server.dir, env: { ...process.env, ZARVO_PRINT_TO_PDF: pdfFolder, PATH: `${pdfFolder}:${process.env.PATH}` },
  });
  program = await startProgram(driver, binary);
  await program.run(`localStorage.setItem("auth_token", arguments[0]); return true;`, [club.token]);
  await program.setWindowSize(1366, 820);
  const members = await command(program, "get_members", { token: club.token, withPhotos: false, limit: null });
  // A Latin name is read back whole from the paper; a club of Arabic names gives its first member.
  const member = members.find((row) => /^[A-Za-z -]+$/.test(row.fullName)) ?? members[0];
  await command(program, "save_settings", { token: club.token, values: { contract_terms: contractTerms } });
  await command(program, "save_program", { token: club.token, program: trackedProgram(member.id) });
  // The small club's day-pass report gets a table of three pages: a long table goes onto paper in
  // blocks of a page, each under its heading row, the first under what comes before it.
  for (let i = 0; !clubDb && i < 70; i++) {
    const pass = { fullName: `Visitor ${i + 1}`, phone: `015${String(i).padStart(8, "0")}`, gender: i % 2 ? "female" : "male", price: 50,
      method: "cash", visitDate: localDateText(0), notes: null };
    await command(program, "add_day_pass", { token: club.token, pass });
  }
  const printouts = {
    receipt, cashbox: cashboxCount, reports, leave: leaveWhilePrinting, notice: printAfterExport, monthly: (program, lang) => monthlyReport(program, lang, member),
    staff: staffAttendance,
    payouts: trainerPayouts,
    contract: (program, lang) => memberContract(program, lang, member),
    program: (program, lang) => personalProgram(program, lang, member),
    tracker: programTracker,
    plan: planGenerator,
    gift: giftCard,
    outside: outsideReferences,
    links: (program, lang) => chatWithNoHandler(program, lang, club.token, handed),
    files: (program, lang) => membersExport(program, lang, handed),
  };
  for (const lang of ["en", "ar"]) {
    for (const [name, print] of Object.entries(printouts)) {
      if (!only || only.includes(name)) await print(program, lang);
    }
  }
} catch (error) {
  fail(error.stack ?? error.message);
  if (driver) console.log(`--- WebKitWebDriver log ---\n${driver.log}`);
} finally {
  await program?.close().catch(() => undefined);
  await driver?.stop();
  stopServers();
  if (pdfFolder) rmSync(pdfFolder, { recursive: true, force: true });
  if (club?.dir) rmSync(club.dir, { recursive: true, force: true });
}
console.log(`note: what leaves the window took ${((Date.now() - started) / 1000).toFixed(1)} s`);
process.exit(failures() ? 1 : 0);

// What the club-scale browser tests share: a club with a year of records made quickly through the
// devserver's own commands, pages that tell when their commands have all been answered, and the
// checks of a long list that is drawn only where it is seen.
import assert from "node:assert/strict";
import { accessSync, constants } from "node:fs";
import { MANAGER, invoke, newPage, startServer } from "./harness.mjs";

/**
 * A devserver whose database lives in memory-backed storage when the machine has it: every
 * command of the scene commits on its own, and on a disk each commit waits for the disk (some
 * 40 ms on a busy machine against 3 here), which would make the scene minutes long.
 */
export async function startQuickServer() {
  const saved = process.env.TMPDIR;
  try {
    accessSync("/dev/shm", constants.W_OK);
    process.env.TMPDIR = "/dev/shm";
  } catch {
    // No such storage: the usual temporary folder.
  }
  try {
    return await startServer();
  } finally {
    if (saved === undefined) delete process.env.TMPDIR;
    else process.env.TMPDIR = saved;
  }
}

/** Calls `act` on each item, `width` calls at a time. */
export async function inParallel(items, width, act) {
  for (let start = 0; start < items.length; start += width) {
    await Promise.all(items.slice(start, start + width).map((item) => act(item)));
  }
}

const pad = (n) => String(n).padStart(4, "0");
const dayMs = 86_400_000;

/** The club's local date `n` days after the first of this year, never past today. */
function dayOfThisYear(n) {
  const today = new Date();
  const day = new Date(today.getFullYear(), 0, 1 + n);
  const last = day > today ? today : day;
  const two = (value) => String(value).padStart(2, "0");
  return `${last.getFullYear()}-${two(last.getMonth() + 1)}-${two(last.getDate())}`;
}

/** The whole of this year so far, as the period picker's "This year" gives it. */
export function thisYearSpan() {
  const today = new Date();
  const from = new Date(today.getFullYear(), 0, 1).getTime();
  const midnight = new Date(today.getFullYear(), today.getMonth(), today.getDate()).getTime();
  return { from, to: midnight + dayMs, tzOffset: -today.getTimezoneOffset() };
}

/** The year's first subscriber: the only one whose period starts on the first of January. */
export const firstSubscriber = "Nadia First-of-the-Year";
/** The note of the year's first money movement: an expense made before anything else. */
export const firstExpenseNote = "Opening float receipt";
/** The customer of the first sale, the oldest of the orders. */
export const firstCustomer = "Walk-in Zero";

export const productName = (i) => `Product ${pad(i)}`;
export const productBarcode = (i) => `62299${String(i).padStart(8, "0")}`;

/**
 * A club of `members` subscribers who joined over this year (through the import, which dates
 * each subscription on its start day and takes its payment today), `products` products on sale
 * and `orders` sales of the first `soldProducts` of them, all today. The first expense comes
 * before anything else, so it is the oldest movement of the cashbox.
 */
export async function openBigClub({ members = 3000, products = 1200, orders = 600, soldProducts = 300 } = {}) {
  const started = Date.now();
  const server = await startQuickServer();
  await invoke(server, "set_language", { lang: "en" });
  await invoke(server, "create_first_admin", { req: MANAGER });
  const { token } = await invoke(server, "login", { req: { email: MANAGER.email, password: MANAGER.password } });

  await invoke(server, "add_expense", { token, category: "Cleaning", amount: 35, method: "cash", note: firstExpenseNote });
  // Every later record is at least a moment younger than the first expense.
  await new Promise((resolve) => setTimeout(resolve, 5));

  const plans = [["Monthly", 600, 30], ["Quarterly", 1600, 90], ["Yearly", 5500, 365]];
  for (const [name, price, durationDays] of plans) {
    await invoke(server, "add_package", {
      token,
      package: { id: `PKG-${name}`, name, price, durationDays, notes: null, createdAt: 1, active: 1, sessions: 0, maxFreezeDays: 0 },
    });
  }
  const daysSoFar = Math.floor((Date.now() - new Date(new Date().getFullYear(), 0, 1).getTime()) / dayMs);
  const rows = Array.from({ length: members }, (_, i) => ({
    fullName: i === 0 ? firstSubscriber : `Member ${pad(i)}`,
    phone: `011${String(i).padStart(8, "0")}`,
    gender: i % 3 === 0 ? "female" : "male",
    startDate: dayOfThisYear(i === 0 ? 0 : 1 + Math.floor(((i - 1) * Math.max(daysSoFar - 1, 0)) / members)),
    packageName: plans[i % plans.length][0],
    // One in five still owes part of the price.
    paid: i % 5 === 0 ? Math.floor(plans[i % plans.length][1] / 2) : undefined,
  }));
  for (let start = 0; start < rows.length; start += 1000) {
    await invoke(server, "import_members", { token, rows: rows.slice(start, start + 1000), recordPayments: true });
  }

  const categories = ["Drinks", "Supplements", "Snacks", "Apparel"];
  await inParallel(Array.from({ length: products }, (_, i) => i + 1), 8, (i) =>
    invoke(server, "add_product", {
      token,
      product: {
        id: `P-${pad(i)}`, name: productName(i), category: categories[i % categories.length], price: 20 + (i % 180),
        costPrice: 10 + (i % 90), stockQuantity: 500, minStockAlert: 5, taxApplicable: 0, loyaltyPoints: 0,
        barcode: productBarcode(i), active: 1,
      },
    }));

  const sale = (i) =>
    invoke(server, "checkout", {
      token,
      req: {
        memberId: null, customerName: i === 0 ? firstCustomer : `Walk-in ${pad(i)}`,
        items: [{ productId: `P-${pad(1 + (i % soldProducts))}`, quantity: 1 + (i % 2) }],
        discount: 0, loyaltyPointsToUse: 0, paymentMethod: i % 4 === 0 ? "card" : "cash", note: null,
      },
    });
  await sale(0);
  await new Promise((resolve) => setTimeout(resolve, 5));
  await inParallel(Array.from({ length: orders - 1 }, (_, i) => i + 1), 8, sale);

  return { server, token, members, products, orders, builtInMs: Date.now() - started };
}

// Put into each page before its own scripts: the commands sent and not yet answered.
function countCommands() {
  const state = { inflight: 0, quietSince: performance.now() };
  Object.defineProperty(window, "__commands", { value: state });
  const send = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const address = input instanceof Request ? input.url : String(input);
    if (!address.includes("/invoke/")) return send(input, init);
    state.inflight++;
    const done = () => {
      state.inflight--;
      state.quietSince = performance.now();
    };
    return send(input, init).then(
      (response) => {
        // Answered once its body has been read: a year's report is megabytes on the way.
        response.clone().arrayBuffer().then(done, done);
        return response;
      },
      (error) => {
        done();
        throw error;
      },
    );
  };
  // A big reader's reply is fetched by the page's reply worker: it counts from the request the
  // page posts the worker until the worker has handed the whole value back.
  const asked = new WeakMap();
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (String(message?.url ?? "").includes("/invoke/")) {
      if (!asked.has(this)) {
        const ids = new Set();
        asked.set(this, ids);
        this.addEventListener("message", (event) => {
          const { id, type } = event.data ?? {};
          if (!["end", "failed", "unreached", "unreadable"].includes(type) || !ids.delete(id)) return;
          state.inflight--;
          state.quietSince = performance.now();
        });
      }
      asked.get(this).add(message.id);
      state.inflight++;
    }
    return post.call(this, message, ...rest);
  };
}

/** A page at `path` signed in with `token`, in `viewport`, that counts its commands in flight. */
export async function tokenPage(browser, server, token, path, viewport = { width: 1366, height: 820 }) {
  const storageState = { cookies: [], origins: [{ origin: server.url, localStorage: [{ name: "auth_token", value: token }] }] };
  const page = await newPage(browser, { storageState, viewport });
  await page.addInitScript(countCommands);
  await page.goto(server.url + path);
  return page;
}

/** Waits until no command has been in flight for `quietMs` and the page has drawn twice since. */
export async function commandsAnswered(page, quietMs = 300) {
  await page.waitForFunction(
    (quiet) => window.__commands.inflight === 0 && performance.now() - window.__commands.quietSince >= quiet,
    quietMs,
    { polling: 100 },
  );
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

/** The rows of a list, drawn as a table or by role, without its heading and total rows. */
export const dataRows = (scope) =>
  scope.locator("tbody tr, [role=row]").filter({ hasNot: scope.page().locator("th, [role=columnheader]") });

/** The innermost block of the page area that holds both the heading `title` (a text or a pattern) and rows of a list. */
export const listUnder = (page, title) =>
  page
    .locator("main div, main section")
    .filter({ has: page.getByRole("heading", { name: title, exact: true }) })
    .filter({ has: page.locator("tbody tr, [role=row], [data-testid=pos-tile]") })
    .last();

/**
 * Marks the box that scrolls `row` up and down (the page area when the rows scroll with it) with
 * `data-scroller`, and returns a locator of it.
 */
export async function scrollerOf(page, row) {
  await row.evaluate((element) => {
    document.querySelectorAll("[data-scroller]").forEach((box) => box.removeAttribute("data-scroller"));
    let box = element.parentElement;
    while (box && box !== document.body) {
      if (/(auto|scroll)/.test(getComputedStyle(box).overflowY) && box.scrollHeight > box.clientHeight + 1) break;
      box = box.parentElement;
    }
    (box && box !== document.body ? box : document.querySelector("main")).setAttribute("data-scroller", "");
  });
  return page.locator("[data-scroller]");
}

/**
 * The checks of a long list drawn only where it is seen: at most `bound` of its `rows` are in the
 * page (of `total`); scrolling its box to the end, a frame at a time as far as it grows, shows
 * the row holding `lastText` inside that box and inside the window, uncovered; and it still
 * draws no more than `bound` rows there. Returns how many rows were drawn at first.
 */
export async function checkLongList(page, { rows, total, bound, lastText, what }) {
  await rows.first().waitFor();
  const drawn = await rows.count();
  assert.ok(drawn <= bound, `${what}: ${drawn} rows of ${total} are in the page, at most ${bound} expected`);
  const scroller = await scrollerOf(page, rows.first());
  const last = rows.filter({ hasText: lastText }).last();
  // Wholly inside its box and the window, and on top there: not under a total row kept at the bottom.
  const seen = async () =>
    (await last.count()) > 0 &&
    last.evaluate((row) => {
      const box = document.querySelector("[data-scroller]").getBoundingClientRect();
      const { top, bottom, left, right } = row.getBoundingClientRect();
      if (top < box.top - 0.5 || bottom > box.bottom + 0.5 || top < -0.5 || bottom > innerHeight + 0.5) return false;
      const x = (Math.max(left, box.left) + Math.min(right, box.right)) / 2;
      return row.contains(document.elementFromPoint(x, (top + bottom) / 2));
    });
  let found = false;
  for (let step = 0; step < 60 && !found; step++) {
    await scroller.evaluate(
      (box) =>
        new Promise((done) => {
          // An inner box is brought into the window first, its end then into its own view.
          if (box.tagName !== "MAIN") box.scrollIntoView({ block: "end" });
          box.scrollTop = box.scrollHeight;
          requestAnimationFrame(() => requestAnimationFrame(done));
        }),
    );
    found = await seen();
  }
  assert.ok(found, `${what}: scrolled to the end, the last row ("${lastText}") is not in view`);
  const atEnd = await rows.count();
  assert.ok(atEnd <= bound, `${what}: ${atEnd} rows are in the page at the end of the list, at most ${bound} expected`);
  return drawn;
}

/** A whole number as the English screens write it ("12,345"). */
export const englishNumber = (n) => Math.round(n).toLocaleString("en-US");

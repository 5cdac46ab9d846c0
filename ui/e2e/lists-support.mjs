// What the browser tests of the long lists share: a big scene made through the devserver's
// commands a few calls at a time, and the checks every list drawn a window at a time must pass.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { until } from "./messaging-support.mjs";

/** Calls `act` on every item, `width` calls at a time, and returns the answers in order. */
export async function inBatches(items, width, act) {
  const answers = [];
  for (let start = 0; start < items.length; start += width) {
    answers.push(...(await Promise.all(items.slice(start, start + width).map((item, i) => act(item, start + i)))));
  }
  return answers;
}

/** `count` numbers from 0, as a list to walk through. */
export const upTo = (count) => Array.from({ length: count }, (_, i) => i);

/** A phone number of its own for the i-th person of a scene; `prefix` keeps scenes apart. */
export const phoneOf = (i, prefix = "010") => `${prefix}${String(i).padStart(8, "0")}`;

/** A name far longer than any real one, to prove it never stretches a row. */
export const longName = `Abdel-Rahman ${"Mohamed El-Sayed Mahmoud Abdel-Aziz ".repeat(6)}Hassan`.slice(0, 230);

/**
 * The checks of a list drawn a window at a time: no more than `bound` of its `rows` are in the
 * page, and scrolling its `scroller` to the end brings the row holding `lastText` into the
 * scroller's view (not under a total row kept at the bottom, nor cut by the box's edge).
 */
export async function checkDrawnWindow({ rows, scroller, lastText, bound, footer = null }) {
  await rows.first().waitFor();
  const drawn = await rows.count();
  assert.ok(drawn > 0 && drawn <= bound, `${drawn} rows drawn, at most ${bound} expected`);
  await scroller.evaluate((box) => {
    box.scrollTop = box.scrollHeight;
  });
  const last = rows.filter({ hasText: lastText }).last();
  await last.waitFor();
  await until("the last row in the scroller's view", async () => {
    const [row, box, total] = await Promise.all([
      boxOf(last), boxOf(scroller), footer ? boxOf(footer) : null,
    ]);
    const floor = total ? Math.min(box.bottom, total.top) : box.bottom;
    return row.top >= box.top - 0.5 && row.bottom <= floor + 0.5;
  });
  const after = await rows.count();
  assert.ok(after <= bound, `${after} rows drawn at the end, at most ${bound} expected`);
}

const boxOf = (locator) =>
  locator.evaluate((element) => {
    const { top, bottom, left, right } = element.getBoundingClientRect();
    return { top, bottom, left, right };
  });

/** Every element `locator` finds holds its content in its own box: no row taller or wider than its set size. */
export async function noneSpills(locator, what) {
  const spilled = await locator.evaluateAll((elements) =>
    elements
      .filter((element) => element.scrollHeight > element.clientHeight + 1 || element.scrollWidth > element.clientWidth + 1)
      .map((element) => element.innerText.slice(0, 60)));
  assert.deepEqual(spilled, [], `${what} whose content spills out of its box`);
}

/** Neither the window nor the page area beside the sidebar scrolls sideways, nor the box `scroller` (when given). */
export async function noSideways(page, where, scroller = null) {
  const sideways = await page.evaluate(() =>
    [document.scrollingElement, document.querySelector("main")].map((box) => (box ? box.scrollWidth - box.clientWidth : 0)));
  assert.deepEqual(sideways, [0, 0], `${where}: the page scrolls sideways`);
  if (scroller) {
    const inside = await scroller.evaluate((box) => box.scrollWidth - box.clientWidth);
    assert.ok(inside <= 0, `${where}: the list scrolls sideways by ${inside} px`);
  }
}

/** With ZARVO_LOOK_DIR set, a picture of the page there to look at; otherwise nothing. */
export async function look(page, name) {
  const dir = process.env.ZARVO_LOOK_DIR;
  if (!dir) return;
  mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: join(dir, `${name}.png`), animations: "disabled" });
}

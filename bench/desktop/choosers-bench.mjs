// The pages with a member chooser in the real window at club scale, the workouts page and the
// point of sale: the desktop program on a copy of the club-scale file, signed in as the owner,
// driven through WebKitWebDriver on the virtual display that run.sh starts, afresh for each run:
//
//   opening     Dashboard → the page in the side bar: time from the click to the page with its
//               content, and the longest page task meanwhile;
//   a minute    (workouts) the longest page task in the minute after, while the members list is
//               read again;
//   list        a click on the member chooser: time to its list, and the longest task;
//   typing      the name of the last member the list offers (the 200th of the club's list)
//               typed letter by letter into its search (one every 120 ms, as a desk types): time
//               from the last letter to the list offering that name, and the longest task while
//               typing;
//   choosing    a click on the offered name: time to the member's plans (at the point of sale,
//               the member with their points), and the longest task.
//
//   node choosers-bench.mjs --build DIR --club-db FILE --session TOKEN [--runs N]
import {
  armScript, benchOnClubCopy, endTree, figureLine, openDashboard, openSession, quietScript, sleep, timedPress,
} from "./desktop-support.mjs";

const targets = { openMs: 1000, taskMs: 200, offeredMs: 300 };

// Each page: its side bar link, the command its content waits for, its chooser, and the command
// a chosen member waits for.
const pages = [
  { key: "workouts", name: "workouts page", href: "/workouts", content: "get_programs", chooser: "workouts-member", chosen: "get_workout_plans",
    minute: true },
  { key: "pos", name: "point of sale", href: "/pos", content: "get_products", chooser: "pos-member", chosen: null, minute: false },
];

// The name of the last member in the chooser's list, once scrolled to its end.
const lastNameScript = (list) => `const options = [...document.querySelectorAll('${list} [role=option][aria-label]')];
  return options.length > 0 ? options[options.length - 1].getAttribute('aria-label') : null;`;

// Types arguments[0] into the chooser's search letter by letter as a keyboard's input events do,
// then watches each frame for the list to offer only members of that name.
const typeScript = (list) => `const text = arguments[0];
  const bench = window.__yearBench;
  const input = document.querySelector('[cmdk-input]');
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  const wanted = text.trim().toLowerCase();
  const offered = () => {
    const names = [...document.querySelectorAll('${list} [role=option][aria-label]')].map((option) => option.getAttribute('aria-label'));
    return names.length > 0 && names.every((name) => name.toLowerCase().includes(wanted));
  };
  let typed = 0;
  const watch = () => {
    if (input.value === text && offered()) bench.offeredAt = performance.now();
    else requestAnimationFrame(watch);
  };
  const next = () => {
    typed += 1;
    setValue.call(input, text.slice(0, typed));
    input.dispatchEvent(new Event('input', { bubbles: true }));
    bench.lastKeyAt = performance.now();
    if (typed < text.length) setTimeout(next, 120);
    else requestAnimationFrame(watch);
  };
  bench.offeredAt = null;
  next();
  return true;`;

const offeredScript = `const bench = window.__yearBench;
  return bench.offeredAt == null ? null : { ms: bench.offeredAt - bench.lastKeyAt, task: bench.gap };`;

async function pageRun(session, page, figures) {
  const list = `[data-testid="${page.chooser}-list"]`;
  const figure = (name, value) => (figures[`${page.key}.${name}`] = value);
  await openDashboard(session);
  const opening = await timedPress(session, () => session.click(`//a[@href="${page.href}"]`, `the side bar's ${page.name}`),
    `the ${page.name}`, page.content);
  figure("openMs", opening.ms);
  figure("openTask", opening.task);

  if (page.minute) {
    // The members list is read again each minute; the page must take it without a long task.
    await session.run(armScript);
    await sleep(61_000);
    figure("minuteTask", (await session.run("return window.__yearBench.gap;")) ?? 0);
  }

  const listed = await timedPress(session, () => session.click(`//*[@data-testid="${page.chooser}"]`, "the member chooser"), "the member list");
  figure("listMs", listed.ms);
  figure("listTask", listed.task);

  await session.run(`const scroller = document.querySelector('${list}'); scroller.scrollTop = scroller.scrollHeight; return true;`);
  await sleep(1000);
  const name = await session.waitFor(lastNameScript(list), "the last member of the list");

  await session.run(armScript);
  await session.run(typeScript(list), [name]);
  const offered = await session.waitFor(offeredScript, `the name ${name} offered`);
  figure("offeredMs", offered.ms);
  figure("typingTask", offered.task);
  await session.waitFor(quietScript(600), "the list to settle");

  const chosen = await timedPress(session, () => session.click(`//*[@data-testid="${page.chooser}-list"]//*[@role="option"][1]`,
    "the offered member"), "the chosen member", page.chosen);
  figure("chooseMs", chosen.ms);
  figure("chooseTask", chosen.task);
}

async function oneRun(binary, club, env, token) {
  const session = await openSession(binary, club, env, token);
  try {
    const figures = {};
    for (const page of pages) await pageRun(session, page, figures);
    await session.driver.wd("DELETE", `/session/${session.id}`).catch(() => {});
    return figures;
  } finally {
    await endTree(session.driver.pid, session.driver.child);
  }
}

function report(all, runs) {
  console.log(`\nPages with a member chooser in the real window (median of ${runs}; min to max), 1366 × 820, English`);
  for (const page of pages) {
    const line = (label, key, target) => console.log(figureLine(all, label, `${page.key}.${key}`, "ms", target));
    line(`${page.name}: content after the click`, "openMs", targets.openMs);
    line("  longest page task while opening", "openTask", targets.taskMs);
    if (page.minute) line("  longest page task in the minute after", "minuteTask", targets.taskMs);
    line("  member chooser: list after the click", "listMs", targets.openMs);
    line("  longest page task while opening it", "listTask", targets.taskMs);
    line("  a typed name offered after the last letter", "offeredMs", targets.offeredMs);
    line("  longest page task while typing", "typingTask", targets.taskMs);
    line("  the chosen member after the click", "chooseMs", targets.openMs);
    line("  longest page task while choosing", "chooseTask", targets.taskMs);
  }
}

benchOnClubCopy("choosers", oneRun, report).catch((error) => {
  console.error(`choosers bench: ${error.message}`);
  process.exit(1);
});

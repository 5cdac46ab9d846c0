// A small WebDriver client for the desktop program: WebKitWebDriver started on a free port in
// a given working directory (where the program then finds its club file), and a session that
// starts `zarvo` and drives its window over plain HTTP.
import { spawn } from "node:child_process";
import { createServer } from "node:net";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

/**
 * WebKitWebDriver in `cwd`, with `env` for the programs it starts. `stop()` ends it; its output
 * is kept in `log` for a failure's report. With `target` ("127.0.0.1:<port>"), it starts no
 * program: its sessions drive the one already running with WEBKIT_INSPECTOR_SERVER at that
 * address, and a session ended by a crash of the page's process can be followed by a new one.
 */
export async function startDriver({ cwd, env = process.env, target = null }) {
  const port = await freePort();
  const args = [`--port=${port}`, "--host=local", ...(target ? [`--target=${target}`] : [])];
  const child = spawn("WebKitWebDriver", args, { cwd, env, stdio: ["ignore", "pipe", "pipe"] });
  const driver = { base: `http://127.0.0.1:${port}`, log: "", child };
  child.stdout.on("data", (chunk) => (driver.log += chunk));
  child.stderr.on("data", (chunk) => (driver.log += chunk));
  driver.stop = () =>
    new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) return resolve();
      child.once("exit", () => resolve());
      child.kill();
    });
  for (let attempt = 0; ; attempt++) {
    const ready = await fetch(`${driver.base}/status`).then((response) => response.ok, () => false);
    if (ready) break;
    if (attempt > 200) throw new Error(`WebKitWebDriver did not start: ${driver.log}`);
    await sleep(100);
  }
  return driver;
}

/** One request; a hung step fails with its own name rather than the whole run's time-out. */
async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(90_000),
  }).catch((error) => {
    throw new Error(`${method} ${path}: ${error.message}`);
  });
  const reply = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(reply.value)}`);
  return reply.value;
}

/**
 * A session of `binary` (started with `--automation`), once the application's own page has
 * loaded (with `anyPage`, at once, whatever the view shows). `run` executes a script in the page
 * and returns its value; `runAsync` runs a function of the page that may return a promise; `call`
 * runs a page-side function given as its source.
 */
export async function startProgram(driver, binary, { anyPage = false } = {}) {
  const wd = (method, path, body) => request(driver.base, method, path, body);
  const session = await wd("POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } },
  });
  const at = `/session/${session.sessionId}`;
  const program = {
    wd,
    run: (script, args = []) => wd("POST", `${at}/execute/sync`, { script, args }),
    async runAsync(script, args = []) {
      const reply = await wd("POST", `${at}/execute/async`, {
        script: `const done = arguments[arguments.length - 1];
                 Promise.resolve().then(() => (async function () { ${script} }).apply(null, [...arguments].slice(0, -1)))
                   .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error && error.stack || error) }));`,
        args,
      });
      if (!reply.ok) throw new Error(reply.error);
      return reply.value;
    },
    /** Runs `fn`, a function written for the page (it sees only the page), with `args`. */
    call: (fn, ...args) => program.runAsync(`return (${fn.toString()})(...arguments);`, args),
    url: () => wd("GET", `${at}/url`),
    title: () => wd("GET", `${at}/title`),
    setWindowSize: (width, height) => wd("POST", `${at}/window/rect`, { width, height }),
    windowRect: () => wd("GET", `${at}/window/rect`),
    async click(css) {
      const element = await wd("POST", `${at}/element`, { using: "css selector", value: css });
      await wd("POST", `${at}/element/${Object.values(element)[0]}/click`, {});
    },
    /** Types `text` into the field `css` with the keyboard. */
    async type(css, text) {
      const element = await wd("POST", `${at}/element`, { using: "css selector", value: css });
      await wd("POST", `${at}/element/${Object.values(element)[0]}/value`, { text });
    },
    /** Draws one stroke with the mouse through `points`, each [x, y] from the middle of the element `css`. */
    async draw(css, points) {
      const origin = await wd("POST", `${at}/element`, { using: "css selector", value: css });
      const [[x, y], ...rest] = points;
      const stroke = [
        { type: "pointerMove", duration: 0, origin, x, y },
        { type: "pointerDown", button: 0 },
        ...rest.map(([x, y]) => ({ type: "pointerMove", duration: 40, origin, x, y })),
        { type: "pointerUp", button: 0 },
      ];
      await wd("POST", `${at}/actions`, { actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: stroke }] });
      await wd("DELETE", `${at}/actions`);
    },
    /** Two presses of the mouse on the middle of the element `css`, as a double click gives them. */
    async doubleClick(css) {
      const origin = await wd("POST", `${at}/element`, { using: "css selector", value: css });
      const press = [{ type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }];
      const clicks = [{ type: "pointerMove", duration: 0, origin, x: 0, y: 0 }, ...press, { type: "pause", duration: 60 }, ...press];
      await wd("POST", `${at}/actions`, { actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: clicks }] });
      await wd("DELETE", `${at}/actions`);
    },
    async clickXPath(xpath) {
      const element = await wd("POST", `${at}/element`, { using: "xpath", value: xpath });
      await wd("POST", `${at}/element/${Object.values(element)[0]}/click`, {});
    },
    /** Types `text` into the field found by `xpath`, key by key, after clearing it. */
    async typeXPath(xpath, text) {
      const field = Object.values(await wd("POST", `${at}/element`, { using: "xpath", value: xpath }))[0];
      await wd("POST", `${at}/element/${field}/clear`, {});
      await wd("POST", `${at}/element/${field}/value`, { text });
    },
    /**
     * The window's picture as PNG bytes. WebKit hands a picture over only after the page's next
     * drawing, and a page that stands still draws nothing more (it waited until the crowd meter's
     * next reading): a one-pixel, all but clear blinking dot in a corner keeps it drawing meanwhile.
     */
    async screenshot() {
      await program.run(`const dot = document.createElement("div");
        dot.id = "zarvo-screenshot-tick";
        dot.style = "position:fixed;left:0;bottom:0;width:1px;height:1px;background:currentColor;z-index:2147483647;pointer-events:none";
        dot.animate([{ opacity: 0 }, { opacity: 0.02 }], { duration: 100, iterations: Infinity, direction: "alternate" });
        document.body.appendChild(dot); return true;`);
      try {
        return Buffer.from(await wd("GET", `${at}/screenshot`), "base64");
      } finally {
        await program.run(`document.getElementById("zarvo-screenshot-tick")?.remove(); return true;`);
      }
    },
    close: () => wd("DELETE", at),
    /** Polls `script` until it returns a true value; fails naming `what` after `ms`. */
    async waitFor(script, what, ms = 60_000, args = []) {
      const deadline = Date.now() + ms;
      for (;;) {
        const value = await program.run(script, args).catch(() => false);
        if (value) return value;
        if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
        await sleep(50);
      }
    },
  };
  if (anyPage) return program;
  // The page loads only after the program's own setup; wait for the application's page.
  for (let attempt = 0; ; attempt++) {
    const url = await program.url();
    if (url.startsWith("zarvo://app/") && (await program.run("return document.readyState")) === "complete") break;
    if (attempt > 600) throw new Error(`the front-end did not load (address ${url})`);
    await sleep(100);
  }
  return program;
}

/**
 * A sweep's checks: `check` prints "ok:" or "failed:" with its details, `fail` counts a step
 * that broke off, and `failures()` says how many failed (the sweep's exit status).
 */
export function sweepChecks() {
  let failed = 0;
  return {
    check(condition, what, details = []) {
      if (condition) {
        console.log(`ok: ${what}`);
        return;
      }
      failed++;
      console.log(`failed: ${what}${details.length ? `\n    ${details.join("\n    ")}` : ""}`);
    },
    fail(what) {
      failed++;
      console.log(`failed: ${what}`);
    },
    failures: () => failed,
  };
}

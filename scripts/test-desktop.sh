#!/usr/bin/env bash
# The desktop program, end to end: the real `zarvo` starts on a fresh HOME under a
# virtual display, creates its database and loads the front-end, and a WebDriver session
# (WebKitWebDriver, driven over plain HTTP) calls commands through the page's bridge.
# A second start checks that the page's local storage survived the first. The display has a
# small window manager (openbox, with its stock key bindings), so that a locked kiosk meets a real
# Alt+F4 and the manager's close, and the program is closed in each way a person or the computer
# closes it, the file then read alone. Then the locked kiosk against the manager's other keys and
# actions, its page's process killed, and second starts (scripts/desktop/kiosk-hold.mjs), one of
# them beside another account that took the name of the program's former socket
# (scripts/desktop/second-start-squatter.mjs); and the locked kiosk under openbox, fluxbox, icewm,
# xfwm4 and metacity (scripts/desktop/kiosk-managers.mjs).
#
#     scripts/test-desktop.sh [build folder]      (default: build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build}
case $build_dir in /*) ;; *) build_dir="$root/$build_dir" ;; esac
binary="$build_dir/zarvo"

if [ ! -x "$binary" ]; then
  echo "test-desktop: $binary is not built (is webkit2gtk-4.1 installed? run scripts/install-deps.sh)" >&2
  exit 1
fi
for tool in WebKitWebDriver xvfb-run node curl openbox fluxbox icewm xfwm4 metacity dbus-run-session setxkbmap xset xdotool \
  xprop xwininfo xmessage wmctrl sqlite3 flock setpriv python3; do
  command -v "$tool" >/dev/null || { echo "test-desktop: $tool is missing (run scripts/install-deps.sh)" >&2; exit 1; }
done

# Always on a virtual display of its own, and never longer than fifteen minutes (a face
# detection on a machine without a graphics card takes a while). The display must not
# reset when the first program closes: a program started during the reset finds no display.
if [ -z "${ZARVO_DESKTOP_TEST_DISPLAY:-}" ]; then
  export ZARVO_DESKTOP_TEST_DISPLAY=1
  exec timeout --kill-after=10 900 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$build_dir"
fi

work=$(mktemp -d)
driver_pid=
manager_pid=
cleanup() {
  if [ -n "$driver_pid" ]; then kill "$driver_pid" 2>/dev/null || true; wait "$driver_pid" 2>/dev/null || true; fi
  if [ -n "$manager_pid" ]; then kill "$manager_pid" 2>/dev/null || true; wait "$manager_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The window manager as it comes, with its stock key bindings (show the desktop, switch windows
# and desktops, its window menu, Alt+F4 to close): a home of its own keeps any settings of the
# user's out.
mkdir -p "$work/openbox-home"
env -u XDG_CONFIG_HOME HOME="$work/openbox-home" openbox --sm-disable >"$work/openbox.log" 2>&1 &
manager_pid=$!
for _ in $(seq 1 100); do
  wmctrl -m >/dev/null 2>&1 && break
  sleep 0.1
done

export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
mkdir -p "$HOME" "$work/cwd" "$work/bin"
# The system's link handler is replaced by one that writes the link down.
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$work/opened.txt" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"
# An empty working directory: the database goes to the per-user folder.
cd "$work/cwd"

port=$(node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); })')
WebKitWebDriver --port="$port" --host=local >"$work/driver.log" 2>&1 &
driver_pid=$!
for _ in $(seq 1 100); do
  curl -sf "http://127.0.0.1:$port/status" >/dev/null 2>&1 && break
  sleep 0.1
done

status=0
node - "$port" "$binary" "$HOME" "$work/opened.txt" "$root" "$driver_pid" <<'EOF' || status=$?
const [port, binary, home, openedFile, root, driverPid] = process.argv.slice(2);
const fs = require('fs');
const base = `http://127.0.0.1:${port}`;

async function wd(method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    // A hung step fails with its own name rather than the whole run's time-out.
    signal: AbortSignal.timeout(90000),
  }).catch((error) => {
    throw new Error(`${method} ${path}: ${error.message}`);
  });
  const reply = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(reply.value)}`);
  return reply.value;
}

function check(condition, what) {
  if (!condition) throw new Error(`failed: ${what}`);
  console.log(`ok: ${what}`);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const { execFileSync } = require('child_process');
const database = `${home}/.local/share/com.lorvexa.app/zarvo.db`;

// ---- The program's process and window, seen from outside ----

function parentOf(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return -1;
  }
}

// The program the driver started and that still runs.
function programPid() {
  const found = fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).map(Number).filter((pid) => {
    try {
      return parentOf(pid) === Number(driverPid) && fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'zarvo' &&
             !hasEnded(pid);
    } catch {
      return false;
    }
  });
  if (found.length !== 1) throw new Error(`${found.length} running programs were found where one was expected`);
  return found[0];
}

// Every process the program started, and theirs: WebKit's web and network processes.
function descendantsOf(root) {
  const entries = fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).map(Number);
  const found = [];
  for (let parents = [root]; parents.length;) {
    const children = entries.filter((pid) => parents.includes(parentOf(pid)));
    found.push(...children);
    parents = children;
  }
  return found;
}

// Gone, or a zombie nobody has reaped yet.
function hasEnded(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z');
  } catch {
    return true;
  }
}

async function waitForEnd(pid, what) {
  for (let attempt = 0; attempt < 600; attempt++) {
    if (hasEnded(pid)) return;
    await sleep(100);
  }
  throw new Error(`the program did not end after ${what}`);
}

const runTool = (tool, ...args) => execFileSync(tool, args, { encoding: 'utf8', timeout: 20000 }).trim();

function windowOf(pid) {
  const found = runTool('xdotool', 'search', '--onlyvisible', '--pid', String(pid)).split('\n').filter(Boolean);
  if (!found.length) throw new Error('the program\'s window was not found');
  return found[found.length - 1];
}

const isFullScreen = (window) => runTool('xprop', '-id', window, '_NET_WM_STATE').includes('_NET_WM_STATE_FULLSCREEN');

async function waitUntil(condition, what) {
  for (let attempt = 0; attempt < 300; attempt++) {
    if (await condition()) return;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Alt+F4 as a person presses it: to the active window, through the window manager.
function pressAltF4(window) {
  runTool('xdotool', 'windowactivate', '--sync', window);
  runTool('xdotool', 'key', '--clearmodifiers', 'alt+F4');
}

// ---- The file as another program finds it once this one has ended ----

const leftovers = () => ['-wal', '-shm'].filter((suffix) => fs.existsSync(database + suffix));
const readAlone = (sql) => runTool('sqlite3', `file:${database}?immutable=1`, sql);

async function startProgram() {
  const session = await wd('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } },
  });
  const id = session.sessionId;
  const run = (script, args = []) => wd('POST', `/session/${id}/execute/sync`, { script, args });
  // The page loads only after the setup step; wait for the application's own page.
  for (let attempt = 0; ; attempt++) {
    const url = await wd('GET', `/session/${id}/url`);
    if (url.startsWith('zarvo://app/') && (await run('return document.readyState')) === 'complete') break;
    if (attempt > 300) throw new Error(`the front-end did not load (address ${url})`);
    await sleep(100);
  }
  const invoke = (name, args) =>
    wd('POST', `/session/${id}/execute/async`, {
      script: `const done = arguments[arguments.length - 1];
               window.__ZARVO__.invoke(arguments[0], arguments[1]).then(
                 (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
      args: [name, args],
    });
  return { id, run, invoke };
}

(async () => {
  const first = await startProgram();
  check(fs.existsSync(`${home}/.local/share/com.lorvexa.app/zarvo.db`), 'the database is created in the per-user folder');
  check(await first.run('return !!document.getElementById("root")'), 'the front-end page is loaded');
  check(await first.run('return typeof window.__ZARVO__.invoke') === 'function', 'the page has the invoke bridge');

  // One program per club file: a second start on the same file says so and ends.
  const turnedAway = require('child_process').spawnSync(binary, ['--automation'], { encoding: 'utf8', timeout: 60000 });
  check(turnedAway.status === 1 && /zarvo\.db is already open in another window/.test(turnedAway.stderr),
        'a second start on the same file is turned away');
  // A lock file that cannot be opened (a folder of that name) stops a start on that file, which
  // is left untouched, and the message names the lock file.
  const lockedFolder = fs.realpathSync(fs.mkdtempSync(`${home}/locked-`));
  fs.writeFileSync(`${lockedFolder}/zarvo.db`, '');
  fs.mkdirSync(`${lockedFolder}/zarvo.db.lock`);
  const refused = require('child_process').spawnSync(binary, ['--automation'],
                                                     { cwd: lockedFolder, encoding: 'utf8', timeout: 60000 });
  check(refused.status === 1 &&
          refused.stderr.includes(`cannot open or lock ${lockedFolder}/zarvo.db.lock: Is a directory`) &&
          fs.statSync(`${lockedFolder}/zarvo.db`).size === 0,
        'a lock file that cannot be opened stops the start, naming the file');

  const setup = await first.invoke('needs_setup', {});
  if (!setup.ok && setup.error === 'Command needs_setup not found') {
    console.log('note: needs_setup is not in the command table yet; the success case is skipped');
  } else {
    check(setup.ok && setup.value === true, 'needs_setup answers true on a fresh database');
  }
  const unknown = await first.invoke('no_such_command', {});
  check(!unknown.ok && unknown.error === 'Command no_such_command not found', 'an unknown command fails with its text');
  const login = await first.invoke('login', {});
  if (login.error === 'Command login not found') {
    console.log('note: login is not in the command table yet; the argument-error case is skipped');
  } else {
    check(!login.ok && login.error === 'invalid args `req` for command `login`: command login missing required key req',
          'a missing argument fails with the dispatcher\'s text, unchanged');
  }

  // Commands run off the window's thread: a burst of calls at once all settle, each with its own answer.
  const burst = await first.run(`return Promise.all(Array.from({ length: 24 }, (_, i) =>
      window.__ZARVO__.invoke(i % 2 ? 'needs_setup' : 'no_such_command_' + i, {}).then(
        (value) => ({ ok: true, value }), (error) => ({ ok: false, error }))));`);
  check(Array.isArray(burst) && burst.length === 24 && burst.every((reply, i) => (i % 2
      ? reply.ok && reply.value === true
      : !reply.ok && reply.error === `Command no_such_command_${i} not found`)),
        'calls made at once all settle with their own answers');

  // Leaving the application's origin is refused; the link goes to the system's handler.
  const opened = async (link) => {
    for (let attempt = 0; attempt < 50; attempt++) {
      if (fs.existsSync(openedFile) && fs.readFileSync(openedFile, 'utf8').split('\n').includes(link)) return true;
      await sleep(100);
    }
    return false;
  };
  await first.run('location.href = "https://example.com/club"; return true;');
  check(await opened('https://example.com/club'), 'a web link is handed to the system');
  check((await wd('GET', `/session/${first.id}/url`)).startsWith('zarvo://app/'), 'the view stays on the application');
  await first.run(`const link = document.createElement('a');
                   link.id = 'zarvo-test-link'; link.target = '_blank'; link.href = 'mailto:desk@club.test';
                   link.textContent = 'write to the desk';
                   link.style = 'position:fixed;top:0;left:0;z-index:99999;padding:8px;background:#fff';
                   document.body.appendChild(link); return true;`);
  const element = await wd('POST', `/session/${first.id}/element`, { using: 'css selector', value: '#zarvo-test-link' });
  await wd('POST', `/session/${first.id}/element/${Object.values(element)[0]}/click`, {});
  check(await opened('mailto:desk@club.test'), 'a link for a new window is handed to the system');

  // Downloads land in the Downloads folder; a second file of the same name gets its own.
  const download = async () => {
    await first.run(`const link = document.createElement('a');
                     link.id = 'zarvo-test-download'; link.download = 'report.csv';
                     link.href = URL.createObjectURL(new Blob(['a,b\\n1,2\\n'], { type: 'text/csv' }));
                     link.textContent = 'download';
                     link.style = 'position:fixed;top:40px;left:0;z-index:99999;padding:8px;background:#fff';
                     document.body.appendChild(link); return true;`);
    const element = await wd('POST', `/session/${first.id}/element`, { using: 'css selector', value: '#zarvo-test-download' });
    await wd('POST', `/session/${first.id}/element/${Object.values(element)[0]}/click`, {});
    await first.run('document.getElementById("zarvo-test-download").remove(); return true;');
  };
  const downloaded = async (name) => {
    for (let attempt = 0; attempt < 100; attempt++) {
      const file = `${home}/Downloads/${name}`;
      if (fs.existsSync(file) && fs.readFileSync(file, 'utf8') === 'a,b\n1,2\n') return true;
      await sleep(100);
    }
    return false;
  };
  await download();
  check(await downloaded('report.csv'), 'a download is saved in the Downloads folder');
  await download();
  check(await downloaded('report (2).csv'), 'a second download of the same name is saved under a new name');

  // The kiosk in Arabic in the real window: its hidden reader field neither widens the page nor
  // pulls the view sideways when it takes the focus back.
  const manager = await first.invoke('create_first_admin',
    { req: { fullName: 'Mona Adel', email: 'mona@club.test', password: 'strong-pass-1' } });
  check(manager.ok, 'the first manager is created through the bridge');

  // A big reply (here three members with a photo of almost 1 MB each) is not handed over as a
  // string: request gives its ticket, by which the page takes it once from the program's part in
  // the web process (take: a function giving the head and the slices of its long lists). invoke
  // does both and puts the parts together, as the screens' calls do. A small reply comes as its text.
  const big = await first.run(`return (async () => {
      const token = arguments[0];
      const photo = (n) => 'data:image/jpeg;base64,' + String.fromCharCode(65 + n).repeat(990000);
      const today = new Date().toISOString().slice(0, 10);
      for (let n = 0; n < 3; n++) {
        await window.__ZARVO__.invoke('add_member', { token, paymentMethod: null, referredBy: null, leadId: null, giftCode: null,
          member: { id: 'M-BIG-' + n, fullName: 'Big Photo ' + n, gender: 'male', phoneNumber: '0101111000' + n, goal: null,
                    subscriptionPrice: 0, subscriptionStartDate: today, subscriptionEndDate: '2099-12-31',
                    packageId: null, offerId: null, qrCode: null, photo: photo(n) } });
      }
      const photosKept = (members) => [0, 1, 2].every((n) => members.find((m) => m.id === 'M-BIG-' + n)?.photo === photo(n));
      const hidden = typeof window.__zarvoTakeReply;
      const taken = await window.__ZARVO__.request('get_members', { token });
      const part = taken.ticket ? await window.__ZARVO__.take(taken.ticket) : null;
      const head = part ? JSON.parse(part(0)) : null;
      return {
        ticket: taken.ticket ?? null, hidden,
        takenPhotos: !!head && head.envelope.ok && head.lists.length === 0 && photosKept(head.envelope.value),
        headAgain: part ? part(0) : 'no part',
        takenAgain: await window.__ZARVO__.take(taken.ticket),
        unknownTaken: await window.__ZARVO__.take('0'.repeat(32)),
        invokePhotos: photosKept(await window.__ZARVO__.invoke('get_members', { token })),
        small: await window.__ZARVO__.request('no_such_command', {}),
        smallFailure: await window.__ZARVO__.invoke('no_such_command', {}).then(() => null, (error) => error),
      };
    })();`, [manager.value.token]);
  check(/^[0-9a-f]{32}$/.test(big.ticket ?? ''), `a big reply comes as a ticket (${big.ticket})`);
  check(big.hidden === 'undefined' && big.takenPhotos && big.headAgain === null,
        'the page takes a big reply whole from the web process, once, by a means only the bridge holds');
  check(big.takenAgain === null && big.unknownTaken === null, 'a ticket gives its reply once, and an unknown one nothing');
  check(big.invokePhotos, 'invoke settles with the big reply\'s value');
  check(big.small.text === '{"ok":false,"error":"Command no_such_command not found"}' && !('ticket' in big.small) &&
        big.smallFailure === 'Command no_such_command not found', 'a small reply comes as its envelope text');

  // Memory files of replies held by the program and its web process: each is let go with the
  // last part the page takes (the head, for a reply without a long list), never left to wait for
  // the page's garbage collector.
  const replyFilesOpen = () => {
    const pid = programPid();
    let open = 0;
    for (const process of [pid, ...descendantsOf(pid)]) {
      let files = [];
      try {
        files = fs.readdirSync(`/proc/${process}/fd`);
      } catch {
        continue;
      }
      for (const file of files) {
        try {
          if (fs.readlinkSync(`/proc/${process}/fd/${file}`).startsWith('/memfd:zarvo-reply')) open++;
        } catch {
          // closed meanwhile
        }
      }
    }
    return open;
  };

  // A reply with a long list (a batch of 4,500 codes) is taken a slice of 3,000 rows at a time,
  // and put together it is the value invoke reads. Its file is held while slices are left to take.
  const heldPart = await first.run(`return (async () => {
      const token = arguments[0];
      const made = await window.__ZARVO__.invoke('generate_qr_codes', { token, count: 4500, batchId: 'B-SLICES', format: 'qr', codes: null });
      const asked = await window.__ZARVO__.request('get_qr_codes_by_batch', { token, batchId: 'B-SLICES' });
      window.zarvoHeldPart = await window.__ZARVO__.take(asked.ticket);
      window.zarvoHeldHead = JSON.parse(window.zarvoHeldPart(0));
      return made.length;
    })().catch((error) => String(error));`, [manager.value.token]);
  const heldFiles = replyFilesOpen();
  const sliced = await first.run(`return (async () => {
      const token = arguments[0];
      const part = window.zarvoHeldPart;
      const head = window.zarvoHeldHead;
      const rows = [...head.envelope.value];
      for (let i = 1; i <= head.lists.length; i++) rows.push(...JSON.parse(part(i)));
      const past = part(head.lists.length + 1);
      const whole = await window.__ZARVO__.invoke('get_qr_codes_by_batch', { token, batchId: 'B-SLICES' });
      return { keys: head.keys, slices: head.lists.length, past, same: JSON.stringify(rows) === JSON.stringify(whole),
               rows: rows.length };
    })().catch((error) => ({ error: String(error) }));`, [manager.value.token]);
  const lastCall = Date.now();
  check(heldPart === 4500 && sliced.keys.length === 1 && sliced.keys[0] === null && sliced.slices === 2 && sliced.past === null &&
        sliced.rows === 4500 && sliced.same,
        `a long list is taken in slices and put together whole (${JSON.stringify({ heldPart, ...sliced })})`);
  let replyFiles = replyFilesOpen();
  while (replyFiles > 0 && Date.now() - lastCall < 10000) {
    await sleep(100);
    replyFiles = replyFilesOpen();
  }
  check(heldFiles === 1 && replyFiles === 0,
        `a reply's memory file is open while its slices are taken (${heldFiles}), and none 10 s after the page's last call (${replyFiles})`);
  await first.invoke('set_language', { lang: 'ar' });
  await first.run(`localStorage.setItem('auth_token', arguments[0]); localStorage.setItem('kz_lang', 'ar');
                   location.assign('/kiosk'); return true;`, [manager.value.token]);
  const waitFor = async (script, what, attempts = 300) => {
    for (let attempt = 0; attempt < attempts; attempt++) {
      if (await first.run(script).catch(() => false)) return;
      await sleep(100);
    }
    throw new Error(`timed out waiting for ${what}`);
  };
  await waitFor(`return document.documentElement.dir === 'rtl' && !!document.querySelector('[data-testid="kiosk-clock"]')`,
                'the kiosk in Arabic');
  const readerFocused = `return document.activeElement?.getAttribute('data-testid') === 'kiosk-scanner'`;
  await waitFor(readerFocused, 'the reader field to take the focus');
  await first.run('document.activeElement.blur(); return true;');
  await waitFor(readerFocused, 'the reader field to take the focus back');
  const kiosk = await first.run(`const page = document.scrollingElement;
      const clock = document.querySelector('[data-testid="kiosk-clock"]').getBoundingClientRect();
      return { scrollWidth: page.scrollWidth, clientWidth: page.clientWidth, scrollX: window.scrollX, scrollLeft: page.scrollLeft,
               clockShown: clock.left >= 0 && clock.right <= innerWidth && clock.top >= 0 && clock.bottom <= innerHeight };`);
  check(kiosk.scrollWidth === kiosk.clientWidth && kiosk.scrollX === 0 && kiosk.scrollLeft === 0 && kiosk.clockShown,
        `the Arabic kiosk shows its clock and neither overflows nor scrolls sideways after a refocus (${JSON.stringify(kiosk)})`);

  // The kiosk is a lock: another address and a reload show it again; only its exit dialog's
  // password leads out.
  const onKiosk = `return location.pathname === '/kiosk' && !!document.querySelector('[data-testid="kiosk-clock"]')`;
  const kioskLocked = async (program) => (await program.invoke('get_kiosk_lock', { token: manager.value.token })).value === true;
  check(await kioskLocked(first), 'opening the kiosk locks it');
  // A mark on the old document tells its kiosk from the kiosk of the page loaded after it.
  const freshKiosk = `return !window.zarvoOldPage && location.pathname === '/kiosk' &&
                             !!document.querySelector('[data-testid="kiosk-clock"]')`;
  await first.run(`window.zarvoOldPage = true; location.assign('/checkin'); return true;`);
  await waitFor(freshKiosk, 'the kiosk after going to /checkin');
  check(true, 'another address shows the locked kiosk');
  await first.run('window.zarvoOldPage = true; location.reload(); return true;');
  await waitFor(freshKiosk, 'the kiosk after a reload');
  check(true, 'a reload shows the locked kiosk');
  const findElement = async (program, xpath) =>
    Object.values(await wd('POST', `/session/${program.id}/element`, { using: 'xpath', value: xpath }))[0];
  const clickOnElement = async (program, xpath) =>
    wd('POST', `/session/${program.id}/element/${await findElement(program, xpath)}/click`, {});
  // Typed as a person would, key by key; on a busy machine a key can go astray, so the field is
  // read back (and typed again) before the dialog is sent.
  const passwordField = `document.querySelector('[role="dialog"] input[type="password"]')`;
  const typePassword = async (program, password) => {
    for (let attempt = 0; ; attempt++) {
      const field = await findElement(program, '//*[@role="dialog"]//input[@type="password"]');
      await wd('POST', `/session/${program.id}/element/${field}/clear`, {});
      await wd('POST', `/session/${program.id}/element/${field}/value`, { text: password });
      const typed = await program.run(`return ${passwordField}?.value`);
      if (typed === password) break;
      if (attempt === 2) throw new Error(`the password field holds ${JSON.stringify(typed)} after typing it three times`);
    }
    await clickOnElement(program, '//*[@role="dialog"]//button[@type="submit"]');
  };
  const exitState = `return { path: location.pathname, dialog: !!${passwordField},
                              error: document.querySelector('[role="dialog"] .text-destructive')?.textContent ?? null }`;
  await clickOnElement(first, '//header//button[@aria-label="خروج"]');
  await waitFor(`return !!document.querySelector('[role="dialog"] input[type="password"]')`, 'the exit dialog');
  await typePassword(first, 'not-the-password');
  await waitFor(`return !!document.querySelector('[role="dialog"] .text-destructive')`, 'the wrong password refused');
  check(await kioskLocked(first), 'a wrong password keeps the kiosk locked');
  await typePassword(first, 'strong-pass-1');
  await waitFor(`return location.pathname === '/checkin'`, 'the check-in page after the exit').catch(async (error) => {
    throw new Error(`${error.message} (${JSON.stringify(await first.run(exitState).catch(() => null))})`);
  });
  check(!(await kioskLocked(first)), 'the right password unlocks the kiosk and leads to the check-in page');

  // Face enrolment in the real window, from a member's stored photo: the models come from the
  // embedded assets and the detection runs in the window's own engine.
  const photo = 'data:image/jpeg;base64,' + fs.readFileSync(`${root}/ui/e2e/fixtures/faces/astronaut.jpg`).toString('base64');
  const today = new Date().toISOString().slice(0, 10);
  const added = await first.invoke('add_member', {
    token: manager.value.token, paymentMethod: null, referredBy: null, leadId: null, giftCode: null,
    member: { id: 'M-FACE', fullName: 'Eileen Collins', gender: 'female', phoneNumber: '01011112222', goal: null,
              subscriptionPrice: 0, subscriptionStartDate: today, subscriptionEndDate: '2099-12-31',
              packageId: null, offerId: null, qrCode: null, photo },
  });
  check(added.ok, 'a member with a photo is added' + (added.ok ? '' : ` (${added.error})`));
  const served = await first.run(`return fetch('zarvo://app/models/face_recognition_model.bin')
      .then((reply) => reply.arrayBuffer()).then((body) => body.byteLength, () => -1);`);
  check(served === fs.statSync(`${root}/ui/dist/models/face_recognition_model.bin`).size,
        `the face models are served from zarvo://app/models/ (${served} bytes)`);
  await first.invoke('set_language', { lang: 'en' });
  await first.run(`localStorage.setItem('kz_lang', 'en'); location.assign('/members?member=M-FACE'); return true;`);
  const clickOn = async (xpath, what) => {
    await waitFor(`return !!document.evaluate(${JSON.stringify(xpath)}, document, null, 9, null).singleNodeValue`, what);
    const found = await wd('POST', `/session/${first.id}/element`, { using: 'xpath', value: xpath });
    await wd('POST', `/session/${first.id}/element/${Object.values(found)[0]}/click`, {});
  };
  await clickOn('//*[@data-testid="member-profile"]//button[normalize-space()="More"]', "the member's profile");
  await clickOn('//*[@role="menuitem"][normalize-space()="Register face for check-in"]', 'the face item of the More menu');
  const photoButton = '//*[@data-testid="face-enroll"]//button[normalize-space()="From the member\'s photo"]';
  const modelsStarted = Date.now();
  await waitFor(`const button = document.evaluate(${JSON.stringify(photoButton)}, document, null, 9, null).singleNodeValue;
                 return !!button && !button.disabled`, 'the face models to load', 3000);
  const modelsLoaded = Date.now() - modelsStarted;
  const backend = await first.run(`return document.querySelector('[data-testid="face-enroll"]').dataset.backend`);
  const renderer = await first.run(`const gl = document.createElement('canvas').getContext('webgl');
      const info = gl?.getExtension('WEBGL_debug_renderer_info');
      return gl ? String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER)) : 'no WebGL';`);
  await clickOn(photoButton, 'the photo button');
  const detectStarted = Date.now();
  const stored = async () => {
    const rows = await first.invoke('get_face_descriptors', { token: manager.value.token });
    const row = rows.ok ? rows.value.find((r) => r.memberId === 'M-FACE') : null;
    return row ? JSON.parse(row.descriptor) : null;
  };
  let descriptor = null;
  for (let attempt = 0; attempt < 1200 && !descriptor; attempt++) {
    descriptor = await stored();
    if (!descriptor) await sleep(250);
  }
  const detected = Date.now() - detectStarted;
  check(Array.isArray(descriptor) && descriptor.length === 128 && descriptor.every(Number.isFinite),
        'the member\'s face is enrolled from the stored photo: 128 numbers stored');
  console.log(`note: face models on the "${backend}" backend (renderer "${renderer}"), loaded in ${modelsLoaded} ms; enrolment from the photo took ${detected} ms`);

  await first.run('localStorage.setItem("zarvo_desktop_test", "kept"); return true;');
  // The kiosk is left open when the program ends.
  await first.run(`location.assign('/kiosk'); return true;`);
  await waitFor(onKiosk, 'the kiosk opened again');
  for (let attempt = 0; attempt < 100 && !(await kioskLocked(first)); attempt++) await sleep(100);
  // Local storage is written behind the page's back; give it a moment before closing.
  await sleep(1500);
  // A locked kiosk refuses WebDriver's close as it does the window manager's: the computer's
  // shutdown (SIGTERM) ends it.
  const firstPid = programPid();
  await wd('DELETE', `/session/${first.id}/window`).catch(() => {});
  check(!hasEnded(firstPid) && isFullScreen(windowOf(firstPid)), 'WebDriver\'s close leaves the locked kiosk open and full screen');
  process.kill(firstPid, 'SIGTERM');
  await waitForEnd(firstPid, 'SIGTERM on the locked kiosk');
  await wd('DELETE', `/session/${first.id}`).catch(() => {});

  const second = await startProgram();
  check((await second.run('return localStorage.getItem("zarvo_desktop_test")')) === 'kept',
        'local storage survives a restart');
  for (let attempt = 0; attempt < 300 && !(await second.run(onKiosk).catch(() => false)); attempt++) await sleep(100);
  check(await second.run(onKiosk), 'a restart shows the locked kiosk');

  // The locked kiosk meets the window manager: it is full screen, deaf to Alt+F4 and to the
  // manager's close, and back in full screen when the manager takes it out.
  const secondPid = programPid();
  const kioskWindow = windowOf(secondPid);
  await waitUntil(() => isFullScreen(kioskWindow), 'the locked kiosk to be full screen');
  check(true, 'a restart onto the locked kiosk is full screen');
  pressAltF4(kioskWindow);
  runTool('wmctrl', '-i', '-c', kioskWindow);
  // A refused close leaves nothing to wait for: the manager and the program are given a while.
  await sleep(2000);
  check(!hasEnded(secondPid) && (await second.run(onKiosk)) && isFullScreen(kioskWindow),
        'Alt+F4 and the window manager\'s close leave the locked kiosk open and full screen');
  runTool('wmctrl', '-i', '-r', kioskWindow, '-b', 'remove,fullscreen');
  await sleep(1000);
  await waitUntil(() => isFullScreen(kioskWindow), 'the kiosk back in full screen after the manager took it out');
  runTool('xdotool', 'windowactivate', '--sync', kioskWindow);
  runTool('xdotool', 'key', 'F11');
  await sleep(1000);
  await waitUntil(() => isFullScreen(kioskWindow), 'the kiosk back in full screen after F11');
  check(!hasEnded(secondPid) && (await second.run(onKiosk)), 'leaving full screen (the manager, F11) keeps the kiosk full screen');

  // Only the exit dialog's password ends the lock; then the window leaves full screen.
  await clickOnElement(second, '//header//button[@aria-label="خروج" or @aria-label="Exit"]');
  await waitUntil(() => second.run(`return !!${passwordField}`).catch(() => false), 'the exit dialog after the restart');
  await typePassword(second, 'strong-pass-1');
  await waitUntil(() => second.run(`return location.pathname === '/checkin'`).catch(() => false), 'the check-in page after the exit');
  await waitUntil(() => !isFullScreen(kioskWindow), 'the window to leave full screen after the exit');
  check(!(await kioskLocked(second)), 'the exit dialog\'s password unlocks the kiosk and the window leaves full screen');
  // A page of any other origin gets no answer from the bridge.
  await wd('POST', `/session/${second.id}/url`, { url: 'about:blank' });
  // A page still settling in (its screens arrive after the load event) can outlive the
  // command by a moment: wait until the blank page is the one shown.
  for (let attempt = 0; (await second.run('return location.href').catch(() => '')) !== 'about:blank'; attempt++) {
    if (attempt > 100) throw new Error('the view did not go to about:blank');
    await sleep(100);
  }
  const foreign = await second.invoke('needs_setup', {});
  check(!foreign.ok && foreign.error === "Commands are answered only for the application's own pages",
        'the bridge answers only the application\'s own pages');

  // A normal end closes the file whole: a row written just before the close is in zarvo.db
  // alone, and no -wal or -shm is left beside it.
  const token = manager.value.token;
  const writeRow = async (program, id) => {
    const today = new Date().toISOString().slice(0, 10);
    const added = await program.invoke('add_member', {
      token, paymentMethod: null, referredBy: null, leadId: null, giftCode: null,
      member: { id, fullName: `Closing ${id}`, gender: 'male', phoneNumber: '01022223333', goal: null, subscriptionPrice: 0,
                subscriptionStartDate: today, subscriptionEndDate: '2099-12-31', packageId: null, offerId: null, qrCode: null,
                photo: null },
    });
    if (!added.ok) throw new Error(`the row ${id} was not written: ${added.error}`);
    return Date.now();
  };
  // `close` starts the close at once and returns what to wait for, if anything.
  const closedWhole = async (pid, id, how, close) => {
    const written = await writeRow(programs.get(pid), id);
    const gap = Date.now() - written;
    const closing = close();
    await closing;
    await waitForEnd(pid, how);
    const left = leftovers();
    const rows = readAlone(`SELECT count(*) FROM members WHERE id = '${id}'`);
    check(left.length === 0 && rows === '1',
          `${how} ${gap} ms after a write: the row is in zarvo.db alone (${rows}) and nothing is left beside it (${left.join(', ') || 'none'})`);
  };
  const programs = new Map([[secondPid, second]]);
  await wd('POST', `/session/${second.id}/url`, { url: 'zarvo://app/checkin' });
  await waitUntil(() => second.run(`return location.href.startsWith('zarvo://app/') && document.readyState === 'complete'`)
    .catch(() => false), 'the application back in the view');
  runTool('xdotool', 'windowactivate', '--sync', kioskWindow);
  await closedWhole(secondPid, 'M-CLOSE-ALT-F4', 'Alt+F4 through the window manager',
                    () => runTool('xdotool', 'key', '--clearmodifiers', 'alt+F4'));
  await wd('DELETE', `/session/${second.id}`).catch(() => {});

  const third = await startProgram();
  const thirdPid = programPid();
  programs.set(thirdPid, third);
  await closedWhole(thirdPid, 'M-CLOSE-WEBDRIVER', 'WebDriver\'s close of the window',
                    () => wd('DELETE', `/session/${third.id}/window`).catch(() => {}));
  await wd('DELETE', `/session/${third.id}`).catch(() => {});

  // The computer's shutdown and a session's logout end the program the same way.
  for (const signal of ['SIGTERM', 'SIGHUP', 'SIGINT']) {
    const program = await startProgram();
    const pid = programPid();
    programs.set(pid, program);
    await closedWhole(pid, `M-CLOSE-${signal}`, signal, () => process.kill(pid, signal));
    await wd('DELETE', `/session/${program.id}`).catch(() => {});
  }
})().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
EOF

# Starts that cannot go on with the club's file (a folder named zarvo.db, a file or folder the
# club's account may only read, a file that is no database, a failing migration) are told in a
# dialog and end with the setup failure, before any page is served; a start as root in the
# club's folder leaves the club's account free to start.
"$root/scripts/desktop/start-refusals.sh" "$binary" "$build_dir/zarvo-devserver" || status=1

# The program's part in the web process belongs beside it. A copy of the program without it stops
# at start and says which file is missing; a copy with a part that cannot be loaded says so once
# its page has loaded, and goes on.
mkdir -p "$work/no-part" "$work/dead-part/web-process" "$work/part-cwd"
cp "$binary" "$work/no-part/zarvo"
cp "$binary" "$work/dead-part/zarvo"
: >"$work/dead-part/web-process/$(basename "$build_dir"/web-process/*.so)"
: >"$work/part-cwd/zarvo.db"
part_status=0
(cd "$work/part-cwd" && timeout 60 "$work/no-part/zarvo" --automation >/dev/null 2>"$work/no-part.err") || part_status=$?
if [ "$part_status" -eq 101 ] && grep -q "a part of the program is missing ($work/no-part/web-process/" "$work/no-part.err"; then
  echo "ok: a program without its part in the web process stops at start and names the file"
else
  echo "failed: a program without its part in the web process (status $part_status):" >&2
  cat "$work/no-part.err" >&2
  status=1
fi
(cd "$work/part-cwd" && exec "$work/dead-part/zarvo" >/dev/null 2>"$work/dead-part.err") &
dead_part_pid=$!
for _ in $(seq 1 600); do
  grep -q "the program's part inside its web view ($work/dead-part/web-process/" "$work/dead-part.err" && break
  kill -0 "$dead_part_pid" 2>/dev/null || break
  sleep 0.1
done
if grep -q "the program's part inside its web view ($work/dead-part/web-process/.*) did not start" "$work/dead-part.err" &&
  kill -0 "$dead_part_pid" 2>/dev/null; then
  echo "ok: a part in the web process that never answers is reported, and the program goes on"
else
  echo "failed: a part in the web process that never answers:" >&2
  cat "$work/dead-part.err" >&2
  status=1
fi
kill "$dead_part_pid" 2>/dev/null || true
wait "$dead_part_pid" 2>/dev/null || true
# The kiosk tests look at the display as another program (scripts/desktop/x-probe.py), in a Python
# with python3-xlib: the system's, where the one first found has none.
for candidate in python3 /usr/bin/python3; do
  "$candidate" -c 'import Xlib' 2>/dev/null && { export ZARVO_PYTHON=$candidate; break; }
done
# The locked kiosk against the window manager, its page's process killed, and second starts.
node "$root/scripts/desktop/kiosk-hold.mjs" "$binary" || status=$?
# A second start while another account sits on the name of the program's former socket.
node "$root/scripts/desktop/second-start-squatter.mjs" "$binary" || status=$?

# The locked kiosk under each of five window managers with their stock settings, each on a display
# of its own, three at a time.
if [ -z "${ZARVO_PYTHON:-}" ]; then
  echo "failed: no Python with python3-xlib for the window managers' kiosk test (run scripts/install-deps.sh)" >&2
  status=1
else
  managers=(openbox fluxbox icewm xfwm4 metacity)
  run_manager() {
    local code=0
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
      node "$root/scripts/desktop/kiosk-managers.mjs" "$binary" "$1" >"$work/kiosk-$1.log" 2>&1 || code=$?
    echo "$code" >"$work/kiosk-$1.status"
  }
  batch=()
  for manager in "${managers[@]}"; do
    run_manager "$manager" &
    batch+=($!)
    if [ ${#batch[@]} -eq 3 ]; then wait "${batch[@]}"; batch=(); fi
  done
  [ ${#batch[@]} -eq 0 ] || wait "${batch[@]}"
  for manager in "${managers[@]}"; do
    cat "$work/kiosk-$manager.log"
    [ "$(cat "$work/kiosk-$manager.status")" = 0 ] || status=1
  done
fi

if [ "$status" -ne 0 ]; then
  echo "--- WebKitWebDriver log ---" >&2
  cat "$work/driver.log" >&2
fi
exit "$status"

// A second start on the club's file while another account of the computer sits on the name the
// program's socket used to have (an abstract socket named after the user and the file) and answers
// "shown" to whoever calls: the second start must still bring the club's own window to the front,
// and never take the other account's word.
//
//     node scripts/desktop/second-start-squatter.mjs <zarvo>
//
// Run by scripts/test-desktop.sh (a virtual display with openbox), as root: the other account is
// uid 65534, taken with setpriv. Run by another user it says so and checks nothing.
import { spawn } from "node:child_process";
import { mkdtempSync, realpathSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { activeWindow, sameWindow, showNeighbour, startByHand, tool, visibleWindowsOf, waitUntil } from "./screen.mjs";
import { sweepChecks } from "./webdriver.mjs";

const [binary] = process.argv.slice(2);
if (!binary) {
  console.error("usage: second-start-squatter.mjs <zarvo>");
  process.exit(2);
}
const { check, fail, failures } = sweepChecks();
if (process.getuid() !== 0) {
  console.log("note: only root can start a program as another account; the second start beside one is not checked");
  process.exit(0);
}

// The name the socket had: FNV-1a of the file's path, after the user's id.
function formerSocketName(database) {
  let hash = 14695981039346656037n;
  for (const byte of Buffer.from(database)) hash = BigInt.asUintN(64, (hash ^ BigInt(byte)) * 1099511628211n);
  return `zarvo-window-${process.getuid()}-${hash.toString(16).padStart(16, "0")}`;
}

// Answers "shown" to every call, and notes each. In Python: its abstract name is exactly the name
// given, as the program's was (Node pads the name to the whole address, which is another name).
const squatterScript = `
import socket, sys
listening = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listening.bind("\\0" + sys.argv[1])
listening.listen(8)
print("listening", flush=True)
while True:
    caller, _ = listening.accept()
    print("called", flush=True)
    caller.sendall(b"shown\\n")
    caller.close()
`;

const home = realpathSync(mkdtempSync(join(tmpdir(), "zarvo-squatter-")));
const database = join(home, ".local/share/com.lorvexa.app/zarvo.db");
const env = { ...process.env, HOME: home };
delete env.XDG_DATA_HOME;
let squatter;
let program;
let neighbour;
try {
  squatter = spawn("setpriv", ["--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", "-c", squatterScript,
                               formerSocketName(database)], { stdio: ["ignore", "pipe", "pipe"] });
  let heard = "";
  squatter.stdout.on("data", (chunk) => (heard += chunk));
  squatter.stderr.on("data", (chunk) => (heard += chunk));
  let squatterGone = false;
  squatter.once("exit", () => (squatterGone = true));
  await waitUntil(() => heard.includes("listening") || squatterGone, "the other account's listener", 30_000);
  if (!heard.includes("listening")) throw new Error(`another account could not be taken: ${heard.trim()}`);

  program = startByHand(binary, env);
  const window = await waitUntil(() => visibleWindowsOf(program.child.pid)[0], "the club's window");
  const shown = showNeighbour("zarvo-squatter-neighbour");
  neighbour = shown.child;
  const neighbourWindow = await shown.window;
  tool("wmctrl", "-i", "-a", neighbourWindow);
  await waitUntil(() => sameWindow(activeWindow(), neighbourWindow), "the other program's window in front");

  const second = startByHand(binary, env);
  await second.ended;
  const inFront = await waitUntil(() => sameWindow(activeWindow(), window), "the club's window in front", 30_000)
    .catch(() => false);
  check(second.status === 1 && /is already open in another window, brought to the front/.test(second.stderr) && inFront &&
          !heard.includes("called"),
        "with another account on the socket's former name, a second start brings the club's window to the front",
        [`status ${second.status}`, second.stderr.trim(), `the other account was called: ${heard.includes("called")}`]);
} catch (error) {
  fail(error.message);
  if (program) console.log(`--- the program's standard error ---\n${program.stderr}`);
} finally {
  neighbour?.kill();
  if (program?.status === null) program.child.kill("SIGTERM");
  await program?.ended;
  squatter?.kill("SIGKILL");
  rmSync(home, { recursive: true, force: true });
}
process.exit(failures() ? 1 : 0);

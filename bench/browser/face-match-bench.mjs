// Face check-in's matching at club scale: the recognizer's own `matchFace` against every
// stored face print of the club-scale file (about 20,000), in Node and in headless Chromium,
// and the time to turn `get_face_descriptors`' reply (about 22 MB of JSON) into the match
// table (`enrolledFaces`), as the recognizer does once when it is shown.
//
//   node bench/browser/face-match-bench.mjs --devserver PROGRAM --folder DIR --session TOKEN
//
// DIR holds the copy of the club-scale file (zarvo.db); TOKEN is a session of the club's
// owner. The module is the front-end's own source, compiled from TypeScript as it stands.
// Prints a table and never fails on a figure.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launchBrowser } from "../../ui/e2e/harness.mjs";
import { benchOptions as options, startDevserver } from "./devserver.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const runs = 31;
const warmups = 5;
const targetMs = 50;

/** faceRecognition.ts as plain JavaScript: it imports the face library only when models load. */
function compiledModule() {
  const ts = createRequire(join(root, "ui", "package.json"))("typescript");
  const source = readFileSync(join(root, "ui", "src", "features", "faceRecognition.ts"), "utf8");
  return ts.transpileModule(source, {
    compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
  }).outputText;
}

// The measuring itself, the same text in Node and in the page: the reply is read and parsed,
// the table built, then a probe near one member's print is matched against all of them.
async function measure(face, url, token, { runs, warmups }) {
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const fetched = performance.now();
  const response = await fetch(`${url}/invoke/get_face_descriptors`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ token }),
  });
  const text = await response.text();
  const received = performance.now();
  const reply = JSON.parse(text);
  const parsed = performance.now();
  if (!reply.ok) throw new Error(`get_face_descriptors: ${reply.error}`);
  const faces = face.enrolledFaces(reply.value);
  const tabled = performance.now();
  // The member in the middle of the list, seen again with a little noise: found, and every
  // print is still compared, as for anyone.
  const seen = faces[Math.floor(faces.length / 2)];
  const probe = seen.descriptor.map((n, i) => n + ((i % 7) - 3) * 0.002);
  const times = [];
  let match = null;
  for (let run = 0; run < warmups + runs; run++) {
    const started = performance.now();
    match = face.matchFace(probe, faces);
    if (run >= warmups) times.push(performance.now() - started);
  }
  return {
    faces: faces.length,
    bytes: text.length,
    readMs: received - fetched,
    parseMs: parsed - received,
    tableMs: tabled - parsed,
    matchMedianMs: median(times),
    matchWorstMs: Math.max(...times),
    found: match?.face.memberId === seen.memberId,
  };
}

async function inNode(code, url, token) {
  const folder = mkdtempSync(join(tmpdir(), "zarvo-face-bench-"));
  try {
    const file = join(folder, "faceRecognition.mjs");
    writeFileSync(file, code);
    const face = await import(pathToFileURL(file).href);
    return await measure(face, url, token, { runs, warmups });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

async function inChromium(code, url, token) {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    // A light page of the devserver's own origin, so the reply is fetched as the front-end does.
    await page.goto(`${url}/models/tiny_face_detector_model-weights_manifest.json`);
    await page.addScriptTag({ type: "module", content: `${code}\nwindow.__face = { matchFace, enrolledFaces };` });
    await page.waitForFunction(() => window.__face);
    return await page.evaluate(
      async ([source, serverUrl, session, counts]) => {
        const run = new Function(`return (${source})`)();
        return run(window.__face, serverUrl, session, counts);
      },
      [measure.toString(), url, token, { runs, warmups }],
    );
  } finally {
    await browser.close();
  }
}

function report(rows) {
  const ms = (value) => `${value.toFixed(1)} ms`.padStart(10);
  console.log("\nFace match (the recognizer's matchFace against the club's face prints)");
  console.log(`  ${"where".padEnd(10)} ${"prints".padStart(7)} ${"median".padStart(10)} ${"worst".padStart(10)} ${"read".padStart(10)} ${"parse".padStart(10)} ${"table".padStart(10)}`);
  for (const [where, result] of rows) {
    if (typeof result === "string") {
      console.log(`  ${where.padEnd(10)} ${result}`);
      continue;
    }
    const verdict = `target median <= ${targetMs} ms: ${result.matchMedianMs <= targetMs ? "met" : "missed"}`;
    console.log(
      `  ${where.padEnd(10)} ${String(result.faces).padStart(7)} ${ms(result.matchMedianMs)} ${ms(result.matchWorstMs)} ` +
        `${ms(result.readMs)} ${ms(result.parseMs)} ${ms(result.tableMs)}   ${verdict}` +
        `${result.found ? "" : "   (the probe was not matched to its member)"}`,
    );
  }
  const bytes = rows.find(([, result]) => typeof result !== "string")?.[1]?.bytes;
  if (bytes) console.log(`  the reply: ${(bytes / 1e6).toFixed(1)} MB of JSON; read = the request and its body, parse = JSON.parse, table = enrolledFaces`);
}

async function main() {
  const given = options();
  const server = startDevserver(given.devserver, given.folder);
  const rows = [];
  try {
    const url = await server.url;
    const code = compiledModule();
    for (const [where, place] of [["Node", inNode], ["Chromium", inChromium]]) {
      try {
        rows.push([where, await place(code, url, given.session)]);
      } catch (error) {
        rows.push([where, `failed: ${String(error.message).split("\n")[0]}`]);
      }
    }
  } finally {
    server.child.kill();
  }
  report(rows);
}

main().catch((error) => {
  console.error(`face match bench: ${error.message}`);
  process.exit(1);
});

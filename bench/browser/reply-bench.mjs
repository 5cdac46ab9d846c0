// The biggest report replies over the devserver, as a page receives them, for the cash report
// and the subscriptions report of this year (the club's year, UTC+2, to the end of today) and
// this month: the time from the request until the first byte of the reply (the server sends
// nothing before the reply is written, so this is the server's time) and until the last byte is
// in (the target's figure: the reply carried over the loopback into this process as well).
//
//   node bench/browser/reply-bench.mjs --devserver PROGRAM --folder DIR --session TOKEN [--runs N]
//
// DIR holds the copy of the club-scale file (zarvo.db) the devserver runs on; TOKEN is a
// session of the club's owner. One call of each line warms the server's caches first; then
// N calls (default 7) are timed one after another and their medians and worst are printed, with
// the machine's load average before and after (the figures move with it). Nothing fails on a figure.
import http from "node:http";
import os from "node:os";
import { benchOptions as options, startDevserver } from "./devserver.mjs";

const clubOffsetMinutes = 120;
const dayMs = 86_400_000;

// The club's midnight starting the day, month and year of `now`, as instants.
function clubBounds(now) {
  const local = new Date(now + clubOffsetMinutes * 60_000);
  const start = (year, month, day) => Date.UTC(year, month, day) - clubOffsetMinutes * 60_000;
  const [year, month, day] = [local.getUTCFullYear(), local.getUTCMonth(), local.getUTCDate()];
  return { tomorrow: start(year, month, day) + dayMs, month: start(year, month, 1), year: start(year, 0, 1) };
}

// One POST of a command, read to its last byte; the reply is held as the page would hold it.
function timedCall(url, name, args) {
  const body = JSON.stringify(args);
  return new Promise((resolve, reject) => {
    const started = performance.now();
    const request = http.request(
      `${url}/invoke/${name}`,
      { method: "POST", agent: false, headers: { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(body) } },
      (response) => {
        const firstMs = performance.now() - started;
        const chunks = [];
        response.on("data", (chunk) => chunks.push(chunk));
        response.on("end", () => {
          const reply = Buffer.concat(chunks);
          const ms = performance.now() - started;
          if (!reply.subarray(0, 11).equals(Buffer.from('{"ok":true,'))) {
            reject(new Error(`${name} failed: ${reply.subarray(0, 200).toString()}`));
            return;
          }
          resolve({ firstMs, ms, bytes: reply.length });
        });
        response.on("error", reject);
      },
    );
    request.on("error", reject);
    request.end(body);
  });
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

async function main() {
  const given = options();
  const runs = Number(given.runs ?? 7);
  const server = startDevserver(given.devserver, given.folder);
  try {
    const url = await server.url;
    const bounds = clubBounds(Date.now());
    const period = (from) => ({ token: given.session, from, to: bounds.tomorrow, tzOffset: clubOffsetMinutes });
    const lines = [
      ["get_cash_report (this year)", "get_cash_report", period(bounds.year), 200],
      ["get_cash_report (this month)", "get_cash_report", period(bounds.month), 0],
      ["get_subscriptions_report (this year)", "get_subscriptions_report", period(bounds.year), 150],
      ["get_subscriptions_report (this month)", "get_subscriptions_report", period(bounds.month), 0],
    ];
    const loadAverage = () => os.loadavg().map((load) => load.toFixed(2)).join(", ");
    const loadBefore = loadAverage();
    console.log("\nReplies over the devserver (ms from the request: median to the first byte, median and worst to the last)");
    console.log(
      `  ${"command".padEnd(40)} ${"first".padStart(8)} ${"last".padStart(8)} ${"worst".padStart(8)} ${"bytes".padStart(10)}`,
    );
    for (const [label, name, args, targetMs] of lines) {
      await timedCall(url, name, args);
      const firsts = [];
      const times = [];
      let bytes = 0;
      for (let run = 0; run < runs; ++run) {
        const result = await timedCall(url, name, args);
        firsts.push(result.firstMs);
        times.push(result.ms);
        bytes = result.bytes;
      }
      const middle = median(times);
      const verdict = targetMs ? `   <= ${targetMs} ms: ${middle <= targetMs ? "met" : "missed"}` : "";
      console.log(
        `  ${label.padEnd(40)} ${median(firsts).toFixed(1).padStart(8)} ${middle.toFixed(1).padStart(8)} ` +
          `${Math.max(...times).toFixed(1).padStart(8)} ${String(bytes).padStart(10)}${verdict}`,
      );
    }
    console.log(`  load average (1, 5, 15 min): ${loadBefore} before, ${loadAverage()} after`);
  } finally {
    server.child.kill();
  }
}

main().catch((error) => {
  console.error(`reply bench: ${error.message}`);
  process.exit(1);
});

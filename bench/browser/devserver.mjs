// zarvo-devserver for the browser benchmarks: started on a free port in the folder that
// holds the database copy; `url` settles once it says where it listens.
import { spawn } from "node:child_process";

export function startDevserver(program, folder) {
  const child = spawn(program, ["--port", "0"], { cwd: folder, stdio: ["ignore", "pipe", "pipe"] });
  const url = new Promise((resolveUrl, reject) => {
    let output = "";
    const read = (chunk) => {
      output += chunk;
      const match = output.match(/listening on (http:\/\/127\.0\.0\.1:\d+)/);
      if (match) resolveUrl(match[1]);
    };
    child.stdout.on("data", read);
    child.stderr.on("data", read);
    child.on("error", reject);
    child.on("exit", (code) => reject(new Error(`devserver exited (${code}): ${output}`)));
  });
  return { child, url };
}

/** The options `run.sh` passes a benchmark script: --devserver, --folder and --session, all needed. */
export function benchOptions() {
  const given = {};
  const args = process.argv.slice(2);
  for (let i = 0; i < args.length; i += 2) given[args[i].replace(/^--/, "")] = args[i + 1];
  for (const key of ["devserver", "folder", "session"]) {
    if (!given[key]) throw new Error(`missing --${key}`);
  }
  return given;
}

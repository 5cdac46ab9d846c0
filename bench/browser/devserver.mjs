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

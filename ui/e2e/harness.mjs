// What the browser tests share: zarvo-devserver on a fresh database in its own
// folder, and calling its commands directly to set a scene up.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const devserverPath = process.env.ZARVO_DEVSERVER ?? "";
export const skipWithoutDevserver = existsSync(devserverPath)
  ? false
  : `zarvo-devserver not built yet (looked for "${devserverPath}")`;

const servers = [];

/** A devserver on a fresh empty database in its own folder. */
export async function startServer() {
  const dir = mkdtempSync(join(tmpdir(), "zarvo-e2e-"));
  writeFileSync(join(dir, "zarvo.db"), "");
  const child = spawn(devserverPath, ["--port", "0"], { cwd: dir, stdio: ["ignore", "pipe", "pipe"] });
  const server = { child, dir, url: "" };
  servers.push(server);
  server.url = await new Promise((resolveUrl, reject) => {
    let output = "";
    const timer = setTimeout(() => reject(new Error(`devserver did not start: ${output}`)), 30_000);
    const read = (chunk) => {
      output += chunk;
      const match = output.match(/listening on (http:\/\/127\.0\.0\.1:\d+)/);
      if (match) {
        clearTimeout(timer);
        resolveUrl(match[1]);
      }
    };
    child.stdout.on("data", read);
    child.stderr.on("data", read);
    child.on("exit", (code) => reject(new Error(`devserver exited (${code}): ${output}`)));
  });
  return server;
}

/** Ends every devserver this file started and removes its folder. */
export function stopServers() {
  for (const server of servers.splice(0)) {
    server.child.kill();
    rmSync(server.dir, { recursive: true, force: true });
  }
}

export async function invoke(server, name, args = {}) {
  const response = await fetch(`${server.url}/invoke/${name}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(args),
  });
  const answer = await response.json();
  if (!answer.ok) throw new Error(`${name}: ${answer.error}`);
  return answer.value;
}

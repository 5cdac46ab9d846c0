// Copies the three face-recognition models (their manifests and weight shards) out of
// the face library's package into public/models, so the build carries them and the
// page loads them from its own assets, never from outside.
import { copyFileSync, existsSync, mkdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const source = join(root, "node_modules", "@vladmandic", "face-api", "model");
const target = join(root, "public", "models");
mkdirSync(target, { recursive: true });

const models = ["tiny_face_detector_model", "face_landmark_68_tiny_model", "face_recognition_model"];

let missing = 0;
let copied = 0;
const copy = (name) => {
  const from = join(source, name);
  if (!existsSync(from)) {
    console.error(`model file missing: ${name}`);
    missing++;
    return false;
  }
  copyFileSync(from, join(target, name));
  copied++;
  return true;
};

for (const model of models) {
  const manifest = `${model}-weights_manifest.json`;
  if (!copy(manifest)) continue;
  const groups = JSON.parse(readFileSync(join(source, manifest), "utf8"));
  for (const group of groups) for (const shard of group.paths) copy(shard);
}
if (missing) process.exit(1);
console.log(`copied ${copied} model files`);

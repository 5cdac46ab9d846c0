// Copies the interface fonts out of their npm packages into public/fonts under
// the names the style sheet uses, so the build carries them and nothing is
// fetched at run time.
import { copyFileSync, existsSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const target = join(root, "public", "fonts");
mkdirSync(target, { recursive: true });

const copies = [];
for (const weight of [400, 500, 600, 700]) {
  for (const script of ["arabic", "latin"]) {
    copies.push([
      `@fontsource/ibm-plex-sans-arabic/files/ibm-plex-sans-arabic-${script}-${weight}-normal.woff2`,
      `plex-${script}-${weight}.woff2`,
    ]);
  }
}
for (const [pkg, stem] of [
  ["cairo", "cairo"],
  ["noto-kufi-arabic", "noto-kufi-arabic"],
  ["readex-pro", "readex-pro"],
  ["alexandria", "alexandria"],
]) {
  for (const script of ["arabic", "latin"]) {
    const name = `${stem}-${script}-wght-normal.woff2`;
    copies.push([`@fontsource-variable/${pkg}/files/${name}`, name]);
  }
}
for (const [family, weights] of [["tajawal", [400, 500, 700, 800]], ["almarai", [400, 700, 800]]]) {
  for (const weight of weights) {
    for (const script of ["arabic", "latin"]) {
      const name = `${family}-${script}-${weight}-normal.woff2`;
      copies.push([`@fontsource/${family}/files/${name}`, name]);
    }
  }
}

let missing = 0;
for (const [from, to] of copies) {
  const source = join(root, "node_modules", from);
  if (!existsSync(source)) {
    console.error(`font missing: ${from}`);
    missing++;
    continue;
  }
  copyFileSync(source, join(target, to));
}
if (missing) process.exit(1);
console.log(`copied ${copies.length} font files`);

import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import type { HtmlTagDescriptor, Plugin } from "vite";
import { defineConfig } from "vitest/config";

/**
 * The entry asks for the main chunk only once the language is settled, and the main chunk for
 * the frame only once the session is; a signed-in page load needs both. Their files (with what
 * they import) are named in the page's head, so the browser fetches and parses them beside the
 * entry instead of one round after another. Nothing runs before the entry asks for it.
 */
function preloadChunksOf(modules: readonly string[]): Plugin {
  return {
    name: "zarvo-preload-chunks",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, context) {
        const chunks = Object.values(context.bundle ?? {}).flatMap((output) => (output.type === "chunk" ? [output] : []));
        const byFile = new Map(chunks.map((chunk) => [chunk.fileName, chunk]));
        const withImports = (file: string, into: Set<string>) => {
          if (into.has(file)) return;
          into.add(file);
          for (const imported of byFile.get(file)?.imports ?? []) withImports(imported, into);
        };
        const loadedByEntry = new Set<string>();
        for (const chunk of chunks) if (chunk.isEntry) withImports(chunk.fileName, loadedByEntry);
        const wanted = new Set<string>();
        for (const chunk of chunks) {
          const module = chunk.facadeModuleId?.replaceAll("\\", "/");
          if (module && modules.some((name) => module.endsWith(name))) withImports(chunk.fileName, wanted);
        }
        return [...wanted]
          .filter((file) => !loadedByEntry.has(file))
          .map((file): HtmlTagDescriptor => ({
            tag: "link",
            attrs: { rel: "modulepreload", crossorigin: "anonymous", href: `/${file}` },
            injectTo: "head",
          }));
      },
    },
  };
}

// Served from the origin root by both the desktop window and the development
// server, so asset paths are absolute ("/assets/...").
export default defineConfig({
  base: "/",
  plugins: [react(), tailwindcss(), preloadChunksOf(["src/frame/App.tsx", "src/frame/AppShell.tsx"])],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    chunkSizeWarningLimit: 4000,
    rolldownOptions: {
      output: {
        codeSplitting: {
          // The icon set and the class-name helper travel together in one small chunk that
          // the language picker, the main chunk and every screen share, rather than as a
          // file per icon that the screens have in common.
          groups: [
            {
              name: "utils",
              test: /node_modules[\\/](lucide-react|clsx|tailwind-merge)[\\/]|[\\/]src[\\/]lib[\\/]cn\.ts$/,
              includeDependenciesRecursively: false,
            },
          ],
        },
      },
    },
  },
  server: {
    // `npm run dev` forwards commands to a running zarvo-devserver.
    proxy: { "/invoke": process.env.ZARVO_DEV_URL ?? "http://127.0.0.1:8080" },
  },
  test: {
    include: ["src/**/*.test.ts"],
    environment: "node",
  },
});

import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// Served from the origin root by both the desktop window and the development
// server, so asset paths are absolute ("/assets/...").
export default defineConfig({
  base: "/",
  plugins: [react(), tailwindcss()],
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

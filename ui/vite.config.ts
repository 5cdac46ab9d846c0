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

import { defineConfig } from "vitest/config";

// This folder, whichever directory the build is started from.
const here = decodeURIComponent(new URL(".", import.meta.url).pathname);

// The built page is embedded into the executable file by file, so the output
// has to stay small and predictable: one script, one stylesheet, the public
// images, no source maps and no preload helper.
export default defineConfig({
  root: here,
  base: "/",
  publicDir: "public",
  clearScreen: false,
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    sourcemap: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    // The licence notice of the third-party glyph data travels with the built script.
    rolldownOptions: { output: { comments: { legal: true } } },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.ts"],
    // The stylesheet is checked as text; other CSS stays stubbed out in tests.
    css: { include: [/styles\.css/] },
  },
});

import { defineConfig } from "vitest/config";
import project from "../project.json" with { type: "json" };

declare const process: { env: Record<string, string | undefined> };

/** A path relative to this folder, whichever directory the build is started from. */
const fromHere = (path: string) => decodeURIComponent(new URL(path, import.meta.url).pathname);
const here = fromHere(".");

// The build passes its own page folder with --outDir; a build started by hand writes where
// the default build folder expects the page ("../dist" from build/host), never into view/.
const defaultOutDir = fromHere(`../build/host/${project.pageDirectory}`);

// Vite's own cache lives with the build too: a build leaves the source tree as it found it.
const cacheDir = process.env.LORVANE_PAGE_CACHE_DIR ?? fromHere("../build/vite-cache");

// The bridge's operations as the C++ build describes them, for the test that holds the
// bridge script and the page's shell module to them.
const bridgeOperations = process.env.LORVANE_BRIDGE_OPERATIONS ?? fromHere("../build/bridge_operations.json");

// The built page is embedded into the executable file by file, so the output
// has to stay small and predictable: one script, one stylesheet, the public
// images, no source maps and no preload helper.
export default defineConfig({
  root: here,
  base: "/",
  publicDir: "public",
  clearScreen: false,
  cacheDir,
  server: { port: project.developmentPort, strictPort: true },
  build: {
    outDir: defaultOutDir,
    emptyOutDir: true,
    sourcemap: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    // The licence notice of the third-party glyph data travels with the built script.
    rolldownOptions: { output: { comments: { legal: true } } },
  },
  resolve: { alias: [{ find: /^lorvane:bridge-operations/, replacement: bridgeOperations }] },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.ts"],
    // The stylesheet is checked as text; other CSS stays stubbed out in tests.
    css: { include: [/styles\.css/] },
  },
});

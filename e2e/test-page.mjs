// Test pages: a folder of the interface's code with an index.html, built by Vite for the
// program's web engine into a new temporary folder.
import { mkdtempSync, readFileSync, readdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { build } from "vite";

/** Builds the page whose index.html is in `root`; answers the output folder. */
export async function buildTestPage(root) {
  const outDir = mkdtempSync(join(tmpdir(), "tavelin-test-page-"));
  await build({
    configFile: false,
    logLevel: "warn",
    root,
    base: "./",
    publicDir: false,
    esbuild: { jsx: "automatic" },
    build: { outDir, emptyOutDir: true, target: "chrome102", modulePreload: { polyfill: false } },
  });
  return outDir;
}

/** The built page's one script, to run in a page that already exists (the program's own window). */
export function testPageScript(outDir) {
  const assets = join(outDir, "assets");
  const scripts = readdirSync(assets).filter((name) => name.endsWith(".js"));
  if (scripts.length !== 1) throw new Error(`expected one script in ${assets}, found ${scripts.join(", ")}`);
  return readFileSync(join(assets, scripts[0]), "utf8");
}

// The item editor's test page: built by Vite from ui/core/testing/browser, served on 127.0.0.1,
// opened in a headless Chromium with a fresh profile.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import puppeteer from "puppeteer-core";
import { repoRoot } from "./harness.mjs";
import { buildTestPage, testPageScript } from "./test-page.mjs";

const chromiumPath = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";
const contentTypes = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

/** Builds the page into a new folder; answers the folder. */
export function buildEditorPage() {
  return buildTestPage(join(repoRoot, "ui", "core", "testing", "browser"));
}

/** The page's script, for a page that already exists (the program's own window). */
export const editorPageScript = testPageScript;

function serve(root) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname)).replace(/^\/+/, "");
    try {
      const body = readFileSync(join(root, path === "" ? "index.html" : path));
      response.writeHead(200, { "content-type": contentTypes[extname(path) || ".html"] ?? "text/plain" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () =>
      resolve({ server, url: `http://127.0.0.1:${server.address().port}/` }),
    ),
  );
}

/** Builds and serves the page and starts the browser; `close` ends all three. */
export async function openEditorPage() {
  const outDir = await buildEditorPage();
  const { server, url } = await serve(outDir);
  const profile = mkdtempSync(join(tmpdir(), "tavelin-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--no-first-run",
      `--user-data-dir=${profile}`,
    ],
  });
  return {
    /** A fresh page with the harness loaded. */
    async newPage() {
      const page = await browser.newPage();
      page.on("pageerror", (error) => console.error("page error:", error));
      await page.goto(url);
      await page.waitForFunction(() => window.harness !== undefined);
      return page;
    },
    async close() {
      await browser.close();
      server.close();
      rmSync(outDir, { recursive: true, force: true });
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vite";
import { fontPreloads } from "./scripts/font-preloads";
import { iconFontAssets, lightFaceFile } from "./scripts/icon-font-assets";
import { sourceRevisionMeta } from "./scripts/source-revision";

/** `vite build --mode test-build`: the test build's interface, never shipped. */
const testBuildMode = "test-build";

const releaseEntry = "../ui/main.tsx";
const testBuildEntry = "../ui/shell/testing/test-main.tsx";

/**
 * The page's one module script becomes the test build's entry, which starts the interface from
 * the release entry and then offers the test harness; everything else of the page stays.
 */
function testBuildPage(): Plugin {
  return {
    name: "tavelin-test-build-page",
    transformIndexHtml: {
      order: "pre",
      handler(html) {
        const script = `<script type="module" src="${releaseEntry}"></script>`;
        if (!html.includes(script)) throw new Error(`index.html no longer loads ${releaseEntry}`);
        return html.replace(script, `<script type="module" src="${testBuildEntry}"></script>`);
      },
    },
  };
}

// Qt WebEngine 6.4 is Chromium 102: nothing newer may reach the page. The release interface goes
// to build/ui-dist, the test build's to build/ui-dist-test; the two differ only in the entry.
export default defineConfig(({ mode }) => {
  const testBuild = mode === testBuildMode;
  return {
    root: "resources",
    base: "/",
    publicDir: false,
    esbuild: { jsx: "automatic" },
    plugins: [
      iconFontAssets(),
      // The text's upright face (its Latin subset) and the icons' light one draw every row.
      fontPreloads(["InterVariable-subset.woff2"], ["/" + lightFaceFile]),
      sourceRevisionMeta(fileURLToPath(new URL(".", import.meta.url))),
      ...(testBuild ? [testBuildPage()] : []),
    ],
    build: {
      outDir: testBuild ? "../build/ui-dist-test" : "../build/ui-dist",
      emptyOutDir: true,
      target: "chrome102",
      cssTarget: "chrome102",
      assetsInlineLimit: 0,
      modulePreload: { polyfill: false },
    },
  };
});

import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import { iconFontAssets } from "./scripts/icon-font-assets";
import { sourceRevisionMeta } from "./scripts/source-revision";

// Qt WebEngine 6.4 is Chromium 102: nothing newer may reach the page.
export default defineConfig({
  root: "resources",
  base: "/",
  publicDir: false,
  esbuild: { jsx: "automatic" },
  plugins: [iconFontAssets(), sourceRevisionMeta(fileURLToPath(new URL(".", import.meta.url)))],
  build: {
    outDir: "../build/ui-dist",
    emptyOutDir: true,
    target: "chrome102",
    cssTarget: "chrome102",
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
});

import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";

// The page links the icon font's style sheets under /fontawesome/. The free Font Awesome 6
// package stands in for the licensed light style: its solid glyphs are served under the light
// file names and declared as "Font Awesome 6 Pro" at weight 300, its regular ones at 400.
const require = createRequire(import.meta.url);
const packageDir = dirname(require.resolve("@fortawesome/fontawesome-free/package.json"));

function faceRule(weight: number, file: string): string {
  return `@font-face {
  font-family: "Font Awesome 6 Pro";
  font-style: normal;
  font-weight: ${weight};
  font-display: block;
  src: url("../webfonts/${file}.woff2") format("woff2"), url("../webfonts/${file}.ttf") format("truetype");
}
`;
}

function styleSheet(weight: number, file: string, className: string): string {
  return `${faceRule(weight, file)}
:root, :host {
  --fa-style-family-classic: "Font Awesome 6 Pro";
  --fa-font-${className}: normal ${weight} 1em/1 "Font Awesome 6 Pro";
}
.fa-${className} {
  -webkit-font-smoothing: antialiased;
  display: var(--fa-display, inline-block);
  font-style: normal;
  font-variant: normal;
  line-height: 1;
  text-rendering: auto;
  font-family: "Font Awesome 6 Pro";
  font-weight: ${weight};
}
.fa-${className}::before {
  content: var(--fa);
}
`;
}

export function iconFontAssets(): Plugin {
  const read = (path: string) => readFileSync(join(packageDir, path));
  return {
    name: "icon-font-assets",
    apply: "build",
    generateBundle() {
      const files: Record<string, string | Buffer> = {
        "fontawesome/css/fontawesome.css": read("css/fontawesome.css"),
        "fontawesome/css/brands.css": read("css/brands.css"),
        "fontawesome/css/light.css": styleSheet(300, "fa-light-300", "light"),
        "fontawesome/css/regular.css": styleSheet(400, "fa-regular-400", "regular"),
        "fontawesome/webfonts/fa-light-300.woff2": read("webfonts/fa-solid-900.woff2"),
        "fontawesome/webfonts/fa-light-300.ttf": read("webfonts/fa-solid-900.ttf"),
        "fontawesome/webfonts/fa-regular-400.woff2": read("webfonts/fa-regular-400.woff2"),
        "fontawesome/webfonts/fa-regular-400.ttf": read("webfonts/fa-regular-400.ttf"),
        "fontawesome/webfonts/fa-brands-400.woff2": read("webfonts/fa-brands-400.woff2"),
        "fontawesome/webfonts/fa-brands-400.ttf": read("webfonts/fa-brands-400.ttf"),
      };
      for (const [fileName, source] of Object.entries(files)) {
        this.emitFile({ type: "asset", fileName, source });
      }
    },
  };
}

import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";
import { ICON_NAMES, iconSubstitutes } from "../ui/core/views/icon-names";

// The page links the icon font's style sheets under /fontawesome/. The free Font Awesome 6
// package stands in for the licensed light style: its solid glyphs are served under the light
// file names and declared as "Font Awesome 6 Pro" at weight 300, its regular ones at 400.
const require = createRequire(import.meta.url);
const packageDir = dirname(require.resolve("@fortawesome/fontawesome-free/package.json"));

const family = "Font Awesome 6 Pro";

function faceRule(weight: number, file: string): string {
  return `@font-face {
  font-family: "${family}";
  font-style: normal;
  font-weight: ${weight};
  font-display: block;
  src: url("../webfonts/${file}.woff2") format("woff2"), url("../webfonts/${file}.ttf") format("truetype");
}
`;
}

// The free base sheet draws glyphs only for its own style classes; these give a style's
// classes the same look and glyph rule.
function styleRules(weight: number, className: string): string {
  return `:root, :host {
  --fa-style-family-classic: "${family}";
  --fa-font-${className}: normal ${weight} 1em/1 "${family}";
}
.fa-${className} {
  -moz-osx-font-smoothing: grayscale;
  -webkit-font-smoothing: antialiased;
  display: var(--fa-display, inline-block);
  font-family: "${family}";
  font-style: normal;
  font-variant: normal;
  font-weight: ${weight};
  line-height: 1;
  text-rendering: auto;
}
.fa-${className}::before {
  content: var(--fa);
}
`;
}

/** The glyph rule of each icon class in the free base sheet: name → CSS text of its code point. */
export function glyphsOf(baseSheet: string): Map<string, string> {
  const glyphs = new Map<string, string>();
  for (const [, name, glyph] of baseSheet.matchAll(/\.fa-([a-z0-9-]+)\s*\{\s*--fa:\s*("[^"]*")/g))
    glyphs.set(name, glyph);
  return glyphs;
}

/**
 * The light style sheet: the face, the style's rules and a glyph rule for each name that
 * the free set lacks. Fails on an interface icon the served font cannot draw.
 */
export function lightStyleSheet(baseSheet: string): string {
  const glyphs = glyphsOf(baseSheet);
  const substitutes: Record<string, string> = iconSubstitutes;
  const standIns: string[] = [];
  const missing: string[] = [];
  for (const name of ICON_NAMES) {
    const substitute = substitutes[name];
    if (substitute === undefined) {
      if (!glyphs.has(name)) missing.push(name);
      continue;
    }
    const glyph = glyphs.get(substitute);
    if (glyph === undefined) missing.push(`${name} (stand-in ${substitute})`);
    else standIns.push(`.fa-${name} {\n  --fa: ${glyph};\n}\n`);
  }
  if (missing.length > 0) throw new Error(`The icon font has no glyph for: ${missing.join(", ")}`);
  return `${faceRule(300, "fa-light-300")}\n${styleRules(300, "light")}\n${standIns.join("")}`;
}

/** Each rule of the base sheet that gives one icon its glyph, with the blank line after it. */
export const glyphRules = /^\.fa-([a-z0-9-]+) \{\n {2}--fa: "[^"]*"; \}\n\n?/gm;

/**
 * The base sheet with the glyph rules of the interface's icons alone: the free set's 1,962 rules
 * took the page's start some 5 ms to parse, ahead of its script. Every other rule stays.
 */
export function interfaceBaseSheet(baseSheet: string): string {
  const used: ReadonlySet<string> = new Set(ICON_NAMES);
  return baseSheet.replace(glyphRules, (rule, name: string) => (used.has(name) ? rule : ""));
}

function regularStyleSheet(): string {
  return `${faceRule(400, "fa-regular-400")}\n${styleRules(400, "regular")}`;
}

/** The light face's file, which draws every interface icon. */
export const lightFaceFile = "fontawesome/webfonts/fa-light-300.woff2";

export function iconFontAssets(): Plugin {
  const read = (path: string) => readFileSync(join(packageDir, path));
  return {
    name: "icon-font-assets",
    apply: "build",
    generateBundle() {
      const baseSheet = read("css/fontawesome.css").toString("utf8");
      const files: Record<string, string | Buffer> = {
        "fontawesome/css/fontawesome.css": interfaceBaseSheet(baseSheet),
        "fontawesome/css/brands.css": read("css/brands.css"),
        "fontawesome/css/light.css": lightStyleSheet(baseSheet),
        "fontawesome/css/regular.css": regularStyleSheet(),
        [lightFaceFile]: read("webfonts/fa-solid-900.woff2"),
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

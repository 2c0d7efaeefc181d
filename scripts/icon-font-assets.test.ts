import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { ICON_NAMES, iconSubstitutes } from "../ui/core/views/icon-names";
import { glyphRules, glyphsOf, interfaceBaseSheet, lightStyleSheet } from "./icon-font-assets";

const require = createRequire(import.meta.url);
const baseSheet = readFileSync(require.resolve("@fortawesome/fontawesome-free/css/fontawesome.css"), "utf8");

describe("the light style sheet", () => {
  const sheet = lightStyleSheet(baseSheet);

  it("declares the served solid glyphs as the light face of the Pro family", () => {
    expect(sheet).toContain('font-family: "Font Awesome 6 Pro";\n  font-style: normal;\n  font-weight: 300;');
    expect(sheet).toContain(
      'src: url("../webfonts/fa-light-300.woff2") format("woff2"), url("../webfonts/fa-light-300.ttf") format("truetype");',
    );
    expect(sheet).toContain("font-display: block;");
    expect(sheet).toMatch(/\.fa-light::before \{\s*content: var\(--fa\);/);
  });

  it.each(Object.entries(iconSubstitutes))("draws %s with the glyph of %s", (name, stand) => {
    const glyph = glyphsOf(baseSheet).get(stand);
    expect(glyph).toMatch(/^"\\[0-9a-f]+"$/);
    expect(sheet).toContain(`.fa-${name} {\n  --fa: ${glyph};\n}`);
  });

  it("gives every other interface icon its own rule in the base sheet", () => {
    const glyphs = glyphsOf(baseSheet);
    const own = ICON_NAMES.filter((name) => !(name in iconSubstitutes));
    expect(own.filter((name) => !glyphs.has(name))).toEqual([]);
    expect(glyphs.get("cut")).toBe(glyphs.get("scissors"));
  });

  it("refuses a base sheet that cannot draw an interface icon", () => {
    const withoutPlus = baseSheet.replace(/\.fa-plus \{[^}]*\}/, "").replace(/\.fa-trash-can \{[^}]*\}/, "");
    expect(() => lightStyleSheet(withoutPlus)).toThrow(
      "The icon font has no glyph for: plus, trash-can-list (stand-in trash-can)",
    );
  });
});

describe("the served base sheet", () => {
  const served = interfaceBaseSheet(baseSheet);
  const withoutGlyphRules = (sheet: string) => sheet.replace(glyphRules, "");

  it("holds the glyph rules of the interface's icons and no other", () => {
    const full = glyphsOf(baseSheet);
    const kept = glyphsOf(served);
    const used = ICON_NAMES.filter((name) => full.has(name));
    expect(used.length).toBeGreaterThan(0);
    expect([...kept.keys()].sort()).toEqual([...used].sort());
    for (const name of used) expect(kept.get(name)).toBe(full.get(name));
    expect(served.length).toBeLessThan(baseSheet.length / 4);
  });

  it("keeps every rule that draws no glyph: the styles, sizes, rotations and animations", () => {
    expect(withoutGlyphRules(served)).toBe(withoutGlyphRules(baseSheet));
    for (const rule of [".fa-fw {", ".fa-rotate-90 {", "@keyframes fa-spin"]) expect(served).toContain(rule);
  });
});

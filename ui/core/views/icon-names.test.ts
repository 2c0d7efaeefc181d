import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { ICON_NAMES, iconSubstitutes } from "./icon-names";

// The free package's own list of its icons: name, code point, aliases and the free styles.
interface IconMetadata {
  unicode: string;
  aliases?: { names?: string[] };
  familyStylesByLicense?: { free?: { style: string }[] };
}
const require = createRequire(import.meta.url);
const metadata: Record<string, IconMetadata> = JSON.parse(
  readFileSync(require.resolve("@fortawesome/fontawesome-free/metadata/icon-families.json"), "utf8"),
);

/** The free solid icon of a name or an alias, the style whose font the page serves as light. */
function freeSolidIcon(name: string): IconMetadata | undefined {
  const icon =
    metadata[name] ?? Object.values(metadata).find((entry) => entry.aliases?.names?.includes(name));
  return icon?.familyStylesByLicense?.free?.some(({ style }) => style === "solid") ? icon : undefined;
}

describe("the icons the interface draws", () => {
  const substitutes: Record<string, string> = iconSubstitutes;

  it.each(ICON_NAMES.map((name) => [name]))("%s has a glyph in the served font", (name) => {
    const stand = substitutes[name];
    if (stand === undefined) expect(freeSolidIcon(name), `${name} is not a free solid icon`).toBeDefined();
    else {
      expect(freeSolidIcon(name), `${name} is free: it needs no stand-in`).toBeUndefined();
      expect(freeSolidIcon(stand), `stand-in ${stand} is not a free solid icon`).toBeDefined();
    }
  });

  it("lists every name once", () => {
    expect(new Set(ICON_NAMES).size).toBe(ICON_NAMES.length);
  });
});

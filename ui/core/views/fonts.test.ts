import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { woff2CodePoints } from "../testing/woff2-code-points";

const require = createRequire(import.meta.url);
const sheet = readFileSync(new URL("./fonts.css", import.meta.url), "utf8");

interface FaceRule {
  readonly style: string;
  readonly file: string;
  readonly range: readonly (readonly [number, number])[];
}

/** The sheet's rules of the variable face: style, font file in the package, unicode range. */
function variableFaceRules(): FaceRule[] {
  return [...sheet.matchAll(/@font-face\s*{([^}]*)}/g)]
    .map(([, body]) => body)
    .filter((body) => body.includes('font-family: "InterVariable"'))
    .map((body) => ({
      style: /font-style: (\w+);/.exec(body)![1],
      file: /url\("inter-ui\/([^"]+)"\)/.exec(body)![1],
      range: (/unicode-range:\s*([^;]+);/.exec(body)?.[1] ?? "U+0-10FFFF").split(/,\s*/).map((part) => {
        const [first, last = first] = part.replace(/^U\+/i, "").split("-");
        return [parseInt(first, 16), parseInt(last, 16)] as const;
      }),
    }));
}

/** The code points as ascending ranges of consecutive ones. */
function asRanges(points: readonly number[]): [number, number][] {
  const ranges: [number, number][] = [];
  for (const point of points) {
    const last = ranges.at(-1);
    if (last !== undefined && last[1] === point - 1) last[1] = point;
    else ranges.push([point, point]);
  }
  return ranges;
}

/** Every code point that none of the ranges holds, as ranges. */
function complement(ranges: readonly (readonly [number, number])[]): [number, number][] {
  const left: [number, number][] = [];
  let next = 0;
  for (const [first, last] of [...ranges].sort((a, b) => a[0] - b[0])) {
    if (first > next) left.push([next, first - 1]);
    next = Math.max(next, last + 1);
  }
  if (next <= 0x10ffff) left.push([next, 0x10ffff]);
  return left;
}

describe("the variable text face", () => {
  const rules = variableFaceRules();

  describe.each(["normal", "italic"])("in style %s", (style) => {
    const [subset, whole] = rules.filter((rule) => rule.style === style);

    it("draws in the Latin subset exactly the characters that file holds", () => {
      expect(subset.file).toMatch(/^variable-latin\//);
      const points = woff2CodePoints(readFileSync(require.resolve("inter-ui/" + subset.file)));
      expect(subset.range).toEqual(asRanges(points));
    });

    it("draws every other character in the whole face", () => {
      expect(whole.file).toMatch(/^variable\//);
      expect(whole.range).toEqual(complement(subset.range));
    });
  });

  it("has no other rule", () => {
    expect(rules.map((rule) => rule.style)).toEqual(["normal", "normal", "italic", "italic"]);
  });
});

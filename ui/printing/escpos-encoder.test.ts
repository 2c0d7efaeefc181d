import { EscPosEncoder } from "./escpos-encoder";
import { decodeCommands, decodeJob, type EscPosCommand } from "./testing/escpos-decoder";

const hex = (bytes: ArrayLike<number>) =>
  Array.from(bytes, (b) => b.toString(16).padStart(2, "0").toUpperCase()).join(" ");

/** An opaque RGBA picture whose pixel at (x, y) is `colour(x, y)`. */
function picture(width: number, height: number, colour: (x: number, y: number) => number[]) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) data.set(colour(x, y), (y * width + x) * 4);
  return { data, width, height };
}

const white = () => [255, 255, 255, 255];
const black = () => [0, 0, 0, 255];

/** The job of the print: set-up, then each picture and a cut. */
function job(...pictures: ReturnType<typeof picture>[]): Uint8Array {
  const encoder = new EscPosEncoder({ feedBeforeCut: 2 }).initialize();
  for (const p of pictures) encoder.image(p.data, p.width, p.height, "threshold", 128).cut();
  return encoder.encode();
}

function bands(bytes: Uint8Array) {
  return decodeCommands(bytes).filter(
    (c): c is Extract<EscPosCommand, { kind: "bitImage" }> => c.kind === "bitImage",
  );
}

describe("the printer byte stream", () => {
  it("writes one ticket 152 rows high as 13,507 bytes in seven bands", () => {
    const bytes = job(picture(640, 152, white));
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect(bytes.length).toBe(13507);
    expect(hex(bytes.subarray(0, 17))).toBe("1B 40 1C 2E 1B 4D 00 0A 0D 1B 33 24 1B 2A 21 80 02");
    expect(hex(bytes.subarray(-14))).toBe("0A 1B 32 0A 0D 0A 0D 0A 0D 1D 56 00 0A 0D");
    const kinds = decodeCommands(bytes).map((c) => ("n" in c ? `${c.kind} ${c.n}` : c.kind));
    expect(kinds).toEqual([
      "initialize",
      "cancelKanji",
      "font 0",
      "lineFeed",
      "carriageReturn",
      "lineSpacing 36",
      ...Array(7).fill(["bitImage", "lineFeed"]).flat(),
      "defaultLineSpacing",
      ...Array(3).fill(["lineFeed", "carriageReturn"]).flat(),
      "cut 0",
      "lineFeed",
      "carriageReturn",
    ]);
    for (const band of bands(bytes))
      expect([band.mode, band.columns, band.data.length]).toEqual([33, 640, 1920]);
  });

  it("joins a second ticket of 232 rows straight after the first cut: 32,783 bytes, two cuts", () => {
    const bytes = job(picture(640, 152, white), picture(640, 232, white));
    expect(bytes.length).toBe(32783);
    expect(hex(bytes.subarray(13507 - 9, 13507 + 8))).toBe(
      "0A 0D 0A 0D 1D 56 00 0A 0D 1B 33 24 1B 2A 21 80 02",
    );
    expect(hex(bytes.subarray(-9))).toBe("0A 0D 0A 0D 1D 56 00 0A 0D");
    expect(decodeCommands(bytes).filter((c) => c.kind === "cut")).toHaveLength(2);
    expect(bands(bytes)).toHaveLength(17);
  });

  it.each<[string, () => number[], number, (band: number, byte: number) => number]>([
    ["white everywhere gives 00", white, 152, () => 0x00],
    ["black everywhere gives FF", black, 144, () => 0xff],
    // 232 rows: the tenth band holds rows 216 to 239, and 232 on are white.
    [
      "black over 232 rows leaves rows 232 to 239 white",
      black,
      232,
      (band, byte) => (band === 9 && byte % 3 === 2 ? 0 : 0xff),
    ],
  ])("%s in every data byte", (_, colour, height, expected) => {
    const found = bands(job(picture(640, height, colour)));
    expect(found).toHaveLength(Math.ceil(height / 24));
    found.forEach((band, b) => {
      const wrong = band.data.findIndex((value, i) => value !== expected(b, i));
      expect(wrong).toBe(-1);
    });
  });

  it("reads back, independently decoded, as the picture it was given", () => {
    // Diagonal stripes, a frame, and rows past a band's middle: every bit position is exercised.
    const dot = (x: number, y: number) => (x + 2 * y) % 7 < 3 || x === 0 || x === 639 || y === 0 || y === 99;
    const pictures = [picture(640, 100, (x, y) => (dot(x, y) ? black() : white())), picture(640, 48, black)];
    const decoded = decodeJob(job(...pictures));
    expect(decoded.pictures).toHaveLength(2);
    const [first, second] = decoded.pictures;
    expect([first.width, first.rows.length, second.rows.length]).toEqual([640, 120, 48]);
    for (let y = 0; y < 120; y++) {
      const row = first.rows[y].map((isBlack, x) => isBlack === (y < 100 && dot(x, y)));
      expect({ y, mismatches: row.filter((ok) => !ok).length }).toEqual({ y, mismatches: 0 });
    }
    expect(second.rows.every((row) => row.every(Boolean))).toBe(true);
  });

  it.each<[string, number[], boolean]>([
    ["(0, 194, 123), luma 127.9, prints", [0, 194, 123, 255], true],
    ["(1, 189, 147), luma exactly 128, does not", [1, 189, 147, 255], false],
    ["grey 128, luma exactly 128 (127.99999999999999 in doubles), does not", [128, 128, 128, 255], false],
    ["grey 127 prints", [127, 127, 127, 255], true],
    ["half-transparent black, flattened to 127, prints", [0, 0, 0, 128], true],
    ["half-transparent (1, 1, 1), flattened to 127.502 and so 128, does not", [1, 1, 1, 128], false],
    ["black at alpha 127, flattened to 128, does not", [0, 0, 0, 127], false],
    ["transparent black does not", [0, 0, 0, 0], false],
  ])("the dot rule: %s", (_, rgba, prints) => {
    const [band] = bands(job(picture(1, 1, () => rgba)));
    expect(hex(band.data)).toBe(prints ? "80 00 00" : "00 00 00");
  });

  it("gives the same dots for a picture in RGBA, in BGRA and in bytes read one by one", () => {
    // White and black pixels, greys around the threshold, colours whose red and blue differ,
    // and translucent ones.
    const colours = [white(), black(), [127, 127, 127, 255], [128, 128, 128, 255], [0, 128, 255, 255]];
    const mixed = picture(640, 48, (x, y) => {
      const n = (x * 7 + y * 13) % 11;
      return n < colours.length ? colours[n] : [(x * 5) % 256, (y * 9) % 256, (x + y) % 256, (x * y) % 256];
    });
    const rgba = job(mixed);
    const bgra = new Uint8ClampedArray(mixed.data.length);
    for (let p = 0; p < bgra.length; p += 4)
      bgra.set([mixed.data[p + 2], mixed.data[p + 1], mixed.data[p], mixed.data[p + 3]], p);
    const encode = (pixels: ArrayLike<number>, order: "RGBA" | "BGRA") =>
      new EscPosEncoder({ feedBeforeCut: 2 })
        .initialize()
        .image(pixels, 640, 48, "threshold", 128, order)
        .cut()
        .encode();
    expect(hex(encode(bgra, "BGRA"))).toBe(hex(rgba));
    // Pixels not on a word boundary are read byte by byte, to the same dots.
    const shifted = new Uint8ClampedArray(mixed.data.length + 1);
    shifted.set(mixed.data, 1);
    expect(hex(encode(shifted.subarray(1), "RGBA"))).toBe(hex(rgba));
    expect(hex(encode(Array.from(mixed.data), "RGBA"))).toBe(hex(rgba));
    // Red and blue weigh differently: the bytes 0, 128, 255 print as red 0 and blue 255, not
    // as red 255 and blue 0.
    const dot = (order: "RGBA" | "BGRA") =>
      hex(
        bands(
          new EscPosEncoder()
            .image(new Uint8ClampedArray([0, 128, 255, 255]), 1, 1, "threshold", 128, order)
            .encode(),
        )[0].data,
      );
    expect([dot("RGBA"), dot("BGRA")]).toEqual(["80 00 00", "00 00 00"]);
  });

  // The word path skips groups of 8 rows of white paper and settles white and black by their
  // word; its bytes must be those of every pixel read by its bytes.
  const grey = (value: number) => [value, value, value, 255];
  it.each<[string, number, number, (x: number, y: number) => number[]]>([
    ["all white", 640, 48, white],
    ["all black", 640, 48, black],
    ...Array.from({ length: 8 }, (_, row): [string, number, number, (x: number, y: number) => number[]] => [
      `black from row ${row} of the second group on`,
      640,
      24,
      (_x, y) => (y >= 8 + row ? black() : white()),
    ]),
    ...Array.from({ length: 8 }, (_, row): [string, number, number, (x: number, y: number) => number[]] => [
      `one black dot in row ${row} of the last group, in the last column`,
      640,
      24,
      (x, y) => (y === 16 + row && x === 639 ? black() : white()),
    ]),
    ["greys around the threshold", 640, 24, (x) => grey(120 + (x % 16))],
    ["translucent black on a white row", 640, 24, (x, y) => (y === 3 ? [0, 0, 0, x % 256] : white())],
    [
      "a width not a multiple of 8 and a short last band",
      13,
      30,
      (x, y) => ((x + y) % 3 ? white() : grey(127)),
    ],
    ["one column", 1, 9, (_x, y) => (y === 8 ? grey(128) : y === 7 ? grey(127) : white())],
  ])("reads %s by words as by bytes", (_, width, height, colour) => {
    const p = picture(width, height, colour);
    const encode = (pixels: ArrayLike<number>, order: "RGBA" | "BGRA") =>
      hex(new EscPosEncoder().image(pixels, width, height, "threshold", 128, order).encode());
    const bgra = p.data.slice();
    for (let at = 0; at < bgra.length; at += 4) [bgra[at], bgra[at + 2]] = [p.data[at + 2], p.data[at]];
    const byBytes = encode(Array.from(p.data), "RGBA");
    expect(encode(p.data, "RGBA")).toBe(byBytes);
    expect(encode(bgra, "BGRA")).toBe(byBytes);
  });

  it("holds no text and no code-page selection", () => {
    // Every byte belongs to a known command, so no ESC t and no printable text slipped in.
    const kinds = new Set(
      decodeCommands(job(picture(640, 152, black), picture(640, 8, white))).map((c) => c.kind),
    );
    expect([...kinds].sort()).toEqual([
      "bitImage",
      "cancelKanji",
      "carriageReturn",
      "cut",
      "defaultLineSpacing",
      "font",
      "initialize",
      "lineFeed",
      "lineSpacing",
    ]);
  });

  it("refuses pixels fewer than the picture's size", () => {
    expect(() => new EscPosEncoder().image(new Uint8ClampedArray(4), 2, 1, "threshold")).toThrow(
      "The picture holds fewer pixels than its size",
    );
  });
});

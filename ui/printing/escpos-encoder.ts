// The ESC/POS byte stream of a receipt printer, bit images only. The stream is a sequence of
// lines, each the bytes of its commands followed by LF CR.

const ESC = 0x1b;
const FS = 0x1c;
const GS = 0x1d;
const LF = 0x0a;
const CR = 0x0d;
const LINE_END = [LF, CR];

/** Line spacing during a bit image, in motion units: one band of 24 dots meets the next. */
export const IMAGE_LINE_SPACING = 36;
/** Rows in one band of 24-dot double-density bit image (`ESC *` mode 33). */
export const BAND_ROWS = 24;
const BIT_IMAGE_MODE = 33;
const BAND_BYTES_PER_COLUMN = BAND_ROWS / 8;

export interface EscPosEncoderOptions {
  /** Empty lines fed before each cut. */
  readonly feedBeforeCut?: number;
}

/**
 * Whether a pixel prints as a black dot: flattened onto white, then luma below `threshold`.
 * Integer arithmetic throughout, so a pixel exactly on the threshold stays white (in doubles,
 * grey 128 gives 127.99999999999999).
 */
function isBlackDot(r: number, g: number, b: number, a: number, threshold: number): boolean {
  const luma1000 =
    a === 255 ? 299 * r + 587 * g + 114 * b : 299 * flatten(r, a) + 587 * flatten(g, a) + 114 * flatten(b, a);
  return luma1000 < threshold * 1000;
}

/**
 * One channel laid over white: (a·c + (255 − a)·255) / 255 to the nearest integer. The divisor is
 * odd, so no exact half can arise and rounding half to even needs no case of its own.
 */
function flatten(channel: number, alpha: number): number {
  const scaled = alpha * channel + (255 - alpha) * 255;
  return Math.floor((2 * scaled + 255) / 510);
}

/** Where a pixel's red and blue bytes stand: RGBA as pictures are read, BGRA as a frame holds them. */
export type ChannelOrder = "RGBA" | "BGRA";

/**
 * Every pixel word as the machine reads 4 bytes; on a little-endian machine alpha is the top byte.
 * Signed words, so that the engine keeps them as small integers: unsigned ones from 2^31 on are
 * floating-point numbers, slower to compare in the loop over every pixel.
 */
const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
const WHITE_WORD = 0xffffffff | 0;
/** Opaque black, in either order. */
const BLACK_WORD = 0xff000000 | 0;

/** The pixels as 32-bit words, where the bytes allow it; else null, and each pixel is read by bytes. */
function pixelWords(pixels: ArrayLike<number>): Int32Array | null {
  if (!LITTLE_ENDIAN || !(pixels instanceof Uint8Array || pixels instanceof Uint8ClampedArray)) return null;
  if (pixels.byteOffset % 4 !== 0) return null;
  return new Int32Array(pixels.buffer, pixels.byteOffset, pixels.length >> 2);
}

/**
 * Sets the dots of rows `from` to `to` of the band from picture row `top`, reading each pixel by
 * its bytes. `data` holds the band's columns, three bytes each, and starts all white.
 */
function writeBandPixels(
  data: Uint8Array,
  pixels: ArrayLike<number>,
  width: number,
  top: number,
  from: number,
  to: number,
  threshold: number,
  order: ChannelOrder,
): void {
  const [red, blue] = order === "RGBA" ? [0, 2] : [2, 0];
  for (let row = from; row < to; row++) {
    const bit = 0x80 >> (row % 8);
    const group = (row / 8) | 0;
    const first = (top + row) * width;
    for (let x = 0; x < width; x++) {
      const p = (first + x) * 4;
      if (isBlackDot(pixels[p + red], pixels[p + 1], pixels[p + blue], pixels[p + 3], threshold))
        data[x * BAND_BYTES_PER_COLUMN + group] |= bit;
    }
  }
}

/**
 * As `writeBandPixels` for the band's `rows` rows, with the pixels also as words: a ticket is
 * mostly paper, so each group of 8 rows (one byte a column) is first scanned for a pixel that is
 * not white, and one without leaves its bytes as they are; in the others, white and black pixels
 * are settled by their word and only the rest by their bytes.
 */
function writeBandWords(
  data: Uint8Array,
  words: Int32Array,
  pixels: ArrayLike<number>,
  width: number,
  top: number,
  rows: number,
  threshold: number,
  order: ChannelOrder,
): void {
  for (let groupTop = 0; groupTop < rows; groupTop += 8) {
    const groupEnd = Math.min(groupTop + 8, rows);
    const end = (top + groupEnd) * width;
    let at = (top + groupTop) * width;
    while (at < end && words[at] === WHITE_WORD) at++;
    if (at === end) continue;
    const group = groupTop / 8;
    // The rows above the first pixel that is not white print nothing.
    for (let row = ((at / width) | 0) - top; row < groupEnd; row++) {
      const bit = 0x80 >> (row - groupTop);
      const first = (top + row) * width;
      for (let x = 0; x < width; x++) {
        const word = words[first + x];
        if (word === WHITE_WORD) continue;
        if (word === BLACK_WORD) {
          data[x * BAND_BYTES_PER_COLUMN + group] |= bit;
          continue;
        }
        // Grey and translucent pixels, rare at a glyph's edge: the rule read by bytes.
        writeBandPixelAt(data, pixels, first + x, x, group, bit, threshold, order);
      }
    }
  }
}

function writeBandPixelAt(
  data: Uint8Array,
  pixels: ArrayLike<number>,
  pixel: number,
  x: number,
  group: number,
  bit: number,
  threshold: number,
  order: ChannelOrder,
): void {
  const p = pixel * 4;
  const red = order === "RGBA" ? p : p + 2;
  const blue = order === "RGBA" ? p + 2 : p;
  if (isBlackDot(pixels[red], pixels[p + 1], pixels[blue], pixels[p + 3], threshold))
    data[x * BAND_BYTES_PER_COLUMN + group] |= bit;
}

/** A growing byte buffer. */
class ByteWriter {
  private bytes = new Uint8Array(1 << 16);
  length = 0;

  push(...values: number[]): void {
    this.reserve(values.length);
    for (const value of values) this.bytes[this.length++] = value;
  }

  /** Room for `count` more bytes, written through the returned view from its start. */
  claim(count: number): Uint8Array {
    this.reserve(count);
    const view = this.bytes.subarray(this.length, this.length + count);
    this.length += count;
    return view;
  }

  result(): Uint8Array {
    return this.bytes.slice(0, this.length);
  }

  /** Room for `count` more bytes: one growth for a whole picture rather than many. */
  reserve(count: number): void {
    if (this.length + count <= this.bytes.length) return;
    let size = this.bytes.length * 2;
    while (size < this.length + count) size *= 2;
    const grown = new Uint8Array(size);
    grown.set(this.bytes.subarray(0, this.length));
    this.bytes = grown;
  }
}

/** Builds one print job: printer set-up, bit images and cuts, in call order. */
export class EscPosEncoder {
  private readonly feedBeforeCut: number;
  private readonly out = new ByteWriter();
  /** Where the open line began; the line holds commands when the buffer has grown since. */
  private lineStart = 0;

  constructor(options: EscPosEncoderOptions = {}) {
    this.feedBeforeCut = options.feedBeforeCut ?? 0;
  }

  /** Resets the printer, single-byte characters, font A. */
  initialize(): this {
    this.out.push(ESC, 0x40, FS, 0x2e, ESC, 0x4d, 0x00);
    return this;
  }

  /**
   * One line of bit-image bands from RGBA pixels (or BGRA ones, by `order`), `width` dots wide:
   * 24 rows a band, column by column, three bytes a column with the top row in the most
   * significant bit. Rows from `height` on are white.
   */
  image(
    pixels: ArrayLike<number>,
    width: number,
    height: number,
    algorithm: "threshold",
    threshold = 128,
    order: ChannelOrder = "RGBA",
  ): this {
    if (algorithm !== "threshold") throw new Error("Unsupported image algorithm: " + algorithm);
    if (pixels.length < width * height * 4) throw new Error("The picture holds fewer pixels than its size");
    this.closeLineWithCommands();
    const bandCount = Math.ceil(height / BAND_ROWS);
    const bandBytes = width * BAND_BYTES_PER_COLUMN;
    // The spacing, each band's command, dots and feed, the spacing's reset and the line's end.
    this.out.reserve(3 + bandCount * (5 + bandBytes + 1) + 2 + LINE_END.length);
    this.out.push(ESC, 0x33, IMAGE_LINE_SPACING);
    const words = pixelWords(pixels);
    for (let band = 0; band < bandCount; band++) {
      this.out.push(ESC, 0x2a, BIT_IMAGE_MODE, width & 0xff, width >> 8);
      const data = this.out.claim(bandBytes);
      const top = band * BAND_ROWS;
      const rows = Math.min(BAND_ROWS, height - top);
      if (words) writeBandWords(data, words, pixels, width, top, rows, threshold, order);
      else writeBandPixels(data, pixels, width, top, 0, rows, threshold, order);
      this.out.push(LF);
    }
    this.out.push(ESC, 0x32);
    this.endLine();
    return this;
  }

  /** The feed lines, then a full cut. */
  cut(): this {
    this.closeLineWithCommands();
    for (let n = 0; n < this.feedBeforeCut; n++) this.endLine();
    this.out.push(GS, 0x56, 0x00);
    this.endLine();
    return this;
  }

  /** The whole job so far. */
  encode(): Uint8Array {
    this.closeLineWithCommands();
    return this.out.result();
  }

  private endLine(): void {
    this.out.push(...LINE_END);
    this.lineStart = this.out.length;
  }

  private closeLineWithCommands(): void {
    if (this.out.length > this.lineStart) this.endLine();
  }
}

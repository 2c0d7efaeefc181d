// One ticket drawn as a picture 640 pixels wide: breadcrumb lines, the title in large bold type,
// and a check box with text for each checklist entry.
import type { PrintItem } from "./print-items";
import { baseDirection, type TextDirection } from "./text-direction";

export const TICKET_WIDTH = 640;
/** Baseline of the first line. */
export const START_Y = 30;
export const MARGIN = 20;
export const TEXT_WIDTH = TICKET_WIDTH - 2 * MARGIN;
/** Advance after every line, whatever its font. */
export const LINE_HEIGHT = 80;
/** Extra space after the breadcrumb block and after the title block. */
export const BLOCK_GAP = LINE_HEIGHT / 4;
export const BOTTOM_PADDING = 0;
export const TEXT_MAX_LENGTH = 100;
export const CHECKBOX_SIZE = 40;
/** The check box stands from this far above the baseline to 4 below it. */
export const CHECKBOX_RISE = CHECKBOX_SIZE - 4;
export const CHECKLIST_INDENT = CHECKBOX_SIZE + 15;
export const CHECKLIST_X = MARGIN + CHECKLIST_INDENT;
export const CHECKLIST_WIDTH = TEXT_WIDTH - CHECKLIST_INDENT;
// Signs that Arial lacks (emoji, symbols) come from a monochrome symbol font: a colour emoji
// font the system might pick instead would print as blots through the dot threshold.
export const BREADCRUMB_FONT = "30px Arial, Symbola";
export const TITLE_FONT = "bold 70px Arial, Symbola";
export const CHECKLIST_FONT = "40px Arial, Symbola";
export const PRINT_BACKGROUND = "white";
export const PREVIEW_BACKGROUND = "#adb5bd";
export const INK = "black";
/** Picture heights are rounded up to whole printer bytes. */
const HEIGHT_STEP = 8;

/** A rendered ticket: RGBA pixels, not premultiplied, rows from the top. */
export interface TicketPicture {
  readonly data: Uint8ClampedArray;
  readonly height: number;
  readonly width: number;
}

/** What the layout uses of a 2D canvas context. */
export type TicketContext = Pick<
  CanvasRenderingContext2D,
  "font" | "direction" | "fillStyle" | "fillRect" | "fillText" | "strokeRect" | "measureText"
> & { readonly canvas: { readonly width: number; readonly height: number } };

/**
 * The text, or its first `maxLength - 3` UTF-16 units and "..." when it is longer. A cut that
 * would split a surrogate pair is made one unit earlier, so no half character is drawn.
 */
export function truncateText(text: string, maxLength: number): string {
  if (text.length <= maxLength) return text;
  let end = maxLength - 3;
  const last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return text.slice(0, end) + "...";
}

/** Splits a text into what the user sees as characters: a base with its marks, a surrogate pair. */
const graphemes = new Intl.Segmenter(undefined, { granularity: "grapheme" });

/**
 * The word as it stands when it fits in `maxWidth`; otherwise broken between characters into
 * pieces that each fit, so that no part of it runs past the edge. A single character wider than
 * the line stays whole on a line of its own.
 */
function breakWord(ctx: Pick<TicketContext, "measureText">, word: string, maxWidth: number): string[] {
  if (ctx.measureText(word).width <= maxWidth) return [word];
  const pieces: string[] = [];
  let piece = "";
  for (const { segment } of graphemes.segment(word)) {
    if (piece !== "" && ctx.measureText(piece + segment).width > maxWidth) {
      pieces.push(piece);
      piece = segment;
    } else {
      piece += segment;
    }
  }
  pieces.push(piece);
  return pieces;
}

/**
 * The text broken into lines at single blanks, measured in the context's current font. A word
 * joins the line only while the joined width stays strictly below `maxWidth`; a word wider than
 * that starts a line and is broken between its characters, its last piece going on as the line.
 */
export function wrapText(ctx: Pick<TicketContext, "measureText">, text: string, maxWidth: number): string[] {
  const lines: string[] = [];
  /** The line the word starts: its last piece, when it is broken. */
  const startLine = (word: string): string => {
    const pieces = breakWord(ctx, word, maxWidth);
    lines.push(...pieces.slice(0, -1));
    return pieces[pieces.length - 1];
  };
  const [first, ...rest] = text.split(" ");
  let line = startLine(first);
  for (const word of rest) {
    const joined = line + " " + word;
    if (ctx.measureText(joined).width < maxWidth) {
      line = joined;
    } else {
      lines.push(line);
      line = startLine(word);
    }
  }
  lines.push(line);
  return lines;
}

/**
 * One thing a ticket draws: a line of text at its baseline, starting at `x` (its left end left to
 * right, its right end right to left), or an empty check box.
 */
export type TicketMark =
  | {
      readonly kind: "text";
      readonly text: string;
      readonly font: string;
      readonly direction: TextDirection;
      readonly x: number;
      readonly y: number;
    }
  | { readonly kind: "box"; readonly x: number; readonly y: number };

/** A ticket laid out: what it draws, in drawing order, and the baseline reached after its last line. */
export interface TicketLayout {
  readonly marks: readonly TicketMark[];
  readonly end: number;
}

/**
 * The face's plain letters that rise highest. The first line's place was made for them: in the
 * title's face they reach one hinted pixel past the picture's top, a pixel it has always cut.
 */
const PLAIN_TALL_LETTERS = "ABDEFHIKLMNPRTbdfhklt";

/**
 * The first line's baseline: `y`, unless its ink rises higher than the face's plain letters
 * (marks over capitals, taller scripts); then just below that ink's top, so that none of it is cut.
 */
function firstBaseline(ctx: Pick<TicketContext, "measureText">, text: string, y: number): number {
  const ascent = ctx.measureText(text).actualBoundingBoxAscent;
  // Also where the surface gives no ascent at all.
  if (!(ascent > ctx.measureText(PLAIN_TALL_LETTERS).actualBoundingBoxAscent)) return y;
  // The measured top is the edge of the glyphs' pixels, which hold ink.
  return Math.max(y, Math.floor(ascent) + 1);
}

/**
 * Lays the ticket out from the top, measuring its texts in `ctx`'s fonts. Each text is a
 * paragraph of its own: right to left when its first strong character is, then drawn from the
 * right margin, its check box at the right.
 */
export function layoutTicket(
  ctx: Pick<TicketContext, "font" | "measureText">,
  printItem: PrintItem,
): TicketLayout {
  const marks: TicketMark[] = [];
  let y = START_Y;
  /** `left` is the x of a left-to-right line; a right-to-left one ends as far from the right. */
  const addLines = (paragraph: string, left: number, maxWidth: number) => {
    const direction = baseDirection(paragraph);
    const x = direction === "rtl" ? TICKET_WIDTH - left : left;
    for (const text of wrapText(ctx, paragraph, maxWidth)) {
      if (marks.length === 0) y = firstBaseline(ctx, text, y);
      marks.push({ kind: "text", text, font: ctx.font, direction, x, y });
      y += LINE_HEIGHT;
    }
  };

  ctx.font = BREADCRUMB_FONT;
  for (const ancestor of printItem.breadcrumb)
    addLines(truncateText(ancestor, TEXT_MAX_LENGTH) + " >", MARGIN, TEXT_WIDTH);
  y += BLOCK_GAP;

  ctx.font = TITLE_FONT;
  addLines(truncateText(printItem.title, TEXT_MAX_LENGTH), MARGIN, TEXT_WIDTH);
  y += BLOCK_GAP;

  if (printItem.checklist.length > 0) {
    ctx.font = CHECKLIST_FONT;
    for (const entry of printItem.checklist) {
      const paragraph = truncateText(entry, TEXT_MAX_LENGTH);
      const boxX = baseDirection(paragraph) === "rtl" ? TICKET_WIDTH - MARGIN - CHECKBOX_SIZE : MARGIN;
      marks.push({ kind: "box", x: boxX, y: y - CHECKBOX_RISE });
      addLines(paragraph, CHECKLIST_X, CHECKLIST_WIDTH);
    }
  }
  return { marks, end: y + BOTTOM_PADDING };
}

/**
 * How far from its baseline a line's ink may reach, and a box's from its top: more than the
 * tallest sign of the largest font rises or falls.
 */
const MARK_REACH = 2 * LINE_HEIGHT;

/** Fills the surface with the background. */
function paintBackground(ctx: TicketContext, backgroundColor: string): void {
  ctx.fillStyle = backgroundColor;
  ctx.fillRect(0, 0, ctx.canvas.width, ctx.canvas.height);
}

/**
 * Draws the marks in black; with `rows`, only those that may reach into rows `rows.from` to
 * `rows.to` of the picture.
 */
function paintMarks(
  ctx: TicketContext,
  layout: TicketLayout,
  rows?: { readonly from: number; readonly to: number },
): void {
  ctx.fillStyle = INK;
  for (const mark of layout.marks) {
    if (rows && (mark.y + MARK_REACH < rows.from || mark.y - MARK_REACH > rows.to)) continue;
    if (mark.kind === "box") {
      ctx.strokeRect(mark.x, mark.y, CHECKBOX_SIZE, CHECKBOX_SIZE);
    } else {
      ctx.font = mark.font;
      // Aligned at the start, the surface's default: the right end of a right-to-left line.
      ctx.direction = mark.direction;
      ctx.fillText(mark.text, mark.x, mark.y);
    }
  }
}

/**
 * Lays the ticket out from the top and answers the baseline reached after its last line. Draws
 * only when `isDrawingMode` is true; otherwise only measures.
 */
export function drawPrintItem(
  ctx: TicketContext,
  printItem: PrintItem,
  isDrawingMode: boolean,
  backgroundColor: string = PRINT_BACKGROUND,
): number {
  const layout = layoutTicket(ctx, printItem);
  if (isDrawingMode) {
    paintBackground(ctx, backgroundColor);
    paintMarks(ctx, layout);
  }
  return layout.end;
}

/**
 * The most rows drawn on one canvas. The web engine leaves a canvas taller than 32,767 rows
 * without pixels, silently, so a taller ticket would print as blank paper; such a ticket is
 * drawn strip by strip instead, with the same result.
 */
export const MAX_CANVAS_ROWS = 16384;

/**
 * The most rows of a preview's strip: each strip is a bitmap of its own on the page, and one of
 * these is drawn in one task of the ticket worker.
 */
export const PREVIEW_STRIP_ROWS = 4096;

/** A 2D context of a page's canvas or of a worker's offscreen one. */
export type TicketCanvasContext = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

/** The rows of a laid-out ticket's picture: the end of its last line rounded up to a multiple of 8. */
export function pictureHeight(layout: TicketLayout): number {
  return Math.ceil(layout.end / HEIGHT_STEP) * HEIGHT_STEP;
}

/** The first row of each strip of a picture `height` rows high. */
export function stripTops(height: number, maxCanvasRows: number): number[] {
  const tops: number[] = [];
  for (let top = 0; top < height; top += maxCanvasRows) tops.push(top);
  return tops;
}

/**
 * Sizes the canvas to the strip of the picture from row `top` on and draws the ticket's rows
 * there on `backgroundColor`. A picture of several strips gets the background on every strip
 * here: the layout fills only its own first rows. With `onlyNear`, only the marks that may reach
 * into the strip are drawn: a tall ticket's strips then cost no more than its lines.
 */
export function drawStrip(
  ctx: TicketCanvasContext,
  layout: TicketLayout,
  backgroundColor: string,
  top: number,
  maxCanvasRows: number,
  onlyNear = false,
): void {
  const canvas = ctx.canvas;
  const height = pictureHeight(layout);
  // Setting the height clears the canvas and resets every drawing setting.
  canvas.height = Math.min(maxCanvasRows, height - top);
  // Filled once, before the strip's rows are moved to the top: a tall picture's strips are tens
  // of megabytes each.
  paintBackground(ctx, backgroundColor);
  ctx.translate(0, -top);
  paintMarks(ctx, layout, onlyNear ? { from: top, to: top + canvas.height } : undefined);
}

/**
 * A fresh canvas `TICKET_WIDTH` wide and its 2D context: a page's canvas where there is a page,
 * an offscreen one in the ticket worker.
 */
export function canvasContext(options?: CanvasRenderingContext2DSettings): TicketCanvasContext {
  let ctx: TicketCanvasContext | null;
  if (typeof document !== "undefined") {
    const canvas = document.createElement("canvas");
    canvas.width = TICKET_WIDTH;
    ctx = canvas.getContext("2d", options);
  } else {
    ctx = new OffscreenCanvas(TICKET_WIDTH, 0).getContext("2d", options);
  }
  if (!ctx) throw new Error("Could not create canvas context");
  return ctx;
}

/**
 * Draws one ticket on a fresh canvas and reads its pixels back: measured first, then sized to
 * the end of its last line rounded up to a multiple of 8, then drawn on `backgroundColor`.
 */
export function renderPrintItem(
  printItem: PrintItem,
  backgroundColor: string = PRINT_BACKGROUND,
  maxCanvasRows: number = MAX_CANVAS_ROWS,
): TicketPicture {
  const ctx = canvasContext({ willReadFrequently: true });
  const layout = layoutTicket(ctx, printItem);
  const height = pictureHeight(layout);
  const data = new Uint8ClampedArray(TICKET_WIDTH * height * 4);
  for (const top of stripTops(height, maxCanvasRows)) {
    drawStrip(ctx, layout, backgroundColor, top, maxCanvasRows);
    data.set(ctx.getImageData(0, 0, TICKET_WIDTH, ctx.canvas.height).data, TICKET_WIDTH * top * 4);
  }
  return { data, height, width: TICKET_WIDTH };
}

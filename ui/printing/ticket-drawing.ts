// A ticket as the ticket worker draws it: its preview as bitmaps for the page to show, and its
// print as the ESC/POS bytes of its picture on white.
import { EscPosEncoder, type ChannelOrder } from "./escpos-encoder";
import type { PrintItem } from "./print-items";
import {
  MAX_CANVAS_ROWS,
  PREVIEW_STRIP_ROWS,
  PRINT_BACKGROUND,
  TICKET_WIDTH,
  canvasContext,
  drawStrip,
  layoutTicket,
  pictureHeight,
  renderPrintItem,
  stripTops,
  type TicketCanvasContext,
  type TicketPicture,
} from "./ticket-picture";

/** Empty lines fed before each cut, so the last line clears the cutter. */
const FEED_BEFORE_CUT = 2;
const DOT_THRESHOLD = 128;

/** Waits for a task of its own; rejects once the computation it serves is given up. */
export type Pause = () => Promise<void>;

/** A ticket's preview: its picture in strips from the top, each at most `PREVIEW_STRIP_ROWS` high. */
export interface PreviewStrips<Strip> {
  readonly strips: readonly Strip[];
  readonly height: number;
  readonly width: number;
}

/**
 * Draws the ticket as `renderPrintItem` does, laid out once, each strip into a bitmap of its own
 * that goes to the page as it is, with nothing read back; each strip after the first in a task of
 * its own.
 */
export async function drawPreviewBitmaps(
  printItem: PrintItem,
  backgroundColor: string,
  pause: Pause,
): Promise<PreviewStrips<ImageBitmap>> {
  const ctx = canvasContext() as OffscreenCanvasRenderingContext2D;
  const layout = layoutTicket(ctx, printItem);
  const height = pictureHeight(layout);
  const strips: ImageBitmap[] = [];
  try {
    for (const top of stripTops(height, PREVIEW_STRIP_ROWS)) {
      if (top > 0) await pause();
      drawStrip(ctx, layout, backgroundColor, top, PREVIEW_STRIP_ROWS, true);
      // Leaves the canvas blank, ready for the next strip.
      strips.push(ctx.canvas.transferToImageBitmap());
    }
  } catch (error) {
    for (const strip of strips) strip.close();
    throw error;
  }
  return { strips, height, width: TICKET_WIDTH };
}

/** A ticket's pixels for the printer, in the channel order the canvas gave them. */
export interface TicketPixels extends TicketPicture {
  readonly order: ChannelOrder;
}

/** The frames' pixels, kept from one ticket to the next: a tall ticket's pixels are megabytes. */
let frameBuffer = new Uint8ClampedArray(0);

function framePixels(length: number): Uint8ClampedArray {
  if (frameBuffer.length < length) frameBuffer = new Uint8ClampedArray(length);
  return frameBuffer.subarray(0, length);
}

/** The print's canvas, kept from one ticket to the next: each strip sizes it anew. */
let printCanvasContext: TicketCanvasContext | null = null;

function printContext(): TicketCanvasContext {
  // As `renderPrintItem`'s canvas: one kept in memory, so text is rasterised alike.
  printCanvasContext ??= canvasContext({ willReadFrequently: true });
  return printCanvasContext;
}

/**
 * Draws one ticket as `renderPrintItem` does, laid out once, and reads its pixels as a video frame of the
 * canvas: this engine's `getImageData` converts every pixel on a slow path, a frame's copy takes
 * the canvas's bytes as they are (BGRA here, with the same values), each strip in a task of its
 * own. The pixels stay valid only until the next call. Where the engine makes no frames of a
 * canvas, `renderPrintItem`'s.
 */
export async function renderPrintPixels(
  printItem: PrintItem,
  pause: Pause,
  maxCanvasRows: number = MAX_CANVAS_ROWS,
): Promise<TicketPixels> {
  const slow = (): TicketPixels => ({
    ...renderPrintItem(printItem, PRINT_BACKGROUND, maxCanvasRows),
    order: "RGBA",
  });
  if (typeof VideoFrame === "undefined") return slow();
  const ctx = printContext();
  const layout = layoutTicket(ctx, printItem);
  const height = pictureHeight(layout);
  const stride = TICKET_WIDTH * 4;
  const data = framePixels(stride * height);
  let order: ChannelOrder | null = null;
  for (const top of stripTops(height, maxCanvasRows)) {
    if (top > 0) await pause();
    drawStrip(ctx, layout, PRINT_BACKGROUND, top, maxCanvasRows, true);
    const rows = ctx.canvas.height;
    const frame = new VideoFrame(ctx.canvas, { timestamp: 0 });
    try {
      const format = frame.format;
      // Only the two orders with alpha hold the canvas's bytes unchanged.
      if ((format !== "BGRA" && format !== "RGBA") || (order !== null && format !== order)) return slow();
      order = format;
      await frame.copyTo(data.subarray(stride * top, stride * (top + rows)), {
        layout: [{ offset: 0, stride }],
      });
    } finally {
      frame.close();
    }
  }
  return { data, height, width: TICKET_WIDTH, order: order ?? "RGBA" };
}

/** A ticket's pixels on white as its part of a job: its bit image, the feed and the cut. */
export function encodePrintPixels(picture: TicketPixels): Uint8Array {
  return new EscPosEncoder({ feedBeforeCut: FEED_BEFORE_CUT })
    .image(picture.data, picture.width, picture.height, "threshold", DOT_THRESHOLD, picture.order)
    .cut()
    .encode();
}

/** One ticket's part of a job: its picture on white as a bit image, the feed and the cut. */
export async function drawPrintBytes(printItem: PrintItem, pause: Pause): Promise<Uint8Array> {
  // Encoded at once: the pixels are the shared frame buffer, which the next ticket overwrites.
  return encodePrintPixels(await renderPrintPixels(printItem, pause));
}

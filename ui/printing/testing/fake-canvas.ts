// A canvas for the tickets' tests: its 2D context records what is drawn and measures every
// character of a ticket font alike, so positions and wrapping are easy to reckon; a text's ink
// rises higher when it holds a mark.
import { BREADCRUMB_FONT, CHECKLIST_FONT, TITLE_FONT, type TicketContext } from "../ticket-picture";

export type DrawOp =
  | ["fillRect", number, number, number, number, string]
  | ["fillText", string, number, number, string, string, CanvasDirection]
  | ["strokeRect", number, number, number, number]
  | ["translate", number, number]
  | ["getImageData", number, number, number, number]
  | ["transferToImageBitmap", number];

/** Width of one character in each ticket font. */
export const charWidth: Readonly<Record<string, number>> = {
  [BREADCRUMB_FONT]: 7,
  [TITLE_FONT]: 10,
  [CHECKLIST_FONT]: 8,
};

/** How far plain letters rise above the baseline in each ticket font. */
export const plainAscent: Readonly<Record<string, number>> = {
  [BREADCRUMB_FONT]: 22,
  [TITLE_FONT]: 51,
  [CHECKLIST_FONT]: 30,
};
/** How much higher a mark rises, over a capital or any letter. */
export const MARK_RISE = 15.5;

export class RecordingContext implements TicketContext {
  font = "10px sans-serif";
  direction: CanvasDirection = "inherit";
  fillStyle: string | CanvasGradient | CanvasPattern = "#000000";
  readonly ops: DrawOp[] = [];
  constructor(readonly canvas: { width: number; height: number } = { width: 640, height: 150 }) {}

  measureText(text: string): TextMetrics {
    const width = charWidth[this.font];
    if (width === undefined) throw new Error("measured in an unexpected font: " + this.font);
    const ascent = plainAscent[this.font] + (/\p{M}/u.test(text.normalize("NFD")) ? MARK_RISE : 0);
    return { width: text.length * width, actualBoundingBoxAscent: ascent } as TextMetrics;
  }
  fillRect(x: number, y: number, w: number, h: number) {
    this.ops.push(["fillRect", x, y, w, h, String(this.fillStyle)]);
  }
  fillText(text: string, x: number, y: number) {
    this.ops.push(["fillText", text, x, y, this.font, String(this.fillStyle), this.direction]);
  }
  strokeRect(x: number, y: number, w: number, h: number) {
    this.ops.push(["strokeRect", x, y, w, h]);
  }
  translate(x: number, y: number) {
    this.ops.push(["translate", x, y]);
  }
}

export interface FakeCanvas {
  width: number;
  height: number;
  /** Every `getContext` call's arguments. */
  readonly contextRequests: unknown[][];
}

/**
 * Makes `document.createElement("canvas")` give a canvas with `context` (none when null). Its
 * pixels read back as the number of the read (1 for the first), so pieces can be told apart;
 * its bitmaps are records of their height.
 * Undo with `vi.unstubAllGlobals()`.
 */
export function installFakeCanvas(context: RecordingContext | null): FakeCanvas {
  const canvas = {
    width: 300,
    height: 150,
    contextRequests: [] as unknown[][],
    getContext: (...request: unknown[]) => {
      canvas.contextRequests.push(request);
      return context && Object.assign(context, { canvas, getImageData });
    },
    // As an offscreen canvas hands its pixels over: a bitmap of the strip's rows.
    transferToImageBitmap: () => {
      context?.ops.push(["transferToImageBitmap", canvas.height]);
      return {
        height: canvas.height,
        closed: false,
        close() {
          this.closed = true;
        },
      };
    },
  };
  let reads = 0;
  const getImageData = (x: number, y: number, w: number, h: number) => {
    context?.ops.push(["getImageData", x, y, w, h]);
    return { data: new Uint8ClampedArray(w * h * 4).fill(++reads), width: w, height: h };
  };
  vi.stubGlobal("document", { createElement: (tag: string) => (tag === "canvas" ? canvas : undefined) });
  return canvas;
}

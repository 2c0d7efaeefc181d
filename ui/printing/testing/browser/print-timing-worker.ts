// Times the print's own path where it runs: in a worker, each ticket drawn on white, its pixels
// read as a video frame and encoded (`drawPrintBytes`), the ticket drawn `runs` times after one
// warm-up. Answers each run's time, the pixels' and the encoding's share of it, and the bytes.
import type { PrintItem } from "../../print-items";
import { drawPrintBytes, encodePrintPixels, renderPrintPixels } from "../../ticket-drawing";

export interface PrintTimingRequest {
  readonly printItem: PrintItem;
  readonly runs: number;
}

export interface PrintTiming {
  /** `drawPrintBytes`, whole. */
  readonly print: number;
  /** Its pixels alone: drawn and read (`renderPrintPixels`). */
  readonly pixels: number;
  /** Their encoding alone. */
  readonly encode: number;
}

export interface PrintTimingReply {
  readonly timings: readonly PrintTiming[];
  readonly bytes: ArrayBuffer;
  readonly order: string;
}

interface WorkerScope {
  onmessage: ((event: MessageEvent<PrintTimingRequest>) => void) | null;
  postMessage(message: PrintTimingReply, transfer: Transferable[]): void;
}
const scope = self as unknown as WorkerScope;

// No other work waits in this worker: the pauses between strips need not yield.
const pause = () => Promise.resolve();

scope.onmessage = async ({ data: { printItem, runs } }) => {
  let bytes = await drawPrintBytes(printItem, pause);
  const timings: PrintTiming[] = [];
  let order = "";
  for (let run = 0; run < runs; run++) {
    const start = performance.now();
    bytes = await drawPrintBytes(printItem, pause);
    const printed = performance.now();
    const picture = await renderPrintPixels(printItem, pause);
    const drawn = performance.now();
    encodePrintPixels(picture);
    order = picture.order;
    timings.push({ print: printed - start, pixels: drawn - printed, encode: performance.now() - drawn });
  }
  const buffer = bytes.buffer as ArrayBuffer;
  scope.postMessage({ timings, bytes: buffer, order }, [buffer]);
};

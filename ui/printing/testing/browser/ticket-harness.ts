// The tickets' code for whole-program tests and benchmarks: put into a page (the program's own
// window), it hands the drawing, the encoder, the ticket worker and the print job to
// `window.ticketHarness`.
import { toBase64 } from "../../../host/printing";
import { EscPosEncoder } from "../../escpos-encoder";
import { encodeTickets, handlePrint } from "../../handle-print";
import type { PrintItem } from "../../print-items";
import {
  BREADCRUMB_FONT,
  CHECKLIST_FONT,
  TICKET_WIDTH,
  TITLE_FONT,
  canvasContext,
  layoutTicket,
  renderPrintItem,
  type TicketLayout,
  type TicketPicture,
} from "../../ticket-picture";
import { ticketRenderer } from "../../ticket-renderer";
import { decodeJob } from "../escpos-decoder";
import type { PrintTimingReply, PrintTimingRequest } from "./print-timing-worker";
import PrintTimingWorker from "./print-timing-worker?worker&inline";

/** The print's own path timed in a worker of its own, `runs` times after a warm-up. */
function timePrintInWorker(printItem: PrintItem, runs: number): Promise<PrintTimingReply> {
  const worker = new PrintTimingWorker();
  return new Promise<PrintTimingReply>((resolve, reject) => {
    worker.onmessage = (event: MessageEvent<PrintTimingReply>) => resolve(event.data);
    worker.onerror = (event) => reject(new Error(event.message));
    const request: PrintTimingRequest = { printItem, runs };
    worker.postMessage(request);
  }).finally(() => worker.terminate());
}

/** The ticket worker's preview of one ticket, its strips read back into one picture. */
async function workerPreview(printItem: PrintItem, backgroundColor: string): Promise<TicketPicture> {
  let picture: TicketPicture | null = null;
  const computation = ticketRenderer().start([printItem], backgroundColor, ({ strips, height, width }) => {
    const data = new Uint8ClampedArray(width * height * 4);
    let top = 0;
    for (const strip of strips) {
      const canvas = document.createElement("canvas");
      [canvas.width, canvas.height] = [strip.width, strip.height];
      const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
      ctx.drawImage(strip, 0, 0);
      strip.close();
      data.set(ctx.getImageData(0, 0, canvas.width, canvas.height).data, top * TICKET_WIDTH * 4);
      top += canvas.height;
    }
    picture = { data, height, width };
  });
  try {
    await computation.previewsDone;
  } finally {
    computation.close();
  }
  if (!picture) throw new Error("The worker drew no preview");
  return picture;
}

/** The ticket laid out as the page's canvas measures it. */
function ticketLayout(printItem: PrintItem): TicketLayout {
  return layoutTicket(canvasContext(), printItem);
}

const fonts = { BREADCRUMB_FONT, TITLE_FONT, CHECKLIST_FONT };
const ticketHarness = {
  renderPrintItem,
  ticketLayout,
  workerPreview,
  EscPosEncoder,
  encodeTickets,
  handlePrint,
  decodeJob,
  toBase64,
  timePrintInWorker,
  fonts,
};

declare global {
  interface Window {
    ticketHarness?: typeof ticketHarness;
  }
}

window.ticketHarness = ticketHarness;

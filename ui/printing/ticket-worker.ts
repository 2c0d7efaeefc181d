// The ticket worker: draws the print dialog's previews and the print job's pictures on offscreen
// canvases, away from the page's thread, so that a long ticket list never holds the window.
import { drawPreviewBitmaps, drawPrintBytes } from "./ticket-drawing";
import type { TicketReply, TicketRequest } from "./ticket-messages";
import { TicketWork } from "./ticket-work";

/** What this script uses of the worker's global scope. */
interface WorkerScope {
  onmessage: ((event: MessageEvent<TicketRequest>) => void) | null;
  postMessage(message: TicketReply<ImageBitmap>, transfer: Transferable[]): void;
}
const scope = self as unknown as WorkerScope;

// A task after the messages already queued, without the clamping of nested timers.
const channel = new MessageChannel();
const waiting: (() => void)[] = [];
channel.port1.onmessage = () => waiting.shift()?.();
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    waiting.push(resolve);
    channel.port2.postMessage(null);
  });
}

const work = new TicketWork<ImageBitmap>(
  { drawPreview: drawPreviewBitmaps, drawPrint: drawPrintBytes },
  (reply, transfer) => scope.postMessage(reply, transfer as Transferable[]),
  nextTask,
);
scope.onmessage = (event) => work.receive(event.data);

// The ticket worker's work run in the test's own thread, behind the port the page's renderer
// talks to: each message and each pause a microtask later, so the order of events is the
// worker's while the drawing is the test's stand-in.
import type { PrintItem } from "../print-items";
import type { TicketReply, TicketRequest } from "../ticket-messages";
import type { Strip, TicketPort } from "../ticket-renderer";
import { TicketWork, type TicketDrawer } from "../ticket-work";

/** A strip that only knows whether it was closed. */
export class TokenStrip implements Strip {
  closed = false;
  constructor(readonly label: string) {}
  close() {
    this.closed = true;
  }
}

/**
 * Draws each ticket as one strip labelled with its title, and each ticket's print as the bytes
 * of its title; records what it drew. `hold` makes the next drawing of a title wait until released.
 */
export class TokenDrawer implements TicketDrawer<TokenStrip> {
  readonly previews: [PrintItem, string][] = [];
  readonly prints: PrintItem[] = [];
  failPreview: string | null = null;
  failPrint: string | null = null;
  private held = new Map<string, Promise<void>>();

  hold(title: string): () => void {
    let release = () => {};
    this.held.set(title, new Promise((resolve) => (release = resolve)));
    return release;
  }

  async drawPreview(printItem: PrintItem, backgroundColor: string) {
    await this.held.get(printItem.title);
    this.held.delete(printItem.title);
    if (this.failPreview === printItem.title) throw new Error("Could not create canvas context");
    this.previews.push([printItem, backgroundColor]);
    return { strips: [new TokenStrip(printItem.title)], height: 152, width: 640 };
  }

  async drawPrint(printItem: PrintItem) {
    if (this.failPrint === printItem.title) throw new Error("Could not create canvas context");
    this.prints.push(printItem);
    return new TextEncoder().encode(printItem.title);
  }
}

export class InProcessWorker implements TicketPort<TokenStrip> {
  onmessage: ((event: MessageEvent<TicketReply<TokenStrip>>) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  readonly requests: TicketRequest[] = [];
  readonly work: TicketWork<TokenStrip>;

  constructor(readonly drawer = new TokenDrawer()) {
    this.work = new TicketWork<TokenStrip>(
      drawer,
      (reply) =>
        queueMicrotask(() => this.onmessage?.({ data: reply } as MessageEvent<TicketReply<TokenStrip>>)),
      () => new Promise((resolve) => queueMicrotask(resolve)),
    );
  }

  postMessage(request: TicketRequest): void {
    this.requests.push(request);
    queueMicrotask(() => this.work.receive(request));
  }
}

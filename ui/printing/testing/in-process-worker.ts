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
 * of its title; records what it drew, also in the order drawn (`drawn`). `hold` makes the next
 * preview of a title, or its next print, wait until released.
 */
export class TokenDrawer implements TicketDrawer<TokenStrip> {
  readonly previews: [PrintItem, string][] = [];
  readonly prints: PrintItem[] = [];
  /** Each drawing as "preview:" or "print:" and the title, in the order drawn. */
  readonly drawn: string[] = [];
  failPreview: string | null = null;
  failPrint: string | null = null;
  private held = new Map<string, Promise<void>>();

  hold(title: string, drawing: "preview" | "print" = "preview"): () => void {
    let release = () => {};
    this.held.set(`${drawing}:${title}`, new Promise((resolve) => (release = resolve)));
    return release;
  }

  private async waitHeld(key: string) {
    await this.held.get(key);
    this.held.delete(key);
  }

  async drawPreview(printItem: PrintItem, backgroundColor: string) {
    await this.waitHeld(`preview:${printItem.title}`);
    if (this.failPreview === printItem.title) throw new Error("Could not create canvas context");
    this.previews.push([printItem, backgroundColor]);
    this.drawn.push(`preview:${printItem.title}`);
    return { strips: [new TokenStrip(printItem.title)], height: 152, width: 640 };
  }

  async drawPrint(printItem: PrintItem) {
    await this.waitHeld(`print:${printItem.title}`);
    if (this.failPrint === printItem.title) throw new Error("Could not create canvas context");
    this.prints.push(printItem);
    this.drawn.push(`print:${printItem.title}`);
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

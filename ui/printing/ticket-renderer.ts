// The page's side of the ticket worker: a ticket list handed to the worker, its previews taken
// as they are drawn, and the job's bytes once the print is drawn.
import type { PrintItem } from "./print-items";
import type { TicketReply, TicketRequest } from "./ticket-messages";
import TicketWorker from "./ticket-worker?worker&inline";

/** What the renderer uses of a worker. */
export interface TicketPort<S extends Strip = ImageBitmap> {
  postMessage(request: TicketRequest): void;
  onmessage: ((event: MessageEvent<TicketReply<S>>) => void) | null;
  /** A worker that cannot start or fails outside a computation. */
  onerror: ((event: Event) => void) | null;
}

/** The bitmaps a preview's strips arrive as; whoever takes a preview closes them. */
export interface Strip {
  close(): void;
}

/** One ticket's preview as it came from the worker. */
export interface DrawnPreview<S extends Strip = ImageBitmap> {
  readonly index: number;
  readonly strips: readonly S[];
  readonly height: number;
  readonly width: number;
}

/** One ticket list in the worker. */
export interface TicketComputation {
  /** Resolves once every preview has come; rejects with the failure that stopped them. */
  readonly previewsDone: Promise<void>;
  /** The job's bytes: the printer's set-up, then each ticket's bit image and cut. */
  jobBytes(): Promise<Uint8Array>;
  /** Gives the computation up; what it still had to answer rejects with an "AbortError". */
  close(): void;
}

interface Pending {
  resolve(value: Uint8Array): void;
  reject(error: unknown): void;
}

interface Open<S extends Strip> {
  readonly computation: number;
  readonly onPreview: (preview: DrawnPreview<S>) => void;
  readonly previews: { resolve(): void; reject(error: unknown): void };
  readonly jobs: Pending[];
  /** Closed while a job was asked for: closed once the jobs asked for are answered. */
  closing: boolean;
}

function abortError(): DOMException {
  return new DOMException("The tickets were given up", "AbortError");
}

export class TicketRenderer<S extends Strip = ImageBitmap> {
  private lastComputation = 0;
  private open: Open<S> | null = null;
  /** Overtaken while a job was asked for: answered still, by computation. */
  private readonly printing = new Map<number, Open<S>>();
  /** Set once the worker has failed: it answers nothing any more. */
  private broken: Error | null = null;

  constructor(private readonly port: TicketPort<S>) {
    port.onmessage = (event) => this.receive(event.data);
    port.onerror = () => {
      this.broken = new Error("The ticket worker failed");
      this.fail(this.broken);
      for (const printing of this.printing.values()) rejectJobs(printing, this.broken);
      this.printing.clear();
    };
  }

  /**
   * Hands the tickets to the worker, which draws their previews on `previewBackground` (none
   * when null), each going to `onPreview` as it comes, then their print. Overtakes the list
   * handed over before; a job asked of that one is still answered, and these tickets are drawn
   * after it.
   */
  start(
    printItems: readonly PrintItem[],
    previewBackground: string | null,
    onPreview: (preview: DrawnPreview<S>) => void = (preview) =>
      preview.strips.forEach((strip) => strip.close()),
  ): TicketComputation {
    this.overtake();
    const computation = ++this.lastComputation;
    let previews!: Open<S>["previews"];
    const previewsDone = new Promise<void>((resolve, reject) => (previews = { resolve, reject }));
    // A caller that does not wait for the previews leaves no failure unhandled.
    previewsDone.catch(() => {});
    if (previewBackground === null) previews.resolve();
    const open: Open<S> = { computation, onPreview, previews, jobs: [], closing: false };
    if (this.broken) {
      previews.reject(this.broken);
      const broken = this.broken;
      return { previewsDone, jobBytes: () => Promise.reject(broken), close: () => {} };
    }
    this.open = open;
    this.port.postMessage({ type: "open", computation, printItems, previewBackground });
    return {
      previewsDone,
      jobBytes: () => {
        if (this.open !== open) return Promise.reject(abortError());
        return new Promise((resolve, reject) => {
          open.jobs.push({ resolve, reject });
          this.port.postMessage({ type: "job", computation });
        });
      },
      close: () => {
        if (this.open !== open) return;
        // A print under way goes on when its dialog closes.
        if (open.jobs.length > 0) open.closing = true;
        else this.close(open);
      },
    };
  }

  /** Gives the open computation up, all but the jobs asked of it: a print under way goes on. */
  private overtake(): void {
    const open = this.open;
    if (open === null || open.jobs.length === 0) return this.fail(abortError());
    this.open = null;
    open.previews.reject(abortError());
    this.printing.set(open.computation, open);
  }

  private close(open: Open<S>): void {
    this.fail(abortError());
    this.port.postMessage({ type: "close", computation: open.computation });
  }

  /** Ends the open computation with `error`. */
  private fail(error: unknown): void {
    const open = this.open;
    if (!open) return;
    this.open = null;
    open.previews.reject(error);
    rejectJobs(open, error);
  }

  private receive(reply: TicketReply<S>): void {
    if (reply.type === "job" || reply.type === "job-failed") return this.answer(reply);
    const open = this.open;
    if (open?.computation !== reply.computation) {
      // An overtaken computation's bitmaps are nobody's.
      if (reply.type === "preview") for (const strip of reply.strips) strip.close();
      return;
    }
    if (reply.type === "preview") open.onPreview(reply);
    else if (reply.error === null) open.previews.resolve();
    else open.previews.reject(new Error(reply.error));
  }

  private answer(reply: Extract<TicketReply<S>, { type: "job" | "job-failed" }>): void {
    const open =
      this.open?.computation === reply.computation ? this.open : this.printing.get(reply.computation);
    const job = open?.jobs.shift();
    if (!open || !job) return;
    if (reply.type === "job") job.resolve(new Uint8Array(reply.bytes));
    else job.reject(new Error(reply.error));
    if (open.jobs.length > 0) return;
    // The worker dropped an overtaken computation itself.
    if (open !== this.open) this.printing.delete(open.computation);
    else if (open.closing) this.close(open);
  }
}

function rejectJobs(open: { readonly jobs: Pending[] }, error: unknown): void {
  for (const job of open.jobs.splice(0)) job.reject(error);
}

let shared: TicketRenderer | null = null;

/** The page's one ticket renderer, its worker started at the first use. */
export function ticketRenderer(): TicketRenderer {
  shared ??= new TicketRenderer(new TicketWorker() as unknown as TicketPort);
  return shared;
}

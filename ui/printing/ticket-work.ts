// The ticket worker's work: one computation at a time, its previews first, then each ticket's
// print, kept so that the job is ready when it is asked for. A newer computation overtakes the
// one before, which stops at its next pause, unless a job was asked of it: that print is drawn
// to its end and answered, and the newer computation draws after it.
import { EscPosEncoder } from "./escpos-encoder";
import type { PrintItem } from "./print-items";
import type { Pause, PreviewStrips } from "./ticket-drawing";
import type { TicketReply, TicketRequest } from "./ticket-messages";

/** What the work draws with: the worker's canvases, or a stand-in in tests. */
export interface TicketDrawer<Strip> {
  drawPreview(printItem: PrintItem, backgroundColor: string, pause: Pause): Promise<PreviewStrips<Strip>>;
  /** One ticket's part of the job: its bit image, the feed and the cut. */
  drawPrint(printItem: PrintItem, pause: Pause): Promise<Uint8Array>;
}

export type Post<Strip> = (reply: TicketReply<Strip>, transfer: readonly (Strip | ArrayBuffer)[]) => void;

/** Resolves in a task of its own, after the messages that came meanwhile. */
export type NextTask = () => Promise<void>;

/** The job of the tickets' parts: the printer's set-up, then each ticket's part in order. */
export function jobBytes(parts: readonly Uint8Array[]): Uint8Array {
  const head = new EscPosEncoder().initialize().encode();
  const job = new Uint8Array(head.length + parts.reduce((sum, part) => sum + part.length, 0));
  job.set(head);
  let at = head.length;
  for (const part of parts) {
    job.set(part, at);
    at += part.length;
  }
  return job;
}

interface Computation {
  readonly computation: number;
  readonly given: AbortController;
  /** Each ticket's part of the job, once all are drawn. */
  readonly parts: Promise<readonly Uint8Array[]>;
  /** Settles once the parts are drawn or given up: the computation after this one draws then. */
  readonly drawn: Promise<void>;
  /** Jobs asked for and not answered yet: a print under way, which a newer list does not stop. */
  jobsAsked: number;
}

function abortError(): DOMException {
  return new DOMException("The computation was overtaken", "AbortError");
}

function message(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class TicketWork<Strip> {
  private current: Computation | null = null;
  /** Settles once the last computation opened has stopped drawing, also one closed meanwhile. */
  private lastDrawn: Promise<void> = Promise.resolve();

  constructor(
    private readonly drawer: TicketDrawer<Strip>,
    private readonly post: Post<Strip>,
    private readonly nextTask: NextTask,
  ) {}

  receive(request: TicketRequest): void {
    switch (request.type) {
      case "open": {
        const before = this.current;
        if (before !== null && before.jobsAsked === 0) before.given.abort();
        // One computation draws at a time: the shared canvas and pixel buffer are its own.
        this.current = this.start(
          request.computation,
          request.printItems,
          request.previewBackground,
          this.lastDrawn,
        );
        this.lastDrawn = this.current.drawn;
        break;
      }
      case "job":
        this.answerJob(request.computation);
        break;
      case "close":
        if (this.current?.computation !== request.computation) return;
        this.current.given.abort();
        this.current = null;
        break;
    }
  }

  private start(
    computation: number,
    printItems: readonly PrintItem[],
    previewBackground: string | null,
    ahead: Promise<void>,
  ): Computation {
    const given = new AbortController();
    const pause: Pause = async () => {
      await this.nextTask();
      if (given.signal.aborted) throw abortError();
    };
    const previews = ahead.then(() =>
      previewBackground === null
        ? undefined
        : this.drawPreviews(computation, printItems, previewBackground, pause),
    );
    const parts = previews.then(() => this.drawPrints(printItems, pause));
    // Answered only when asked for; a computation given up answers nothing.
    const drawn = parts.then(
      () => {},
      () => {},
    );
    return { computation, given, parts, drawn, jobsAsked: 0 };
  }

  private async drawPreviews(
    computation: number,
    printItems: readonly PrintItem[],
    backgroundColor: string,
    pause: Pause,
  ): Promise<void> {
    let error: string | null = null;
    try {
      for (const [index, printItem] of printItems.entries()) {
        // Also before the first: a newer computation waiting in the queue overtakes this one.
        await pause();
        const { strips, height, width } = await this.drawer.drawPreview(printItem, backgroundColor, pause);
        this.post({ type: "preview", computation, index, strips, height, width }, strips);
      }
    } catch (failure) {
      if (failure instanceof DOMException && failure.name === "AbortError") throw failure;
      error = message(failure);
    }
    this.post({ type: "previews-done", computation, error }, []);
  }

  private async drawPrints(printItems: readonly PrintItem[], pause: Pause): Promise<Uint8Array[]> {
    const parts: Uint8Array[] = [];
    for (const printItem of printItems) {
      await pause();
      parts.push(await this.drawer.drawPrint(printItem, pause));
    }
    return parts;
  }

  private answerJob(computation: number): void {
    const current = this.current;
    if (current?.computation !== computation) {
      this.post({ type: "job-failed", computation, error: "The tickets were given up" }, []);
      return;
    }
    current.jobsAsked++;
    current.parts.then(
      (parts) => {
        current.jobsAsked--;
        // A fresh buffer each time, carried over: the parts stay for a print tried again.
        const { buffer } = jobBytes(parts);
        this.post({ type: "job", computation, bytes: buffer as ArrayBuffer }, [buffer as ArrayBuffer]);
      },
      (error) => {
        current.jobsAsked--;
        this.post({ type: "job-failed", computation, error: message(error) }, []);
      },
    );
  }
}

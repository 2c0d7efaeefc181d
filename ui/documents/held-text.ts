import type { DocumentTextReader } from "../core/model/document-text-reader";
import { inBackground } from "./in-background";

/**
 * A document's text on its way to the reader, cut into slices (reading a slice takes some 5 ms):
 * once the first rows show, they are read in background tasks, each going on with the next slice
 * until it has taken `taskMilliseconds`, so that the frames showing them and the view's tasks come
 * between. One slice a task waited for a frame after each, which made a 100,000-item open last
 * some eighty frames. The first slice is shorter: it holds the first rows, and the first frame
 * waits for them.
 */
export class HeldText {
  static readonly sliceLength = 1 << 18;
  static readonly firstSliceLength = 1 << 15;
  static readonly taskMilliseconds = 12;
  private readonly slices: string[] = [];
  private cutAny = false;
  private scheduled = false;
  private problem: { error: unknown } | null = null;
  private drained: () => void = () => {};

  constructor(
    private readonly reader: DocumentTextReader,
    private readonly rowsShown: () => boolean,
  ) {}

  add(piece: string): void {
    for (let at = 0; at < piece.length;) {
      const length = this.cutAny ? HeldText.sliceLength : HeldText.firstSliceLength;
      this.slices.push(piece.slice(at, at + length));
      this.cutAny = true;
      at += length;
    }
    while (!this.rowsShown() && this.slices.length > 0) this.readOne();
    if (this.slices.length > 0) this.readOnInBackground();
  }

  /** Settles once every slice is read, with the first error that reading one threw. */
  async readAll(): Promise<void> {
    // A last slice costs less read now than waiting for the engine's background turn.
    if (this.slices.length === 1) this.readOne();
    if (this.slices.length > 0)
      await new Promise<void>((resolve) => {
        this.drained = resolve;
        this.readOnInBackground();
      });
    if (this.problem !== null) throw this.problem.error;
  }

  drop(): void {
    this.slices.length = 0;
  }

  private readOne(): void {
    const slice = this.slices.shift();
    if (slice !== undefined) this.reader.add(slice);
  }

  private readOnInBackground(): void {
    if (this.scheduled) return;
    this.scheduled = inBackground(() => {
      this.scheduled = false;
      const start = performance.now();
      try {
        do this.readOne();
        while (this.slices.length > 0 && performance.now() - start < HeldText.taskMilliseconds);
      } catch (error) {
        this.problem ??= { error };
        this.drop();
      }
      if (this.slices.length > 0) this.readOnInBackground();
      else this.drained();
    });
    // An engine without background tasks reads everything now.
    if (!this.scheduled) {
      while (this.slices.length > 0) this.readOne();
      this.drained();
    }
  }
}

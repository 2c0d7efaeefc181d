import { writeFileAtomically } from "../host/files";

/** How one asked-for save ended: its text was written, or a newer text replaced it unwritten. */
export type SaveOutcome = "written" | "superseded";

interface Waiting {
  readonly content: string;
  settle(outcome: SaveOutcome): void;
  fail(error: unknown): void;
}

/**
 * Saves of one document never overlap: one `atomic_write` per path is in flight at a time, and
 * of the texts asked for meanwhile only the newest is written next, so the file always ends
 * with the last one.
 */
export class SaveQueue {
  /** Per path with a write in flight: the text waiting for it to end, if any. */
  private readonly busy = new Map<string, Waiting | null>();

  /** Writes the text to the path once the path's earlier write has ended; fails with its error. */
  save(path: string, content: string): Promise<SaveOutcome> {
    return new Promise((settle, fail) => {
      const waiting: Waiting = { content, settle, fail };
      if (!this.busy.has(path)) {
        this.busy.set(path, null);
        this.write(path, waiting);
        return;
      }
      this.busy.get(path)?.settle("superseded");
      this.busy.set(path, waiting);
    });
  }

  private write(path: string, job: Waiting): void {
    writeFileAtomically(path, job.content)
      .then(
        () => job.settle("written"),
        (error: unknown) => job.fail(error),
      )
      .finally(() => {
        const next = this.busy.get(path) ?? null;
        if (next === null) {
          this.busy.delete(path);
          return;
        }
        this.busy.set(path, null);
        this.write(path, next);
      });
  }
}

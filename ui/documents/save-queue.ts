/** How one asked-for save ended: its changes were written, or a newer save took them over unwritten. */
export type SaveOutcome = "written" | "superseded";

interface Waiting<M> {
  message: M;
  settle(outcome: SaveOutcome): void;
  fail(error: unknown): void;
}

/**
 * Saves of one document never overlap: one save per path is in flight at a time, and what is
 * asked for meanwhile waits as one message, each newer one merged into it, so the file always
 * ends with the newest state.
 */
export class SaveQueue<M> {
  /** Per path with a save in flight: the message waiting for it to end, if any. */
  private readonly busy = new Map<string, Waiting<M> | null>();
  /** Called once no path has a save in flight. */
  private settledWaiters: (() => void)[] = [];

  constructor(
    private readonly send: (path: string, message: M) => Promise<void>,
    private readonly merge: (older: M, newer: M) => M,
  ) {}

  /** Sends the message once the path's earlier save has ended; fails with its error. */
  save(path: string, message: M): Promise<SaveOutcome> {
    return new Promise((settle, fail) => {
      if (!this.busy.has(path)) {
        this.busy.set(path, null);
        this.run(path, { message, settle, fail });
        return;
      }
      const older = this.busy.get(path);
      older?.settle("superseded");
      this.busy.set(path, { message: older ? this.merge(older.message, message) : message, settle, fail });
    });
  }

  /** Resolves once every save asked for so far has ended, written or failed. */
  settled(): Promise<void> {
    if (this.busy.size === 0) return Promise.resolve();
    return new Promise((resolve) => this.settledWaiters.push(resolve));
  }

  /** True while a save of the path is in flight. */
  saving(path: string): boolean {
    return this.busy.has(path);
  }

  /** True while a save of the path waits for the one in flight to end. */
  waiting(path: string): boolean {
    return (this.busy.get(path) ?? null) !== null;
  }

  private run(path: string, job: Waiting<M>): void {
    // A send that throws at once fails its job like one that fails later.
    Promise.resolve()
      .then(() => this.send(path, job.message))
      .then(
        () => job.settle("written"),
        (error: unknown) => job.fail(error),
      )
      .finally(() => {
        const next = this.busy.get(path) ?? null;
        if (next === null) {
          this.busy.delete(path);
          if (this.busy.size === 0) {
            const waiters = this.settledWaiters;
            this.settledWaiters = [];
            for (const resolve of waiters) resolve();
          }
          return;
        }
        this.busy.set(path, null);
        this.run(path, next);
      });
  }
}

import type { Item } from "../core/model/item";
import type { Pool } from "../core/model/pool";
import { afterNextFrame, nextTask } from "../core/model/slices";
import { saveDocumentChanges } from "../host/files";
import { SaveQueue, type SaveOutcome } from "./save-queue";
import { whenIdle } from "./when-idle";

// The automatic save sends the host only what changed. The pool notes the items added or
// written and the ranks removed since it last handed them over; the saver takes them after the
// commit's frame, and sends each changed item's record text (kept by the item until a field
// changes) with its rank. The host keeps every record of the document by rank and writes the
// file from them. The first save to a path, and the first after a failed one, sends every record.

/** One save's changes: records by rank, ranks removed; items are turned into text when sent. */
interface ChangeMessage {
  readonly reset: boolean;
  readonly removed: readonly number[];
  readonly changed: ReadonlyMap<number, Item>;
  readonly write: boolean;
  /** The write may replace a version of the file that this window has not seen. */
  readonly overwrite?: boolean;
}

/** Records per message: each bridge call stays small, whatever the size of the document. */
const recordsPerMessage = 500;
/**
 * Records per message of a hand-off that writes nothing (after opening a document), sent one
 * message an idle moment: each message's work stays short, so keys and frames come first.
 */
const recordsPerBackgroundMessage = 100;

function mergeChanges(older: ChangeMessage, newer: ChangeMessage): ChangeMessage {
  const write = older.write || newer.write;
  const overwrite = Boolean(older.overwrite || newer.overwrite);
  if (newer.reset) return { ...newer, write, overwrite };
  const changed = new Map(older.changed);
  for (const rank of newer.removed) changed.delete(rank);
  for (const [rank, item] of newer.changed) changed.set(rank, item);
  return { reset: older.reset, removed: [...older.removed, ...newer.removed], changed, write, overwrite };
}

interface Scheduled {
  readonly path: string;
  write: boolean;
  overwrite: boolean;
  /** The newest save asked for in this frame; the earlier ones are superseded by it. */
  settle: (outcome: Promise<SaveOutcome>) => void;
}

/** The automatic save of one store's pool. */
export class DocumentSaver {
  /** The path whose records the host holds as of the changes taken last, if any. */
  private syncedPath: string | null = null;
  /** Paths whose host records may have missed a change: their next save sends every record. */
  private readonly unsure = new Set<string>();
  private scheduled: Scheduled | null = null;
  /** Callers waiting for every save to end: a hand-off in the background hurries for them. */
  private settling = 0;
  private readonly queue = new SaveQueue<ChangeMessage>(
    (path, message) => this.send(path, message),
    mergeChanges,
  );

  constructor(
    private readonly pool: Pool,
    private readonly currentFile: () => string | null,
  ) {}

  /**
   * Saves the pool to the path once the next frame is painted, taking the changes then; saves
   * asked for in the same frame are one. With `write` false the host only learns the records,
   * so that the first real save after opening a document carries only its change. With
   * `overwrite` the write replaces the file even when another program has changed it.
   */
  save(path: string, write = true, overwrite = false): Promise<SaveOutcome> {
    return new Promise<SaveOutcome>((settle) => {
      const scheduled = this.scheduled;
      if (scheduled !== null && scheduled.path === path) {
        scheduled.settle(Promise.resolve("superseded"));
        scheduled.write ||= write;
        scheduled.overwrite ||= overwrite;
        scheduled.settle = settle;
        return;
      }
      this.flush();
      this.scheduled = { path, write, overwrite, settle };
      void afterNextFrame().then(() => this.flush());
    });
  }

  /** Takes the changes of a save still waiting for its frame now, before the pool changes documents. */
  flush(): void {
    const scheduled = this.scheduled;
    if (scheduled === null) return;
    this.scheduled = null;
    try {
      const taken = this.take(scheduled.path, scheduled.write);
      const message = scheduled.overwrite ? { ...taken, overwrite: true } : taken;
      scheduled.settle(this.queue.save(scheduled.path, message));
    } catch (error) {
      scheduled.settle(Promise.reject(error));
    }
  }

  /** Resolves once every save asked for so far has ended; one waiting for its frame starts now. */
  settled(): Promise<void> {
    this.flush();
    this.settling++;
    return this.queue.settled().finally(() => this.settling--);
  }

  /** True while a save of the path waits for its frame or is in flight. */
  saving(path: string): boolean {
    return this.scheduled?.path === path || this.queue.saving(path);
  }

  private take(path: string, write: boolean): ChangeMessage {
    if (path !== this.syncedPath) {
      this.syncedPath = path;
      return { reset: true, removed: [], changed: new Map(this.pool.takeAll()), write };
    }
    const { changed, removed } = this.pool.takeChanges();
    return { reset: false, removed, changed: new Map(changed), write };
  }

  private async send(path: string, taken: ChangeMessage): Promise<void> {
    let message = taken;
    // A failed save may have left the host without some change: send everything instead.
    if (this.unsure.delete(path) && this.currentFile() === path) {
      this.syncedPath = path;
      message = mergeChanges(message, {
        reset: true,
        removed: [],
        changed: new Map(this.pool.takeAll()),
        write: false,
      });
    }
    try {
      await this.sendInParts(path, message);
    } catch (error) {
      this.forgetHostRecords(path);
      throw error;
    }
  }

  /**
   * Sends the message in parts of a few hundred records, each part's record texts made in a task
   * of its own. The host applies a path's parts in the order sent, so a part goes without waiting
   * for the answer to the one before; only the part that writes waits for every earlier answer,
   * so that a part refused on the way never leaves a partial document on disk.
   */
  private async sendInParts(path: string, message: ChangeMessage): Promise<void> {
    const entries = [...message.changed];
    let removed = message.removed;
    let reset = message.reset;
    const answers: Promise<void>[] = [];
    const refusals: unknown[] = [];
    let at = 0;
    do {
      let size = recordsPerMessage;
      if (!message.write && !this.hurried(path)) {
        size = recordsPerBackgroundMessage;
        if (at > 0) await whenIdle();
        // The document was closed meanwhile: the rest of its records no longer matter.
        if (this.currentFile() !== path) {
          this.forgetHostRecords(path);
          return;
        }
      } else if (at > 0) await nextTask();
      // A part refused: the host may lack its records, and the rest would not mend that.
      if (refusals.length > 0) throw refusals[0];
      const slice = entries.slice(at, at + size);
      const texts = this.pool.recordTexts(slice.map(([, item]) => item));
      at += slice.length;
      const write = at >= entries.length && message.write;
      if (write) await Promise.all(answers);
      const answered = saveDocumentChanges(path, {
        reset,
        removed,
        changed: slice.map(([rank], index) => [rank, texts[index]]),
        write,
        ...(write && message.overwrite ? { overwrite: true } : {}),
      });
      answered.catch((error: unknown) => refusals.push(error));
      answers.push(answered);
      reset = false;
      removed = [];
    } while (at < entries.length);
    await Promise.all(answers);
  }

  /**
   * True when what the host holds of the path is needed soon: a save of it waits, or a caller
   * waits for every save to end. A hand-off in the background then goes on at full pace, so the
   * save behind it still carries only its own change.
   */
  private hurried(path: string): boolean {
    return this.scheduled?.path === path || this.queue.waiting(path) || this.settling > 0;
  }

  /** The host may lack some of the path's records: its next save sends every record. */
  private forgetHostRecords(path: string): void {
    this.unsure.add(path);
    if (this.syncedPath === path) this.syncedPath = null;
  }
}

const savers = new WeakMap<object, DocumentSaver>();

/** The saver of a store's pool, made on first use. */
export function documentSaver(store: {
  readonly pool: Pool;
  readonly file: { readonly currentFile: string | null };
}): DocumentSaver {
  let saver = savers.get(store);
  if (saver === undefined)
    savers.set(store, (saver = new DocumentSaver(store.pool, () => store.file.currentFile)));
  return saver;
}

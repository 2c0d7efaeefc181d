import { runInAction } from "mobx";
import type { ItemData } from "./item";
import type { Pool } from "./pool";

/** Records added per task: a slice of 10,000 made a task of some 300 ms at 100,000 items. */
export const recordsPerSlice = 500;
/**
 * Records added by the first slice: its task also draws the rows that appear, which cost some
 * 40 ms at 100,000 items, so it leaves the rest of the budget to them.
 */
const recordsInFirstSlice = 25;

interface TaskScheduler {
  postTask(task: () => void, options: { signal?: AbortSignal }): Promise<void>;
}

/**
 * Resolves in a task of its own, after the keys and frames due before it; rejects with an
 * "AbortError" once `signal` is aborted.
 */
export function nextTask(signal?: AbortSignal): Promise<void> {
  const { scheduler } = globalThis as { scheduler?: Partial<TaskScheduler> };
  // A timeout nested deeper than a few levels waits 4 ms: twenty slices would wait 80 ms.
  if (typeof scheduler?.postTask === "function") return scheduler.postTask(() => {}, { signal });
  return new Promise((resolve, reject) =>
    setTimeout(
      () => (signal?.aborted ? reject(new DOMException("The work was given up", "AbortError")) : resolve()),
      0,
    ),
  );
}

/** Longest wait for a frame: a hidden window makes none, and the work must go on all the same. */
const frameWait = 100;

/**
 * Resolves in a task after the next frame has been painted, so that what was just rendered is on
 * screen before the work that follows, which never delays that frame; rejects as `nextTask` does.
 */
export function afterNextFrame(signal?: AbortSignal): Promise<void> {
  if (typeof requestAnimationFrame !== "function") return nextTask(signal);
  return new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, frameWait);
    requestAnimationFrame(() => {
      clearTimeout(timer);
      resolve();
    });
  }).then(() => nextTask(signal));
}

/** Whether a failure is the give-up of `nextTask` or `afterNextFrame`. */
export function isAbort(error: unknown): boolean {
  return error instanceof DOMException && error.name === "AbortError";
}

/**
 * Appends the records in slices, a task each, so that the page answers keys and paints between
 * them; the caller's transaction stays open meanwhile, so they are one undo step. All are stamped
 * with one time, as one `addItems` does. Records made as they are taken (a long paste's) are made
 * with their slice.
 */
export async function addItemsInSlices(pool: Pool, records: Iterable<ItemData>): Promise<void> {
  const stamp = new Date();
  const source = records[Symbol.iterator]();
  let next = source.next();
  for (let size = recordsInFirstSlice; next.done !== true; size = recordsPerSlice) {
    const slice: ItemData[] = [];
    for (; next.done !== true && slice.length < size; next = source.next()) slice.push(next.value);
    runInAction(() => pool.addItems(slice, stamp));
    if (next.done !== true) await nextTask();
  }
}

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
  postTask(task: () => void): Promise<void>;
}

/** Resolves in a task of its own, after the keys and frames due before it. */
export function nextTask(): Promise<void> {
  const { scheduler } = globalThis as { scheduler?: Partial<TaskScheduler> };
  // A timeout nested deeper than a few levels waits 4 ms: twenty slices would wait 80 ms.
  if (typeof scheduler?.postTask === "function") return scheduler.postTask(() => {});
  return new Promise((resolve) => setTimeout(resolve, 0));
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

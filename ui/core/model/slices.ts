import { runInAction } from "mobx";
import type { ItemData } from "./item";
import type { Pool } from "./pool";

/** Records added per task: a slice of 10,000 made a task of some 300 ms at 100,000 items. */
export const recordsPerSlice = 500;

/** Resolves in a task of its own, after the keys and frames due before it. */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/**
 * Appends the records in slices, a task each, so that the page answers keys and paints between
 * them; the caller's transaction stays open meanwhile, so they are one undo step. All are stamped
 * with one time, as one `addItems` does.
 */
export async function addItemsInSlices(pool: Pool, records: readonly ItemData[]): Promise<void> {
  const stamp = new Date();
  for (let at = 0; at < records.length; at += recordsPerSlice) {
    if (at > 0) await nextTask();
    runInAction(() => pool.addItems(records.slice(at, at + recordsPerSlice), stamp));
  }
}

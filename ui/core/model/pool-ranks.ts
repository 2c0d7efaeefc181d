import type { Item } from "./item";

// The pool's ranks (`Item.poolRank`): places in its order of insertion, which only grow and so
// ascend in list order. The list is searched by rank, and what the save has not yet taken (the
// items added or written, the ranks removed) is noted by rank and handed over at once.

/** The pool's changes since they were last taken; see `Pool.takeChanges`. */
export interface PoolChanges {
  readonly changed: readonly (readonly [rank: number, item: Item])[];
  readonly removed: readonly number[];
}

/** Where an item of this rank is, or would go, in the list: ranks ascend in list order. */
export function rankPlace(items: readonly Item[], rank: number): number {
  let low = 0;
  let high = items.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (items[middle].poolRank < rank) low = middle + 1;
    else high = middle;
  }
  return low;
}

export function holdsRank(items: readonly Item[], rank: number): boolean {
  return items[rankPlace(items, rank)]?.poolRank === rank;
}

/** A pooled item's place in the list: ranks ascend in list order. */
export function placeOf(items: readonly Item[], item: Item): number {
  const at = rankPlace(items, item.poolRank);
  return items[at] === item ? at : items.indexOf(item);
}

export class PoolChangeLog {
  /**
   * Items added or written, and ranks removed, since the save last took the changes; items added
   * in bulk at the end (a load, a long paste) are noted by their first rank alone: every pooled
   * item of that rank or more has changed. A set of a million items cost a load much of its time.
   */
  private readonly changedItems = new Set<Item>();
  private changedFrom = Infinity;
  private removedRanks: number[] = [];

  /** A pooled item added or written one at a time. */
  written(item: Item): void {
    this.changedItems.add(item);
  }

  /** Items added in bulk at the end of the list, ranked from `firstRank` on. */
  addedFrom(firstRank: number): void {
    this.changedFrom = Math.min(this.changedFrom, firstRank);
  }

  /** A pooled item about to leave the pool, its rank still set. */
  removed(item: Item): void {
    this.changedItems.delete(item);
    this.removedRanks.push(item.poolRank);
  }

  /** The changes noted since the last take, of the pooled `items` in pool order. */
  take(items: readonly Item[]): PoolChanges {
    const changed: [number, Item][] = [];
    const from = this.changedFrom;
    for (const item of this.changedItems) if (item.poolRank < from) changed.push([item.poolRank, item]);
    if (from !== Infinity)
      for (let at = rankPlace(items, from); at < items.length; at++) {
        const item = items[at];
        changed.push([item.poolRank, item]);
      }
    const changes = { changed, removed: this.removedRanks };
    this.forget();
    return changes;
  }

  /** Counts what changed until now as taken. */
  forget(): void {
    this.changedItems.clear();
    this.changedFrom = Infinity;
    this.removedRanks = [];
  }
}

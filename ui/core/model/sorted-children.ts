import type { Item } from "./item";
import { compareByPosition, isPositionKey } from "./position-keys";

// A parent's children in the order the pool lists them, by position and equal keys by rank,
// kept sorted in place as children come, go or move, with a count of the places that break
// the key order.

/** The sorted lists' order: by position, equal keys in pool order (by rank). */
function compareChildren(x: Item, y: Item): number {
  return compareByPosition(x, y) || x.poolRank - y.poolRank;
}

/** Where an item of this position and rank is, or would go, in a sorted list. */
function sortedIndex(sorted: readonly Item[], position: string, rank: number): number {
  let low = 0;
  let high = sorted.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    const other = sorted[middle];
    if (other.position < position || (other.position === position && other.poolRank < rank)) low = middle + 1;
    else high = middle;
  }
  return low;
}

/**
 * One parent's children in position order, equal keys in pool order, and how many of its places
 * break the key order as `keysAreInOrder` sees it (a text that is no key, or a key not above the
 * one before it), kept in step with each change: whether a column's keys need mending is known
 * without a walk.
 */
export class SortedChildren {
  /** How many places break the key order; null once a bulk merge leaves it to count again. */
  private disorder: number | null;

  /**
   * `positions` are the items' keys in the same order: counting from them costs what the sort
   * cost, where reading each item's key again made a drop into a big column wait for the walk.
   */
  constructor(
    readonly items: Item[],
    positions: readonly string[],
  ) {
    this.disorder = 0;
    for (let at = 0; at < positions.length; at++) {
      const here = positions[at];
      if (!isPositionKey(here) || (at > 0 && !(positions[at - 1] < here))) this.disorder++;
    }
  }

  get keysInOrder(): boolean {
    if (this.disorder === null) {
      this.disorder = 0;
      for (let at = 0; at < this.items.length; at++) this.disorder += this.breaksAt(at, keyOf);
    }
    return this.disorder === 0;
  }

  /** Takes the item out; it stands at `position`, its key before a write of a new one. */
  take(item: Item, position: string): void {
    const { items } = this;
    let at = sortedIndex(items, position, item.poolRank);
    if (items[at] !== item) at = items.indexOf(item);
    if (at < 0) return;
    const keyBefore = (one: Item) => (one === item ? position : one.position);
    this.count(-this.breaksAt(at, keyBefore) - this.breaksAt(at + 1, keyBefore));
    items.splice(at, 1);
    this.count(this.breaksAt(at, keyOf));
  }

  /** Puts items in: one by one in place, many by one merge. */
  place(added: readonly Item[]): void {
    const { items } = this;
    if (added.length <= 8) {
      for (const item of added) {
        const at = sortedIndex(items, item.position, item.poolRank);
        this.count(-this.breaksAt(at, keyOf));
        items.splice(at, 0, item);
        this.count(this.breaksAt(at, keyOf) + this.breaksAt(at + 1, keyOf));
      }
      return;
    }
    const sorted = [...added].sort(compareChildren);
    const kept = items.splice(0, items.length);
    let at = 0;
    for (const item of sorted) {
      while (at < kept.length && compareChildren(kept[at], item) <= 0) items.push(kept[at++]);
      items.push(item);
    }
    while (at < kept.length) items.push(kept[at++]);
    // Counted again when next asked for.
    this.disorder = null;
  }

  private count(change: number): void {
    if (this.disorder !== null) this.disorder += change;
  }

  /** 1 where the place's key is none or not above the key before it, else 0; 0 off the list. */
  private breaksAt(at: number, key: (item: Item) => string): number {
    const { items } = this;
    if (at < 0 || at >= items.length) return 0;
    const here = key(items[at]);
    return !isPositionKey(here) || (at > 0 && !(key(items[at - 1]) < here)) ? 1 : 0;
  }
}

const keyOf = (item: Item) => item.position;

/** A parent's children sorted once, from its members in any order. */
export function sortByPosition(members: ReadonlySet<Item>): SortedChildren {
  const entries: { item: Item; position: string; rank: number }[] = [];
  for (const item of members) entries.push({ item, position: item.position, rank: item.poolRank });
  entries.sort((x, y) => compareByPosition(x, y) || x.rank - y.rank);
  return new SortedChildren(
    entries.map((entry) => entry.item),
    entries.map((entry) => entry.position),
  );
}

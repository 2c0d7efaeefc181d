import type { Item } from "../model/item";
import { ROOT_ID } from "../model/ids";
import type { Pool } from "../model/pool";

/**
 * The item named by `itemId`, then its ancestors, nearest first, as far as parent ids name
 * items of the pool. A document read from a file may hold a parent loop; the walk ends
 * where an item would come round again.
 */
export function* selfAndAncestors(pool: Pool, itemId: string): Generator<Item> {
  const seen = new Set<string>();
  let item = pool.getItemById(itemId);
  while (item !== undefined && !seen.has(item.id)) {
    seen.add(item.id);
    yield item;
    item = pool.getItemById(item.parent_id);
  }
}

/** Whether the item is one of `ids` or lies below one of them, at any depth. */
export function isSelfOrBelow(pool: Pool, itemId: string, ids: ReadonlySet<string>): boolean {
  if (ids.has(itemId)) return true;
  for (const item of selfAndAncestors(pool, itemId)) if (ids.has(item.parent_id)) return true;
  return false;
}

/** Whether the item's chain of parents ends at "root": it is neither in the trash nor cut off. */
export function liesUnderRoot(pool: Pool, itemId: string): boolean {
  let last: Item | undefined;
  for (const item of selfAndAncestors(pool, itemId)) last = item;
  return last !== undefined && last.parent_id === ROOT_ID;
}

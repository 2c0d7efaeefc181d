import { generateKeys, generateKeysAfter, generateKeysBetween } from "../model/position-keys";
import type { Column } from "../state/columns";

// Keys for rows that a command places in a column. Each returns `count` ascending keys;
// the i-th placed item in position order takes the i-th key, so the items form one block.

/** Keys for rows right below the lowest of `itemIds` in the column; from "a0" when none is shown there. */
export function keysAfterLastOf(column: Column, itemIds: readonly string[], count: number): string[] {
  const last = column.getLastItemFromList(itemIds);
  if (last === undefined) return generateKeys(count);
  const next = last.getNextItem();
  return next === undefined
    ? generateKeysAfter(last.item.position, count)
    : generateKeysBetween(last.item.position, next.item.position, count);
}

/** Keys for rows at the bottom of the column. */
export function keysAtColumnEnd(column: Column, count: number): string[] {
  const bottom = column.getLastItem();
  return bottom === undefined ? generateKeys(count) : generateKeysAfter(bottom.item.position, count);
}

/** Keys for the children of a new item, which has no other children to clash with. */
export function freshKeys(count: number): string[] {
  return generateKeys(count);
}

import type { Item } from "../model/item";
import {
  generateKeys,
  generateKeysAfter,
  generateKeysBefore,
  generateKeysBetween,
  keysAreInOrder,
} from "../model/position-keys";
import type { Column, ColumnItem } from "../state/columns";

// Keys for rows that a command places in a column. Each returns `count` ascending keys;
// the i-th placed item in position order takes the i-th key, so the items form one block.
// Each first mends the column's keys where no key could be made between them, so these
// change the pool, and run inside the command's transaction.

/**
 * Gives siblings fresh keys, in their current order, when two of them share a key or one is not
 * a key (a document may hold any position text): no key can be made next to such keys. The
 * renumbering is part of the command's transaction, so undo brings the old keys back.
 */
export function mendKeys(siblings: readonly Item[]): void {
  if (keysAreInOrder(siblings)) return;
  const keys = generateKeys(siblings.length);
  siblings.forEach((item, at) => item.updatePosition(keys[at]));
}

function mendColumn(column: Column): void {
  // The pool knows whether the column's keys are in order without walking them.
  if (column.store.pool.childKeysInOrder(column.columnId)) return;
  mendKeys(column.columnItems.map((row) => row.item));
}

/** Keys for rows right above `row`, between it and the row above it. */
export function keysAbove(row: ColumnItem, count: number): string[] {
  mendColumn(row.column);
  const above = row.getPreviousItem();
  return above === undefined
    ? generateKeysBefore(row.item.position, count)
    : generateKeysBetween(above.item.position, row.item.position, count);
}

/** Keys for rows right below `row`, between it and the row below it. */
export function keysBelow(row: ColumnItem, count: number): string[] {
  mendColumn(row.column);
  const below = row.getNextItem();
  return below === undefined
    ? generateKeysAfter(row.item.position, count)
    : generateKeysBetween(row.item.position, below.item.position, count);
}

/** Keys for rows right below the lowest of `itemIds` in the column; from "a0" when none is shown there. */
export function keysAfterLastOf(column: Column, itemIds: readonly string[], count: number): string[] {
  const last = column.getLastItemFromList(itemIds);
  return last === undefined ? generateKeys(count) : keysBelow(last, count);
}

/** Keys for rows at the top of the column. */
export function keysAtColumnStart(column: Column, count: number): string[] {
  mendColumn(column);
  const top = column.getFirstItem();
  return top === undefined ? generateKeys(count) : generateKeysBefore(top.item.position, count);
}

/** Keys for rows at the bottom of the column. */
export function keysAtColumnEnd(column: Column, count: number): string[] {
  mendColumn(column);
  const bottom = column.getLastItem();
  return bottom === undefined ? generateKeys(count) : generateKeysAfter(bottom.item.position, count);
}

/** Keys for the children of a new item, which has no other children to clash with. */
export function freshKeys(count: number): string[] {
  return generateKeys(count);
}

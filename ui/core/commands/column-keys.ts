import type { Item } from "../model/item";
import type { Pool } from "../model/pool";
import { generateKeys, generateKeysAfter, generateKeysWithin, keysAreInOrder } from "../model/position-keys";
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

/**
 * Where placed rows go among the column's keys: after `lower` and before `upper`, each absent at
 * the column's ends (or in an empty column).
 */
export interface KeyPlace {
  readonly lower: string | null;
  readonly upper: string | null;
}

/** `count` ascending keys for the place. */
function keysAt(place: KeyPlace, count: number): string[] {
  return generateKeysWithin(place.lower, place.upper, count);
}

/** Right above `row`, between it and the row above it. */
function placeAbove(row: ColumnItem): KeyPlace {
  mendColumn(row.column);
  return { lower: row.getPreviousItem()?.item.position ?? null, upper: row.item.position };
}

/** Right below `row`, between it and the row below it. */
function placeBelow(row: ColumnItem): KeyPlace {
  mendColumn(row.column);
  return { lower: row.item.position, upper: row.getNextItem()?.item.position ?? null };
}

/** Right below the lowest of `itemIds` in the column; from "a0" when none is shown there. */
export function placeAfterLastOf(column: Column, itemIds: readonly string[]): KeyPlace {
  const last = column.getLastItemFromList(itemIds);
  return last === undefined ? { lower: null, upper: null } : placeBelow(last);
}

/** At the bottom of the column. */
export function placeAtColumnEnd(column: Column): KeyPlace {
  mendColumn(column);
  return { lower: column.getLastItem()?.item.position ?? null, upper: null };
}

/** Keys for rows right above `row`, between it and the row above it. */
export function keysAbove(row: ColumnItem, count: number): string[] {
  return keysAt(placeAbove(row), count);
}

/** Keys for rows right below `row`, between it and the row below it. */
export function keysBelow(row: ColumnItem, count: number): string[] {
  return keysAt(placeBelow(row), count);
}

/** Keys for rows right below the lowest of `itemIds` in the column; from "a0" when none is shown there. */
export function keysAfterLastOf(column: Column, itemIds: readonly string[], count: number): string[] {
  return keysAt(placeAfterLastOf(column, itemIds), count);
}

/** Keys for rows at the top of the column. */
export function keysAtColumnStart(column: Column, count: number): string[] {
  mendColumn(column);
  return keysAt({ lower: null, upper: column.getFirstItem()?.item.position ?? null }, count);
}

/** Keys for rows at the bottom of the column. */
export function keysAtColumnEnd(column: Column, count: number): string[] {
  return keysAt(placeAtColumnEnd(column), count);
}

/** Keys for rows after the last child of a parent, shown in a column or not. */
export function keysAtChildrenEnd(pool: Pool, parentId: string, count: number): string[] {
  const children = pool.getItemsByParentId(parentId);
  mendKeys(children);
  const last = children[children.length - 1];
  return last === undefined ? generateKeys(count) : generateKeysAfter(last.position, count);
}

/** Keys for the children of a new item, which has no other children to clash with. */
export function freshKeys(count: number): string[] {
  return generateKeys(count);
}

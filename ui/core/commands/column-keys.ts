import {
  generateKeys,
  generateKeysAfter,
  generateKeysBefore,
  generateKeysBetween,
} from "../model/position-keys";
import type { Column, ColumnItem } from "../state/columns";

// Keys for rows that a command places in a column. Each returns `count` ascending keys;
// the i-th placed item in position order takes the i-th key, so the items form one block.

/** Keys for rows right above `row`, between it and the row above it. */
export function keysAbove(row: ColumnItem, count: number): string[] {
  const above = row.getPreviousItem();
  return above === undefined
    ? generateKeysBefore(row.item.position, count)
    : generateKeysBetween(above.item.position, row.item.position, count);
}

/** Keys for rows right below `row`, between it and the row below it. */
export function keysBelow(row: ColumnItem, count: number): string[] {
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

/** Keys for rows at the bottom of the column. */
export function keysAtColumnEnd(column: Column, count: number): string[] {
  const bottom = column.getLastItem();
  return bottom === undefined ? generateKeys(count) : generateKeysAfter(bottom.item.position, count);
}

/** Keys for the children of a new item, which has no other children to clash with. */
export function freshKeys(count: number): string[] {
  return generateKeys(count);
}

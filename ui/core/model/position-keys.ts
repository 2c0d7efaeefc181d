import { generateNKeysBetween } from "fractional-indexing";

// Position keys order siblings: base-62 fractional indices compared as plain strings.
// The bounds are checked by the library; its error texts are the ones users of these
// functions see ("invalid order key head: ", "invalid order key: ", "a >= b").

/** n keys for an empty list: "a0" and the integers after it. */
export function generateKeys(n: number): string[] {
  return generateNKeysBetween(null, null, n);
}

/** n ascending keys, all greater than `after`. */
export function generateKeysAfter(after: string, n: number): string[] {
  return generateNKeysBetween(after, null, n);
}

/** n ascending keys, all less than `before`. */
export function generateKeysBefore(before: string, n: number): string[] {
  return generateNKeysBetween(null, before, n);
}

/** n ascending keys strictly between `lower` and `upper`. */
export function generateKeysBetween(lower: string, upper: string, n: number): string[] {
  return generateNKeysBetween(lower, upper, n);
}

export interface Positioned {
  readonly position: string;
}

/** Orders two records by position key, by character codes; 0 for equal keys. */
export function compareByPosition(x: Positioned, y: Positioned): -1 | 0 | 1 {
  if (x.position < y.position) return -1;
  if (x.position > y.position) return 1;
  return 0;
}

/** Sorts in place by position; records with equal keys keep their order (the sort is stable). */
export function sortByPosition<T extends Positioned>(list: T[]): T[] {
  return list.sort(compareByPosition);
}

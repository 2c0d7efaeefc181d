import { generateKeyBetween, generateNKeysBetween } from "fractional-indexing";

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

/** n ascending keys after `lower` and before `upper`, either absent at an end of the list. */
export function generateKeysWithin(lower: string | null, upper: string | null, n: number): string[] {
  return generateNKeysBetween(lower, upper, n);
}

/**
 * The keys of `generateKeysWithin`, made as they are taken, in ascending
 * order: a paste of thousands of rows makes each slice's keys with the slice. Keys below a bound
 * with none under it come from the top down, so those are made all at once.
 */
export function keysAsTaken(lower: string | null, upper: string | null, n: number): Iterator<string> {
  if (lower === null && upper !== null) return generateNKeysBetween(null, upper, n)[Symbol.iterator]();
  return upper === null ? keysAfterAsTaken(lower, n) : keysBetweenAsTaken(lower!, upper, n);
}

function* keysAfterAsTaken(lower: string | null, n: number): Generator<string> {
  for (let key = lower, made = 0; made < n; made++) yield (key = generateKeyBetween(key, null));
}

// The library's halving: its middle key, then each half's keys the same way.
function* keysBetweenAsTaken(lower: string, upper: string, n: number): Generator<string> {
  if (n === 0) return;
  const middle = generateKeyBetween(lower, upper);
  if (n === 1) {
    yield middle;
    return;
  }
  const below = Math.floor(n / 2);
  yield* keysBetweenAsTaken(lower, middle, below);
  yield middle;
  yield* keysBetweenAsTaken(middle, upper, n - below - 1);
}

const DIGITS = "0-9A-Za-z";
const KEY_FORM = new RegExp(`^([a-zA-Z])([${DIGITS}]*)$`);
const SMALLEST_INTEGER = "A" + "0".repeat(26);

/**
 * Whether a text is a key that keys can be made next to: a head letter, as many digits as the
 * head asks for, and a fraction that does not end with "0". A document edited by hand may hold
 * any text as a position.
 */
export function isPositionKey(text: string): boolean {
  const match = KEY_FORM.exec(text);
  if (match === null) return false;
  const head = match[1];
  const integerLength = head >= "a" ? head.charCodeAt(0) - 95 : 92 - head.charCodeAt(0);
  if (text.length < integerLength || text === SMALLEST_INTEGER) return false;
  return text.length === integerLength || !text.endsWith("0");
}

/** Whether keys can be made between each pair of neighbours: all valid keys, strictly ascending. */
export function keysAreInOrder(records: readonly Positioned[]): boolean {
  return records.every(
    (record, at) =>
      isPositionKey(record.position) && (at === 0 || records[at - 1].position < record.position),
  );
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

// The writer's own form of a date ("2025-03-01T09:15:02.123Z"), read without the engine's date
// parser, which costs several times more.

/**
 * Whether the text is a date in the writer's form whose reading is certain: a day up to the 28th
 * and a year from 100, where the engine's parser could read no other instant.
 */
export function isWrittenDate(text: string): boolean {
  if (text.length !== 24) return false;
  for (let mark = 0; mark < marks.length; mark++)
    if (text.charCodeAt(markPlaces[mark]) !== marks.charCodeAt(mark)) return false;
  const year = digitsAt(text, 0, 4);
  const month = digitsAt(text, 5, 2);
  const day = digitsAt(text, 8, 2);
  const hours = digitsAt(text, 11, 2);
  const minutes = digitsAt(text, 14, 2);
  const seconds = digitsAt(text, 17, 2);
  return (
    year >= 100 &&
    month >= 1 &&
    month <= 12 &&
    day >= 1 &&
    day <= 28 &&
    hours >= 0 &&
    hours <= 23 &&
    minutes >= 0 &&
    minutes <= 59 &&
    seconds >= 0 &&
    seconds <= 59 &&
    digitsAt(text, 20, 3) >= 0
  );
}

/** The date of a text in the writer's form; undefined for any other text (see `isWrittenDate`). */
export function writtenDate(text: string): Date | undefined {
  if (!isWrittenDate(text)) return undefined;
  return new Date(
    Date.UTC(
      digitsAt(text, 0, 4),
      digitsAt(text, 5, 2) - 1,
      digitsAt(text, 8, 2),
      digitsAt(text, 11, 2),
      digitsAt(text, 14, 2),
      digitsAt(text, 17, 2),
      digitsAt(text, 20, 3),
    ),
  );
}

// The separators of the written form, and their places.
const marks = "--T::.Z";
const markPlaces: readonly number[] = [4, 7, 10, 13, 16, 19, 23];

/** The number written by `count` decimal digits from `from`; -1 when one of them is no digit. */
function digitsAt(text: string, from: number, count: number): number {
  let value = 0;
  for (let at = from; at < from + count; at++) {
    const digit = text.charCodeAt(at) - 48;
    if (digit < 0 || digit > 9) return -1;
    value = value * 10 + digit;
  }
  return value;
}

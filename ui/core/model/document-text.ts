import { ITEM_DATE_FIELDS, ITEM_FIELDS, type ItemData, type ItemRecord } from "./item";
import { parseJson, writeJson } from "./ordered-json";
import { documentChecker, isDocumentDate, validateOrThrow } from "./schemas";

// The document file's text: one compact JSON array of item records, in pool order. Reading
// is all or nothing: a text that breaks any rule is refused before anything of it is used.

/** The document text of these records; fails with "Validation failed: …" when one breaks the rules. */
export function documentText(records: readonly ItemRecord[]): string {
  validateOrThrow(documentChecker, records);
  return writeJson(records);
}

/** The records of a document text, every key in its place; fails when the text is no valid document. */
export function readDocumentText(text: string): ItemData[] {
  // A byte order mark is no part of the document.
  const records = parseDocumentJson(text.charCodeAt(0) === 0xfeff ? text.slice(1) : text);
  if (Array.isArray(records)) for (const record of records) readDates(record);
  if (!documentChecker.check(records)) {
    const errors = documentChecker.errors(records);
    throw new Error("The encoded value does not match the expected schema: " + JSON.stringify(errors));
  }
  checkLinks(records);
  return records;
}

const fieldNames: ReadonlySet<string> = new Set(ITEM_FIELDS);
const indexLikeKey = /^(?:0|[1-9]\d*)$/;

/**
 * The engine's own `JSON.parse`, which keeps every key in place except integer-like ones (a JS
 * object lists "2" before "text"). Only a further key can be one, in a record or in a value of
 * it; a document holding such a key, or text that does not parse, goes through the reader that
 * keeps every order, which also words the errors.
 */
function parseDocumentJson(text: string): unknown {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return parseJson(text);
  }
  if (!Array.isArray(parsed)) return parseJson(text);
  for (const record of parsed) {
    if (record === null || typeof record !== "object" || Array.isArray(record)) continue;
    for (const key in record) {
      if (fieldNames.has(key)) continue;
      if (indexLikeKey.test(key) || holdsIndexLikeKey((record as Record<string, unknown>)[key]))
        return parseJson(text);
    }
  }
  return parsed;
}

function holdsIndexLikeKey(value: unknown): boolean {
  if (value === null || typeof value !== "object") return false;
  if (Array.isArray(value)) return value.some(holdsIndexLikeKey);
  for (const key of Object.keys(value)) {
    if (indexLikeKey.test(key) || holdsIndexLikeKey((value as Record<string, unknown>)[key])) return true;
  }
  return false;
}

// ISO 8601 dates and date-times, with or without a zone; other texts are no dates.
const dateText = /^\d{4}-\d{2}-\d{2}(?:[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?)?$/i;

// Turns a record's date texts (and numbers, as milliseconds since 1970) into dates, in place:
// the parsed record is the reader's own, and writing a key it holds keeps every key in its place.
// A value that names no date stays as it was, for the check to report.
function readDates(record: unknown): void {
  if (record === null || typeof record !== "object" || Array.isArray(record)) return;
  const fields = record as Record<string, unknown>;
  for (const field of ITEM_DATE_FIELDS) {
    const value = fields[field];
    if (typeof value === "string") {
      const date = writtenDate(value) ?? (dateText.test(value) ? new Date(value) : undefined);
      if (date !== undefined && isDocumentDate(date)) fields[field] = date;
    } else if (typeof value === "number") {
      const date = new Date(value);
      if (isDocumentDate(date)) fields[field] = date;
    }
  }
}

/**
 * A date in the writer's own form ("2025-03-01T09:15:02.123Z"), read without the engine's date
 * parser, which costs several times more; undefined for any other text, and for values whose
 * reading could differ from the parser's (a day past the 28th, a year before 100).
 */
function writtenDate(text: string): Date | undefined {
  if (text.length !== 24) return undefined;
  for (let mark = 0; mark < writtenDateMarks.length; mark++)
    if (text.charCodeAt(writtenDateMarkPlaces[mark]) !== writtenDateMarks.charCodeAt(mark)) return undefined;
  const year = digitsAt(text, 0, 4);
  const month = digitsAt(text, 5, 2);
  const day = digitsAt(text, 8, 2);
  const hours = digitsAt(text, 11, 2);
  const minutes = digitsAt(text, 14, 2);
  const seconds = digitsAt(text, 17, 2);
  const milliseconds = digitsAt(text, 20, 3);
  if (year < 100 || month < 1 || month > 12 || day < 1 || day > 28) return undefined;
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) return undefined;
  if (milliseconds < 0) return undefined;
  return new Date(Date.UTC(year, month - 1, day, hours, minutes, seconds, milliseconds));
}

// The separators of the written form, and their places.
const writtenDateMarks = "--T::.Z";
const writtenDateMarkPlaces: readonly number[] = [4, 7, 10, 13, 16, 19, 23];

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

/** Two items with one id, or parent links that come back to an item, make a document unreadable. */
function checkLinks(records: readonly { id: string; parent_id: string }[]): void {
  const indexOf = new Map<string, number>();
  for (let at = 0; at < records.length; at++) {
    const { id } = records[at];
    // An id seen before leaves the map as large as it was.
    if (indexOf.set(id, at).size === at) throw new Error("The document holds two items with the id " + id);
  }
  // Each record's parent as a record index, -1 for one outside the document.
  const parentAt = new Int32Array(records.length);
  for (let at = 0; at < records.length; at++) parentAt[at] = indexOf.get(records[at].parent_id) ?? -1;
  // Which walk first reached a record (0: none yet); a walk that meets its own number went round.
  const reachedBy = new Int32Array(records.length);
  for (let start = 0; start < records.length; start++) {
    const walk = start + 1;
    let at = start;
    while (at >= 0 && reachedBy[at] === 0) {
      reachedBy[at] = walk;
      at = parentAt[at];
    }
    if (at >= 0 && reachedBy[at] === walk)
      throw new Error("The parent links of the item " + records[at].id + " form a loop");
  }
}

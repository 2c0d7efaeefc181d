import { ITEM_DATE_FIELDS, ITEM_FIELDS, type ItemData, type ItemRecord } from "./item";
import { parseJson, writeJson } from "./ordered-json";
import { documentChecker, isDocumentDate, validateOrThrow } from "./schemas";
import { writtenDate } from "./written-date";

// The document file's text: one compact JSON array of item records, in pool order, written and
// read whole. Reading is all or nothing: a text that breaks any rule is refused whole, and only
// a piecewise reader's caller that asks for them gets records before the whole text is checked.

/** The document text of these records; fails with "Validation failed: …" when one breaks the rules. */
export function documentText(records: readonly ItemRecord[]): string {
  validateOrThrow(documentChecker, records);
  return writeJson(records);
}

/**
 * The records of a document text, every key in its place; fails when the text is no valid
 * document, with a reason that names the place (the record's number and its field), never what
 * the text holds there: a file that is another program's may hold anything.
 */
export function readDocumentText(text: string): ItemData[] {
  // A byte order mark is no part of the document.
  const body = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
  if (!opensList(body)) throw notAList();
  const records = parseDocumentJson(body);
  if (!Array.isArray(records)) throw notAList();
  for (const record of records) readDates(record);
  const failure = documentChecker.firstFailure(records);
  if (failure !== undefined) throw new Error(recordFailure(failure.path, failure.message));
  checkLinks(
    records.map((record) => record.id),
    records.map((record) => record.parent_id),
  );
  return records;
}

/** Whether the text, past its blanks, begins a list; text that does not is refused unread. */
function opensList(text: string): boolean {
  let at = 0;
  while (at < text.length && isBlank(text.charCodeAt(at))) at++;
  return at === text.length || text.charCodeAt(at) === 0x5b;
}

export function notAList(): Error {
  return new Error("This is not a document: expected a list at the top");
}

/** The reason a record breaks the rules, from the failure's place ("/3/text") and kind. */
function recordFailure(path: string, message: string): string {
  const [, index, ...field] = path.split("/");
  const record = "record " + (Number(index) + 1).toLocaleString("en");
  const place = field.length === 0 ? record : record + ", field " + JSON.stringify(field.join("/"));
  return "This is not a document: " + place + ": " + message;
}

/** JSON's blanks: space, tab, line feed, carriage return. */
export function isBlank(char: number): boolean {
  return char === 0x20 || char === 0x0a || char === 0x0d || char === 0x09;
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
  for (const record of parsed) if (movesKeys(record)) return parseJson(text);
  return parsed;
}

/** A record whose further keys the engine's parser may have put out of place. */
export function movesKeys(record: unknown): boolean {
  if (record === null || typeof record !== "object" || Array.isArray(record)) return false;
  for (const key in record) {
    if (fieldNames.has(key)) continue;
    if (indexLikeKey.test(key) || holdsIndexLikeKey((record as Record<string, unknown>)[key])) return true;
  }
  return false;
}

function holdsIndexLikeKey(value: unknown): boolean {
  // A stack, not recursion: a further key's value may nest deeper than the call stack goes.
  const todo = [value];
  while (todo.length > 0) {
    const next = todo.pop();
    if (next === null || typeof next !== "object") continue;
    if (Array.isArray(next)) {
      for (const element of next) todo.push(element);
      continue;
    }
    for (const key of Object.keys(next)) {
      if (indexLikeKey.test(key)) return true;
      todo.push((next as Record<string, unknown>)[key]);
    }
  }
  return false;
}

// ISO 8601 dates and date-times, with or without a zone; other texts are no dates.
const dateText =
  /^(?:\d{4}|[+-]\d{6})-\d{2}-\d{2}(?:[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?)?$/i;

// Turns a record's date texts (and numbers, as milliseconds since 1970) into dates, in place:
// the parsed record is the reader's own, and writing a key it holds keeps every key in its place.
// A value that names no date stays as it was, for the check to report.
export function readDates(record: unknown): void {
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
 * Two items with one id, or parent links that come back to an item, make a document unreadable;
 * `ids` and `parentIds` are the records', in document order.
 */
function checkLinks(ids: readonly string[], parentIds: readonly string[]): void {
  const count = ids.length;
  const indexOf = new Map<string, number>();
  for (let at = 0; at < count; at++) {
    // An id seen before leaves the map as large as it was.
    if (indexOf.set(ids[at], at).size === at)
      throw new Error("The document holds two items with the id " + ids[at]);
  }
  // Each record's parent as a record index, -1 for one outside the document.
  const parentAt = new Int32Array(count);
  for (let at = 0; at < count; at++) parentAt[at] = indexOf.get(parentIds[at]) ?? -1;
  walkForLoops(ids, parentAt);
}

/** Fails where parent links (as record indexes, -1 for none) come back to a record. */
export function walkForLoops(ids: readonly string[], parentAt: ArrayLike<number>): void {
  const count = ids.length;
  // Which walk first reached a record (0: none yet); a walk that meets its own number went round.
  const reachedBy = new Int32Array(count);
  for (let start = 0; start < count; start++) {
    const walk = start + 1;
    let at = start;
    while (at >= 0 && reachedBy[at] === 0) {
      reachedBy[at] = walk;
      at = parentAt[at];
    }
    if (at >= 0 && reachedBy[at] === walk)
      throw new Error("The parent links of the item " + ids[at] + " form a loop");
  }
}

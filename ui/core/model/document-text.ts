import { ITEM_DATE_FIELDS, ITEM_FIELDS, type ItemData, type ItemRecord } from "./item";
import { parseJson, writeJson } from "./ordered-json";
import { documentChecker, isDocumentDate, itemChecker, validateOrThrow } from "./schemas";

// The document file's text: one compact JSON array of item records, in pool order. Reading
// is all or nothing: a text that breaks any rule is refused whole, and only a reader's caller
// that asks for them gets records before the whole text is checked.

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

/**
 * Where one record of a compact document ends and the next begins, as the program writes them.
 * Outside a string it can stand only between two objects; inside one, its quotes would be
 * escaped. It may still stand between two objects nested in a further key: a run cut there does
 * not parse, and is read on with the next.
 */
const recordBoundary = '},{"id":"';

/** A run cut short that still does not parse at this length is no cutting mistake: the text is read whole. */
const longestRetriedRun = 1 << 20;

/**
 * Reads a document text while its pieces arrive, so that parsing and checking its records
 * overlap their transfer: the text is cut where one record ends and the next begins (found with
 * `indexOf`, not looked at character by character), and each run of whole records is parsed
 * with one `JSON.parse` and checked record by record in one loop, as soon as it is in. `finish`
 * gives what `readDocumentText` gives the whole text, records or error alike. Text that the
 * piecewise reading cannot vouch for (a record that breaks a rule, a key whose place the
 * engine's parser moves, anything but a plain list of records) is read whole at the end, by
 * `readDocumentText`, which also words the error; so is a text laid out otherwise than compact,
 * whose records are then read at the end.
 *
 * A run is only ever parsed from the start of a record: when it parses as a list of objects, it
 * ends at the end of a record too, so the runs' records are those of the whole text, in order.
 */
export class DocumentTextReader {
  /**
   * `onRecords` gets each run of records as soon as it is read and checked on its own; the runs
   * are the document's records, in order, when `handedAll` says so after `finish`. Records
   * handed on are not kept: only their ids and parents are, for the checks across records.
   */
  constructor(private readonly onRecords?: (records: readonly ItemRecord[]) => void) {}

  private readonly pieces: string[] = [];
  /** The records read, unless `onRecords` takes them. */
  private readonly records: ItemRecord[] = [];
  private readonly ids: string[] = [];
  private readonly parentIds: string[] = [];
  /**
   * The text not yet parsed, from the start of a record (or, before the list opens, from the
   * text's start); joined only when a run is cut from it.
   */
  private runParts: string[] = [];
  private runLength = 0;
  /** The run's last characters, too few to hold a whole boundary. */
  private tail = "";
  private opened = false;
  /** Read whole at the end instead. */
  private whole = false;

  add(piece: string): void {
    this.pieces.push(piece);
    if (this.whole || piece.length === 0) return;
    // Only the new piece is searched, and the end of the run before it, where a boundary may begin.
    const pieceAt = this.runLength;
    const overlap = this.tail;
    this.runParts.push(piece);
    this.runLength += piece.length;
    this.tail = (overlap + piece).slice(1 - recordBoundary.length);
    let cut;
    if (this.opened) {
      const found = lastBoundary(overlap + piece);
      cut = found < 0 ? -1 : pieceAt - overlap.length + found;
    } else {
      if (!this.open()) return;
      cut = lastBoundary(this.runParts[0]);
    }
    if (cut < 0) return;
    const text = this.joinRun();
    if (this.readRun(text.slice(0, cut + 1))) {
      if (!this.whole) this.keepRun(text.slice(cut + 2));
    } else if (text.length > longestRetriedRun) this.readWhole();
  }

  /** Whether every record that `finish` gave went to `onRecords`, in order. */
  get handedAll(): boolean {
    return !this.whole;
  }

  /**
   * The records of the whole text that did not go to `onRecords` (all of them unless `handedAll`);
   * fails as `readDocumentText` fails for the text.
   */
  finish(): ItemData[] {
    if (!this.whole && this.opened) {
      const text = this.joinRun();
      const end = lastNonBlank(text);
      if (end >= 0 && text.charCodeAt(end) === 0x5d && this.readRun(text.slice(0, end)) && !this.whole) {
        checkLinks(this.ids, this.parentIds);
        return this.records;
      }
    }
    this.readWhole();
    return readDocumentText(this.pieces.join(""));
  }

  /** Past the blanks (and a byte order mark) before the list's bracket; false until the bracket is in. */
  private open(): boolean {
    const text = this.joinRun();
    let at = text.charCodeAt(0) === 0xfeff ? 1 : 0;
    while (at < text.length && isBlank(text.charCodeAt(at))) at++;
    if (at === text.length) return false;
    // Nothing but a list is a document: the rest of such a text is not waited for.
    if (text.charCodeAt(at) !== 0x5b) throw notAList();
    this.opened = true;
    this.keepRun(text.slice(at + 1));
    return true;
  }

  private joinRun(): string {
    if (this.runParts.length !== 1) this.runParts = [this.runParts.join("")];
    return this.runParts[0];
  }

  private keepRun(text: string): void {
    this.runParts = [text];
    this.runLength = text.length;
    this.tail = text.slice(1 - recordBoundary.length);
  }

  private readWhole(): void {
    this.whole = true;
    this.runParts = [];
    this.runLength = 0;
  }

  /**
   * Parses a run of records, the text between the list's brackets, and checks them: true when
   * they are taken. A run that does not parse is false and changes nothing; one that parses but
   * holds what only the whole reading can vouch for sends the reading there.
   */
  private readRun(run: string): boolean {
    let records: unknown[];
    try {
      records = JSON.parse("[" + run + "]") as unknown[];
    } catch {
      return false;
    }
    for (const record of records as Record<string, unknown>[]) {
      if (record === null || typeof record !== "object" || Array.isArray(record) || movesKeys(record)) {
        this.readWhole();
        return true;
      }
      readDates(record);
      if (!itemChecker.check(record)) {
        this.readWhole();
        return true;
      }
    }
    for (const record of records as ItemRecord[]) {
      this.ids.push(record.id);
      this.parentIds.push(record.parent_id);
    }
    if (this.onRecords === undefined) for (const record of records) this.records.push(record as ItemRecord);
    else this.onRecords(records as ItemRecord[]);
    return true;
  }
}

/** Whether the text, past its blanks, begins a list; text that does not is refused unread. */
function opensList(text: string): boolean {
  let at = 0;
  while (at < text.length && isBlank(text.charCodeAt(at))) at++;
  return at === text.length || text.charCodeAt(at) === 0x5b;
}

function notAList(): Error {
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
function isBlank(char: number): boolean {
  return char === 0x20 || char === 0x0a || char === 0x0d || char === 0x09;
}

/** The place of the last record boundary in the text; -1 for none. */
function lastBoundary(text: string): number {
  let last = -1;
  for (let at = text.indexOf(recordBoundary); at >= 0; at = text.indexOf(recordBoundary, at + 1)) last = at;
  return last;
}

function lastNonBlank(text: string): number {
  let at = text.length - 1;
  while (at >= 0 && isBlank(text.charCodeAt(at))) at--;
  return at;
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
function movesKeys(record: unknown): boolean {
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

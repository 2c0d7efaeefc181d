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

/**
 * Reads a document text while its pieces arrive, so that parsing and checking its records
 * overlap their transfer: each run of whole records is parsed and checked as soon as it is in.
 * `finish` gives what `readDocumentText` gives the whole text, records or error alike. Text that
 * the piecewise reading cannot vouch for (a record that breaks a rule, a key whose place the
 * engine's parser moves, anything but a plain list of records) is read whole at the end, by
 * `readDocumentText`, which also words the error.
 */
export class DocumentTextReader {
  /**
   * `onRecords` gets each run of records as soon as it is read and checked on its own; the runs
   * are the document's records, in order, when `handedAll` says so after `finish`.
   */
  constructor(private readonly onRecords?: (records: readonly ItemRecord[]) => void) {}

  private readonly pieces: string[] = [];
  private readonly records: ItemRecord[] = [];
  /**
   * The parts of the pieces read so far that hold records not yet parsed, from the first one's
   * opening brace; joined only once a record ends, so that a record's text spanning many pieces
   * costs its own length once.
   */
  private runParts: string[] = [];
  /** 0 before the list, 1 between its records, 2 and more within one. */
  private depth = 0;
  private inString = false;
  /** A piece ended inside a string on a backslash that escapes the next piece's first character. */
  private escapePending = false;
  /** Between records: whether a comma came since the last record, and whether any record came. */
  private separated = false;
  private anyRecord = false;
  private ended = false;
  /** Read whole at the end instead. */
  private whole = false;

  add(piece: string): void {
    this.pieces.push(piece);
    if (this.whole) return;
    const run = this.scan(piece);
    if (!this.whole && run !== null) this.readRun(run);
  }

  /** Whether every record that `finish` gave went to `onRecords`, in order. */
  get handedAll(): boolean {
    return !this.whole;
  }

  /** The records of the whole text; fails as `readDocumentText` fails for it. */
  finish(): ItemData[] {
    if (!this.whole && this.ended && this.depth === 0) {
      checkLinks(this.records);
      return this.records;
    }
    this.whole = true;
    this.runParts = [];
    return readDocumentText(this.pieces.join(""));
  }

  /**
   * Finds the records' bounds in the next piece (strings skipped whole, brackets counted outside
   * them) and answers the text of the records that it ends, or null when it ends none. Each
   * character is looked at once, whatever the pieces' and the records' lengths.
   */
  private scan(piece: string): string | null {
    if (piece.length === 0) return null;
    // Where, in this piece, the records not yet parsed start and where the last whole one ends.
    let runStart = this.runParts.length > 0 ? 0 : -1;
    let recordStart = -1;
    let runEnd = -1;
    let at = 0;
    if (this.escapePending) {
      this.escapePending = false;
      at = 1;
    }
    for (; at < piece.length; at++) {
      if (this.inString) {
        const quote = closingQuote(piece, at);
        if (quote < 0) {
          this.escapePending = endsInEscape(piece, at);
          break;
        }
        this.inString = false;
        at = quote;
        continue;
      }
      const char = piece.charCodeAt(at);
      if (this.depth >= 2) {
        if (char === 0x22) this.inString = true;
        else if (char === 0x7b || char === 0x5b) this.depth++;
        else if (char === 0x7d || char === 0x5d) {
          if (--this.depth === 1) {
            runEnd = at;
            this.separated = false;
          }
        }
        continue;
      }
      if (!this.between(char)) {
        this.whole = true;
        this.runParts = [];
        return null;
      }
      if (this.depth === 2) {
        recordStart = at;
        if (runStart < 0) runStart = at;
      }
    }
    if (runEnd < 0) {
      if (runStart >= 0) this.runParts.push(runStart === 0 ? piece : piece.slice(runStart));
      return null;
    }
    this.runParts.push(piece.slice(runStart, runEnd + 1));
    const run = this.runParts.join("");
    // A record begun after the run is the next run's start.
    this.runParts = this.depth >= 2 ? [piece.slice(recordStart)] : [];
    return run;
  }

  /** Takes a character outside every record; false when the text is no plain list of records. */
  private between(char: number): boolean {
    if (char === 0x20 || char === 0x0a || char === 0x0d || char === 0x09) return true;
    if (this.ended) return false;
    if (this.depth === 0) {
      this.depth = char === 0x5b ? 1 : 0;
      return char === 0x5b;
    }
    if (char === 0x2c) {
      if (!this.anyRecord || this.separated) return false;
      this.separated = true;
      return true;
    }
    if (char === 0x7b) {
      if (this.anyRecord && !this.separated) return false;
      this.anyRecord = true;
      this.depth = 2;
      return true;
    }
    if (char === 0x5d) {
      if (this.separated) return false;
      this.ended = true;
      this.depth = 0;
      return true;
    }
    return false;
  }

  private readRun(run: string): void {
    let records: unknown[];
    try {
      records = JSON.parse("[" + run + "]") as unknown[];
    } catch {
      this.whole = true;
      return;
    }
    for (const record of records as Record<string, unknown>[]) {
      if (movesKeys(record)) {
        this.whole = true;
        return;
      }
      readDates(record);
      if (!itemChecker.check(record)) {
        this.whole = true;
        return;
      }
    }
    for (const record of records) this.records.push(record as ItemRecord);
    this.onRecords?.(records as ItemRecord[]);
  }
}

/**
 * The place of the quote that ends a string whose text goes on, unescaped, at `from`; -1 when it
 * is not in the text yet. Backslashes before `from` are not counted: the caller has passed them.
 */
function closingQuote(text: string, from: number): number {
  for (let at = from; ; at++) {
    const quote = text.indexOf('"', at);
    if (quote < 0) return -1;
    if (backslashesBefore(text, quote, from) % 2 === 0) return quote;
    at = quote;
  }
}

/** Whether a text that ends inside a string, read unescaped from `from`, ends on an escaping backslash. */
function endsInEscape(text: string, from: number): boolean {
  return backslashesBefore(text, text.length, from) % 2 === 1;
}

/** How many backslashes stand right before `end`, counting none before `from`. */
function backslashesBefore(text: string, end: number, from: number): number {
  let backslashes = 0;
  while (end - 1 - backslashes >= from && text.charCodeAt(end - 1 - backslashes) === 0x5c) backslashes++;
  return backslashes;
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

import {
  holdsFieldsInOrder,
  ITEM_DATE_FIELDS,
  ITEM_FIELDS,
  type ItemData,
  type ItemFields,
  type ItemRecord,
  type ReadRecord,
} from "./item";
import { parseJson, writeJson } from "./ordered-json";
import { documentChecker, isDocumentDate, isItemId, itemChecker, validateOrThrow } from "./schemas";
import { isWrittenDate, writtenDate } from "./written-date";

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
   * handed on are not kept: only their ids and parents are, for the checks across records. A
   * record may keep its dates as their texts in the writer's form (see `ReadRecord`).
   */
  constructor(private readonly onRecords?: (records: readonly ReadRecord[]) => void) {}

  private readonly pieces: string[] = [];
  /** The records read, unless `onRecords` takes them. */
  private readonly records: ReadRecord[] = [];
  /** The links of the records read so far, checked as each run comes. */
  private readonly links = new RecordLinks();
  /**
   * The text not yet parsed, from the start of a record (or, before the list opens, from the
   * text's start), in the parts it came in: a run is parsed from them with one copy.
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
    const pieceAt = this.runLength;
    const overlap = this.tail;
    this.runParts.push(piece);
    this.runLength += piece.length;
    this.tail = lastCharacters(overlap, piece, recordBoundary.length - 1);
    let cut;
    if (this.opened) cut = lastBoundaryIn(overlap, piece, pieceAt);
    else {
      if (!this.open()) return;
      cut = this.runParts[0].lastIndexOf(recordBoundary);
    }
    if (cut < 0) return;
    const parts = this.runParts;
    if (this.readRun(partsBetween(parts, 0, cut + 1))) {
      if (!this.whole) this.keepRun(partsBetween(parts, cut + 2, this.runLength), this.runLength - cut - 2);
    } else if (this.runLength > longestRetriedRun) this.readWhole();
  }

  /** Whether every record that `finish` gave went to `onRecords`, in order. */
  get handedAll(): boolean {
    return !this.whole;
  }

  /**
   * The records of the whole text that did not go to `onRecords` (all of them unless `handedAll`);
   * fails as `readDocumentText` fails for the text.
   */
  finish(): ReadRecord[] {
    if (!this.whole && this.opened) {
      const text = this.runParts.join("");
      const end = lastNonBlank(text);
      if (end >= 0 && text.charCodeAt(end) === 0x5d && this.readRun([text.slice(0, end)]) && !this.whole) {
        this.links.check();
        return this.records;
      }
    }
    this.readWhole();
    return readDocumentText(this.pieces.join(""));
  }

  /** Past the blanks (and a byte order mark) before the list's bracket; false until the bracket is in. */
  private open(): boolean {
    const text = this.runParts.join("");
    let at = text.charCodeAt(0) === 0xfeff ? 1 : 0;
    while (at < text.length && isBlank(text.charCodeAt(at))) at++;
    if (at === text.length) {
      this.runParts = [text];
      return false;
    }
    // Nothing but a list is a document: the rest of such a text is not waited for.
    if (text.charCodeAt(at) !== 0x5b) throw notAList();
    this.opened = true;
    const rest = text.slice(at + 1);
    this.keepRun([rest], rest.length);
    return true;
  }

  private keepRun(parts: string[], length: number): void {
    this.runParts = parts;
    this.runLength = length;
    this.tail = lastCharacters(
      "",
      parts.length > 0 ? parts[parts.length - 1] : "",
      recordBoundary.length - 1,
    );
    if (parts.length > 1 && this.tail.length < recordBoundary.length - 1)
      this.tail = parts.join("").slice(1 - recordBoundary.length);
  }

  private readWhole(): void {
    this.whole = true;
    this.runParts = [];
    this.runLength = 0;
  }

  /**
   * Parses a run of records, the text between the list's brackets given as its parts, and checks
   * them: true when they are taken. A run that does not parse is false and changes nothing; one
   * that parses but holds what only the whole reading can vouch for sends the reading there.
   */
  private readRun(run: readonly string[]): boolean {
    let records: unknown[];
    try {
      // One text to parse, copied once as the engine flattens it.
      let text = "[";
      for (const part of run) text += part;
      records = JSON.parse(text + "]") as unknown[];
    } catch {
      return false;
    }
    for (const record of records as Record<string, unknown>[]) {
      // The common record, the ten fields in order as the program writes them, is checked
      // directly and keeps its date texts; any other is checked by the item checker.
      if (isWrittenRecord(record)) continue;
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
    this.links.add(records as ItemFields[]);
    if (this.onRecords === undefined) for (const record of records) this.records.push(record as ReadRecord);
    else this.onRecords(records as ReadRecord[]);
    return true;
  }
}

/** The last `count` characters of `before` followed by `piece`, without joining them whole. */
function lastCharacters(before: string, piece: string, count: number): string {
  if (piece.length >= count) return piece.slice(piece.length - count);
  return (before + piece).slice(-count);
}

/**
 * The place, in the run, of the last record boundary in the new piece or where it meets the
 * run's tail before it (`pieceAt` is the piece's place in the run); -1 for none.
 */
function lastBoundaryIn(tail: string, piece: string, pieceAt: number): number {
  const inPiece = piece.lastIndexOf(recordBoundary);
  if (inPiece >= 0) return pieceAt + inPiece;
  const seam = tail + piece.slice(0, recordBoundary.length - 1);
  const inSeam = seam.lastIndexOf(recordBoundary);
  return inSeam < 0 ? -1 : pieceAt - tail.length + inSeam;
}

/** The text of the parts from `from` to `to` (places in the parts joined), as parts. */
function partsBetween(parts: readonly string[], from: number, to: number): string[] {
  const between: string[] = [];
  let at = 0;
  for (const part of parts) {
    const end = at + part.length;
    if (end > from && at < to) {
      between.push(
        from <= at && to >= end ? part : part.slice(Math.max(0, from - at), Math.min(part.length, to - at)),
      );
    }
    at = end;
  }
  return between;
}

/**
 * The ids and parents of the records read so far, by record index: two records of one id are
 * found as the second comes, and each parent is found once its record has come, so that the end
 * of the text leaves only the parents not yet found, and the walk for loops, to do.
 */
class RecordLinks {
  private readonly indexOf = new Map<string, number>();
  private readonly ids: string[] = [];
  /** Each record's parent as a record index; -1 where it is not found (yet). */
  private readonly parentAt: number[] = [];
  /** The records whose parent was not among the records before them, and those parents. */
  private readonly unfound: number[] = [];
  private readonly unfoundParents: string[] = [];
  /** The first id that a record holds again: the text is refused for it, nothing more is noted. */
  private duplicate: string | null = null;

  add(records: readonly { readonly id: string; readonly parent_id: string }[]): void {
    if (this.duplicate !== null) return;
    const { indexOf, ids, parentAt } = this;
    for (const record of records) {
      const at = ids.length;
      // An id seen before leaves the map as large as it was.
      if (indexOf.set(record.id, at).size === at) {
        this.duplicate = record.id;
        return;
      }
      ids.push(record.id);
      const parent = indexOf.get(record.parent_id);
      parentAt.push(parent ?? -1);
      if (parent === undefined) {
        this.unfound.push(at);
        this.unfoundParents.push(record.parent_id);
      }
    }
  }

  /** Fails as `checkLinks` fails for the records added. */
  check(): void {
    if (this.duplicate !== null)
      throw new Error("The document holds two items with the id " + this.duplicate);
    const { indexOf, parentAt, unfound, unfoundParents } = this;
    for (let at = 0; at < unfound.length; at++) parentAt[unfound[at]] = indexOf.get(unfoundParents[at]) ?? -1;
    walkForLoops(this.ids, parentAt);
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

function lastNonBlank(text: string): number {
  let at = text.length - 1;
  while (at >= 0 && isBlank(text.charCodeAt(at))) at--;
  return at;
}

const fieldNames: ReadonlySet<string> = new Set(ITEM_FIELDS);

/**
 * A record of the ten fields alone, in order, each of what the item checker takes, its dates as
 * texts in the writer's form or null: what the program writes, checked without the checker.
 */
function isWrittenRecord(record: Record<string, unknown>): boolean {
  if (record === null || typeof record !== "object" || !holdsFieldsInOrder(record)) return false;
  const { parent_id } = record;
  return (
    isItemId(record.id) &&
    (parent_id === "root" || parent_id === "trash" || isItemId(parent_id)) &&
    typeof record.position === "string" &&
    typeof record.text === "string" &&
    typeof record.finished === "boolean" &&
    typeof record.trashed === "boolean" &&
    isDateTextOrNull(record.finishedAt) &&
    isDateTextOrNull(record.trashedAt) &&
    isDateTextOrNull(record.createdAt) &&
    isDateTextOrNull(record.updatedAt)
  );
}

function isDateTextOrNull(value: unknown): boolean {
  return value === null || (typeof value === "string" && isWrittenDate(value));
}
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
function walkForLoops(ids: readonly string[], parentAt: ArrayLike<number>): void {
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

import { holdsFieldsInOrder, type ItemFields, type ReadRecord } from "./item";
import { isBlank, movesKeys, notAList, readDates, readDocumentText, walkForLoops } from "./document-text";
import { isItemId, itemChecker } from "./schemas";
import { isWrittenDate } from "./written-date";

// A document text read piecewise as its pieces arrive, to the same records or error as the
// whole-text read, with runs of records handed on before the text is all in.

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

function lastNonBlank(text: string): number {
  let at = text.length - 1;
  while (at >= 0 && isBlank(text.charCodeAt(at))) at--;
  return at;
}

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

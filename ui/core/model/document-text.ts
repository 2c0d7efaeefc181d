import { ITEM_DATE_FIELDS, ITEM_FIELDS, type ItemData, type ItemRecord } from "./item";
import { keepKeyOrder, keysInOrder, parseJson, writeJson } from "./ordered-json";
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
  const parsed = parseDocumentJson(text.charCodeAt(0) === 0xfeff ? text.slice(1) : text);
  const records = Array.isArray(parsed) ? parsed.map(readDates) : parsed;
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

// A copy of a record with its date texts (and numbers, as milliseconds since 1970) turned
// into dates. A value that names no date stays as it was, for the check to report.
function readDates(record: unknown): unknown {
  if (record === null || typeof record !== "object" || Array.isArray(record)) return record;
  const source = record as Record<string, unknown>;
  const keys = keysInOrder(source);
  const copy: Record<string, unknown> = Object.create(null);
  for (const key of keys) copy[key] = source[key];
  for (const field of ITEM_DATE_FIELDS) {
    const value = copy[field];
    const readable = (typeof value === "string" && dateText.test(value)) || typeof value === "number";
    const date = readable ? new Date(value) : undefined;
    if (date !== undefined && isDocumentDate(date)) copy[field] = date;
  }
  return keepKeyOrder(copy, keys);
}

/** Two items with one id, or parent links that come back to an item, make a document unreadable. */
function checkLinks(records: readonly { id: string; parent_id: string }[]): void {
  const parentOf = new Map<string, string>();
  for (const record of records) {
    if (parentOf.has(record.id)) throw new Error("The document holds two items with the id " + record.id);
    parentOf.set(record.id, record.parent_id);
  }
  const finished = new Set<string>();
  for (const start of parentOf.keys()) {
    const chain = new Set<string>();
    let id: string | undefined = start;
    while (id !== undefined && !finished.has(id)) {
      if (chain.has(id)) throw new Error("The parent links of the item " + id + " form a loop");
      chain.add(id);
      id = parentOf.get(id);
    }
    for (const member of chain) finished.add(member);
  }
}

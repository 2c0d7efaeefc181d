// Document texts with what the next save writes for them or the error that refuses them, and
// the ways the tests read a text: whole, in given pieces, or into a pool as it arrives.
import type { readDocumentText } from "../model/document-text";
import { DocumentTextReader } from "../model/document-text-reader";
import { createStore, testId } from "./store";

const a = testId("a");
const b = testId("b");
const c = testId("c");
const defaults =
  '"text":"","finished":false,"finishedAt":null,"trashed":false,"trashedAt":null,"createdAt":null,"updatedAt":null';
export const minimal = (id: string, parent = "root") =>
  `"id":"${id}","parent_id":"${parent}","position":"a0"`;
/** A record as the program writes it: the ten keys in their order, then `extra`. */
export const written = (fields: string, extra = "") => `{${fields},${defaults}${extra}}`;

// Texts and the text the next save writes for them.
export const savedTexts: [string, string, string][] = [
  ["an empty document", "[]", "[]"],
  [
    "a record with only the required keys gains the other seven",
    `[{${minimal(a)}}]`,
    `[${written(minimal(a))}]`,
  ],
  [
    "an extra key stays after updatedAt",
    `[{${minimal(a)},"colour":"red","text":"x"}]`,
    `[${written(minimal(a)).replace('"text":""', '"text":"x"').slice(0, -1)},"colour":"red"}]`,
  ],
  [
    "keys in another order are written in the document's order",
    `[{"updatedAt":null,"position":"a0","text":"t","parent_id":"root","id":"${a}"}]`,
    `[${written(minimal(a)).replace('"text":""', '"text":"t"')}]`,
  ],
  [
    "indented text is written compact",
    `[\n  {\n    "id": "${a}",\n    "parent_id": "root",\n    "position": "a0"\n  }\r\n]\n`,
    `[${written(minimal(a))}]`,
  ],
  ["a byte order mark is dropped", `\ufeff[{${minimal(a)}}]`, `[${written(minimal(a))}]`],
  [
    "dates with an offset or without milliseconds are written in UTC with milliseconds",
    `[{${minimal(a)},"createdAt":"2025-03-01T14:05:07+02:00","updatedAt":"2025-03-01T09:30:00Z"}]`,
    `[${written(minimal(a))
      .replace('"createdAt":null', '"createdAt":"2025-03-01T12:05:07.000Z"')
      .replace('"updatedAt":null', '"updatedAt":"2025-03-01T09:30:00.000Z"')}]`,
  ],
  [
    "a number of milliseconds is a date",
    `[{${minimal(a)},"finishedAt":1740820502123}]`,
    `[${written(minimal(a)).replace('"finishedAt":null', '"finishedAt":"2025-03-01T09:15:02.123Z"')}]`,
  ],
  [
    "extra keys keep their order, integer-like and built-in names included, nested values too",
    `[{${minimal(a)},"__proto__":{"10":1,"2":2},"constructor":"c","2":[{"b":0,"1":0}],"10":null}]`,
    `[${written(minimal(a)).slice(0, -1)},"__proto__":{"10":1,"2":2},"constructor":"c","2":[{"b":0,"1":0}],"10":null}]`,
  ],
  [
    "an integer-like key only deep in a value, even written escaped, keeps its place",
    `[{${minimal(a)},"x":{"b":0,"\\u0031":0}},{${minimal(b)},"y":[{"c":1,"7":1}]}]`,
    `[${written(minimal(a)).slice(0, -1)},"x":{"b":0,"1":0}},${written(minimal(b)).slice(0, -1)},"y":[{"c":1,"7":1}]}]`,
  ],
  [
    "numbers in extra keys are written in their shortest form",
    `[{${minimal(a)},"n":[1.0,1e21,1E-7,0.000001,100e-2,-0,123456789012345678901]}]`,
    `[${written(minimal(a)).slice(0, -1)},"n":[1,1e+21,1e-7,0.000001,1,0,123456789012345680000]}]`,
  ],
  [
    "records stay in file order, trashed ones and those of unknown parents included",
    `[{${minimal(b, "trash")},"trashed":true},{${minimal(a, c)}}]`,
    `[${written(minimal(b, "trash")).replace('"trashed":false', '"trashed":true')},${written(minimal(a, c))}]`,
  ],
  [
    "of two equal keys the later counts",
    `[{${minimal(a)},"text":"first","text":"second"}]`,
    `[${written(minimal(a)).replace('"text":""', '"text":"second"')}]`,
  ],
];

/** The words that open the refusal of a text that is no document. */
export const notADocument = "This is not a document: ";

// Texts that are no document, and the error that refuses them.
export const refusedTexts: [string, string, string | RegExp][] = [
  ["a 0-byte file", "", "Unexpected end of JSON input"],
  ["text that is not JSON", "not a list", notADocument + "expected a list at the top"],
  ["a document cut short", `[{${minimal(a)}`, "Unexpected end of JSON input"],
  ["text after the document", "[] []", /^Unexpected token \[ in JSON at position 3$/],
  ["an object instead of a list", `{${minimal(a)}}`, notADocument + "expected a list at the top"],
  ["a text after blanks", ' \n\t"[]"', notADocument + "expected a list at the top"],
  ["an element that is no record", "[1]", notADocument + "record 1: Expected object"],
  ["text null", `[{${minimal(a)},"text":null}]`, notADocument + 'record 1, field "text": Expected string'],
  [
    "finished as a text",
    `[{${minimal(a)},"finished":"true"}]`,
    'record 1, field "finished": Expected boolean',
  ],
  ["an id of 23 characters", `[{${minimal(a.slice(1))}}]`, 'record 1, field "id": '],
  ["an id with a capital letter", `[{${minimal("A" + a.slice(1))}}]`, 'record 1, field "id": '],
  ["an unknown parent word", `[{${minimal(a, "Root")}}]`, 'record 1, field "parent_id": '],
  ["a record without position", `[{"id":"${a}","parent_id":"root"}]`, 'record 1, field "position": '],
  ["a date text that is no date", `[{${minimal(a)},"createdAt":"nope"}]`, 'record 1, field "createdAt": '],
  ["an impossible date", `[{${minimal(a)},"createdAt":"2025-13-01"}]`, 'record 1, field "createdAt": '],
  ["a date past the last instant", `[{${minimal(a)},"updatedAt":8640000000000001}]`, 'field "updatedAt": '],
  ["a date that is a boolean", `[{${minimal(a)},"trashedAt":true}]`, 'record 1, field "trashedAt": '],
  ["a date that is a sentence", `[{${minimal(a)},"trashedAt":"Task 12"}]`, 'record 1, field "trashedAt": '],
  [
    "the third record broken, the fourth too",
    `[{${minimal(a)}},{${minimal(b)}},{${minimal(c)},"text":7},{"id":1}]`,
    notADocument + 'record 3, field "text": Expected string',
  ],
  [
    "two items with one id",
    `[{${minimal(a)}},{${minimal(b)}},{${minimal(a, b)}}]`,
    "two items with the id " + a,
  ],
  ["an item that is its own parent", `[{${minimal(b)}},{${minimal(a, a)}}]`, `the item ${a} form a loop`],
  [
    "parent links in a loop",
    `[{${minimal(c)}},{${minimal(a, b)}},{${minimal(b, a)}}]`,
    `The parent links of the item ${a} form a loop`,
  ],
];

/** The outcome of reading a text: the next save's text of its records, or the error's words. */
export function outcome(read: () => ReturnType<typeof readDocumentText>): string {
  let records;
  try {
    records = read();
  } catch (error) {
    return "error: " + (error as Error).message;
  }
  const store = createStore();
  store.pool.loadRecords(records);
  return store.pool.poolToJSON();
}

export function readInPieces(pieces: readonly string[]) {
  const reader = new DocumentTextReader();
  for (const piece of pieces) reader.add(piece);
  return reader.finish();
}

/**
 * The pool that opening a text into an empty view fills: each run of records as it is read,
 * or, when the reader read the text whole at the end, its records in one load.
 */
export function poolReadInPieces(text: string, pieceLength: number) {
  const store = createStore({ open: false });
  const reader = new DocumentTextReader((records) => store.pool.loadMoreRecords(records));
  for (let at = 0; at < text.length; at += pieceLength) reader.add(text.slice(at, at + pieceLength));
  const records = reader.finish();
  if (!reader.handedAll) store.pool.loadRecords(records);
  return store.pool;
}

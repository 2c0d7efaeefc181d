import fc from "fast-check";
import { commandMap } from "../commands/trigger-table";
import { addItems, createStore, testId } from "../testing/store";
import { readDocumentText } from "./document-text";
import { DocumentTextReader } from "./document-text-reader";
import { ITEM_FIELDS, type Item } from "./item";
import { isDocumentDate } from "./schemas";

const a = testId("a");
const b = testId("b");
const c = testId("c");
const defaults =
  '"text":"","finished":false,"finishedAt":null,"trashed":false,"trashedAt":null,"createdAt":null,"updatedAt":null';
const minimal = (id: string, parent = "root") => `"id":"${id}","parent_id":"${parent}","position":"a0"`;
/** A record as the program writes it: the ten keys in their order, then `extra`. */
const written = (fields: string, extra = "") => `{${fields},${defaults}${extra}}`;

/** The text that the next save writes after opening `text`. */
function nextSave(text: string): string {
  const store = createStore();
  store.pool.JSONToPool(text);
  return store.pool.poolToJSON();
}

// Texts and the text the next save writes for them.
const savedTexts: [string, string, string][] = [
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

describe("the document text after the next save", () => {
  it.each(savedTexts)("%s", (_, text, expected) => {
    expect(nextSave(text)).toBe(expected);
  });

  it.each([
    [
      "control characters",
      '"\\u0000\\u0001\\b\\t\\n\\u000b\\f\\r\\u001f"',
      '"\\u0000\\u0001\\b\\t\\n\\u000b\\f\\r\\u001f"',
    ],
    ["quotation mark and backslash", '"\\"\\\\"', '"\\"\\\\"'],
    ["an escaped solidus", '"a\\/b"', '"a/b"'],
    ["a lone surrogate, either half", '"\\uD800 \\uDFFF"', '"\\ud800 \\udfff"'],
    ["non-ASCII text, escaped or not", '"T\\u00e2che ✓ 📋 \\ud83d\\udccb"', '"Tâche ✓ 📋 📋"'],
  ])("escapes %s as JSON.stringify does", (_, value, expected) => {
    const text = `[{${minimal(a)},"text":${value},"extra":${value}}]`;
    expect(nextSave(text)).toBe(
      `[${written(minimal(a)).replace('"text":""', `"text":${expected}`).slice(0, -1)},"extra":${expected}}]`,
    );
  });

  it("writes a pool made in memory with its stamps in UTC, to the millisecond", () => {
    vi.useFakeTimers({ now: new Date(Date.UTC(2025, 2, 1, 9, 15, 2, 123)) });
    try {
      const store = createStore();
      const [item] = addItems(store, { id: a, position: "a0", text: "Milk" });
      vi.setSystemTime(new Date(Date.UTC(2025, 2, 1, 23, 59, 59, 999)));
      store.transactions.transaction(() => item.updateFinished(true), commandMap.ToggleFinishedWithKeyboard);
      expect(store.pool.poolToJSON()).toBe(
        `[{${minimal(a)},"text":"Milk","finished":true,"finishedAt":"2025-03-01T23:59:59.999Z","trashed":false,` +
          `"trashedAt":null,"createdAt":"2025-03-01T09:15:02.123Z","updatedAt":"2025-03-01T23:59:59.999Z"}]`,
      );
    } finally {
      vi.useRealTimers();
    }
  });

  const extras = fc.dictionary(
    fc.string().filter((key) => !(ITEM_FIELDS as readonly string[]).includes(key)),
    fc.jsonValue({ stringUnit: "binary" }),
    { maxKeys: 4 },
  );
  const record = fc.record(
    {
      text: fc.string({ unit: "binary" }),
      position: fc.string(),
      finished: fc.boolean(),
      trashed: fc.boolean(),
      finishedAt: fc.option(
        fc.date({ min: new Date(0), max: new Date(Date.UTC(9999, 11, 31)), noInvalidDate: true }),
      ),
      extras,
    },
    { requiredKeys: ["position", "extras"] },
  );
  /** A pool of a few such items, and its items. */
  const pooled = fc.array(record, { minLength: 1, maxLength: 6 }).map((records) => {
    const store = createStore();
    const items = addItems(
      store,
      ...records.map(({ extras, ...fields }, n) => ({ ...extras, ...fields, id: testId("r", n) })),
    );
    return { store, items };
  });

  it("writes each item's record text as the whole document's writer does", () => {
    fc.assert(
      fc.property(pooled, ({ store, items }) => {
        expect("[" + store.pool.recordTexts(items).join(",") + "]").toBe(store.pool.poolToJSON());
      }),
    );
  });

  it("reads back what it wrote: the same text and the same items", () => {
    fc.assert(
      fc.property(pooled, ({ store, items }) => {
        const text = store.pool.poolToJSON();
        const reopened = createStore();
        reopened.pool.JSONToPool(text);
        expect(reopened.pool.poolToJSON()).toBe(text);
        const fields = (item: Item) => ITEM_FIELDS.map((field) => item[field]);
        expect(reopened.pool.items.map(fields)).toEqual(items.map(fields));
      }),
    );
  });
});

const notADocument = "This is not a document: ";

describe("dates in a document", () => {
  const digits = (count: number) =>
    fc.integer({ min: 0, max: 10 ** count - 1 }).map((value) => String(value).padStart(count, "0"));
  const written = fc
    .tuple(digits(4), digits(2), digits(2), digits(2), digits(2), digits(2), digits(3))
    .map(([y, mo, d, h, mi, s, ms]) => `${y}-${mo}-${d}T${h}:${mi}:${s}.${ms}Z`);
  const near = fc.date({
    min: new Date("0000-01-01T00:00:00.000Z"),
    max: new Date("9999-12-31T23:59:59.999Z"),
    noInvalidDate: true,
  });
  const text = fc.oneof(
    written,
    near.map((date) => date.toISOString()),
  );

  it("reads every text of the written form as the engine's date parser does", () => {
    fc.assert(
      fc.property(text, (createdAt) => {
        const parsed = new Date(createdAt);
        const document = JSON.stringify([{ id: a, parent_id: "root", position: "a0", createdAt }]);
        if (isDocumentDate(parsed)) expect(readDocumentText(document)[0].createdAt).toEqual(parsed);
        else expect(() => readDocumentText(document)).toThrow(notADocument + 'record 1, field "createdAt": ');
      }),
      { numRuns: 2000 },
    );
  });

  // A record as the program writes it, every field in order: read without the item checker, its
  // dates kept as their texts until an item reads them.
  const fullRecord = (dates: string | null) => ({
    id: a,
    parent_id: "root",
    position: "a0",
    text: "t",
    finished: dates !== null,
    finishedAt: dates,
    trashed: false,
    trashedAt: null,
    createdAt: dates,
    updatedAt: dates,
  });

  it("reads the dates of records written in full as the whole reader does, one date for every read", () => {
    fc.assert(
      fc.property(text, (date) => {
        const document = JSON.stringify([fullRecord(date)]);
        const whole = outcome(() => readDocumentText(document));
        expect(outcome(() => readInPieces([document]))).toBe(whole);
        if (whole.startsWith("error")) return;
        const [item] = poolReadInPieces(document, 1 << 15).items;
        expect(item.createdAt).toEqual(new Date(date));
        expect(item.createdAt).toBe(item.createdAt);
        expect(item.recordText()).toBe(whole.slice(1, -1));
      }),
      { numRuns: 500 },
    );
  });

  it.each([
    ["a date", "finishedAt", "2025-02-03T04:05:06.007Z"],
    ["a bad date", "createdAt", "2025-02-03"],
    ["a bad id", "id", "not an id"],
  ] as const)(
    "writes what an item read in full holds after %s is written into it, and no text while it breaks the rules",
    (_, field, value) => {
      const record = fullRecord("2025-03-01T09:15:02.123Z");
      const pool = poolReadInPieces(JSON.stringify([record]), 1 << 15);
      const [item] = pool.items;
      const write = (written: unknown) =>
        pool.store.transactions.transaction(
          () => item.updateField(field, written as never),
          commandMap.ToggleFinishedWithKeyboard,
        );
      write(field.endsWith("At") && value.length === 24 ? new Date(value) : value);
      const expected = { ...record, [field]: value };
      expect(item.recordText()).toBe(field === "finishedAt" ? JSON.stringify(expected) : null);
      write(field.endsWith("At") ? new Date(record[field] as string) : record[field]);
      expect(item.recordText()).toBe(JSON.stringify(record));
    },
  );
});

// Texts that are no document, and the error that refuses them.
const refusedTexts: [string, string, string | RegExp][] = [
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

describe("a document that breaks a rule", () => {
  it.each(refusedTexts)("is refused: %s, and nothing changes", (_, text, error) => {
    const store = createStore();
    const [kept] = addItems(store, { id: c });
    expect(() => store.pool.JSONToPool(text)).toThrow(error);
    expect(store.pool.items.slice()).toEqual([kept]);
    expect(store.transactions.undoStack).toHaveLength(1);
    expect(store.transactions.redoStack).toHaveLength(0);
  });
});

/** The outcome of reading a text: the next save's text of its records, or the error's words. */
function outcome(read: () => ReturnType<typeof readDocumentText>): string {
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

function readInPieces(pieces: readonly string[]) {
  const reader = new DocumentTextReader();
  for (const piece of pieces) reader.add(piece);
  return reader.finish();
}

describe("a document read in pieces", () => {
  const pieceTexts: [string, string][] = [
    ...savedTexts.map(([name, text]): [string, string] => [name, text]),
    ...refusedTexts.map(([name, text]): [string, string] => [name, text]),
    [
      "brackets and escaped quotes inside strings",
      `[{${minimal(a)},"text":"}],{[\\\"\\\\"},{${minimal(b)}}]`,
    ],
    [
      "runs of backslashes before quotes, cut anywhere",
      `[{${minimal(a)},"text":"\\\\\\\\\\"\\\\","x":["\\\\",{"\\"":"]"}]},{${minimal(b)}}]`,
    ],
    ["a record after the end", `[{${minimal(a)}}]{${minimal(b)}}`],
    ["two commas between records", `[{${minimal(a)}},,{${minimal(b)}}]`],
    ["records without a comma", `[{${minimal(a)}}{${minimal(b)}}]`],
    ["a comma before the first record", `[,{${minimal(a)}}]`],
    ["a comma after the last record", `[{${minimal(a)}},]`],
    ["a list inside the list", `[[{${minimal(a)}}]]`],
    ["brackets that do not match", `[{${minimal(a)},"x":[}]`],
    ["a text that never ends", `[{${minimal(a)},"text":"open}]`],
  ];

  it.each(pieceTexts)("gives what the whole text gives, wherever it is cut: %s", (_, text) => {
    const whole = outcome(() => readDocumentText(text));
    for (let cut = 0; cut <= text.length; cut++)
      expect(
        outcome(() => readInPieces([text.slice(0, cut), text.slice(cut)])),
        `cut at ${cut}`,
      ).toBe(whole);
    expect(
      outcome(() => readInPieces([...text])),
      "a character a piece",
    ).toBe(whole);
  });

  it("reads a document of many records in a few pieces as the whole reader does", () => {
    const records = Array.from(
      { length: 300 },
      (_, n) =>
        `{${minimal(testId("r", n), n === 0 ? "root" : testId("r", n - 1))},"text":"item \\\"${n}\\\\"}`,
    );
    const text = `[${records.join(",")}]`;
    const whole = outcome(() => readDocumentText(text));
    expect(whole).toContain("item");
    const pieces: string[] = [];
    for (let at = 0; at < text.length; at += 997) pieces.push(text.slice(at, at + 997));
    const parse = vi.spyOn(JSON, "parse");
    try {
      expect(outcome(() => readInPieces(pieces))).toBe(whole);
      // Read as the pieces came, never as one text.
      expect(parse.mock.calls.length).toBeGreaterThan(pieces.length / 2);
      expect(parse.mock.calls.every(([parsed]) => parsed.length < text.length)).toBe(true);
    } finally {
      parse.mockRestore();
    }
  });
});

describe("a further key nested deep", () => {
  const depth = 10000;
  it.each([
    ["lists", "[".repeat(depth) + "0" + "]".repeat(depth)],
    ["objects", '{"k":'.repeat(depth) + "0" + "}".repeat(depth)],
    ["objects with integer-like keys", '{"b":0,"1":'.repeat(depth) + "0" + "}".repeat(depth)],
  ])("of %s is read whole and in pieces, and the next save writes it as it was", (_, deep) => {
    const text = `[{${minimal(a)},"x":${deep}}]`;
    const expected = `[${written(minimal(a)).slice(0, -1)},"x":${deep}}]`;
    expect(outcome(() => readDocumentText(text))).toBe(expected);
    const pieces: string[] = [];
    for (let at = 0; at < text.length; at += 4093) pieces.push(text.slice(at, at + 4093));
    expect(outcome(() => readInPieces(pieces))).toBe(expected);
  });
});

/**
 * The pool that opening a text into an empty view fills: each run of records as it is read,
 * or, when the reader read the text whole at the end, its records in one load.
 */
function poolReadInPieces(text: string, pieceLength: number) {
  const store = createStore({ open: false });
  const reader = new DocumentTextReader((records) => store.pool.loadMoreRecords(records));
  for (let at = 0; at < text.length; at += pieceLength) reader.add(text.slice(at, at + pieceLength));
  const records = reader.finish();
  if (!reader.handedAll) store.pool.loadRecords(records);
  return store.pool;
}

/**
 * What a pool holds, to the byte: each item's rank (counted from the first, as ranks only grow
 * over loads), id, parent and record text, and the document text.
 */
function poolContent(pool: ReturnType<typeof createStore>["pool"]) {
  const first = pool.items.length > 0 ? pool.items[0].poolRank : 0;
  return {
    items: pool.items.map((item) => [item.poolRank - first, item.id, item.parent_id, item.recordText()]),
    text: pool.poolToJSON(),
  };
}

describe("a document loaded while it is read", () => {
  const many = (count: number, record: (n: number) => string) =>
    "[" + Array.from({ length: count }, (_, n) => record(n)).join(",") + "]";
  const id = (n: number) => testId("r", n);
  const plain = (n: number) =>
    `{${minimal(id(n), n < 10 ? "root" : id(n % 10))},"text":"item ${n}","createdAt":"2025-03-01T09:15:02.${String(n % 1000).padStart(3, "0")}Z"}`;
  const documents: [string, string][] = [
    ["compact records as the program writes them", many(400, plain)],
    [
      "further keys of any kind on some records",
      many(200, (n) => (n % 7 ? plain(n) : plain(n).slice(0, -1) + `,"colour":"red","n":[1.5,{"k":null}]}`)),
    ],
    [
      "an integer-like further key on a late record",
      many(200, (n) => (n === 150 ? plain(n).slice(0, -1) + `,"z":0,"2":1}` : plain(n))),
    ],
    [
      "an integer-like key deep in a late further key",
      many(200, (n) => (n === 150 ? plain(n).slice(0, -1) + `,"x":{"y":[{"b":0,"10":0}]}}` : plain(n))),
    ],
    [
      "objects beginning with an id nested in further keys, where the text looks like a boundary",
      many(200, (n) => plain(n).slice(0, -1) + `,"x":[{"a":1},{"id":"n${n}"},{"id":"m"}]}`),
    ],
    [
      "texts that hold a record boundary, escaped",
      many(200, (n) => plain(n).replace(`"item ${n}"`, `"},{\\"id\\":\\"${n}\\"}"`)),
    ],
    [
      "duplicate keys, of which the later counts",
      many(200, (n) => plain(n).slice(0, -1) + `,"text":"again ${n}"}`),
    ],
    [
      "a further key nested deep on a late record",
      many(50, (n) =>
        n === 40 ? plain(n).slice(0, -1) + `,"x":${"[".repeat(5000)}0${"]".repeat(5000)}}` : plain(n),
      ),
    ],
    [
      "replacement characters for bytes that were not UTF-8, and a byte order mark",
      "\ufeff" + many(200, (n) => plain(n).replace(`item ${n}`, `caf\ufffd ${n}`)),
    ],
    ["records that begin with another key", many(200, (n) => `{"text":"t${n}",${minimal(id(n))}}`)],
    ["an indented document", JSON.stringify(JSON.parse(many(100, plain)), null, 2)],
    ["an empty document", "[]"],
  ];
  const pieceLengths = [1, 7, 100, 997, 1 << 15, 1 << 20];

  it.each(documents)("gives the pool that reading it whole gives, to the byte: %s", (_, text) => {
    const whole = createStore({ open: false });
    whole.pool.JSONToPool(text);
    const expected = poolContent(whole.pool);
    expect(expected.items.length).toBeGreaterThan(text === "[]" ? -1 : 0);
    for (const pieceLength of pieceLengths)
      expect(poolContent(poolReadInPieces(text, pieceLength)), `pieces of ${pieceLength}`).toEqual(expected);
  });

  const refused: [string, string][] = [
    [
      "a record that breaks a rule late in the text",
      many(300, (n) => (n === 250 ? plain(n).replace(id(n), "Bad") : plain(n))),
    ],
    ["an id twice, far apart", many(300, (n) => plain(n === 280 ? 3 : n))],
    [
      "a parent loop",
      many(300, (n) =>
        n === 5
          ? plain(n).replace('"root"', `"${id(250)}"`)
          : n === 250
            ? plain(n).replace(`"${id(0)}"`, `"${id(5)}"`)
            : plain(n),
      ),
    ],
    ["text that is cut short", many(300, plain).slice(0, -40)],
    [
      "a stray character between records",
      many(300, plain).replace(`},{"id":"${id(200)}`, `}x,{"id":"${id(200)}`),
    ],
    ["text after the list", many(300, plain) + ",[]"],
  ];

  it.each(refused)("is refused with the error that reading it whole gives: %s", (_, text) => {
    let expected = "";
    try {
      readDocumentText(text);
    } catch (error) {
      expected = (error as Error).message;
    }
    expect(expected).not.toBe("");
    for (const pieceLength of pieceLengths)
      expect(() => poolReadInPieces(text, pieceLength), `pieces of ${pieceLength}`).toThrow(expected);
  });
});

describe("a file that is not a document", () => {
  const secret = "Buy a ring for Alex";
  const record = (n: number, text = secret) => ({
    id: testId("r", n),
    parent_id: "root",
    position: "a0",
    text,
  });
  const manyRecords = (count: number) => Array.from({ length: count }, (_, n) => record(n));

  // Each is another program's file: the reason names the place, never what the file holds.
  const foreign: [string, string, string][] = [
    [
      "an object of 20,000 items",
      JSON.stringify({ version: 2, items: manyRecords(20000) }),
      "This is not a document: expected a list at the top",
    ],
    [
      "a list of 20,000 items whose ids are all another program's",
      JSON.stringify(manyRecords(20000).map((one, n) => ({ ...one, id: "item-" + n }))),
      'This is not a document: record 1, field "id": ',
    ],
    [
      "a list of 20,000 items, the last broken",
      JSON.stringify([...manyRecords(19999), { ...record(19999), finished: secret }]),
      'This is not a document: record 20,000, field "finished": Expected boolean',
    ],
    [
      "a list of texts",
      JSON.stringify(manyRecords(3000).map((one) => one.text)),
      "This is not a document: record 1: Expected object",
    ],
  ];

  it.each(foreign)("refuses %s with a short reason that holds none of its text", (_, text, reason) => {
    let message = "";
    try {
      readDocumentText(text);
    } catch (error) {
      message = (error as Error).message;
    }
    expect(message.startsWith(reason)).toBe(true);
    expect(message.length).toBeLessThan(200);
    expect(message).not.toContain(secret);
    // Read in pieces, the same reason.
    for (const pieceLength of [1 << 15, 1 << 18])
      expect(() => poolReadInPieces(text, pieceLength)).toThrow(message);
  });

  it.each([
    ["an object", '{"items":[' + JSON.stringify(record(0)) + ","],
    ["random bytes read as text", "\ufffd\u0007Z\ufffd\u00e9\u0000\ufffd" + "x".repeat(1000)],
    ["a text that begins with a byte order mark and blanks", '\ufeff \r\n "' + secret],
  ])("refuses %s at its first piece, before the rest comes", (_, first) => {
    const reader = new DocumentTextReader(() => {
      throw new Error("no records");
    });
    expect(() => reader.add(first)).toThrow(new Error("This is not a document: expected a list at the top"));
  });
});

import { createStore, testId } from "../testing/store";
import { DocumentTextReader } from "./document-text-reader";
import { readDocumentText } from "./document-text";
import {
  minimal,
  outcome,
  poolReadInPieces,
  readInPieces,
  refusedTexts,
  savedTexts,
  written,
} from "../testing/document-texts";

const a = testId("a");
const b = testId("b");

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

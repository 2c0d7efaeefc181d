import fc from "fast-check";
import { commandMap } from "../commands/trigger-table";
import { addItems, createStore, testId } from "../testing/store";
import { readDocumentText } from "./document-text";
import { ITEM_FIELDS, type Item } from "./item";
import { isDocumentDate } from "./schemas";
import {
  minimal,
  notADocument,
  outcome,
  poolReadInPieces,
  readInPieces,
  refusedTexts,
  savedTexts,
  written,
} from "../testing/document-texts";

const a = testId("a");
const c = testId("c");

/** The text that the next save writes after opening `text`. */
function nextSave(text: string): string {
  const store = createStore();
  store.pool.JSONToPool(text);
  return store.pool.poolToJSON();
}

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

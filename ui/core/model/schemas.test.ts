import { FormatRegistry } from "@sinclair/typebox";
import { addItems, createStore } from "../testing/store";
import { readDocumentText } from "./document-text";
import { DocumentTextReader } from "./document-text-reader";
import { createId } from "./ids";
import { tryCatch, tryCatchAsync } from "./result-pair";
import {
  documentChecker,
  parentIdChecker,
  positionChecker,
  registerFormats,
  textChecker,
  validate,
  validateOrThrow,
} from "./schemas";

beforeAll(registerFormats);

const id = "k".repeat(23) + "1";
const record = (fields: Record<string, unknown> = {}) => ({
  id,
  parent_id: "root",
  position: "a0",
  ...fields,
});
const encodeFailure = "The encoded value does not match the expected schema";

describe("identifiers", () => {
  it("creates distinct ids in the cuid2 format, starting with a letter", () => {
    const ids = Array.from({ length: 200 }, createId);
    expect(new Set(ids).size).toBe(ids.length);
    for (const made of ids) expect(made).toMatch(/^[a-z][a-z0-9]{23}$/);
  });

  it.each([
    [id, true],
    ["0".repeat(24), true],
    ["k".repeat(22) + "A1", false],
    ["k".repeat(23), false],
    ["k".repeat(25), false],
    ["root", true],
    ["trash", true],
    ["Root", false],
    ["", false],
    [42, false],
  ])("parent id %j passes: %s", (value, passes) => {
    expect(parentIdChecker.check(value)).toBe(passes);
  });

  it("looks the format up on every check: without it every id fails", () => {
    FormatRegistry.Delete("cuid2");
    try {
      expect(parentIdChecker.check(id)).toBe(false);
      expect(parentIdChecker.check("root")).toBe(true);
    } finally {
      registerFormats();
    }
    expect(parentIdChecker.check(id)).toBe(true);
  });
});

describe("field and record checks", () => {
  it.each([
    ["the empty position", positionChecker, "", true],
    ["a non-text position", positionChecker, 3, false],
    ["any text", textChecker, "anything at all", true],
  ] as const)("%s", (_, checker, value, passes) => {
    expect(checker.check(value)).toBe(passes);
  });

  it.each([
    ["a minimal record", true, record()],
    ["a record without text", true, record({ finished: true })],
    ["text null", false, record({ text: null })],
    ["finished null", false, record({ finished: null })],
    ["null dates", true, record({ finishedAt: null, trashedAt: null, createdAt: null, updatedAt: null })],
    ["a valid date", true, record({ createdAt: new Date(0) })],
    ["an invalid date", false, record({ createdAt: new Date(NaN) })],
    ["a date text before encoding", false, record({ createdAt: "2025-03-01T09:05:07.042Z" })],
    ["a further key", true, record({ colour: "red" })],
    ["no position", false, { id, parent_id: "root" }],
    ["a list in place of a record", false, [record()]],
  ])("a document holding %s passes: %s", (_, passes, value) => {
    expect(documentChecker.check([value])).toBe(passes);
  });
});

describe("encoding", () => {
  it("reads date texts into the same instant and keeps every other key in its place", () => {
    const text =
      '[{"id":"' +
      id +
      '","parent_id":"root","__proto__":{"x":1},"position":"a0","createdAt":"2025-03-01T09:05:07.042Z","z":[1]}]';
    const [encoded] = documentChecker.encode(JSON.parse(text));
    expect(Object.keys(encoded)).toEqual(["id", "parent_id", "__proto__", "position", "createdAt", "z"]);
    expect(Object.getPrototypeOf(encoded)).toBe(Object.prototype);
    expect(encoded.createdAt).toEqual(new Date(Date.UTC(2025, 2, 1, 9, 5, 7, 42)));
    expect(JSON.stringify([encoded])).toBe(text);
  });

  it("copies dates on the way out and writes them as 24-character UTC texts", () => {
    const stamp = new Date(Date.UTC(2025, 2, 1, 9, 5, 7, 42));
    const [encoded] = documentChecker.encode([record({ updatedAt: stamp, finishedAt: null })]);
    expect(encoded.updatedAt).not.toBe(stamp);
    expect(encoded.updatedAt).toEqual(stamp);
    expect(JSON.stringify(encoded.updatedAt)).toBe('"2025-03-01T09:05:07.042Z"');
    expect(encoded.finishedAt).toBeNull();
  });

  it.each([
    ["a date text that is no date", [record({ createdAt: "nope" })]],
    ["a record without position", [{ id, parent_id: "root" }]],
    ["a bad parent", [record({ parent_id: "Root" })]],
  ])("fails on %s", (_, value) => {
    expect(() => documentChecker.encode(value)).toThrow(encodeFailure);
  });
});

describe("validation", () => {
  it("returns the very same value when it passes", () => {
    const document = [record()];
    expect(validate(documentChecker, document)).toEqual([null, document]);
    expect(validate(documentChecker, document)[1]).toBe(document);
    expect(validateOrThrow(documentChecker, document)).toBe(document);
  });

  it("names the path of a missing id, without a value", () => {
    const [error] = validate(documentChecker, [{ parent_id: "root", position: "a0" }]);
    const message = (error as Error).message;
    expect(message.startsWith("Validation failed: ")).toBe(true);
    const errors = JSON.parse(message.slice("Validation failed: ".length));
    expect(errors[0]).toEqual({ path: "/0/id", message: expect.any(String) });
  });

  it("lists every error of a document, record by record", () => {
    const errors = documentChecker.errors([record(), record({ parent_id: "Root", text: null })]);
    expect(errors.map((error) => [error.path, error.value])).toEqual([
      ["/1/parent_id", "Root"],
      ["/1/text", null],
    ]);
  });

  it("gives one error for a single field", () => {
    expect(() => validateOrThrow(parentIdChecker, "Root")).toThrow(
      /^Validation failed: \[\{[^{}]*"value":"Root"/,
    );
    expect(parentIdChecker.errors("Root")).toHaveLength(1);
  });
});

describe("result pairs", () => {
  it.each([
    ["a result", () => 7, [null, 7]],
    [
      "a failure",
      () => {
        throw new Error("no");
      },
      [new Error("no"), undefined],
    ],
  ])("tryCatch of %s", (_, f, expected) => {
    expect(tryCatch(f)).toEqual(expected);
  });

  it("tryCatchAsync waits for the outcome and never rejects", async () => {
    await expect(tryCatchAsync(async () => "done")).resolves.toEqual([null, "done"]);
    await expect(tryCatchAsync(() => Promise.reject(new Error("no")))).resolves.toEqual([
      new Error("no"),
      undefined,
    ]);
  });
});

describe("dates outside the years 0000 to 9999", () => {
  const cases = [
    ["the year 10000", Date.UTC(10000, 0, 1), "+010000-01-01T00:00:00.000Z"],
    ["the last instant a date holds", 8.64e15, "+275760-09-13T00:00:00.000Z"],
    ["the year before 0000", Date.UTC(-1, 11, 31, 23, 59, 59, 999), "-000001-12-31T23:59:59.999Z"],
    ["the first instant a date holds", -8.64e15, "-271821-04-20T00:00:00.000Z"],
    ["the last instant of 9999", Date.UTC(9999, 11, 31, 23, 59, 59, 999), "9999-12-31T23:59:59.999Z"],
  ] as const;

  it.each(cases)("are written in the expanded form and read back: %s", (_, time, text) => {
    const store = createStore();
    addItems(store, { id, parent_id: "root", position: "a0", text: "far", finishedAt: new Date(time) });
    const written = store.pool.poolToJSON();
    expect(JSON.parse(written)[0].finishedAt).toBe(text);
    expect(store.pool.recordTexts(store.pool.items)).toEqual([written.slice(1, -1)]);
    // Read whole, and piece by piece as a document arrives.
    expect(readDocumentText(written)[0].finishedAt).toEqual(new Date(time));
    const reader = new DocumentTextReader();
    reader.add(written);
    expect(reader.finish()[0].finishedAt).toEqual(new Date(time));
  });
});

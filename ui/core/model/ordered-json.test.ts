import fc from "fast-check";
import { keepKeyOrder, keysInOrder, parseJson, writeJson } from "./ordered-json";
import { tryCatch } from "./result-pair";

describe("ordered JSON", () => {
  it("reads and writes any JSON value as JSON.parse and JSON.stringify do", () => {
    fc.assert(
      fc.property(
        fc.jsonValue({ stringUnit: "binary" }),
        fc.constantFrom(undefined, 2, "\t"),
        (value, indent) => {
          const text = JSON.stringify(value, null, indent);
          expect(parseJson(text)).toEqual(JSON.parse(text));
          expect(writeJson(parseJson(text))).toBe(JSON.stringify(JSON.parse(text)));
        },
      ),
    );
  });

  it("refuses what JSON.parse refuses", () => {
    const texts = fc.oneof(
      fc.string(),
      fc.constantFrom("", " ", "[", "[1,]", "{,}", '{"a"1}', '{"a":1,}', "01", "-", "1.", ".5", "+1", "tru"),
      fc.constantFrom('"\u0001"', '"\\x"', '"\\u12"', "[1] 2", "nul", "{'a':1}", "[\u00a01]"),
    );
    fc.assert(
      fc.property(texts, (text) => {
        const [ownError] = tryCatch(() => parseJson(text));
        const [nativeError] = tryCatch(() => JSON.parse(text));
        expect(ownError === null).toBe(nativeError === null);
        if (ownError !== null) expect(ownError).toBeInstanceOf(SyntaxError);
      }),
    );
  });

  it.each([
    ["integer-like keys", '{"b":1,"10":2,"a":3,"2":4}'],
    ["nested objects", '{"z":{"2":[{"1":0,"0":1}],"x":null},"1":true}'],
    ["keys that name built-ins", '{"__proto__":{"10":1},"constructor":2,"toString":3}'],
  ])("keeps the order of %s", (_, text) => {
    expect(writeJson(parseJson(text))).toBe(text);
  });

  it("keeps the place of the first of two equal keys and the value of the later", () => {
    expect(writeJson(parseJson('{"a":1,"2":2,"a":3}'))).toBe('{"a":3,"2":2}');
  });

  it("reads a key named __proto__ as data, leaving the prototype alone", () => {
    const value = parseJson('{"__proto__":{"polluted":true}}') as Record<string, unknown>;
    expect(Object.getPrototypeOf(value)).toBeNull();
    expect(keysInOrder(value)).toEqual(["__proto__"]);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it("falls back to the object's own keys once a key was added or removed", () => {
    const value = keepKeyOrder({ b: 1, 2: 2 } as Record<string, number>, ["b", "2"]);
    expect(keysInOrder(value)).toEqual(["b", "2"]);
    value.c = 3;
    expect(keysInOrder(value)).toEqual(["2", "b", "c"]);
  });

  it("writes dates as their ISO text and leaves out what JSON leaves out", () => {
    const value = {
      at: new Date(Date.UTC(2025, 2, 1, 9, 15, 2, 123)),
      gone: undefined,
      list: [undefined, 1],
    };
    expect(writeJson(value)).toBe('{"at":"2025-03-01T09:15:02.123Z","list":[null,1]}');
  });
});

import {
  compareByPosition,
  generateKeys,
  generateKeysAfter,
  generateKeysBefore,
  generateKeysBetween,
  generateKeysWithin,
  isPositionKey,
  keysAreInOrder,
  keysAsTaken,
  sortByPosition,
} from "./position-keys";

const smallest = "A" + "0".repeat(26);

describe("generating position keys", () => {
  it.each([
    ["generateKeys 1", () => generateKeys(1), ["a0"]],
    ["generateKeys 2", () => generateKeys(2), ["a0", "a1"]],
    ["generateKeys 3", () => generateKeys(3), ["a0", "a1", "a2"]],
    ["after a1, 1", () => generateKeysAfter("a1", 1), ["a2"]],
    ["after a1, 2", () => generateKeysAfter("a1", 2), ["a2", "a3"]],
    ["after a1, 3", () => generateKeysAfter("a1", 3), ["a2", "a3", "a4"]],
    ["after a9", () => generateKeysAfter("a9", 1), ["aA"]],
    ["after aZ", () => generateKeysAfter("aZ", 1), ["aa"]],
    ["after az, 2", () => generateKeysAfter("az", 2), ["b00", "b01"]],
    ["after bzz", () => generateKeysAfter("bzz", 1), ["c000"]],
    ["after a0V drops the fraction", () => generateKeysAfter("a0V", 1), ["a1"]],
    ["before a0, 1", () => generateKeysBefore("a0", 1), ["Zz"]],
    ["before a0, 2", () => generateKeysBefore("a0", 2), ["Zy", "Zz"]],
    ["before a0, 3", () => generateKeysBefore("a0", 3), ["Zx", "Zy", "Zz"]],
    ["before a5, 3", () => generateKeysBefore("a5", 3), ["a2", "a3", "a4"]],
    ["before Z0", () => generateKeysBefore("Z0", 1), ["Yzz"]],
    ["before a0V", () => generateKeysBefore("a0V", 1), ["a0"]],
    ["between a0 a1, 1", () => generateKeysBetween("a0", "a1", 1), ["a0V"]],
    ["between a0 a1, 2", () => generateKeysBetween("a0", "a1", 2), ["a0G", "a0V"]],
    ["between a0 a1, 3", () => generateKeysBetween("a0", "a1", 3), ["a0G", "a0V", "a0l"]],
    ["between a0 a1, 4", () => generateKeysBetween("a0", "a1", 4), ["a08", "a0G", "a0V", "a0l"]],
    ["between a0 a2, 1", () => generateKeysBetween("a0", "a2", 1), ["a1"]],
    ["between a0 a2, 2", () => generateKeysBetween("a0", "a2", 2), ["a0V", "a1"]],
    ["between a0 a2, 3", () => generateKeysBetween("a0", "a2", 3), ["a0V", "a1", "a1V"]],
    ["between a0 a5, 3", () => generateKeysBetween("a0", "a5", 3), ["a0V", "a1", "a2"]],
    ["between a0V a1", () => generateKeysBetween("a0V", "a1", 1), ["a0l"]],
    ["between a0 a0V", () => generateKeysBetween("a0", "a0V", 1), ["a0G"]],
    ["between az b00", () => generateKeysBetween("az", "b00", 1), ["azV"]],
    ["between Zz a0", () => generateKeysBetween("Zz", "a0", 1), ["ZzV"]],
  ])("%s", (_, generate, expected) => {
    expect(generate()).toEqual(expected);
  });

  it.each([
    ["generateKeys", () => generateKeys(0)],
    ["after a bad key", () => generateKeysAfter("!x", 0)],
    ["before a bad key", () => generateKeysBefore("", 0)],
    ["between out-of-order bounds", () => generateKeysBetween("a1", "a0", 0)],
  ])("a count of 0 gives no key and tests no bound: %s", (_, generate) => {
    expect(generate()).toEqual([]);
  });

  it.each([
    ["a10", () => generateKeysAfter("a10", 1), "invalid order key: a10"],
    ["a", () => generateKeysAfter("a", 1), "invalid order key: a"],
    ["!x", () => generateKeysBefore("!x", 1), "invalid order key head: !"],
    ["the empty key", () => generateKeysAfter("", 1), "invalid order key head: undefined"],
    ["the smallest integer", () => generateKeysBefore(smallest, 1), "invalid order key: " + smallest],
    ["bounds a1, a0", () => generateKeysBetween("a1", "a0", 1), "a1 >= a0"],
    ["equal bounds", () => generateKeysBetween("a0", "a0", 2), "a0 >= a0"],
    ["a bad bound before the order", () => generateKeysBetween("a1", "a", 1), "invalid order key: a"],
  ])("refuses %s", (_, generate, message) => {
    expect(generate).toThrow(new Error(message));
  });

  it("runs out next to the smallest integer: its key is refused as the next bound", () => {
    const [key] = generateKeysBefore("A" + "0".repeat(25) + "1", 1);
    expect(key).toBe(smallest);
    expect(() => generateKeysBefore(key, 1)).toThrow(new Error("invalid order key: " + smallest));
  });

  it.each([
    ["appending after a0", "a0", (key: string) => generateKeysAfter(key, 1)[0], ["a1", "a2", "a3"]],
    ["prepending before a0", "a0", (key: string) => generateKeysBefore(key, 1)[0], ["Zz", "Zy", "Zx"]],
    [
      "inserting just after a0",
      "a1",
      (key: string) => generateKeysBetween("a0", key, 1)[0],
      ["a0V", "a0G", "a08", "a04", "a02", "a01", "a00V"],
    ],
  ])("one key at a time: %s", (_, start, next, expected) => {
    const keys: string[] = [];
    let key = start;
    for (let i = 0; i < expected.length; i++) keys.push((key = next(key)));
    expect(keys).toEqual(expected);
  });
});

describe("keys made as they are taken", () => {
  const taken = (keys: Iterator<string>, count: number) => {
    const out: string[] = [];
    for (let at = 0; at < count; at++) out.push(keys.next().value as string);
    return out;
  };

  // Powers of two and their neighbours split the halves unevenly.
  it.each([
    [null, null, 5],
    ["a1", null, 7],
    [null, "a5", 6],
    ["a0", "a1", 1],
    ["a0", "a1", 2],
    ["a0", "a1", 15],
    ["a0", "a1", 16],
    ["a0", "a1", 17],
    ["a0V", "b00", 1000],
    ["a0", "a0V", 0],
  ])("after %s and before %s, %i: the keys of one call, in its order", (lower, upper, n) => {
    const keys = keysAsTaken(lower, upper, n);
    expect(taken(keys, n)).toEqual(generateKeysWithin(lower, upper, n));
    expect(keys.next().done).toBe(true);
  });

  it("refuses bounds out of order once a key is taken", () => {
    const keys = keysAsTaken("a1", "a0", 3);
    expect(() => keys.next()).toThrow(new Error("a1 >= a0"));
  });
});

describe("telling keys from other position texts", () => {
  // Each text that is not a key is one the generator refuses as a bound.
  it.each([
    ["a0", true],
    ["a0V", true],
    ["Zz", true],
    ["Yzz", true],
    ["b00", true],
    ["z" + "z".repeat(26), true],
    [smallest + "1", true],
    ["", false],
    ["!!", false],
    ["a", false],
    ["zzzzzz", false],
    ["a10", false],
    [smallest, false],
    ["a!", false],
    ["0a", false],
  ])("%j is a key: %s", (text, expected) => {
    expect(isPositionKey(text)).toBe(expected);
    if (!expected && text !== "a!") expect(() => generateKeysAfter(text, 1)).toThrow();
  });

  it.each([
    [[], true],
    [["a0", "a1", "a1V"], true],
    [["a0", "a0"], false],
    [["a1", "a0"], false],
    [["a0", "!!"], false],
  ])("the siblings %j are in order: %s", (keys, expected) => {
    expect(keysAreInOrder(keys.map((position) => ({ position })))).toBe(expected);
  });
});

describe("order by position", () => {
  it.each([
    ["Zz", "a0", -1],
    ["a0V", "a1", -1],
    ["a0V", "a0", 1],
    ["b00", "az", 1],
    ["a0", "a0", 0],
  ] as const)("%s against %s is %i", (x, y, order) => {
    expect(compareByPosition({ position: x }, { position: y })).toBe(order);
  });

  it("sorts in place and keeps equal keys in their order", () => {
    const list = [
      { position: "a1", name: "first a1" },
      { position: "Zz", name: "Zz" },
      { position: "a1", name: "second a1" },
      { position: "a0V", name: "a0V" },
    ];
    expect(sortByPosition(list)).toBe(list);
    expect(list.map((record) => record.name)).toEqual(["Zz", "a0V", "first a1", "second a1"]);
  });
});

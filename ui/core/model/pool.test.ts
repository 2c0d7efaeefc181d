import { runInAction } from "mobx";
import { commandMap } from "../commands/trigger-table";
import { fullRecord, inTransaction, stamp } from "../testing/pool-records";
import { addItems, createStore, testId } from "../testing/store";
import { Item } from "./item";

type Store = ReturnType<typeof createStore>;

const a = testId("a");
const b = testId("b");
const c = testId("c");
const d = testId("d");

describe("a document through the pool", () => {
  it("round-trips records with further keys of any kind and trashed items, byte for byte", () => {
    const text = [
      '[{"id":"' + a + '","parent_id":"root","position":"a0","text":"Groceries","finished":false,',
      '"finishedAt":null,"trashed":false,"trashedAt":null,"createdAt":"2025-03-01T09:05:07.001Z",',
      '"updatedAt":"2025-03-01T09:05:07.002Z","colour":"red","children":[1,{"x":null}],"store":true,',
      '"toPlain":null,"__proto__":{"polluted":1},"weight":2.5},',
      '{"id":"' + b + '","parent_id":"trash","position":"a1","text":"Old","finished":true,',
      '"finishedAt":"2025-03-01T09:05:07.003Z","trashed":true,"trashedAt":"2025-03-01T09:05:07.004Z",',
      '"createdAt":"2025-03-01T09:05:07.005Z","updatedAt":"2025-03-01T09:05:07.999Z"},',
      '{"id":"' + c + '","parent_id":"' + a + '","position":"a0","text":"Milk","finished":false,',
      '"finishedAt":null,"trashed":false,"trashedAt":null,"createdAt":null,"updatedAt":null}]',
    ].join("");
    const store = createStore();
    store.pool.JSONToPool(text);
    expect(store.pool.poolToJSON()).toBe(text);
    const [first] = store.pool.items;
    expect(Object.getPrototypeOf(first)).toBe(Item.prototype);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(first.children.map((item) => item.id)).toEqual([c]);
  });

  it("writes a minimal record back with the ten keys in order and their defaults", () => {
    const store = createStore();
    store.pool.JSONToPool(JSON.stringify([{ position: "a0", id: a, parent_id: "root" }]));
    expect(store.pool.poolToJSON()).toBe(
      '[{"id":"' +
        a +
        '","parent_id":"root","position":"a0","text":"","finished":false,"finishedAt":null,' +
        '"trashed":false,"trashedAt":null,"createdAt":null,"updatedAt":null}]',
    );
  });

  it("keeps each record's own further keys", () => {
    const store = createStore();
    store.pool.JSONToPool(
      JSON.stringify([fullRecord(a, { one: 1 }), fullRecord(b), fullRecord(c, { two: [2], one: "x" })]),
    );
    const extras = store.pool.items.map((item) => Object.keys(item.toPlain()).slice(10));
    expect(extras).toEqual([["one"], [], ["two", "one"]]);
  });

  it("loads in one transaction, keeps the stored stamps and leaves nothing to undo", () => {
    const store = createStore();
    addItems(store, { id: d });
    store.pool.JSONToPool(JSON.stringify([fullRecord(a), fullRecord(b)]));
    expect(store.pool.items.map((item) => [item.id, item.createdAt, item.updatedAt])).toEqual([
      [a, stamp(1), stamp(2)],
      [b, stamp(1), stamp(2)],
    ]);
    expect(store.transactions.undoStack).toHaveLength(0);
    expect(store.transactions.redoStack).toHaveLength(0);
    expect(store.pool.getItemById(d)).toBeUndefined();
  });

  it.each([
    ["text that is not JSON", "[{", SyntaxError],
    [
      "a record without position",
      JSON.stringify([{ id: a, parent_id: "root" }]),
      /^This is not a document: /,
    ],
    [
      "a date that is no date",
      JSON.stringify([fullRecord(a, { createdAt: "nope" })]),
      /^This is not a document: /,
    ],
    ["a document that is no list", "{}", /^This is not a document: /],
  ])("refuses %s and changes nothing", (_, text, failure) => {
    const store = createStore();
    const [kept] = addItems(store, { id: d });
    expect(() => store.pool.JSONToPool(text)).toThrow(failure);
    expect(store.pool.items.slice()).toEqual([kept]);
    expect(store.transactions.undoStack).toHaveLength(1);
  });

  it('loads "[]" into an empty pool without a transaction, leaving the stacks alone', () => {
    const store = createStore();
    const [item] = addItems(store, { id: a });
    inTransaction(store, () => store.pool.removeItemByItem(item));
    store.pool.JSONToPool("[]");
    expect(store.pool.items).toHaveLength(0);
    expect(store.transactions.undoStack).toHaveLength(2);
  });

  it('loading "[]" over items outside a transaction empties the pool, then fails to record', () => {
    const store = createStore();
    addItems(store, { id: a });
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => store.pool.JSONToPool("[]")).toThrow("Not in transaction");
    expect(store.pool.items).toHaveLength(0);
  });

  it('writes "[]" for an empty pool and refuses a record that breaks the rules', () => {
    const store = createStore();
    expect(store.pool.poolToJSON()).toBe("[]");
    addItems(store, { id: a, parent_id: "somewhere" });
    expect(() => store.pool.poolToJSON()).toThrow(/^Validation failed: \[.*"path":"\/0\/parent_id"/);
  });
});

describe("items", () => {
  it("builds from data: fields over the defaults, other keys kept apart, nothing recorded", () => {
    const store = createStore();
    const item = new Item(store, { id: a, text: "x", children: 3 });
    expect(Object.keys(item.toPlain())).toEqual([...Object.keys(fullRecord(a)), "children"]);
    expect(item.parent_id).toBe("root");
    expect(item.children).toEqual([]);
    expect(store.transactions.currentOperations).toHaveLength(0);
  });

  it("keeps a key named __proto__ as data in its plain record", () => {
    const store = createStore();
    store.pool.JSONToPool('[{"id":"' + a + '","parent_id":"root","position":"a0","__proto__":{"x":1}}]');
    const record = store.pool.items[0].toPlain();
    expect(Object.keys(record)).toContain("__proto__");
    expect(Object.getOwnPropertyDescriptor(record, "__proto__")?.value).toEqual({ x: 1 });
  });

  it("stamps adds once, overriding the given stamps", () => {
    const store = createStore();
    const [item] = addItems(store, { id: a, createdAt: stamp(1), updatedAt: stamp(2) });
    expect(item.createdAt).not.toEqual(stamp(1));
    expect(item.createdAt).toEqual(item.updatedAt);
  });

  it("records each changing write after it, in the order written", () => {
    const store = createStore();
    const [item] = addItems(store, { id: a });
    const before = item.updatedAt;
    const record = inTransaction(store, () => item.updateText("Milk"))!;
    expect(
      record.operations.map((op) => (op.type === "update" ? [op.property, op.oldValue] : op.type)),
    ).toEqual([
      ["text", ""],
      ["updatedAt", before],
    ]);
  });

  it.each([
    ["finishing", "updateFinished", "finishedAt", false, true, ["finished", "finishedAt", "updatedAt"]],
    ["finishing again", "updateFinished", "finishedAt", true, true, ["finishedAt", "updatedAt"]],
    ["reopening", "updateFinished", "finishedAt", true, false, ["finished", "finishedAt", "updatedAt"]],
    ["reopening an open task", "updateFinished", "finishedAt", false, false, ["updatedAt"]],
    ["trashing", "updateTrashed", "trashedAt", false, true, ["trashed", "trashedAt", "updatedAt"]],
    ["restoring", "updateTrashed", "trashedAt", true, false, ["trashed", "trashedAt", "updatedAt"]],
  ] as const)(
    "%s stamps the flag's date and updatedAt with one instant",
    (_, method, dateField, from, to, written) => {
      const store = createStore();
      const [item] = addItems(store, { id: a });
      if (from) inTransaction(store, () => item[method](true));
      const record = inTransaction(store, () => item[method](to))!;
      expect(record.operations.map((op) => op.type === "update" && op.property)).toEqual(written);
      expect(item[dateField]).toEqual(to ? item.updatedAt : null);
    },
  );

  it("trashes by setting the flag, then the parent: position kept, updatedAt not before trashedAt", () => {
    const store = createStore();
    const [folder, task] = addItems(store, { id: a }, { id: b, parent_id: a, position: "a3" });
    inTransaction(store, () => store.pool.trashItemById(b));
    expect([task.parent_id, task.trashed, task.position]).toEqual(["trash", true, "a3"]);
    expect(task.updatedAt!.getTime()).toBeGreaterThanOrEqual(task.trashedAt!.getTime());
    expect(folder.hasChildren).toBe(false);
    expect(store.pool.getItemsByParentId("trash")).toEqual([task]);
  });

  it.each([
    ["updateParentId", "Root", "parent_id"],
    ["updateParentId", "k".repeat(23), "parent_id"],
    ["updateText", null, "text"],
    ["updateFinished", "yes", "finished"],
  ] as const)("%s(%j) fails validation and leaves the item as it was", (method, value, field) => {
    const store = createStore();
    const [item] = addItems(store, { id: a });
    const before = item.toPlain();
    store.transactions.beginTransaction(commandMap.ChangeTextWithKeyboard);
    expect(() => (item[method] as (v: unknown) => void)(value)).toThrow(/^Validation failed: /);
    store.transactions.cancelTransaction();
    expect(item.toPlain()).toEqual(before);
    expect(item[field]).toBe(before[field]);
  });

  it("accepts the empty position", () => {
    const store = createStore();
    const [item] = addItems(store, { id: a, position: "a0" });
    inTransaction(store, () => item.updatePosition(""));
    expect(item.position).toBe("");
  });

  it.each([
    ["a field write", (_: Store, item: Item) => item.updateText("kept")],
    ["an add", (store: Store) => store.pool.addItem({ id: b, text: "kept" })],
  ])("keeps %s made outside a transaction, then fails with Not in transaction", (_, write) => {
    const store = createStore();
    const [item] = addItems(store, { id: a });
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => runInAction(() => write(store, item))).toThrow("Not in transaction");
    expect(store.pool.items.some((each) => each.text === "kept")).toBe(true);
    expect(log).toHaveBeenCalledWith(
      "Not in transaction",
      expect.objectContaining({ type: expect.any(String) }),
    );
  });

  it("counts each child once in a folder's progression and ignores the folder's own flag", () => {
    const store = createStore();
    const [folder, , sub] = addItems(
      store,
      { id: a, finished: true },
      { id: b, parent_id: a, position: "a0", finished: true },
      { id: c, parent_id: a, position: "a1" },
      { id: d, parent_id: c, position: "a0", finished: true },
      { id: testId("e"), parent_id: c, position: "a1" },
    );
    expect(sub.progression).toBe(0.5);
    expect(folder.progression).toBe(0.75);
    inTransaction(store, () => store.pool.trashItemById(c));
    expect(folder.progression).toBe(1);
    inTransaction(store, () => store.pool.trashItemById(b));
    expect(folder.progression).toBe(1); // a task again: its own flag counts
  });

  it.each([
    ["an item that is its own parent", [{ id: a, parent_id: a, finished: true }], a, 1],
    [
      "two items that are each other's parent",
      [
        { id: a, parent_id: b },
        { id: b, parent_id: a, finished: true },
      ],
      a,
      1,
    ],
    [
      "an id held twice, the second copy below the first",
      [
        { id: a, parent_id: "root" },
        { id: a, parent_id: a, position: "a1" },
        { id: b, parent_id: a, position: "a2", finished: true },
      ],
      a,
      1,
    ],
  ])("ends the progression walk on %s", (_name, records, id, expected) => {
    const store = createStore();
    addItems(store, ...records);
    expect(store.pool.getItemById(id)!.progression).toBe(expected);
  });
});

describe("removing items by id in one go", () => {
  const e = testId("e");
  // Five items, two of which share the id d; `ids` are removed, and `left` and `recorded` follow.
  it.each([
    ["ids in any order", [d, a, c], null, [b, d], [d, a, c]],
    ["an id held twice, each removal taking the first left", [d, d], null, [a, b, c], [d, d]],
    ["an id no item has, after those before it", [b, e, a], e, [a, d, c, d], [b]],
  ])("removes %s, recording each in the order asked", (_name, ids, missing, left, recorded) => {
    const store = createStore();
    addItems(store, { id: a }, { id: b }, { id: d, text: "first" }, { id: c }, { id: d, text: "second" });
    const { transactions } = store;
    transactions.beginTransaction(commandMap.CutWithKeyboard);
    const remove = () => runInAction(() => store.pool.removeItemsById(ids));
    if (missing === null) remove();
    else expect(remove).toThrow("Item with id " + missing + " not found");
    const operations = transactions.currentOperations.map((operation) => [operation.type, operation.itemId]);
    transactions.cancelTransaction();
    expect(store.pool.items.map((item) => item.id)).toEqual(left);
    expect(operations).toEqual(recorded.map((id) => ["remove", id]));
    // The indexes follow: what is left is found, what went is not.
    for (const id of [a, b, c, d]) expect(store.pool.getItemById(id) !== undefined).toBe(left.includes(id));
  });
});

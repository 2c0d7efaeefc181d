import { autorun, observe } from "mobx";
import { commandMap } from "../commands/trigger-table";
import { fullRecord, inTransaction } from "../testing/pool-records";
import { addItems, createStore, testId } from "../testing/store";
import { Item } from "./item";

type Store = ReturnType<typeof createStore>;

const a = testId("a");
const b = testId("b");
const c = testId("c");
const d = testId("d");

describe("pool lookups", () => {
  it("lists children by position, equal keys in pool order, also after moves", () => {
    const store = createStore();
    const [x, y, z, w] = addItems(
      store,
      { id: a, position: "a1" },
      { id: b, parent_id: d, position: "a1" },
      { id: c, position: "a1" },
      { id: d, position: "a0" },
    );
    expect(store.pool.getItemsByParentId("root")).toEqual([w, x, z]);
    inTransaction(store, () => y.updateParentId("root"));
    expect(store.pool.getItemsByParentId("root")).toEqual([w, x, y, z]);
    inTransaction(store, () => x.updatePosition("a2"));
    expect(store.pool.getItemsByParentId("root")).toEqual([w, y, z, x]);
    expect(store.pool.getItemsByParentId(d)).toEqual([]);
  });

  it("tells a parent's observers when a child moves, comes or goes, and hands out fresh lists", () => {
    const store = createStore();
    const [x, y] = addItems(store, { id: a, position: "a0" }, { id: b, position: "a1" });
    const orders: string[][] = [];
    const stop = autorun(() => orders.push(store.pool.getItemsByParentId("root").map((item) => item.id)));
    inTransaction(store, () => x.updatePosition("a2"));
    store.transactions.undo();
    addItems(store, { id: c, position: "a0" });
    inTransaction(store, () => y.updateParentId(a));
    stop();
    expect(orders).toEqual([
      [a, b],
      [b, a],
      [a, b],
      [a, c, b],
      [a, c],
    ]);
    const listed = store.pool.getItemsByParentId("root");
    listed.reverse();
    expect(store.pool.getItemsByParentId("root")).toEqual([x, store.pool.getItemById(c)]);
  });

  it("finds the first item of an id in pool order, and the next once it is gone", () => {
    const store = createStore();
    const [first, second, third] = addItems(
      store,
      { id: a, text: "first" },
      { id: a, text: "second" },
      { id: a, text: "third" },
    );
    expect(store.pool.getItemById(a)).toBe(first);
    inTransaction(store, () => store.pool.removeItemByItem(second));
    expect(store.pool.getItemById(a)).toBe(first);
    inTransaction(store, () => store.pool.removeItemById(a));
    expect(store.pool.getItemById(a)).toBe(third);
    expect(store.pool.items.slice()).toEqual([third]);
    inTransaction(store, () => third.updateField("id", b));
    expect([store.pool.getItemById(a), store.pool.getItemById(b)]).toEqual([undefined, third]);
  });

  it.each([
    ["removeItemById", (store: Store) => store.pool.removeItemById(c)],
    ["trashItemById", (store: Store) => store.pool.trashItemById(c)],
  ])("%s of an unknown id fails and changes nothing", (_, act) => {
    const store = createStore();
    addItems(store, { id: a });
    store.transactions.beginTransaction(commandMap.DeleteWithKeyboard);
    expect(() => act(store)).toThrow(new Error("Item with id " + c + " not found"));
    expect(store.transactions.currentOperations).toHaveLength(0);
  });

  it("adds many items in one list change, one stamp, indexed and recorded in order", () => {
    const store = createStore();
    const changes: number[] = [];
    observe(
      store.pool.items,
      (change) => void changes.push(change.type === "splice" ? change.addedCount : 1),
    );
    const data = Array.from({ length: 12000 }, (_, at) => ({
      id: testId("p", at),
      parent_id: a,
      position: "a0",
    }));
    let added: Item[] = [];
    const record = inTransaction(store, () => (added = store.pool.addItems(data)))!;
    expect(changes).toEqual([12000]);
    expect(new Set(added.map((item) => item.createdAt!.getTime())).size).toBe(1);
    expect(store.pool.getItemsByParentId(a)).toHaveLength(12000);
    expect(store.pool.getItemById(testId("p", 11999))).toBe(added[11999]);
    expect(record.operations.map((op) => op.itemId)).toEqual(data.map((one) => one.id));
  });

  it("records a clearing as one removal per item in pool order, and nothing on an empty pool", () => {
    const store = createStore();
    addItems(store, { id: a }, { id: b });
    const record = store.transactions.transaction(() => store.pool.clear(), commandMap.clearPool, "file")!;
    expect(record.operations.map((op) => [op.type, op.itemId])).toEqual([
      ["remove", a],
      ["remove", b],
    ]);
    const empty = store.transactions.transaction(() => store.pool.clear(), commandMap.clearPool, "file")!;
    expect(empty.operations).toEqual([]);
  });

  it("records a replacement's additions before its removals", () => {
    const store = createStore();
    addItems(store, { id: a });
    store.pool.JSONToPool(JSON.stringify([fullRecord(b), fullRecord(c)]));
    // the load's record is gone from the stack, so watch the next one
    const record = inTransaction(store, () => store.pool.items.replace([new Item(store, { id: d })]))!;
    expect(record.operations.map((op) => [op.type, op.itemId])).toEqual([
      ["add", d],
      ["remove", b],
      ["remove", c],
    ]);
  });

  it("tells each id and parent of a load's run of records once, and none it does not hold", () => {
    const store = createStore({ open: false });
    store.pool.loadMoreRecords([{ id: a, parent_id: "root", position: "a0" }]);
    const children: number[] = [];
    const found: (string | undefined)[] = [];
    const untouched: number[] = [];
    const stops = [
      autorun(() => children.push(store.pool.getItemsByParentId(a).length)),
      autorun(() => found.push(store.pool.getItemById(c)?.parent_id)),
      autorun(() => untouched.push(store.pool.getItemsByParentId(d).length)),
    ];
    const run = (from: number, count: number, parent: string) =>
      Array.from({ length: count }, (_, n) => ({
        id: testId("r", from + n),
        parent_id: parent,
        position: "a0",
      }));
    store.pool.loadMoreRecords(run(0, 300, a));
    store.pool.loadMoreRecords([
      ...run(300, 200, a),
      { id: c, parent_id: a, position: "a1" },
      ...run(500, 100, b),
    ]);
    store.pool.loadMoreRecords(run(600, 50, b));
    for (const stop of stops) stop();
    expect(children).toEqual([0, 300, 501]);
    expect(found).toEqual([undefined, a]);
    expect(untouched).toEqual([0]);
    expect(store.pool.getItemsByParentId(a).at(-1)?.id).toBe(c);
    expect(store.pool.getItemById(testId("r", 649))?.parent_id).toBe(b);
  });

  it("recomputes derived lookups only when their own key changes", () => {
    const store = createStore();
    const [folder, other] = addItems(store, { id: a }, { id: b });
    const seen: string[][] = [];
    const found: (string | undefined)[] = [];
    const stopChildren = autorun(() => seen.push(folder.children.map((item) => item.text)));
    const stopLookup = autorun(() => found.push(store.pool.getItemById(c)?.text));
    addItems(store, { id: c, parent_id: a, text: "one" });
    inTransaction(store, () => other.updateText("elsewhere"));
    addItems(store, { id: d, parent_id: b });
    const [child] = folder.children;
    inTransaction(store, () => child.updateText("renamed"));
    inTransaction(store, () => store.pool.removeItemByItem(child));
    stopChildren();
    stopLookup();
    expect(seen).toEqual([[], ["one"], ["renamed"], []]);
    expect(found).toEqual([undefined, "one", "renamed", undefined]);
  });
});

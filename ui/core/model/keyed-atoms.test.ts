import { autorun, computed, runInAction } from "mobx";
import { commandMap } from "../commands/trigger-table";
import { createStore } from "../testing/store";
import { buildTree, idOf } from "../testing/tree";
import { KeyedAtoms } from "./keyed-atoms";

// A computed value read inside an action, with no reaction behind it yet, is still a
// derivation: the index signals it reads must outlive that read, or a reaction that starts
// observing it later in the same action is never told of the change in between.
describe("KeyedAtoms", () => {
  it("tells a column observed later in the action of a row moved after its first read", () => {
    const store = createStore();
    const items = buildTree(store, { A: { A1: {} }, B: {} });
    const column = store.columns.rootColumn;
    const seen: string[][] = [];
    let stop = () => {};
    runInAction(() => {
      void column.columnItems;
      store.transactions.transaction(() => {
        items.A1.updateParentId("root");
        items.A1.updatePosition("a2");
      }, commandMap.CreateItemWithKeyboard);
      stop = autorun(() => seen.push(column.columnItems.map((row) => row.item.text)));
    });
    expect(seen.at(-1)).toEqual(["A", "B", "A1"]);
    stop();
  });

  it("tells a row's hasChildren observed later in the action of a child added after its first read", () => {
    const store = createStore();
    const items = buildTree(store, { A: {}, B: {} });
    const seen: boolean[] = [];
    let stop = () => {};
    runInAction(() => {
      void items.A.hasChildren;
      store.transactions.transaction(
        () => store.pool.addItem({ id: idOf("A1"), parent_id: idOf("A"), position: "a0", text: "A1" }),
        commandMap.CreateItemWithKeyboard,
      );
      stop = autorun(() => seen.push(items.A.hasChildren));
    });
    expect(seen.at(-1)).toBe(true);
    stop();
  });

  it("lets go of a signal once the derivation that read it is gone, observed or not", async () => {
    const signals = new KeyedAtoms("test");
    let reads = 0;
    const reader = computed(() => {
      signals.reportObserved("k");
      return ++reads;
    });
    const told = () => {
      let runs = 0;
      const stop = autorun(() => {
        runs++;
        reader.get();
      });
      signals.reportChanged("k");
      stop();
      return runs;
    };
    runInAction(() => reader.get());
    await Promise.resolve();
    // Nobody holds the computed now: a signal left behind would be told and counted as kept.
    const kept = (signals as unknown as { atoms: Map<string, unknown> }).atoms;
    expect(kept.size).toBe(0);
    expect(told()).toBe(2);
    expect(kept.size).toBe(0);
  });
});

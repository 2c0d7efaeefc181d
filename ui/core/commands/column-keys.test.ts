import { keysAreInOrder } from "../model/position-keys";
import { addItems, createStore, settle } from "../testing/store";
import { arrange, buildTree, childNames, idOf, idsOf } from "../testing/tree";
import { freshKeys, keysAfterLastOf, keysAtColumnEnd } from "./column-keys";
import { coreActions } from "./trigger-actions";

// The root column A, B, C (keyed a0, a1, a2); B has no children.
const rootColumn = () => {
  const store = createStore();
  buildTree(store, { A: {}, B: {}, C: {} });
  return store.columns.rootColumn;
};

describe("keys for placed rows", () => {
  it.each([
    [["A"], 2, ["a0G", "a0V"]],
    [["C", "A"], 1, ["a3"]],
    [["B"], 3, ["a1G", "a1V", "a1l"]],
    [["Z"], 2, ["a0", "a1"]],
    [[], 1, ["a0"]],
    [["A"], 0, []],
  ])("below the lowest of %j, %i keys: %j", (names, count, keys) => {
    expect(keysAfterLastOf(rootColumn(), idsOf(names), count)).toEqual(keys);
  });

  it("at a column's end, or of an empty column, and for a new item's children", () => {
    const column = rootColumn();
    column.store.ui.openFolder(idOf("B"));
    const empty = column.store.columns.getColumnById(idOf("B"))!;
    expect([keysAtColumnEnd(column, 2), keysAtColumnEnd(empty, 2), freshKeys(3)]).toEqual([
      ["a3", "a4"],
      ["a0", "a1"],
      ["a0", "a1", "a2"],
    ]);
  });
});

describe("commands among siblings whose keys are equal or not keys", () => {
  // A, B, C in the column's order, whatever the keys.
  const keySets = [
    ["texts that are no keys", ["!!", "a5", "zzzzzz"]],
    ["three equal keys", ["a0", "a0", "a0"]],
    ["two equal keys below a good one", ["a0", "a1", "a1"]],
    ["a fraction ending in 0 and the empty text", ["", "a10", "a2"]],
  ] as const;

  const commands = [
    ["Insert below B", ["B"], () => coreActions.CreateItemWithKeyboard(), ["A", "B", "", "C"]],
    [
      "the column menu's Create new item",
      ["B"],
      () => coreActions.CreateItemWithColumnMenu({ parentId: "root" }),
      ["A", "B", "C", ""],
    ],
    ["duplicate B", ["B"], () => coreActions.DuplicateSelectionWithKeyboard(), ["A", "B", "B", "C"]],
    ["move A down", ["A"], () => coreActions.MoveSelectionDownWithKeyboard(), ["B", "A", "C"]],
    ["move C up", ["C"], () => coreActions.MoveSelectionUpWithKeyboard(), ["A", "C", "B"]],
    ["move C to the top", ["C"], () => coreActions.MoveSelectionFirstWithKeyboard(), ["C", "A", "B"]],
    ["move A to the bottom", ["A"], () => coreActions.MoveSelectionLastWithKeyboard(), ["B", "C", "A"]],
  ] as const;

  const cases = keySets.flatMap(([keysWhat, keys]) =>
    commands.map(
      ([what, selection, command, order]) =>
        [`${what}, ${keysWhat}`, keys, selection, command, order] as const,
    ),
  );

  it.each(cases)(
    "%s: done in one undo step, with keys made valid in the same order",
    async (_, keys, selection, command, order) => {
      const store = createStore();
      addItems(
        store,
        ...["A", "B", "C"].map((text, at) => ({
          id: idOf(text),
          parent_id: "root",
          position: keys[at],
          text,
        })),
      );
      store.transactions.clearStacks();
      expect(childNames(store, "root")).toEqual(["A", "B", "C"]);
      arrange(store, { selection });
      store.commands.executeCommand(command());
      // A duplicate adds its copies in slices, after the key's task.
      await settle();
      const children = store.pool.getItemsByParentId("root");
      expect(children.map((item) => item.text)).toEqual(order);
      expect(keysAreInOrder(children)).toBe(true);
      store.transactions.undo();
      expect(store.pool.getItemsByParentId("root").map((item) => [item.text, item.position])).toEqual(
        ["A", "B", "C"].map((text, at) => [text, keys[at]]),
      );
    },
  );

  it("leaves keys that are in order as they are", () => {
    const store = createStore();
    buildTree(store, { A: {}, B: {}, C: {} });
    arrange(store, { selection: ["B"] });
    store.commands.executeCommand(coreActions.CreateItemWithKeyboard());
    expect(store.pool.getItemsByParentId("root").map((item) => item.position)).toEqual([
      "a0",
      "a1",
      "a1V",
      "a2",
    ]);
  });
});

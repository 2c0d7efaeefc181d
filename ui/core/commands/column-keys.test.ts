import { createStore } from "../testing/store";
import { buildTree, idOf, idsOf } from "../testing/tree";
import { freshKeys, keysAfterLastOf, keysAtColumnEnd } from "./column-keys";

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

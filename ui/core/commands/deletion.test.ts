import { createStore } from "../testing/store";
import { arrange, buildTree, childNames, idOf, selectionAndPath, type Arrangement } from "../testing/tree";
import { DeleteCommand } from "./deletion";
import { UndoCommand } from "./history";
import { commandMap } from "./trigger-table";

// A, B (B1, B2 (B2a), B3), C
const tree = { A: {}, B: { B1: {}, B2: { B2a: {} }, B3: {} }, C: {} };

const deleteKey = () => new DeleteCommand(commandMap.DeleteWithKeyboard);

function storeWith(arrangement: Arrangement) {
  const store = createStore();
  const items = buildTree(store, tree);
  arrange(store, arrangement);
  return { store, items };
}

const records = (store: ReturnType<typeof createStore>) =>
  store.pool.items.map((item) => item.toPlain()).sort((x, y) => (x.id < y.id ? -1 : 1));

describe("deleting to the trash", () => {
  it.each<[string, Arrangement, [parent: string, rows: string[]], string[], Arrangement, string]>([
    [
      "a middle row",
      { selection: ["B"], path: ["B"] },
      ["root", ["A", "C"]],
      ["B"],
      { selection: ["A"], path: ["A"] },
      "selection",
    ],
    [
      "the top row",
      { selection: ["A"], path: ["A"] },
      ["root", ["B", "C"]],
      ["A"],
      { selection: [], path: [] },
      "none",
    ],
    [
      "the top row of an open column",
      { selection: ["B1"], path: ["B", "B1"] },
      ["B", ["B2", "B3"]],
      ["B1"],
      { selection: [], path: ["B"] },
      "none",
    ],
    [
      "a selection in its order",
      { selection: ["B3", "B2"], path: ["B", "B3"] },
      ["B", ["B1"]],
      ["B3", "B2"],
      { selection: ["B1"], path: ["B", "B1"] },
      "selection",
    ],
    [
      "an open folder with no row above, its open subtree closing with it",
      { selection: ["B1", "B2"], path: ["B", "B2", "B2a"] },
      ["B", ["B3"]],
      ["B1", "B2"],
      { selection: [], path: ["B"] },
      "none",
    ],
  ])("of %s", (_, start, [parent, rows], trashed, after, context) => {
    const { store, items } = storeWith(start);
    const positions = trashed.map((name) => items[name].position);
    store.commands.executeCommand(deleteKey());
    expect(childNames(store, parent)).toEqual(rows);
    expect(childNames(store, "trash")).toEqual([...trashed].sort());
    for (const name of trashed) {
      expect(items[name]).toMatchObject({ trashed: true, parent_id: "trash" });
      expect(items[name].trashedAt).not.toBeNull();
    }
    expect(trashed.map((name) => items[name].position)).toEqual(positions);
    expect(selectionAndPath(store)).toEqual(after);
    expect(store.ui.context).toBe(context);
    expect(store.transactions.undoStack).toHaveLength(1);
  });

  it("takes a folder's subtree out of sight and brings it back on undo, with the same ids and keys", () => {
    const { store, items } = storeWith({ selection: ["B"], path: ["B"] });
    const before = records(store);
    store.commands.executeCommand(deleteKey());
    expect(items.B2a.parent_id).toBe(idOf("B2"));
    expect(store.columns.getColumnItemByItemId(idOf("B2"))).toBeUndefined();
    store.commands.executeCommand(new UndoCommand(commandMap.UndoWithKeyboard));
    expect(records(store)).toEqual(before);
    expect(selectionAndPath(store)).toEqual({ selection: ["B"], path: ["B"] });
  });

  it.each([
    ["an empty selection, from the context menu", { selection: [] }, true],
    ["a selection whose column is not shown", { selection: ["B1"], path: [] }, false],
  ])("trashes nothing for %s, and says so", (_, start, menu) => {
    const { store } = storeWith(start);
    if (menu) store.ui.updateContextMenu({ isOpen: true, columnId: "root", itemId: idOf("A"), x: 0, y: 0 });
    expect(() => store.commands.executeCommand(deleteKey())).toThrow(
      new Error("No operations to commit, trigger: DeleteWithKeyboard"),
    );
    expect(childNames(store, "trash")).toEqual([]);
  });
});

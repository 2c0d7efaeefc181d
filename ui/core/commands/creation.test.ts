import { createStore } from "../testing/store";
import {
  arrange,
  buildTree,
  childNames,
  idOf,
  idsOf,
  namesOf,
  selectionAndPath,
  type Arrangement,
} from "../testing/tree";
import type { Command } from "./command";
import { CreateChildCommand, CreateItemCommand } from "./creation";
import { UndoCommand } from "./history";
import { commandMap } from "./trigger-table";
import { onUiEvent } from "./ui-events";

// A, B (B1, B2), C
const tree = { A: {}, B: { B1: {}, B2: {} }, C: {} };

const insert = () => new CreateItemCommand(commandMap.CreateItemWithKeyboard, {});
const addBelow = (name: string) =>
  new CreateItemCommand(commandMap.CreateItemWithMenu, { afterItemId: idOf(name) });
const enterInEditor = (name: string) =>
  new CreateItemCommand(commandMap.CreateItemFromEditWithKeyboard, { afterItemId: idOf(name) });
const ctrlEnter = () => new CreateChildCommand(commandMap.CreateChildWithKeyboard, {});
const createIn = (parent: string) =>
  new CreateChildCommand(commandMap.CreateItemWithColumnMenu, {
    parentId: parent === "root" ? parent : idOf(parent),
  });

interface Created {
  parent: string;
  /** The parent's children afterwards, the new item as "new". */
  rows: string[];
  position: string;
  /** Once the editing has started, the new item as "new". */
  selection: string[];
  path: string[];
}

beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout"] }));
afterEach(() => vi.useRealTimers());

describe("creating an item", () => {
  it.each<[string, () => Command, Arrangement, Created]>([
    [
      "insert on a middle row",
      insert,
      { selection: ["A"], path: ["A"] },
      { parent: "root", rows: ["A", "new", "B", "C"], position: "a0V", selection: ["new"], path: ["new"] },
    ],
    [
      "insert on the bottom row",
      insert,
      { selection: ["C"], path: ["C"] },
      { parent: "root", rows: ["A", "B", "C", "new"], position: "a3", selection: ["new"], path: ["new"] },
    ],
    [
      "insert with three selected, below the anchor",
      insert,
      { selection: ["B", "A", "C"], path: ["B"] },
      { parent: "root", rows: ["A", "B", "new", "C"], position: "a1V", selection: ["new"], path: ["new"] },
    ],
    [
      "the add button of a row in an open column",
      () => addBelow("B1"),
      { selection: ["B"], path: ["B"] },
      { parent: "B", rows: ["B1", "new", "B2"], position: "a0V", selection: ["new"], path: ["B", "new"] },
    ],
    [
      "Enter in the editor of the bottom row",
      () => enterInEditor("B2"),
      { selection: ["B2"], path: ["B", "B2"], editing: "B2" },
      { parent: "B", rows: ["B1", "B2", "new"], position: "a2", selection: ["new"], path: ["B", "new"] },
    ],
    [
      "ctrl+enter on a task",
      ctrlEnter,
      { selection: ["A"], path: ["A"] },
      { parent: "A", rows: ["new"], position: "a0", selection: ["new"], path: ["A", "new"] },
    ],
    [
      "ctrl+enter on a folder",
      ctrlEnter,
      { selection: ["B"], path: ["B"] },
      { parent: "B", rows: ["B1", "B2", "new"], position: "a2", selection: ["new"], path: ["B", "new"] },
    ],
    [
      "ctrl+enter while editing",
      ctrlEnter,
      { selection: ["B1"], path: ["B", "B1"], editing: "B1" },
      { parent: "B1", rows: ["new"], position: "a0", selection: ["new"], path: ["B", "B1", "new"] },
    ],
    [
      "the root column's button with nothing selected",
      () => createIn("root"),
      {},
      { parent: "root", rows: ["A", "B", "C", "new"], position: "a3", selection: ["new"], path: ["new"] },
    ],
  ])("by %s", (_, build, start, created) => {
    const store = createStore();
    buildTree(store, tree);
    arrange(store, start);
    const events: unknown[] = [];
    const stop = onUiEvent("startEditing", (payload) =>
      events.push({ ...payload, editing: store.ui.editingItemId, context: store.ui.context }),
    );
    const command = build();
    store.commands.executeCommand(command);

    const item = store.pool.items[store.pool.items.length - 1];
    const named = (names: string[]) => names.map((name) => (name === item.text ? "new" : name));
    expect(item).toMatchObject({
      text: "",
      parent_id: created.parent === "root" ? "root" : idOf(created.parent),
    });
    expect(item.id).toMatch(/^[a-z][a-z0-9]{23}$/);
    expect(item.position).toBe(created.position);
    expect(named(childNames(store, created.parent))).toEqual(created.rows);
    expect(store.transactions.undoStack.map((record) => record.trigger)).toEqual([command.trigger]);
    // Selected and edited after the commit, in the creation's own turn: in no undo step.
    expect(store.transactions.undoStack[0]).toMatchObject({
      selection: idsOf(start.selection ?? []),
      path: idsOf(start.path ?? []),
    });
    stop();
    const newName = (ids: readonly string[]) => namesOf(ids).map((name) => (name === item.id ? "new" : name));
    expect({ selection: newName(store.ui.selection), path: newName(store.ui.path) }).toEqual({
      selection: created.selection,
      path: created.path,
    });
    expect(events).toEqual([
      { itemId: item.id, trigger: "ENTER_NEW_ITEM", editing: item.id, context: "edition" },
    ]);
    expect(store.transactions.undoStack).toHaveLength(1);

    store.commands.executeCommand(new UndoCommand(commandMap.UndoWithKeyboard));
    expect(store.pool.getItemById(item.id)).toBeUndefined();
    expect(selectionAndPath(store)).toEqual({ selection: start.selection ?? [], path: start.path ?? [] });
  });

  it('makes the first item of an empty document "a0", selected, opened and edited', () => {
    const store = createStore();
    store.commands.executeCommand(createIn("root"));
    vi.runAllTimers();
    const [item] = store.pool.items;
    expect([
      item.position,
      store.ui.selection.slice(),
      store.ui.path.slice(),
      store.ui.editingItemId,
    ]).toEqual(["a0", [item.id], [item.id], item.id]);
    expect(store.columns.allColumns.map((column) => column.columnItems.length)).toEqual([1, 0]);
  });

  it.each<[string, () => Command, Arrangement, string]>([
    [
      "a child of an item that is not open",
      () => createIn("B"),
      { selection: ["A"], path: ["A"] },
      "CreateItemWithColumnMenu",
    ],
    [
      "below an item whose column is not shown",
      () => addBelow("B1"),
      { selection: ["A"] },
      "CreateItemWithMenu",
    ],
    ["below an item not in the pool", () => addBelow("Z"), { selection: ["A"] }, "CreateItemWithMenu"],
  ])("creates nothing for %s, and says so", (_, build, start, trigger) => {
    const store = createStore();
    buildTree(store, tree);
    arrange(store, start);
    expect(() => store.commands.executeCommand(build())).toThrow(
      new Error("No operations to commit, trigger: " + trigger),
    );
    vi.runAllTimers();
    expect([store.pool.items.length, store.transactions.undoStack.length]).toEqual([5, 0]);
    expect(selectionAndPath(store)).toEqual({ selection: start.selection ?? [], path: start.path ?? [] });
  });

  it("does nothing for ctrl+enter with nothing selected", () => {
    const store = createStore();
    buildTree(store, tree);
    expect(store.ui.context).toBe("none");
    expect(() => store.commands.executeCommand(ctrlEnter())).not.toThrow();
    vi.runAllTimers();
    expect([store.pool.items.length, store.transactions.undoStack.length]).toEqual([5, 0]);
    expect(selectionAndPath(store)).toEqual({ selection: [], path: [] });
  });

  it("creates below a row that shares its key with the next, in one undo step", () => {
    const store = createStore();
    const items = buildTree(store, tree);
    store.transactions.transaction(
      () => items.B.updatePosition("a0"),
      commandMap.MoveSelectionUpWithKeyboard,
    );
    arrange(store, { selection: ["A"] });
    store.commands.executeCommand(insert());
    vi.runAllTimers();
    expect(childNames(store, "root")).toEqual(["A", "", "B", "C"]);
    expect([store.pool.items.length, store.transactions.undoStack.length]).toEqual([6, 2]);
  });

  it("ends the editing of the new item when an undo takes it back, and edits nothing gone", () => {
    const store = createStore();
    buildTree(store, tree);
    arrange(store, { selection: ["A"], path: ["A"] });
    store.commands.executeCommand(insert());
    expect(store.ui.context).toBe("edition");
    store.commands.executeCommand(new UndoCommand(commandMap.UndoWithKeyboard));
    expect(selectionAndPath(store)).toEqual({ selection: ["A"], path: ["A"] });
    expect(store.ui.editingItemId).toBeNull();
  });
});

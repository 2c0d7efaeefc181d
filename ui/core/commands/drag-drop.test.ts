import { runInAction } from "mobx";
import type { HoveredKind } from "../state/interaction-state";
import { createStore, settle } from "../testing/store";
import { arrange, buildTree, childNames, idOf, namesOf, pressedRow, type Arrangement } from "../testing/tree";
import {
  CancelDragCommand,
  DuplicateSelectionWithDragCommand,
  MoveSelectionWithDragCommand,
} from "./drag-drop";
import { UndoCommand } from "./history";
import { commandMap } from "./trigger-table";

// A, B, C, D, F (F1, F2 (F2a), F3), T; siblings keyed a0, a1, …
const tree = { A: {}, B: {}, C: {}, D: {}, F: { F1: {}, F2: { F2a: {} }, F3: {} }, T: {} };

const move = () => new MoveSelectionWithDragCommand(commandMap.MoveSelectionWithDrag);
const duplicate = () => new DuplicateSelectionWithDragCommand(commandMap.DuplicateSelectionWithDrag);

interface Drag extends Arrangement {
  readonly hovered: string;
  readonly kind: HoveredKind;
}

/** A store in the middle of a drag of `selection`, the pointer on `hovered`. */
function dragOver({ hovered, kind, ...arrangement }: Drag) {
  const store = createStore();
  const items = buildTree(store, tree);
  arrange(store, arrangement);
  runInAction(() => {
    store.ui.dragging = { ...pressedRow(arrangement.selection![0]), status: "drag" };
    store.ui.setHoveredItemId(idOf(hovered), kind);
  });
  return { store, items };
}

const positionsOf = (store: ReturnType<typeof createStore>, names: string[]) =>
  names.map((name) => store.pool.getItemById(idOf(name))!.position);

describe("moving the selection by dragging", () => {
  it.each<[string, Drag, string, string[]]>([
    [
      "onto the upper quarter of a row",
      { selection: ["A"], hovered: "D", kind: "before" },
      "root",
      ["B", "C", "A", "D", "F", "T"],
    ],
    [
      "onto the lower quarter of a row",
      { selection: ["A"], hovered: "D", kind: "after" },
      "root",
      ["B", "C", "D", "A", "F", "T"],
    ],
    [
      "before the first row",
      { selection: ["D"], hovered: "A", kind: "before" },
      "root",
      ["D", "A", "B", "C", "F", "T"],
    ],
    [
      "after the last row",
      { selection: ["A"], hovered: "T", kind: "after" },
      "root",
      ["B", "C", "D", "F", "T", "A"],
    ],
    [
      "before the row below the dragged one",
      { selection: ["B"], hovered: "C", kind: "before" },
      "root",
      ["A", "B", "C", "D", "F", "T"],
    ],
    [
      "into a folder, after its last child",
      { selection: ["A"], hovered: "F", kind: "in" },
      "F",
      ["F1", "F2", "F3", "A"],
    ],
    [
      "into a task, which becomes a folder",
      { selection: ["A", "C"], hovered: "T", kind: "in" },
      "T",
      ["A", "C"],
    ],
    [
      "after its own parent",
      { selection: ["F2"], path: ["F"], hovered: "F", kind: "after" },
      "root",
      ["A", "B", "C", "D", "F", "F2", "T"],
    ],
    [
      "into another column",
      { selection: ["C", "A"], path: ["F"], hovered: "F1", kind: "after" },
      "F",
      ["F1", "A", "C", "F2", "F3"],
    ],
  ])("%s", (_, drag, parent, rows) => {
    const { store } = dragOver(drag);
    store.commands.executeCommand(move());
    expect(childNames(store, parent)).toEqual(rows);
    expect(namesOf(store.ui.selection)).toEqual(drag.selection);
    expect(store.transactions.undoStack).toHaveLength(1);
  });

  it("keeps the order of B and C dragged before D, with keys between C's old key and D's", () => {
    const { store } = dragOver({ selection: ["C", "B"], hovered: "D", kind: "before" });
    store.commands.executeCommand(move());
    expect(childNames(store, "root")).toEqual(["A", "B", "C", "D", "F", "T"]);
    const [b, c] = positionsOf(store, ["B", "C"]);
    expect("a2" < b && b < c && c < "a3").toBe(true);
  });

  it("gives a task dropped into a childless folder the first key", () => {
    const { store } = dragOver({ selection: ["A"], hovered: "T", kind: "in" });
    store.commands.executeCommand(move());
    expect(positionsOf(store, ["A"])).toEqual(["a0"]);
    expect(store.pool.getItemById(idOf("T"))!.hasChildren).toBe(true);
  });

  it("writes parent and key only: the moved items keep their update stamps", () => {
    const { store, items } = dragOver({ selection: ["A"], hovered: "F", kind: "in" });
    const stamp = items.A.updatedAt;
    store.commands.executeCommand(move());
    expect(items.A.updatedAt).toBe(stamp);
    expect(store.transactions.undoStack[0].operations.map((operation) => operation.type)).toEqual([
      "update",
      "update",
    ]);
  });

  it("skips selected ids that name no item", () => {
    const { store } = dragOver({ selection: ["A"], hovered: "T", kind: "after" });
    runInAction(() => store.ui.selection.push("nothing-has-this-id-0000"));
    store.commands.executeCommand(move());
    expect(childNames(store, "root")).toEqual(["B", "C", "D", "F", "T", "A"]);
  });

  it("is undone in one step, parents, keys and path included", () => {
    const { store } = dragOver({ selection: ["F2"], path: ["F", "F2"], hovered: "A", kind: "in" });
    store.commands.executeCommand(move());
    store.commands.executeCommand(new UndoCommand(commandMap.UndoWithKeyboard));
    expect(childNames(store, "F")).toEqual(["F1", "F2", "F3"]);
    expect(childNames(store, "A")).toEqual([]);
    expect(positionsOf(store, ["F2"])).toEqual(["a1"]);
    expect(namesOf(store.ui.path)).toEqual(["F", "F2"]);
  });

  it.each<[string, Drag, string[]]>([
    [
      "a plain press opened the dragged row",
      { selection: ["F2"], path: ["F", "F2"], hovered: "T", kind: "before" },
      ["F"],
    ],
    [
      "the path runs past the dragged row",
      { selection: ["F2"], path: ["F", "F2", "F2a"], hovered: "T", kind: "after" },
      ["F"],
    ],
    ["a top-level row is moved", { selection: ["F"], path: ["F", "F2"], hovered: "T", kind: "after" }, []],
    [
      "the path does not hold the moved row",
      { selection: ["A"], path: ["F", "F2"], hovered: "T", kind: "after" },
      ["F", "F2"],
    ],
  ])("cuts the open path at the first moved item when %s", (_, drag, path) => {
    const { store } = dragOver(drag);
    store.commands.executeCommand(move());
    expect(namesOf(store.ui.path)).toEqual(path);
  });

  it.each<[string, Drag, string[]]>([
    ["a folder not open", { selection: ["A", "C"], hovered: "F", kind: "in" }, ["F"]],
    [
      "a folder beside the open one",
      { selection: ["F2"], path: ["F", "F2"], hovered: "A", kind: "in" },
      ["A"],
    ],
    ["a folder of the open one", { selection: ["A"], path: ["F"], hovered: "F2", kind: "in" }, ["F", "F2"]],
    ["the open folder", { selection: ["A"], path: ["F", "F2"], hovered: "F2", kind: "in" }, ["F", "F2"]],
  ])("opens the path to the column that holds the moved items after a drop into %s", (_, drag, path) => {
    const { store } = dragOver(drag);
    store.commands.executeCommand(move());
    expect(namesOf(store.ui.path)).toEqual(path);
    expect(namesOf(store.ui.selection)).toEqual(drag.selection);
    const column = store.columns.getColumnByChildId(store.ui.selection[0]);
    expect(column?.columnItems.map((row) => row.item.id)).toEqual(
      expect.arrayContaining([...store.ui.selection]),
    );
  });

  it("needs a running drag", () => {
    const { store } = dragOver({ selection: ["A"], hovered: "T", kind: "after" });
    runInAction(() => (store.ui.dragging = pressedRow("A")));
    expect(move().canExecute(store)).toBe(false);
    expect(duplicate().canExecute(store)).toBe(false);
  });
});

describe("duplicating the selection by dragging", () => {
  it("copies a folder with its subtree; only the copied folder gets a key in the gap", async () => {
    const { store, items } = dragOver({ selection: ["F"], path: ["F"], hovered: "T", kind: "after" });
    store.transactions.transaction(() => {
      items.F1.updateField("position", "Zz");
      items.F3.updateField("position", "a7");
      store.pool.trashItemById(idOf("F2a"));
    }, commandMap.CreateItemWithKeyboard);
    store.transactions.clearStacks();
    const count = store.pool.items.length;
    store.commands.executeCommand(duplicate());
    await settle();
    const copies = store.pool.items.slice(count);
    expect(copies.map((copy) => [copy.text, copy.position])).toEqual([
      ["F", "a6"],
      ["F1", "Zz"],
      ["F2", "a1"],
      ["F3", "a7"],
    ]);
    expect(childNames(store, "root")).toEqual(["A", "B", "C", "D", "F", "T", "F"]);
    expect(copies.every((copy) => !copy.trashed && copy.id !== idOf(copy.text))).toBe(true);
    expect(copies.slice(1).every((copy) => copy.parent_id === copies[0].id)).toBe(true);
    expect(namesOf(store.ui.selection)).toEqual(["F"]);
    expect(namesOf(store.ui.path)).toEqual(["F"]);
    expect(store.transactions.undoStack).toHaveLength(1);
  });

  it("keeps the finished state and stamps the copies as new", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    try {
      const { store, items } = dragOver({ selection: ["B", "A"], hovered: "F", kind: "in" });
      store.transactions.transaction(() => items.A.updateFinished(true), commandMap.CreateItemWithKeyboard);
      const finishedAt = items.A.finishedAt!;
      vi.setSystemTime(finishedAt.getTime() + 60_000);
      store.commands.executeCommand(duplicate());
      await settle();
      const [a, b] = store.pool.getItemsByParentId(idOf("F")).slice(3);
      expect([a.text, a.finished, a.finishedAt?.getTime(), b.text, b.finished]).toEqual([
        "A",
        true,
        finishedAt.getTime(),
        "B",
        false,
      ]);
      expect(a.createdAt?.getTime()).toBe(finishedAt.getTime() + 60_000);
      expect(a.updatedAt?.getTime()).toBe(finishedAt.getTime() + 60_000);
      expect(childNames(store, "root")).toEqual(["A", "B", "C", "D", "F", "T"]);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("ending a drag", () => {
  it.each<[string, Arrangement, boolean]>([
    ["a running drag", { selection: ["A"] }, true],
    ["a pressed row", { selection: ["A"] }, true],
    ["nothing selected", {}, false],
    ["editing", { selection: ["A"], editing: "A" }, false],
  ])("%s", (name, arrangement, allowed) => {
    const store = createStore();
    buildTree(store, tree);
    arrange(store, arrangement);
    const record = pressedRow("A");
    runInAction(
      () => (store.ui.dragging = name === "a running drag" ? { ...record, status: "drag" } : record),
    );
    store.commands.executeCommand(new CancelDragCommand(commandMap.CancelDragWithMouseUp));
    expect(store.ui.dragging === null).toBe(allowed);
  });

  it("forgets the ancestors of the dragged row", () => {
    const store = createStore();
    buildTree(store, tree);
    arrange(store, { selection: ["F2"], path: ["F", "F2"] });
    runInAction(() => {
      store.ui.setDragging(pressedRow("F2"));
      store.ui.setDragging({ ...pressedRow("F2"), status: "drag" });
    });
    expect(store.ui.draggingParents.slice()).toEqual([idOf("F"), "root"]);
    store.commands.executeCommand(new CancelDragCommand(commandMap.CancelDragWithEsc));
    expect([store.ui.dragging, store.ui.draggingParents.length, store.ui.context]).toEqual([
      null,
      0,
      "selection",
    ]);
  });
});

describe("dropping among siblings whose keys are equal or not keys", () => {
  // F's children F1, F2, F3 get the keys given; the root's rows keep theirs.
  it.each<[string, readonly string[], Drag, string, string[]]>([
    [
      "before a row sharing its key",
      ["a0", "a0", "a0"],
      { selection: ["A"], hovered: "F2", kind: "before" },
      "F",
      ["F1", "A", "F2", "F3"],
    ],
    [
      "after a row of malformed keys",
      ["!!", "zzzzzz", "a1"],
      { selection: ["A"], hovered: "F3", kind: "after" },
      "F",
      ["F1", "F3", "A", "F2"],
    ],
    [
      "into a folder whose children share a key",
      ["a0", "a0", "a0"],
      { selection: ["A"], hovered: "F", kind: "in" },
      "F",
      ["F1", "F2", "F3", "A"],
    ],
  ])("%s lands in the order the rows show, in one undo step", (_, keys, drag, parent, order) => {
    const { store, items } = dragOver({ ...drag, path: ["F"] });
    store.transactions.transaction(
      () => ["F1", "F2", "F3"].forEach((name, at) => items[name].updatePosition(keys[at])),
      commandMap.MoveSelectionDownWithKeyboard,
    );
    const before = childNames(store, parent);
    store.commands.executeCommand(move());
    expect(childNames(store, parent)).toEqual(order);
    new UndoCommand(commandMap.UndoWithKeyboard).execute(store);
    expect(childNames(store, parent)).toEqual(before);
    expect(positionsOf(store, before)).toEqual(before.map((name) => keys[["F1", "F2", "F3"].indexOf(name)]));
  });
});

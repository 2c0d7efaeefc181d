import { runInAction } from "mobx";
import { addItems, createStore, testId } from "../testing/store";
import {
  arrange,
  buildTree,
  dragRecord,
  idOf,
  idsOf,
  namesOf,
  pressedRow,
  type Arrangement,
} from "../testing/tree";
import type { DragState } from "./interaction-state";

const a = testId("a");
const drag = (status: DragState["status"]): DragState => dragRecord(a, status);

type Store = ReturnType<typeof createStore>;
const closeFile = (store: Store) => (store.file.currentFile = null);
const select = (store: Store) => store.ui.selection.replace([a]);
const openMenu = (store: Store) =>
  (store.ui.contextMenu = { isOpen: true, columnId: "root", itemId: null, x: 1, y: 1 });
const openPrint = (store: Store) => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: [a] });
const openFiles = (store: Store) => store.ui.setCommandMenu({ isOpen: true });
const edit = (store: Store) => (store.ui.editingItemId = a);

describe("the interaction context", () => {
  it.each([
    ["nothing going on", [], "none"],
    ["a selection", [select], "selection"],
    ["an edit over a selection", [select, edit], "edition"],
    ["a pressed row not yet dragged", [select, (s: Store) => (s.ui.dragging = drag("start"))], "selection"],
    ["a drag", [select, edit, (s: Store) => (s.ui.dragging = drag("drag"))], "drag"],
    ["the print dialog", [select, openPrint], "dialog"],
    ["the files dialog", [openFiles], "dialog"],
    ["the context menu over the print dialog", [openPrint, openMenu], "contextmenu"],
    ["no document, whatever else", [select, openMenu, closeFile], "dialog"],
  ])("is the one of %s", (_, changes, context) => {
    const store = createStore();
    runInAction(() => changes.forEach((change) => change(store)));
    expect(store.ui.context).toBe(context);
  });

  it("makes an edited item the whole selection, and keeps the selection when the edit ends", () => {
    const store = createStore();
    const b = testId("b");
    runInAction(() => store.ui.selection.replace([b, testId("c")]));
    store.ui.setEditingItemId(a);
    expect(store.ui.selection.slice()).toEqual([a]);
    store.ui.setEditingItemId(null);
    expect([store.ui.selection.slice(), store.ui.editingItemId]).toEqual([[a], null]);
  });
});

describe("the interaction state over a tree", () => {
  // A, B (B1, B2 (B2a, B2b), B3), C
  const tree = { A: {}, B: { B1: {}, B2: { B2a: {}, B2b: {} }, B3: {} }, C: {} };

  function storeWith(arrangement: Arrangement = {}) {
    const store = createStore();
    buildTree(store, tree);
    arrange(store, arrangement);
    return store;
  }

  it.each([
    [0, 1],
    [349, 1],
    [699, 1],
    [700, 2],
    [1050, 3],
    [1399, 3],
  ])("gives a width of %i px %i column places", (width, places) => {
    const store = createStore();
    store.ui.setContainerSize(width, 500);
    expect(store.ui.maxDisplayedColumns).toBe(places);
  });

  it.each([
    ["a top-level item", "A", ["A"]],
    ["an item three levels deep", "B2a", ["B", "B2", "B2a"]],
    ["an id that names no item", "Z", []],
  ])("opens %s as its ancestor chain, top level first", (_, name, path) => {
    const store = storeWith({ path: ["C"] });
    store.ui.openFolder(idOf(name));
    expect(namesOf(store.ui.path)).toEqual(path);
  });

  it("ends the ancestor walk where a parent loop read from a file comes round", () => {
    const store = createStore();
    addItems(store, { id: idOf("X"), parent_id: idOf("Y") }, { id: idOf("Y"), parent_id: idOf("X") });
    store.ui.openFolder(idOf("X"));
    expect(namesOf(store.ui.path)).toEqual(["Y", "X"]);
  });

  it.each([
    ["an empty selection", [], ["B"], "A", []],
    ["an id already selected", ["A", "C"], [], "A", ["A", "C"]],
    ["a sibling of the anchor", ["A"], [], "C", ["A", "C"]],
    ["an item of another column", ["A"], ["B"], "B1", ["A"]],
    ["a sibling in a column that is not open", ["B1"], [], "B3", ["B1"]],
    ["a sibling in an open column", ["B1"], ["B"], "B3", ["B1", "B3"]],
    ["an id that names no item", ["A"], [], "Z", ["A"]],
  ])(
    "adds to the selection, given %s, only a shown sibling of the anchor",
    (_, selection, path, added, after) => {
      const store = storeWith({ selection, path });
      store.ui.addItemToSelection(idOf(added));
      expect(namesOf(store.ui.selection)).toEqual(after);
    },
  );

  it("adds a list of ids one by one, skipping those that do not belong", () => {
    const store = storeWith({ selection: ["C"] });
    store.ui.addItemsToSelection(idsOf(["A", "B1", "C", "B"]));
    expect(namesOf(store.ui.selection)).toEqual(["C", "A", "B"]);
  });

  describe("setDragging", () => {
    const start = pressedRow("B2");
    const drag = { ...start, status: "drag" as const };
    it.each([
      ["start, then released before moving", [start, null], []],
      ["start, then drag on a second-level item", [start, drag], ["B", "root"]],
      ["a drag refreshed", [start, drag, { ...drag, isCopy: true }], ["B", "root"]],
      ["a drag ended", [start, drag, null], []],
      ["a drag record without a press before it", [drag], []],
    ])("%s leaves the dragged item's parents %j", (_, records, parents) => {
      const store = storeWith({ selection: ["B2", "B1"], path: ["B", "B2"] });
      for (const record of records) store.ui.setDragging(record);
      expect(namesOf(store.ui.draggingParents)).toEqual(parents);
      expect(store.ui.dragging).toBe(records[records.length - 1]);
    });

    it("takes no parents when the drag starts with nothing selected", () => {
      const store = storeWith();
      store.ui.setDragging(start);
      store.ui.setDragging(drag);
      expect(store.ui.draggingParents.slice()).toEqual([]);
    });
  });

  describe("isValidDrop", () => {
    it.each([
      ["no drag", false, ["B1"], "C", "after", false],
      ["no hovered row", true, ["B1"], null, null, false],
      ["a selected row", true, ["B1", "B3"], "B3", "before", false],
      ["a row below a selected item", true, ["B"], "B2a", "after", false],
      ["a row below a selected item, in", true, ["A", "B"], "B2", "in", false],
      ["the dragged item's parent, in", true, ["B2a"], "B2", "in", false],
      ["the dragged item's grandparent, in", true, ["B2a"], "B", "in", false],
      ["the dragged item's parent, before", true, ["B2a"], "B2", "before", true],
      ["the dragged item's grandparent, after", true, ["B2a"], "B", "after", true],
      ["a sibling, in", true, ["B1"], "B3", "in", true],
      ["a row of another column, in", true, ["B1"], "C", "in", true],
    ] as const)("on %s answers %s", (_, dragging, selection, hovered, kind, valid) => {
      const store = storeWith({ selection, path: ["B", "B2"] });
      runInAction(() => (store.ui.dragging = dragging ? { ...pressedRow("B1"), status: "drag" } : null));
      store.ui.setHoveredItemId(hovered && idOf(hovered), kind);
      expect(store.ui.isValidDrop()).toBe(valid);
    });
  });

  it("closes the context menu and keeps what the pointer last hovered", () => {
    const store = storeWith({ selection: ["A"] });
    store.ui.updateContextMenu({ isOpen: true, columnId: "root", itemId: idOf("A"), x: 10, y: 20 });
    store.ui.updateContextHover("context-indicator-after", idOf("A"));
    expect(store.ui.context).toBe("contextmenu");
    store.ui.closeContextMenu();
    expect(store.ui.contextMenu).toEqual({ isOpen: false, columnId: null, itemId: null, x: 0, y: 0 });
    expect([store.ui.contextHoverType, store.ui.contextHoverTargetItemId]).toEqual([
      "context-indicator-after",
      idOf("A"),
    ]);
    expect(store.ui.context).toBe("selection");
  });
});

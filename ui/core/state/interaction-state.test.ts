import { runInAction } from "mobx";
import { createStore, testId } from "../testing/store";
import type { DragState } from "./interaction-state";

const a = testId("a");
const drag = (status: DragState["status"]): DragState => ({
  status,
  isCopy: false,
  itemId: a,
  mouseDownX: 0,
  mouseDownY: 0,
  cloneOffsetX: 0,
  cloneOffsetY: 0,
  cloneWidth: 0,
  cloneHeight: 0,
  selection: [],
});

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

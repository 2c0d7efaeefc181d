// @vitest-environment jsdom
import { cleanup } from "@testing-library/react";
import { runInAction } from "mobx";
import type { RootStore } from "../../shell/root-store";
import { columnPart, holdModifier, mouse, mousePage, rowPart, type ModifierName } from "../testing/mouse";
import { idOf, namesOf, selectionAndPath, type Arrangement } from "../testing/tree";
import { hotkeysTracker } from "./hotkeys-tracker";

// A, B, C, D, E at the top level; F (F1, F2).
const tree = { A: {}, B: {}, C: {}, D: {}, E: {}, F: { F1: {}, F2: {} } };

const page = (arrangement: Arrangement = {}) => mousePage(tree, arrangement);

const openMenu = (store: RootStore) =>
  runInAction(() => store.ui.updateContextMenu({ isOpen: true, columnId: "root", itemId: null, x: 0, y: 0 }));

afterEach(() => {
  cleanup();
  hotkeysTracker.forget();
});

describe("a left press on a row", () => {
  it.each<[string, string[], ModifierName[], string, string[], string[]]>([
    ["selects and opens it", [], [], "C", ["C"], ["C"]],
    ["narrows a multi-selection to it", ["A", "B"], [], "C", ["C"], ["C"]],
    ["with shift extends from the anchor down", ["B"], ["shift"], "D", ["B", "C", "D"], ["B"]],
    ["with shift extends from the anchor up", ["C"], ["shift"], "A", ["C", "A", "B"], ["C"]],
    ["with shift and nothing selected selects it", [], ["shift"], "D", ["D"], ["D"]],
    ["with control adds it", ["B"], ["ctrl"], "D", ["B", "D"], ["B"]],
    ["with control never removes", ["B", "D"], ["ctrl"], "B", ["B", "D"], ["B"]],
    ["with control and nothing selected selects it", [], ["ctrl"], "D", ["D"], ["D"]],
    ["with shift and control extends", ["B"], ["ctrl", "shift"], "D", ["B", "C", "D"], ["B"]],
    ["with meta (not the add modifier here) selects it alone", ["B"], ["meta"], "D", ["D"], ["D"]],
  ])("%s", (_, selection, modifiers, pressed, expected, path) => {
    const store = page({ selection, path: selection.slice(0, 1) });
    for (const modifier of modifiers) holdModifier(modifier);
    mouse("mousedown", rowPart(pressed, "editor"));
    expect(selectionAndPath(store)).toEqual({ selection: expected, path });
  });

  it("selects a row of a document still being read, and records no press a drag could start from", () => {
    const store = page();
    runInAction(() => {
      store.file.loadingFile = store.file.currentFile;
      store.file.currentFile = null;
    });
    mouse("mousedown", rowPart("C", "editor"));
    expect([selectionAndPath(store), store.ui.dragging]).toEqual([{ selection: ["C"], path: ["C"] }, null]);
  });

  it("records a possible drag start with the press point, the row's box and the selection of before", () => {
    const store = page({ selection: ["A", "B"], path: ["A"] });
    const row = rowPart("C", "item");
    const box = row.getBoundingClientRect();
    mouse("mousedown", row, { clientX: box.left + 70, clientY: box.top + 15 });
    expect(store.ui.dragging).toEqual({
      status: "start",
      isCopy: false,
      itemId: idOf("C"),
      mouseDownX: box.left + 70,
      mouseDownY: box.top + 15,
      cloneOffsetX: 70,
      cloneOffsetY: 15,
      cloneWidth: box.width,
      cloneHeight: box.height,
      selection: [idOf("A"), idOf("B")],
    });
    expect(store.ui.context).toBe("selection");
  });

  it("on a task's check box neither selects nor records a press, but closes the menu", () => {
    const store = page({ selection: ["A"], path: ["A"] });
    openMenu(store);
    mouse("mousedown", rowPart("C", "item-checkbox"));
    expect([namesOf(store.ui.selection), store.ui.dragging, store.ui.contextMenu.isOpen]).toEqual([
      ["A"],
      null,
      false,
    ]);
  });

  it("outside the open menu closes it and then selects", () => {
    const store = page();
    openMenu(store);
    mouse("mousedown", rowPart("B", "item"));
    expect([store.ui.contextMenu.isOpen, namesOf(store.ui.selection)]).toEqual([false, ["B"]]);
  });

  it("inside the open menu leaves it open", () => {
    const store = page({ selection: ["A"], path: ["A"] });
    openMenu(store);
    const menu = document.createElement("div");
    menu.className = "context-menu";
    const entry = document.createElement("span");
    menu.append(entry);
    document.body.append(menu);
    mouse("mousedown", entry);
    expect([store.ui.contextMenu.isOpen, namesOf(store.ui.selection)]).toEqual([true, ["A"]]);
  });
});

describe("other presses", () => {
  // The right press is the context-menu opener's: it makes the pressed row the selection.
  it.each([
    [1, ["A"]],
    [2, ["C"]],
  ])("button %i does nothing here, and leaves an open menu open", (button, selection) => {
    const store = page({ selection: ["A"], path: ["A"] });
    openMenu(store);
    mouse("mousedown", rowPart("C", "item"), { button });
    expect([namesOf(store.ui.selection), store.ui.dragging, store.ui.contextMenu.isOpen]).toEqual([
      selection,
      null,
      true,
    ]);
  });

  it.each<[string, () => HTMLElement]>([
    ["a column header", () => columnPart("root", "column-header")],
    ["the rows area below the rows", () => columnPart("root", "column-content")],
    ["the page", () => document.body],
  ])("on %s ends the editing and keeps the item selected", (_, target) => {
    const store = page({ selection: ["B"], path: ["B"], editing: "B" });
    mouse("mousedown", target());
    expect([store.ui.editingItemId, namesOf(store.ui.selection)]).toEqual([null, ["B"]]);
  });

  it("outside every row with nothing edited changes nothing", () => {
    const store = page({ selection: ["B"], path: ["B"] });
    mouse("mousedown", columnPart("root", "column-header"));
    expect(selectionAndPath(store)).toEqual({ selection: ["B"], path: ["B"] });
  });
});

describe("a left press while an item is edited", () => {
  function editingPage() {
    const store = page({ selection: ["B"], path: ["B"], editing: "B" });
    const later = vi.fn();
    window.addEventListener("mousedown", later);
    onTestFinished(() => window.removeEventListener("mousedown", later));
    return { store, later };
  }

  it("in the edited text keeps its default action, so the caret can be placed, and changes nothing", () => {
    const { store, later } = editingPage();
    const press = mouse("mousedown", rowPart("B", "editor"));
    expect([press.defaultPrevented, later.mock.calls.length]).toEqual([false, 0]);
    expect([store.ui.editingItemId, store.ui.dragging]).toEqual([idOf("B"), null]);
  });

  it("in another row's text moves the editing there", () => {
    const { store, later } = editingPage();
    const press = mouse("mousedown", rowPart("D", "editor"));
    expect([press.defaultPrevented, later.mock.calls.length]).toEqual([false, 0]);
    expect([store.ui.editingItemId, namesOf(store.ui.selection), store.ui.dragging]).toEqual([
      idOf("D"),
      ["D"],
      null,
    ]);
  });

  it.each<[string, ModifierName[]]>([
    ["beside its text", []],
    ["with shift", ["shift"]],
    ["with control", ["ctrl"]],
  ])("on another row %s does nothing", (_, modifiers) => {
    const { store, later } = editingPage();
    for (const modifier of modifiers) holdModifier(modifier);
    const press = mouse("mousedown", modifiers.length ? rowPart("D", "editor") : rowPart("D", "item"));
    expect([press.defaultPrevented, later.mock.calls.length]).toEqual([true, 1]);
    expect([store.ui.editingItemId, namesOf(store.ui.selection), store.ui.dragging]).toEqual([
      idOf("B"),
      ["B"],
      null,
    ]);
  });
});

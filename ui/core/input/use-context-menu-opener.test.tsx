// @vitest-environment jsdom
import { act, cleanup, fireEvent } from "@testing-library/react";
import { runInAction } from "mobx";
import { commandMap } from "../commands/trigger-table";
import { columnPart, drawColumns, mouse, mousePage, rowPart } from "../testing/mouse";
import { renderWithStore } from "../testing/render";
import { BodyCommand } from "../testing/store";
import { idOf, namesOf, type Arrangement } from "../testing/tree";
import { ItemEditor } from "../views/ItemEditor";
import { registerPendingTextCommit } from "./pending-text";

const tree = { A: {}, B: {}, F: { F1: {} } };

const page = (arrangement: Arrangement = {}) => mousePage(tree, arrangement);

const rightPress = (target: Element, at = { clientX: 120, clientY: 140 }) =>
  mouse("mousedown", target, { button: 2, ...at });

afterEach(cleanup);

describe("the context-menu opener", () => {
  it.each<[string, () => Element, string | null, Arrangement, string[], string[]]>([
    [
      "the body of a row outside the selection opens the item menu on it alone",
      () => rowPart("B", "editor"),
      "B",
      { selection: ["A"], path: ["A"] },
      ["B"],
      ["B"],
    ],
    [
      "the body of a selected row keeps the selection",
      () => rowPart("B", "editor"),
      "B",
      { selection: ["A", "B"], path: ["A"] },
      ["A", "B"],
      ["A"],
    ],
    [
      "a row's side margin opens the column menu",
      () => rowPart("B", "item-container"),
      null,
      { selection: ["A"], path: ["A"] },
      ["A"],
      ["A"],
    ],
    [
      "the rows area below the rows opens the column menu",
      () => columnPart("root", "column-content"),
      null,
      { selection: ["A"], path: ["A"] },
      ["A"],
      ["A"],
    ],
  ])("a right press on %s", (_, target, item, arrangement, selection, path) => {
    const store = page(arrangement);
    rightPress(target());
    expect(store.ui.contextMenu).toEqual({
      isOpen: true,
      columnId: "root",
      itemId: item === null ? null : idOf(item),
      x: 120,
      y: 140,
    });
    expect([store.ui.context, namesOf(store.ui.selection), namesOf(store.ui.path)]).toEqual([
      "contextmenu",
      selection,
      path,
    ]);
  });

  it("opens no menu on the rows of a document still being read", () => {
    const store = page();
    runInAction(() => {
      store.file.loadingFile = store.file.currentFile;
      store.file.currentFile = null;
    });
    rightPress(rowPart("B", "editor"));
    expect(store.ui.contextMenu.isOpen).toBe(false);
  });

  it.each<[string, () => Element]>([
    ["a column header", () => columnPart("root", "column-header")],
    ["the page beside the columns", () => document.body],
  ])("a right press on %s opens nothing", (_, target) => {
    const store = page();
    rightPress(target());
    expect(store.ui.contextMenu.isOpen).toBe(false);
  });

  it("moves an open menu to another column and row", () => {
    const store = page({ selection: ["F"], path: ["F"] });
    drawColumns(store);
    rightPress(rowPart("F", "item"));
    rightPress(rowPart("F1", "item"), { clientX: 500, clientY: 90 });
    expect(store.ui.contextMenu).toEqual({
      isOpen: true,
      columnId: idOf("F"),
      itemId: idOf("F1"),
      x: 500,
      y: 90,
    });
    expect(namesOf(store.ui.selection)).toEqual(["F1"]);
  });

  it.each([0, 1, 2])(
    "cancels the default action of a press of button %i and of every context-menu event",
    (button) => {
      page();
      expect(mouse("mousedown", rowPart("A", "item"), { button }).defaultPrevented).toBe(true);
      expect(mouse("contextmenu", document.body).defaultPrevented).toBe(true);
    },
  );

  it("first commits the text being typed in the edited row, while the editing can still take it", () => {
    const store = page({ selection: ["B"], path: ["B"], editing: "B" });
    const seen: string[] = [];
    const commit = () => {
      seen.push(store.ui.context);
      store.commands.executeCommand(
        new BodyCommand(
          commandMap.ChangeTextWithKeyboard,
          (s) => s.pool.getItemById(idOf("B"))!.updateText("typed"),
          { allowed: (s) => s.ui.context === "edition" },
        ),
      );
    };
    onTestFinished(registerPendingTextCommit(idOf("B"), commit));
    rightPress(rowPart("A", "item"));
    expect(seen).toEqual(["edition"]);
    expect(store.pool.getItemById(idOf("B"))!.text).toBe("typed");
    expect([store.ui.context, store.ui.editingItemId]).toEqual(["contextmenu", idOf("B")]);
  });

  it("hands in what was typed in the item editor before the menu takes the focus", () => {
    const store = page({ selection: ["B"], path: ["B"], editing: "B" });
    const { container } = renderWithStore(store, <ItemEditor itemId={idOf("B")} text="B" />);
    const editor = container.querySelector<HTMLElement>(".editor")!;
    // The test DOM keeps no layout text: the typed text stands in its place.
    editor.innerText = "B, typed";
    fireEvent.input(editor);
    act(() => void rightPress(rowPart("A", "item")));
    expect(store.pool.getItemById(idOf("B"))!.text).toBe("B, typed");
    expect(store.transactions.undoStack).toHaveLength(1);
  });

  it("commits nothing when no item is edited", () => {
    page({ selection: ["B"], path: ["B"] });
    const commit = vi.fn();
    onTestFinished(registerPendingTextCommit(idOf("B"), commit));
    rightPress(rowPart("A", "item"));
    expect(commit).not.toHaveBeenCalled();
  });

  it.each<[string, (button: HTMLElement) => Element, boolean]>([
    ["a row takes the keys back from it", () => rowPart("A", "item"), false],
    ["the button itself leaves it focused", (button) => button, true],
  ])("with a button focused, a press on %s", (_, target, keepsFocus) => {
    page({ selection: ["A"], path: ["A"] });
    const button = document.body.appendChild(document.createElement("button"));
    onTestFinished(() => button.remove());
    button.focus();
    mouse("mousedown", target(button), { button: 0 });
    expect(document.activeElement === button).toBe(keepsFocus);
  });
});

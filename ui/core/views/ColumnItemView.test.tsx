// @vitest-environment jsdom
import { act, fireEvent } from "@testing-library/react";
import { runInAction } from "mobx";
import type { RootStore } from "../../shell/root-store";
import { renderRows, rowOf, startDrag } from "../testing/item-rows";
import { arrange, idOf, namesOf, type Arrangement } from "../testing/tree";
import { ChangeEditCaretCommand, EnterEditCommand, ExitEditCommand } from "../commands/editing";
import { DRAWN_TEXT_MAX_LENGTH } from "./editor-text";
import { pieSlicePath } from "./marker-geometry";

const rowNames = (container: HTMLElement, columnId: string) =>
  namesOf(
    [
      ...container.querySelectorAll<HTMLElement>(`.column-content[data-id="${columnId}"] .item-container`),
    ].map((row) => row.dataset.id!),
  );

describe("an item row", () => {
  it("carries the marks the window's handlers look for, in position order", () => {
    const { container } = renderRows();
    expect(rowNames(container, "root")).toEqual(["A", "B", "C"]);
    const row = rowOf(container, "B");
    expect(row.dataset.state).toBe("none");
    const box = row.querySelector<HTMLElement>(":scope > .item")!;
    expect(box.dataset.id).toBe(idOf("B"));
    // The editor writes its text through innerText, which jsdom keeps as a plain property.
    expect((box.querySelector(".editor") as HTMLElement).innerText).toBe("B");
  });

  it("writes its row state and follows it", () => {
    const { store, container } = renderRows({ selection: ["B"], path: ["B"] });
    expect(["A", "B"].map((name) => rowOf(container, name).dataset.state)).toEqual(["none", "selected"]);
    act(() => arrange(store, { selection: ["B2"], path: ["B", "B2"] }));
    expect(["B", "B2", "B1"].map((name) => rowOf(container, name).dataset.state)).toEqual([
      "path",
      "selected",
      "none",
    ]);
    act(() => arrange(store, { selection: ["B2"], path: ["B", "B2"], editing: "B2" }));
    expect(["B", "B2", "B1"].map((name) => rowOf(container, name).dataset.state)).toEqual([
      "can-editing-and-path",
      "editing",
      "can-editing",
    ]);
  });

  const editableOf = (container: HTMLElement) =>
    [...container.querySelectorAll(".editor")].map((editor) => editor.getAttribute("contenteditable"));

  // Each write of the attribute to an editor in the page costs the engine a style pass.
  function watchWritesInPage() {
    const written: string[] = [];
    const setAttribute = Element.prototype.setAttribute;
    const spy = vi.spyOn(Element.prototype, "setAttribute").mockImplementation(function (
      this: Element,
      name: string,
      value: string,
    ) {
      if (name === "contenteditable" && this.isConnected) written.push(value);
      setAttribute.call(this, name, value);
    });
    onTestFinished(() => spy.mockRestore());
    return written;
  }

  it("makes only the edited row's text editable, writing the attribute of the rows that change alone", () => {
    const written = watchWritesInPage();
    const { store, container } = renderRows({ selection: ["B"], path: ["B"] });
    // Rows A, B, C, then B1, B2, B3. New rows are made with the attribute, before they are in the page.
    expect(editableOf(container)).toEqual(Array(6).fill("false"));
    expect(written).toEqual([]);
    act(() => arrange(store, { selection: ["B2"], path: ["B"], editing: "B2" }));
    expect(editableOf(container)).toEqual(["false", "false", "false", "false", "true", "false"]);
    expect(written).toEqual(["true"]);
    act(() => arrange(store, { selection: ["A"], path: ["B"], editing: "A" }));
    expect(editableOf(container)).toEqual(["true", "false", "false", "false", "false", "false"]);
    expect([...written].sort()).toEqual(["false", "true", "true"]);
    act(() => arrange(store, { selection: ["A"], path: ["B"] }));
    expect(editableOf(container)).toEqual(Array(6).fill("false"));
    expect(written).toHaveLength(4);
  });

  it("draws a row that appears while it is edited editable from the start", () => {
    const written = watchWritesInPage();
    const { store, container } = renderRows({ selection: ["A"], path: [], editing: "A" });
    expect(editableOf(container)).toEqual(["true", "false", "false"]);
    act(() => arrange(store, { selection: ["B1"], path: ["B"], editing: "B1" }));
    expect(editableOf(container)).toEqual(["false", "false", "false", "true", "false", "false"]);
    // Only the row that stopped being edited was written; B1 came editable.
    expect(written).toEqual(["false"]);
  });

  it("marks a task with a check box and a folder with a ring that shows its progress from the second frame", async () => {
    const { container } = renderRows();
    const marker = (name: string) => rowOf(container, name).querySelector(".item-marker svg")!;
    expect(marker("A").classList.contains("item-checkbox")).toBe(true);
    expect(marker("B").classList.contains("item-checkbox")).toBe(false);
    expect(marker("B").querySelector("circle")).not.toBeNull();
    // The first frame draws the ring empty: its progress walks the folder's whole subtree.
    expect(marker("B").querySelector("path")).toBeNull();
    await act(() => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
    // One of three finished: a third of the pie, at once.
    expect(marker("B").querySelector("path")?.getAttribute("d")).toBe(
      pieSlicePath(1 / 3, { x: 11, y: 11 }, 5.25),
    );
  });

  it("leaves a folder's ring empty while its document is still being read", async () => {
    const { store, container } = renderRows();
    runInAction(() => {
      store.file.loadingFile = store.file.currentFile;
      store.file.currentFile = null;
    });
    const slice = () => rowOf(container, "B").querySelector(".item-marker svg path");
    await act(() => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
    expect(slice()).toBeNull();
    act(() =>
      runInAction(() => {
        store.file.currentFile = store.file.loadingFile;
        store.file.loadingFile = null;
      }),
    );
    expect(slice()?.getAttribute("d")).toBe(pieSlicePath(1 / 3, { x: 11, y: 11 }, 5.25));
  });

  it.each<[string, Arrangement, string]>([
    ["selected", { selection: ["B"], path: ["B"] }, "#ffffff"],
    ["on the path", { selection: ["B1"], path: ["B", "B1"] }, "#ffffff"],
    ["neither", {}, "#d1d5db"],
  ])("draws a folder's ring in white only when selected or on the path: %s", (_case, arrangement, ring) => {
    const { container } = renderRows(arrangement);
    expect(rowOf(container, "B").querySelector("circle")!.getAttribute("stroke")).toBe(ring);
  });

  it("strikes a finished task through until it becomes a folder", () => {
    const { store, container } = renderRows();
    const text = () => rowOf(container, "C").querySelector(".item-text")!;
    expect(text().classList.contains("item-text-finished")).toBe(true);
    expect(rowOf(container, "C").querySelector(".item-checkbox")).not.toBeNull();
    act(() => {
      store.transactions.transaction(
        () => store.pool.addItem({ id: idOf("C1"), parent_id: idOf("C"), position: "a0", text: "C1" }),
        store.triggers.CreateItemWithKeyboard,
      );
    });
    expect(text().classList.contains("item-text-finished")).toBe(false);
    expect(rowOf(container, "C").querySelector(".item-checkbox")).toBeNull();
  });

  it("toggles a task from its check box without selecting the row or passing the click on", () => {
    const { store, items, container } = renderRows();
    const seen = vi.fn();
    window.addEventListener("click", seen);
    try {
      act(() => fireEvent.click(rowOf(container, "A").querySelector(".item-checkbox")!));
      expect(items.A.finished).toBe(true);
      expect(store.ui.selection).toEqual([]);
      expect(seen).not.toHaveBeenCalled();
      act(() => fireEvent.click(rowOf(container, "A").querySelector(".item-checkbox")!));
      expect(items.A.finished).toBe(false);
      expect(store.transactions.undoStack.length).toBe(3);
    } finally {
      window.removeEventListener("click", seen);
    }
  });

  it.each<[string, Arrangement, boolean]>([
    ["nothing is selected", {}, false],
    ["an item is edited", { selection: ["A"], editing: "A" }, false],
    ["items are selected", { selection: ["A"], path: ["A"] }, true],
  ])("shows its add button only in the selection context: %s", (_case, arrangement, shown) => {
    const { container } = renderRows(arrangement);
    const buttons = ["A", "C"].map((name) =>
      rowOf(container, name).querySelector<HTMLElement>(".add-button"),
    );
    expect(buttons.map((button) => button !== null && !button.hidden)).toEqual([shown, shown]);
  });

  it("keeps each row's add button while the editing begins and ends, hidden meanwhile", () => {
    const { store, container } = renderRows({ selection: ["A"], path: ["A"] });
    const buttonsNow = () =>
      ["A", "B", "C"].map((name) => rowOf(container, name).querySelector(".add-button"));
    const buttons = buttonsNow();
    const kept = () => buttonsNow().every((button, at) => button === buttons[at]);
    act(() => arrange(store, { selection: ["A"], path: ["A"], editing: "A" }));
    expect(kept()).toBe(true);
    expect(buttons.map((button) => (button as HTMLElement).hidden)).toEqual([true, true, true]);
    act(() => arrange(store, { selection: ["A"], path: ["A"] }));
    expect(kept()).toBe(true);
    expect(buttons.map((button) => (button as HTMLElement).hidden)).toEqual([false, false, false]);
  });

  it("creates an item right after its row from the add button, then edits it", () => {
    vi.useFakeTimers();
    try {
      const { store, container } = renderRows({ selection: ["A"], path: ["A"] });
      const seen = vi.fn();
      window.addEventListener("click", seen);
      act(() => fireEvent.click(rowOf(container, "A").querySelector(".add-button")!));
      window.removeEventListener("click", seen);
      expect(seen).not.toHaveBeenCalled();
      const texts = store.pool.getItemsByParentId("root").map((item) => item.text);
      expect(texts).toEqual(["A", "", "B", "C"]);
      act(() => vi.runAllTimers());
      const created = store.pool.getItemsByParentId("root")[1];
      expect(store.ui.editingItemId).toBe(created.id);
      expect(rowOf(container, "A").nextElementSibling!.getAttribute("data-state")).toBe("editing");
    } finally {
      vi.useRealTimers();
    }
  });

  it("joins a run of selected rows into one block with rounded outer corners", () => {
    const { container } = renderRows({ selection: ["B1", "B2", "B3"], path: ["B", "B1"] });
    expect(
      ["B1", "B2", "B3"].map((name) => {
        const classes = rowOf(container, name).classList;
        return [classes.contains("joined-above"), classes.contains("joined-below")];
      }),
    ).toEqual([
      [false, true],
      [true, true],
      [true, false],
    ]);
  });

  it("pads the top of the list's first row and the bottom of its last", () => {
    const { container } = renderRows();
    const paddings = ["A", "B", "C"].map((name) => {
      const { paddingTop, paddingBottom } = rowOf(container, name).style;
      return [paddingTop, paddingBottom];
    });
    expect(paddings).toEqual([
      ["12px", ""],
      ["", ""],
      ["", "60px"],
    ]);
  });
});

describe("a row with a long text", () => {
  // Numbered words, so that any cut or shift of the text shows in the comparison.
  const longText = Array.from({ length: 6000 }, (_, n) => `word${n}`).join(" ");
  const start = longText.slice(0, DRAWN_TEXT_MAX_LENGTH);

  function setUpLong() {
    const view = renderRows({ selection: ["A"], path: [] });
    const { store, items } = view;
    act(() =>
      store.transactions.transaction(
        () => items.A.updateText(longText),
        store.triggers.ChangeTextWithKeyboard,
      ),
    );
    runInAction(() => store.transactions.clearStacks());
    store.pool.takeChanges();
    const editorOf = (name: string) => rowOf(view.container, name).querySelector<HTMLElement>(".editor")!;
    const enterEdit = () =>
      act(() =>
        store.commands.executeCommand(
          new EnterEditCommand(store.triggers.EnterEditWithKeyboard, { trigger: "ENTER_SELECTED_ITEM" }),
        ),
      );
    return { ...view, editorOf, enterEdit };
  }

  it("draws only the start of the text while the row is not edited, marked as cut", () => {
    const { items, editorOf } = setUpLong();
    expect(longText.length).toBeGreaterThan(3 * DRAWN_TEXT_MAX_LENGTH);
    expect(editorOf("A").innerText).toBe(start);
    expect(editorOf("A").hasAttribute("data-cut")).toBe(true);
    expect(items.A.text).toBe(longText);
    expect([editorOf("B").innerText, editorOf("B").hasAttribute("data-cut")]).toEqual(["B", false]);
  });

  it("draws the whole text while it is edited and keeps it whole when the editing ends unchanged", () => {
    const { store, items, editorOf, enterEdit } = setUpLong();
    enterEdit();
    expect(editorOf("A").getAttribute("contenteditable")).toBe("true");
    expect(editorOf("A").innerText).toBe(longText);
    expect(editorOf("A").hasAttribute("data-cut")).toBe(false);
    act(() => store.commands.executeCommand(new ExitEditCommand(store.triggers.ExitEditWithKeyboard)));
    expect(items.A.text).toBe(longText);
    expect(store.transactions.undoStack).toHaveLength(0);
    expect(store.pool.takeChanges().changed).toEqual([]);
    expect([editorOf("A").innerText, editorOf("A").getAttribute("contenteditable")]).toEqual([
      start,
      "false",
    ]);
  });

  // Each way the edited row hands in its text: Escape, and the loss of the focus to another row.
  const leaving: [string, (store: RootStore) => void][] = [
    [
      "Escape",
      (store) => store.commands.executeCommand(new ExitEditCommand(store.triggers.ExitEditWithKeyboard)),
    ],
    [
      "a press into another row's text",
      (store) =>
        store.commands.executeCommand(
          new ChangeEditCaretCommand(store.triggers.ChangeEditCaretWithMouse, { itemId: idOf("B") }),
        ),
    ],
  ];
  it.each(leaving)("saves the whole text and a word typed at its end, left by %s", (_, leave) => {
    const { store, items, editorOf, enterEdit } = setUpLong();
    enterEdit();
    const editor = editorOf("A");
    // jsdom keeps innerText as a plain property: typing at the end is a longer value and the
    // input event.
    act(() => {
      editor.innerText += " end";
      fireEvent.input(editor);
    });
    act(() => leave(store));
    expect(items.A.text).toBe(longText + " end");
    const saved = store.pool.takeChanges().changed.map(([, item]) => JSON.parse(item.recordText()!).text);
    expect(saved).toEqual([longText + " end"]);
    expect(editorOf("A").innerText).toBe(start);
  });

  it("draws the start of the text in the picture of a dragged row", () => {
    const { store, container } = setUpLong();
    act(() => startDrag(store, "A"));
    expect(container.querySelector(".drag-clone-box > span")!.textContent).toBe(start);
  });
});

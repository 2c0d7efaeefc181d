import { createStore } from "../testing/store";
import { arrange, buildTree, idOf, idsOf } from "../testing/tree";
import {
  ChangeEditCaretCommand,
  ChangeEditCaretDownCommand,
  ChangeEditCaretUpCommand,
  ChangeTextCommand,
  EnterEditCommand,
  ExitEditCommand,
} from "./editing";
import type { RootStore } from "../../shell/root-store";
import { commandMap } from "./trigger-table";
import { onUiEvent, type UiEvents } from "./ui-events";

const [A, B, C, B1] = idsOf(["A", "B", "C", "B1"]);

function fixture() {
  const store = createStore();
  buildTree(store, { A: {}, B: { B1: {} }, C: {} });
  return store;
}

type Seen<E extends keyof UiEvents> = { payload: UiEvents[E]; editing: string | null; selection: string[] };

/** Records each event with the editing item and selection at the moment it is sent. */
function listen<E extends keyof UiEvents>(store: RootStore, event: E): Seen<E>[] {
  const seen: Seen<E>[] = [];
  const stop = onUiEvent(event, (payload) =>
    seen.push({ payload, editing: store.ui.editingItemId, selection: store.ui.selection.slice() }),
  );
  onTestFinished(stop);
  return seen;
}

describe("EnterEditCommand", () => {
  const enter = (params: ConstructorParameters<typeof EnterEditCommand>[1]) =>
    new EnterEditCommand(commandMap.EnterEditWithKeyboard, params);

  it("tells the editor before it sets the editing item, and leaves the path", () => {
    const store = fixture();
    const seen = listen(store, "startEditing");
    arrange(store, { selection: ["B", "C"], path: ["B"] });
    store.commands.executeCommand(enter({ trigger: "ENTER_SELECTED_ITEM" }));
    expect(seen).toEqual([
      { payload: { trigger: "ENTER_SELECTED_ITEM", itemId: B }, editing: null, selection: [B, C] },
    ]);
    expect(store.ui).toMatchObject({ editingItemId: B, context: "edition" });
    expect(store.ui.selection.slice()).toEqual([B]);
    expect(store.ui.path.slice()).toEqual([B]);
    expect(store.transactions.undoStack).toHaveLength(0);
  });

  it.each([
    ["an item given", C, C],
    ["the empty text from the menu: the first selected", "", A],
  ])("edits %s", (_, itemId, expected) => {
    const store = fixture();
    arrange(store, { selection: ["A"], path: ["A"] });
    store.commands.executeCommand(
      new EnterEditCommand(commandMap.EnterEditWithMouse, { trigger: "DOUBLE_CLICK", itemId }),
    );
    expect(store.ui.editingItemId).toBe(expected);
    expect(store.ui.selection.slice()).toEqual([expected]);
    expect(store.ui.path.slice()).toEqual([A]);
  });

  it("does nothing with nothing selected and no item given", () => {
    const store = fixture();
    const seen = listen(store, "startEditing");
    store.commands.executeCommand(enter({ trigger: "ENTER_SELECTED_ITEM" }));
    expect(seen).toEqual([]);
    expect(store.ui.context).toBe("none");
  });
});

describe("ExitEditCommand", () => {
  const exit = () => new ExitEditCommand(commandMap.ExitEditWithKeyboard);

  it("asks the edited row for its text while still editing, then leaves the item selected", () => {
    const store = fixture();
    const seen = listen(store, "endEditing");
    arrange(store, { selection: ["B"], editing: "B" });
    store.commands.executeCommand(exit());
    expect(seen).toEqual([{ payload: { itemId: B }, editing: B, selection: [B] }]);
    expect(store.ui).toMatchObject({ editingItemId: null, context: "selection" });
  });

  it("leaves the editing even when the row fails to hand in its text", () => {
    const store = fixture();
    onTestFinished(
      onUiEvent("endEditing", () => {
        throw new Error("hand-in failed");
      }),
    );
    arrange(store, { selection: ["B"], editing: "B" });
    expect(() => store.commands.executeCommand(exit())).toThrow("hand-in failed");
    expect(store.ui.editingItemId).toBeNull();
  });
});

describe("ChangeTextCommand", () => {
  const change = (itemId: string, value: string) =>
    new ChangeTextCommand(commandMap.ChangeTextWithKeyboard, { itemId, value });

  it("stores the text as one undo step that also stamps the item", () => {
    const store = fixture();
    arrange(store, { selection: ["A"], editing: "A" });
    const before = store.pool.getItemById(A)!.updatedAt!;
    store.commands.executeCommand(change(A, "new text"));
    const item = store.pool.getItemById(A)!;
    expect(item.text).toBe("new text");
    expect(item.updatedAt!.getTime()).toBeGreaterThanOrEqual(before.getTime());
    expect(store.transactions.undoStack).toHaveLength(1);
    expect(store.transactions.undoStack[0].operations.map((operation) => operation.type)).toEqual([
      "update",
      "update",
    ]);
    store.transactions.undo();
    expect(store.pool.getItemById(A)!.text).toBe("A");
  });

  it("fails with no operation for an item no longer there", () => {
    const store = fixture();
    arrange(store, { selection: ["A"], editing: "A" });
    expect(() => store.commands.executeCommand(change(idOf("Z"), "x"))).toThrow(
      "No operations to commit, trigger: ChangeTextWithKeyboard",
    );
  });

  it("stores a lone surrogate as U+FFFD", () => {
    const store = fixture();
    arrange(store, { selection: ["A"], editing: "A" });
    store.commands.executeCommand(change(A, "a\udc00b"));
    expect(store.pool.getItemById(A)!.text).toBe("a\ufffdb");
  });
});

describe("moving the editing to another row", () => {
  const up = (itemId: string, caretPosition: number) =>
    new ChangeEditCaretUpCommand(commandMap.ChangeEditCaretUpWithKeyboard, { itemId, caretPosition });
  const down = (itemId: string, caretPosition: number) =>
    new ChangeEditCaretDownCommand(commandMap.ChangeEditCaretDownWithKeyboard, { itemId, caretPosition });
  const press = (itemId: string) =>
    new ChangeEditCaretCommand(commandMap.ChangeEditCaretWithMouse, { itemId });

  it.each([
    ["up", () => up(B, 2), A, { trigger: "ARROW_UP", caretPosition: 2 }, [A]],
    ["down", () => down(B, 0), C, { trigger: "ARROW_DOWN", caretPosition: 0 }, [C]],
    ["by a press", () => press(B1), B1, { trigger: "CHANGE_ITEM_CARET" }, [B, B1]],
  ])("%s: sets the state, opens the path, then tells the editor", (_, build, target, event, path) => {
    const store = fixture();
    const seen = listen(store, "startEditing");
    arrange(store, { selection: ["B"], editing: "B" });
    store.commands.executeCommand(build());
    expect(seen).toEqual([{ payload: { itemId: target, ...event }, editing: target, selection: [target] }]);
    expect(store.ui.path.slice()).toEqual(path);
  });

  it.each([
    ["up from the first row", () => up(A, 1)],
    ["down from the last row", () => down(C, 1)],
    ["from a row not shown", () => down(B1, 1)],
  ])("stays %s", (_, build) => {
    const store = fixture();
    const seen = listen(store, "startEditing");
    arrange(store, { selection: ["A"], editing: "A" });
    store.commands.executeCommand(build());
    expect(seen).toEqual([]);
    expect(store.ui.editingItemId).toBe(A);
  });
});

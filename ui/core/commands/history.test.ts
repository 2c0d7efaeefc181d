import { runInAction } from "mobx";
import { createStore } from "../testing/store";
import { arrange, buildTree, enterContext, idOf, selectionAndPath } from "../testing/tree";
import { ToggleFinishedCommand } from "./finishing";
import { RedoCommand, UndoCommand } from "./history";
import { SelectCommand } from "./selection";
import { commandMap } from "./trigger-table";

const undo = () => new UndoCommand(commandMap.UndoWithKeyboard);
const redo = () => new RedoCommand(commandMap.RedoWithKeyboard);
const click = (name: string) => new SelectCommand(commandMap.SelectWithLeftClick, { itemId: idOf(name) });

function storeWithOneChange() {
  const store = createStore();
  const items = buildTree(store, { A: {}, B: {}, C: {} });
  arrange(store, { selection: ["A"], path: ["A"] });
  store.commands.executeCommand(new ToggleFinishedCommand(commandMap.ToggleFinishedWithKeyboard));
  return { store, items };
}

describe("undo and redo", () => {
  it("undo skips later selections and restores the change's; redo restores the one at the undo", () => {
    const { store, items } = storeWithOneChange();
    store.commands.executeCommand(click("B"));
    store.commands.executeCommand(click("C"));
    store.commands.executeCommand(undo());
    expect([items.A.finished, selectionAndPath(store)]).toEqual([false, { selection: ["A"], path: ["A"] }]);
    store.commands.executeCommand(click("B"));
    store.commands.executeCommand(redo());
    expect([items.A.finished, selectionAndPath(store)]).toEqual([true, { selection: ["C"], path: ["C"] }]);
    expect([store.transactions.undoStack.length, store.transactions.redoStack.length]).toEqual([1, 0]);
  });

  it.each(["none", "dialog", "contextmenu", "edition"] as const)("runs in the context %s", (context) => {
    const { store, items } = storeWithOneChange();
    enterContext(store, context, "B");
    store.commands.executeCommand(undo());
    expect(items.A.finished).toBe(false);
    enterContext(store, context, "B");
    store.commands.executeCommand(redo());
    expect(items.A.finished).toBe(true);
  });

  it("runs while the shortcuts overlay is shown", () => {
    const { store, items } = storeWithOneChange();
    store.ui.updateShowHelp(true);
    store.commands.executeCommand(undo());
    expect(items.A.finished).toBe(false);
  });

  it("does nothing with empty stacks", () => {
    const store = createStore();
    buildTree(store, { A: {} });
    runInAction(() => store.ui.selection.replace([idOf("A")]));
    expect(undo().canExecute(store)).toBe(false);
    expect(redo().canExecute(store)).toBe(false);
    store.commands.executeCommand(undo());
    store.commands.executeCommand(redo());
    expect(selectionAndPath(store)).toEqual({ selection: ["A"], path: [] });
  });
});

import { createStore } from "../testing/store";
import { ToggleHelpCommand } from "./help";
import { commandMap } from "./trigger-table";

const f1 = () => new ToggleHelpCommand(commandMap.ToggleHelpWithKeyboard);

describe("the shortcuts overlay", () => {
  it("toggles with F1 while a document is open, also over a dialog", () => {
    const store = createStore();
    store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: [] });
    const shown = [0, 1, 2].map(() => {
      store.commands.executeCommand(f1());
      return store.ui.showHelp;
    });
    expect(shown).toEqual([true, false, true]);
    expect(store.transactions.undoStack).toHaveLength(0);
  });

  it("stays hidden with no document open", () => {
    const store = createStore({ open: false });
    store.commands.executeCommand(f1());
    expect(store.ui.showHelp).toBe(false);
  });
});

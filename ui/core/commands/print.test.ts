import { createStore } from "../testing/store";
import { arrange, buildTree, idOf, namesOf, type Arrangement } from "../testing/tree";
import { OpenPrintDialogCommand } from "./print";
import { commandMap } from "./trigger-table";

// A, B, C, F (F1, F2); C is keyed first.
function store() {
  const store = createStore();
  const items = buildTree(store, { A: {}, B: {}, C: {}, F: { F1: {}, F2: {} } });
  store.transactions.transaction(
    () => items.C.updatePosition("Zz"),
    commandMap.MoveSelectionFirstWithKeyboard,
  );
  return store;
}

describe("opening the print dialog", () => {
  it.each<[string, { parentId?: string }, Arrangement, string[]]>([
    ["ctrl+p with nothing selected", {}, {}, []],
    [
      "ctrl+p with a range, in selection order",
      {},
      { selection: ["C", "A", "B"], path: ["C"] },
      ["C", "A", "B"],
    ],
    ["an empty parent, for the selection", { parentId: "" }, { selection: ["B"] }, ["B"]],
    [
      "the root column's print button",
      { parentId: "root" },
      { selection: ["F1"], path: ["F", "F1"] },
      ["C", "A", "B", "F"],
    ],
    ["a column's print button", { parentId: idOf("F") }, { selection: ["A"] }, ["F1", "F2"]],
    ["an empty column's print button", { parentId: idOf("A") }, {}, []],
  ])("by %s lists %j", (_, params, start, printed) => {
    const s = store();
    arrange(s, start);
    s.commands.executeCommand(new OpenPrintDialogCommand(commandMap.OpenPrintDialogWithKeyboard, params));
    expect(s.ui.printDialog.isOpen).toBe(true);
    expect(namesOf(s.ui.printDialog.firstLevelItemIds!)).toEqual(printed);
    expect(s.ui.context).toBe("dialog");
    // No undo step beyond the fixture's own key change.
    expect(s.transactions.undoStack).toHaveLength(1);
  });

  it("keeps its own copy of the selection", () => {
    const s = store();
    arrange(s, { selection: ["A"] });
    s.commands.executeCommand(new OpenPrintDialogCommand(commandMap.OpenPrintDialogWithKeyboard, {}));
    arrange(s, { selection: ["B"] });
    expect(namesOf(s.ui.printDialog.firstLevelItemIds!)).toEqual(["A"]);
  });
});

import { runInAction } from "mobx";
import type { RootStore } from "../../shell/root-store";
import { liesUnderRoot } from "../state/ancestors";
import type { HoveredKind } from "../state/interaction-state";
import { createStore, deferred, settle } from "../testing/store";
import { arrange, buildTree, childNames, idOf, namesOf, pressedRow } from "../testing/tree";
import type { Command } from "./command";
import { CreateChildCommand, CreateItemCommand } from "./creation";
import { DeleteCommand } from "./deletion";
import {
  CancelDragCommand,
  DuplicateSelectionWithDragCommand,
  MoveSelectionWithDragCommand,
} from "./drag-drop";
import {
  ChangeEditCaretCommand,
  ChangeEditCaretDownCommand,
  ChangeTextCommand,
  ExitEditCommand,
} from "./editing";
import { SelectCommand } from "./selection";
import { commandMap } from "./trigger-table";

// What the user gives while a long change (a paste, a sliced undo) holds the transaction open
// waits its turn, and runs then with what it was given: not dropped because the commands that
// ran in the meantime changed the context.

// A, B (B1, B2), C, D
const tree = { A: {}, B: { B1: {}, B2: {} }, C: {}, D: {} };

/**
 * A store with a long change under way: its transaction stays open until `finish`, which adds
 * a row "P" after D, as a paste's last slice would, and lets every waiting turn run.
 */
function busyStore() {
  const store = createStore();
  const items = buildTree(store, tree);
  const hold = deferred();
  const change = store.transactions.transactionAsync(async () => {
    await hold.promise;
    runInAction(() => store.pool.addItem({ id: idOf("P"), parent_id: "root", position: "a9", text: "P" }));
  }, commandMap.PasteWithKeyboard);
  const finish = async () => {
    hold.resolve();
    await change;
    for (let turn = 0; turn < 4; turn++) await settle();
  };
  return { store, items, finish };
}

const give = (store: RootStore, ...commands: Command[]) => {
  for (const command of commands) store.commands.executeCommand(command);
};

const changeText = (name: string, value: string) =>
  new ChangeTextCommand(commandMap.ChangeTextWithKeyboard, { itemId: idOf(name), value });

describe("an edit ended while a long change runs", () => {
  it.each<[string, () => Command]>([
    ["by Escape", () => new ExitEditCommand(commandMap.ExitEditWithKeyboard)],
    [
      "by a click on another row",
      () => new ChangeEditCaretCommand(commandMap.ChangeEditCaretWithMouse, { itemId: idOf("C") }),
    ],
    [
      "by the arrow down to the next row",
      () =>
        new ChangeEditCaretDownCommand(commandMap.ChangeEditCaretDownWithKeyboard, {
          itemId: idOf("A"),
          caretPosition: 0,
        }),
    ],
  ])("stores the text handed in, %s, as its own undo step", async (_, end) => {
    const { store, finish } = busyStore();
    arrange(store, { selection: ["A"], editing: "A" });
    // The editor hands its text in as the editing ends: the text first, then the end.
    give(store, changeText("A", "A typed"), end());
    await finish();
    expect(store.pool.getItemById(idOf("A"))!.text).toBe("A typed");
    expect(store.transactions.undoStack.at(-1)!.operations).toContainEqual(
      expect.objectContaining({ itemId: idOf("A"), property: "text", newValue: "A typed" }),
    );
    expect(store.ui.notAppliedCommand).toBeNull();
  });

  it("tells the user when the text's item was gone by its turn, and stores it nowhere", async () => {
    const store = createStore();
    buildTree(store, tree);
    arrange(store, { selection: ["A"], editing: "A" });
    const hold = deferred();
    const cut = store.transactions.transactionAsync(async () => {
      await hold.promise;
      runInAction(() => store.pool.removeItemById(idOf("A")));
    }, commandMap.CutWithKeyboard);
    give(store, changeText("A", "A typed"), new ExitEditCommand(commandMap.ExitEditWithKeyboard));
    hold.resolve();
    await cut;
    await settle();
    expect(store.ui.notAppliedCommand).toEqual({
      description: commandMap.ChangeTextWithKeyboard.description,
    });
    expect(store.transactions.undoStack).toHaveLength(1);
  });
});

describe("a drop released while a long change runs", () => {
  it.each<[string, () => Command, HoveredKind, string, string[]]>([
    [
      "moves",
      () => new MoveSelectionWithDragCommand(commandMap.MoveSelectionWithDrag),
      "after",
      "root",
      ["B", "C", "A", "D", "P"],
    ],
    [
      "moves into",
      () => new MoveSelectionWithDragCommand(commandMap.MoveSelectionWithDrag),
      "in",
      "B",
      ["B1", "B2", "A"],
    ],
    [
      "copies",
      () => new DuplicateSelectionWithDragCommand(commandMap.DuplicateSelectionWithDrag),
      "before",
      "root",
      ["A", "B", "A", "C", "D", "P"],
    ],
  ])(
    "%s the selection where the release hovered, not where the pointer went after",
    async (_, drop, kind, parent, rows) => {
      const { store, finish } = busyStore();
      const target = kind === "in" ? "B" : "C";
      arrange(store, { selection: ["A"] });
      runInAction(() => {
        store.ui.dragging = { ...pressedRow("A"), status: "drag" };
        store.ui.setHoveredItemId(idOf(target), kind);
      });
      // The release runs the drop and ends the drag at once; the pointer moves on to D.
      give(store, drop(), new CancelDragCommand(commandMap.CancelDragWithMouseUp));
      runInAction(() => store.ui.setHoveredItemId(idOf("D"), "after"));
      await finish();
      expect(childNames(store, parent)).toEqual(rows);
      expect(store.ui.context).toBe("selection");
    },
  );
});

describe("a creation given while a long change runs", () => {
  it.each<[string, () => Command, string, string[]]>([
    [
      "Ctrl+Enter",
      () => new CreateChildCommand(commandMap.CreateChildWithKeyboard, {}),
      "B",
      ["B1", "B2", ""],
    ],
    [
      "Insert",
      () => new CreateItemCommand(commandMap.CreateItemWithKeyboard, {}),
      "root",
      ["A", "B", "", "C", "D", "P"],
    ],
  ])(
    "%s creates at the row selected when it was given, then edits the new item",
    async (_, create, parent, rows) => {
      const { store, finish } = busyStore();
      arrange(store, { selection: ["B"], path: ["B"] });
      // A click on D, which changes no item, runs at once, before the creation's turn.
      give(store, create(), new SelectCommand(commandMap.SelectWithLeftClick, { itemId: idOf("D") }));
      expect(namesOf(store.ui.selection)).toEqual(["D"]);
      await finish();
      expect(childNames(store, parent)).toEqual(rows);
      const edited = store.pool.getItemById(store.ui.editingItemId!)!;
      expect([edited.text, namesOf([edited.parent_id])]).toEqual(["", [parent]]);
    },
  );

  it("edits nothing in the trash when Delete follows Ctrl+Enter: the editing has begun by the Delete's turn", async () => {
    const { store, finish } = busyStore();
    arrange(store, { selection: ["B"], path: ["B"] });
    give(
      store,
      new CreateChildCommand(commandMap.CreateChildWithKeyboard, {}),
      new DeleteCommand(commandMap.DeleteWithKeyboard),
    );
    await finish();
    const edited = store.ui.editingItemId!;
    expect(namesOf([store.pool.getItemById(edited)!.parent_id])).toEqual(["B"]);
    expect(liesUnderRoot(store.pool, edited)).toBe(true);
    expect(store.pool.getItemsByParentId("trash")).toEqual([]);
    // The Delete, given before the editing began, is not carried out inside it, and the user is told.
    expect(store.ui.notAppliedCommand).toEqual({ description: commandMap.DeleteWithKeyboard.description });
  });
});

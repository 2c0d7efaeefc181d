import { createStore } from "../testing/store";
import { arrange, buildTree, childNames, idsOf } from "../testing/tree";
import type { Command } from "./command";
import { UndoCommand } from "./history";
import {
  MoveSelectionDownCommand,
  MoveSelectionFirstCommand,
  MoveSelectionLastCommand,
  MoveSelectionUpCommand,
} from "./reordering";
import { commandMap } from "./trigger-table";

// A … E at the top level, keyed a0 … a4; F (F1, F2, F3) below them.
const tree = { A: {}, B: {}, C: {}, D: {}, E: {}, F: { F1: {}, F2: {}, F3: {} } };

const up = () => new MoveSelectionUpCommand(commandMap.MoveSelectionUpWithKeyboard);
const down = () => new MoveSelectionDownCommand(commandMap.MoveSelectionDownWithKeyboard);
const first = () => new MoveSelectionFirstCommand(commandMap.MoveSelectionFirstWithKeyboard);
const last = () => new MoveSelectionLastCommand(commandMap.MoveSelectionLastWithKeyboard);

function storeWith(selection: string[], path: string[]) {
  const store = createStore();
  const items = buildTree(store, tree);
  arrange(store, { selection, path });
  return { store, items };
}

const records = (store: ReturnType<typeof createStore>) => store.pool.items.map((item) => item.toPlain());

describe("moving the selection", () => {
  // prettier-ignore
  it.each<[string, () => Command, string[], string, string[], Record<string, string>]>([
    ["down one row",                   down,  ["B"],      "root", ["A", "C", "B", "D", "E", "F"], { B: "a2V" }],
    ["up one row",                     up,    ["D"],      "root", ["A", "B", "D", "C", "E", "F"], { D: "a1V" }],
    ["down with a gap, closing it",    down,  ["B", "D"], "root", ["A", "C", "E", "B", "D", "F"], { B: "a4G", D: "a4V" }],
    ["up with a gap, closing it",      up,    ["B", "D"], "root", ["B", "D", "A", "C", "E", "F"], { B: "Zy", D: "Zz" }],
    ["down, in position order",        down,  ["D", "B"], "root", ["A", "C", "E", "B", "D", "F"], { B: "a4G", D: "a4V" }],
    ["down onto the bottom row",       down,  ["E"],      "root", ["A", "B", "C", "D", "F", "E"], { E: "a6" }],
    ["to the top, already there",      first, ["A"],      "root", ["A", "B", "C", "D", "E", "F"], { A: "Zz" }],
    ["to the top with the fourth row", first, ["A", "D"], "root", ["A", "D", "B", "C", "E", "F"], { A: "Zy", D: "Zz" }],
    ["to the bottom",                  last,  ["B", "A"], "root", ["C", "D", "E", "F", "A", "B"], { A: "a6", B: "a7" }],
    ["to the bottom, already there",   last,  ["F"],      "root", ["A", "B", "C", "D", "E", "F"], { F: "a6" }],
    ["up in an open column",           up,    ["F3"],     "F",    ["F1", "F3", "F2"],             { F3: "a0V" }],
  ])("%s", (_, build, selection, column, rows, keys) => {
    const { store, items } = storeWith(selection, column === "root" ? selection : [column, selection[0]]);
    const before = records(store);
    const path = store.ui.path.slice();
    store.commands.executeCommand(build());
    expect(childNames(store, column)).toEqual(rows);
    expect(Object.fromEntries(Object.keys(keys).map((name) => [name, items[name].position]))).toEqual(keys);
    // Only the moved items' keys and update times change.
    const moved = new Set(idsOf(selection));
    const strip = (record: ReturnType<typeof records>[number]) =>
      moved.has(record.id) ? { ...record, position: "", updatedAt: null } : { ...record };
    expect(records(store).map(strip)).toEqual(before.map(strip));
    expect([store.ui.selection.slice(), store.ui.path.slice()]).toEqual([idsOf(selection), path]);
    expect(store.transactions.undoStack).toHaveLength(1);

    store.commands.executeCommand(new UndoCommand(commandMap.UndoWithKeyboard));
    expect(records(store)).toEqual(before);
  });

  it.each<[string, () => Command, string[], string]>([
    ["down from the bottom row", down, ["F"], "MoveSelectionDownWithKeyboard"],
    ["down with the lowest selected on the bottom row", down, ["A", "F"], "MoveSelectionDownWithKeyboard"],
    ["up from the top row", up, ["A"], "MoveSelectionUpWithKeyboard"],
    ["up with the topmost selected on the top row", up, ["C", "A"], "MoveSelectionUpWithKeyboard"],
    ["a selection whose column is not shown", first, ["F1"], "MoveSelectionFirstWithKeyboard"],
  ])("moves nothing %s, and says so", (_, build, selection, trigger) => {
    const { store } = storeWith(selection, []);
    const before = records(store);
    expect(() => store.commands.executeCommand(build())).toThrow(
      new Error("No operations to commit, trigger: " + trigger),
    );
    expect(records(store)).toEqual(before);
    expect(store.transactions.undoStack).toHaveLength(0);
  });

  it("moves between neighbours with equal keys, renumbering them in the same undo step", () => {
    const { store, items } = storeWith(["C"], ["C"]);
    store.transactions.transaction(
      () => items.B.updatePosition("a0"),
      commandMap.MoveSelectionUpWithKeyboard,
    );
    const before = records(store);
    store.commands.executeCommand(up());
    expect(childNames(store, "root")).toEqual(["A", "C", "B", "D", "E", "F"]);
    store.transactions.undo();
    expect(records(store)).toEqual(before);
  });
});
